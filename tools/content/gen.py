#!/usr/bin/env python3
# Writes Number Ball's authored content (JSON) into the content folder: the scene, templates, levels,
# materials and styles as shipped. Edit the JSON by hand for small changes; change this script and run
# it (python3 tools/content/gen.py [content-dir]) to rework levels or palettes wholesale.
import math, random, sys, os
sys.path.insert(0, os.path.dirname(__file__))
from fmt import write

ROOT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'content')
def out(rel, v): write(os.path.join(ROOT, rel), v)
def r3(x): return round(x, 3) + 0.0
def v3(*a): return [r3(x) for x in a]

FONT = "system:DejaVuSans-Bold"

# ---------------------------------------------------------------------------------------------
# Palette
# ---------------------------------------------------------------------------------------------
# Five colour themes: accent (finish arch), sky/fog, road, road edge, ring pad, decoration.
THEMES = [
    # 0 bubblegum sky
    dict(accent="#FFC93C", sky="#9FD8FF", road="#F6F3FF", edge="#FF86B0", pad="#FFE1EC", deco="#A98BFF"),
    # 1 mint breeze
    dict(accent="#FFC93C", sky="#A6EBCF", road="#FFFDF4", edge="#25BFA9", pad="#D5F8EA", deco="#FFAE5E"),
    # 2 peach sunset (also recolours the accent material)
    dict(accent="#FF5C8A", sky="#FFC7A8", road="#FFF6EE", edge="#FF7A52", pad="#FFE6C7", deco="#9D6BFF"),
    # 3 lavender dream
    dict(accent="#FFC93C", sky="#C8BAFF", road="#F8F5FF", edge="#6F62FF", pad="#E8E0FF", deco="#FF7DB8"),
    # 4 lemonade
    dict(accent="#FFC93C", sky="#FFE589", road="#FFFDF6", edge="#FF9A2E", pad="#FFF4CC", deco="#33BFD6"),
]

NUMBER_COLOURS = {
    2: "#FFD84D", 4: "#7EDC9E", 8: "#5BC4FF", 16: "#B08CFF", 32: "#FF8FCB",
    64: "#FFA64D", 128: "#3FD0C0", 256: "#9ADB4C", 512: "#6E8BFF", 1024: "#FF7AA2", 2048: "#FFC93C",
}

def lit(color, **extra):
    m = {"shader": "lit", "color": color}
    m.update(extra)
    return m

def materials():
    t0 = THEMES[0]
    out("materials/scenery_accent.json", lit(t0["accent"]))
    out("materials/scenery_sky.json", {"shader": "gradient", "color": "#E4E4E4",
                                       "colors": {"_Color1": t0["sky"], "_Color2": t0["sky"]}})
    out("materials/scenery_road.json", lit(t0["road"]))
    out("materials/scenery_edge.json", lit(t0["edge"]))
    out("materials/scenery_pad.json", lit(t0["pad"]))
    out("materials/scenery_deco.json", lit(t0["deco"]))
    out("materials/ball_player.json", lit("#6A4CFF", colors={"_EmissionColor": "#1A1040"}))
    for n, c in NUMBER_COLOURS.items():
        out(f"materials/numberball_{n}.json", lit(c))
    out("materials/obstacle.json", lit("#FF3D5A"))
    out("materials/obstacle_stripe.json", lit("#FFFFFF"))
    out("materials/obstacle_dark.json", lit("#3A3357"))
    out("materials/finish_light.json", lit("#FFFFFF"))
    out("materials/finish_dark.json", lit("#2F2A4A"))
    out("materials/shadow.json", {"shader": "unlit", "color": [0.12, 0.08, 0.25, 0.32], "texture": "sprites/circle.png",
                                  "transparent": True})
    out("materials/confetti.json", {"shader": "unlit", "color": "#FFFFFF"})
    out("materials/sparkle.json", {"shader": "unlit", "color": "#FFFFFF", "texture": "builtin:particle",
                                   "transparent": True})

# ---------------------------------------------------------------------------------------------
# Templates
# ---------------------------------------------------------------------------------------------
def mesh(name, m, mat, pos=(0, 0, 0), scale=(1, 1, 1), rot=None, children=None):
    o = {"name": name, "position": v3(*pos)}
    if rot: o["rotation"] = v3(*rot)
    o["scale"] = v3(*scale)
    o["components"] = [{"type": "MeshRenderer", "mesh": "builtin:" + m, "materials": [mat]}]
    if children: o["children"] = children
    return o

def label(name, text, pos, rot, size, color="#FFFFFF", outline="#00000066", oid=None):
    o = {"name": name}
    if oid: o["id"] = oid
    o["position"] = v3(*pos)
    o["rotation"] = v3(*rot)
    o["components"] = [
        {"type": "TextMesh", "text": text, "font": FONT, "fontSize": 10, "characterSize": size, "color": color,
         "anchor": "MiddleCenter", "alignment": "Center"},
    ]
    if outline:
        o["components"].append({"type": "Outline", "effectColor": outline, "effectDistance": [1.2, -1.2]})
    return o

# Camera anchor behind and above the ball; the camera copies its pose.
CAM_OFFSET = (0.0, 7.2, -9.5)
CAM_PITCH = 24.0
BALL_Y = 0.6

def ball_template():
    # Label faces the follow camera: tilted back towards it, on the mesh so it pops with the merge swell.
    lab_dir = (0.0, math.sin(math.radians(30)), -math.cos(math.radians(30)))
    lab_pos = tuple(0.6 * c for c in lab_dir)
    out("templates/ball.json", {
        "id": "ball", "name": "PlayerBall", "tag": "Player", "position": v3(0, BALL_Y, 0),
        "components": [
            {"type": "Rigidbody", "mass": 1.0, "useGravity": True, "drag": 0.0, "angularDrag": 0.05,
             "isKinematic": False, "constraints": "FreezeAll"},
            {"type": "SphereCollider", "isTrigger": False, "radius": 0.6},
            {"type": "KV_PD_PlayerController", "m_PlayerMesh": "mesh", "_NumberBallText": "number",
             "m_MaxLevelLength": 0, "m_PlayerCameraBack": "cameraBack"},
        ],
        "children": [
            {"id": "mesh", "name": "Mesh", "scale": [1.2, 1.2, 1.2],
             "components": [{"type": "MeshRenderer", "mesh": "builtin:sphere", "materials": ["materials/ball_player.json"]}],
             "children": [label("Number", "2", lab_pos, (-30, 180, 0), 0.42, color="#FFFFFF", outline="#2A1A6680", oid="number")]},
            mesh("Shadow", "quad", "materials/shadow.json", pos=(0, -BALL_Y + 0.09, 0), rot=(90, 0, 0), scale=(1.9, 1.9, 1)),
            {"id": "cameraBack", "name": "CameraBack", "position": v3(*CAM_OFFSET), "rotation": v3(CAM_PITCH, 0, 0)},
        ],
    })

def numberball_templates():
    # Two labels: the guard turns a piece to face its ring's centre, so the camera sees the outer face of
    # the near pieces and the inner face of the far ones.
    # At the equator and small enough that a piece's own sphere hides the label on its far side.
    d = 0.51
    y, zz, tilt = 0.06, d, 0
    out("templates/numberball.json", {
        "name": "NumberBall_Clone",
        "components": [
            {"type": "MeshRenderer", "mesh": "builtin:sphere", "materials": ["materials/numberball_2.json"]},
            {"type": "SphereCollider", "isTrigger": True, "radius": 0.5},
            {"type": "GuardScript", "_NumberBallText": "labelOut"},
        ],
        "children": [
            label("LabelOut", "2", (0, y, -zz), (-tilt, 180, 0), 0.44, oid="labelOut"),
            label("LabelIn", "2", (0, y, zz), (-tilt, 0, 0), 0.44),
        ],
    })
    for n in NUMBER_COLOURS:
        digits = len(str(n))
        size = {1: 0.5, 2: 0.42, 3: 0.32, 4: 0.25}[digits]
        lab = {"components": {"TextMesh": {"text": str(n), "characterSize": size}}}
        out(f"templates/numberball_{n}.json", {
            "instance": "templates/numberball.json",
            "overrides": {
                "": {"components": {"MeshRenderer": {"materials": [f"materials/numberball_{n}.json"]}}},
                "LabelOut": lab, "LabelIn": lab,
            },
        })

GATE_ARM = 2.9

def obstacle_templates():
    out("templates/obstacle.json", {
        "name": "Obstacle_Clone", "tag": "Obstacle",
        "components": [
            {"type": "CapsuleCollider", "isTrigger": True, "radius": 0.42, "height": 1.6, "direction": 1,
             "center": [0, 0.1, 0]},
            {"type": "GuardScript"},
        ],
        "children": [
            mesh("Body", "cylinder", "materials/obstacle.json", pos=(0, 0, 0), scale=(0.8, 0.7, 0.8)),
            mesh("Stripe", "cylinder", "materials/obstacle_stripe.json", pos=(0, 0.15, 0), scale=(0.84, 0.09, 0.84)),
            mesh("Stripe2", "cylinder", "materials/obstacle_stripe.json", pos=(0, -0.35, 0), scale=(0.84, 0.09, 0.84)),
            mesh("Cap", "sphere", "materials/obstacle.json", pos=(0, 0.7, 0), scale=(0.8, 0.8, 0.8)),
            mesh("Foot", "cylinder", "materials/obstacle_dark.json", pos=(0, -0.66, 0), scale=(1.0, 0.05, 1.0)),
        ],
    })
    # A block that sweeps sideways across the road (its speed follows the level number).
    out("templates/slider.json", {
        "name": "Slider", "tag": "Obstacle",
        "components": [
            {"type": "BoxCollider", "isTrigger": True, "size": [1.9, 1.0, 0.9], "center": [0, 0.5, 0]},
            {"type": "LeftRightMove"},
        ],
        "children": [
            mesh("Body", "cube", "materials/obstacle.json", pos=(0, 0.5, 0), scale=(1.9, 0.9, 0.9)),
            mesh("StripeL", "cube", "materials/obstacle_stripe.json", pos=(-0.5, 0.5, 0), scale=(0.22, 0.92, 0.92)),
            mesh("StripeR", "cube", "materials/obstacle_stripe.json", pos=(0.5, 0.5, 0), scale=(0.22, 0.92, 0.92)),
            mesh("CapL", "cylinder", "materials/obstacle.json", pos=(-0.95, 0.5, 0), rot=(90, 0, 0), scale=(0.9, 0.45, 0.9)),
            mesh("CapR", "cylinder", "materials/obstacle.json", pos=(0.95, 0.5, 0), rot=(90, 0, 0), scale=(0.9, 0.45, 0.9)),
        ],
    })
    # A boom that swings across the road about its post (the post stands at the road's left edge).
    arm_len = GATE_ARM
    out("templates/gate.json", {
        "name": "SwingGate",
        "components": [{"type": "EscaObstacleRotator"}],
        "children": [
            mesh("Post", "cylinder", "materials/obstacle_dark.json", pos=(0, 0.75, 0), scale=(0.55, 0.75, 0.55)),
            mesh("PostCap", "sphere", "materials/obstacle.json", pos=(0, 1.55, 0), scale=(0.7, 0.7, 0.7)),
            {"name": "Arm", "tag": "Obstacle", "position": v3(arm_len / 2 + 0.2, 0.6, 0),
             "components": [{"type": "BoxCollider", "isTrigger": True, "size": [arm_len, 0.7, 0.5]}],
             "children": [
                 mesh("Bar", "cube", "materials/obstacle.json", scale=(arm_len, 0.45, 0.4)),
                 *[mesh(f"Stripe{i}", "cube", "materials/obstacle_stripe.json",
                        pos=(-arm_len / 2 + 0.5 + i * 0.75, 0, 0), scale=(0.3, 0.47, 0.42)) for i in range(4)],
                 mesh("Tip", "sphere", "materials/obstacle.json", pos=(arm_len / 2, 0, 0), scale=(0.55, 0.55, 0.55)),
             ]},
        ],
    })

def centre_template():
    # The centre of a ring: entering it slows time, releases the ring and unlocks the ball.
    out("templates/centre.json", {
        "name": "Center", "tag": "CENTER_POS",
        "components": [{"type": "SphereCollider", "isTrigger": True, "radius": 0.45, "center": [0, BALL_Y, 0]}],
        "children": [
            mesh("PadRim", "cylinder", "materials/scenery_edge.json", pos=(0, 0.0, 0), scale=(8.3, 0.04, 8.3)),
            mesh("Pad", "cylinder", "materials/scenery_pad.json", pos=(0, 0.02, 0), scale=(7.7, 0.05, 7.7)),
            mesh("Dot", "cylinder", "materials/scenery_edge.json", pos=(0, 0.05, 0), scale=(1.2, 0.04, 1.2)),
        ],
    })

def finish_template():
    az = 5.0  # the arch stands a little past the stop, so the camera sees the ball under the banner
    kids = [
        mesh("PostL", "cylinder", "materials/scenery_accent.json", pos=(-4.3, 2.2, az), scale=(0.55, 2.2, 0.55)),
        mesh("PostR", "cylinder", "materials/scenery_accent.json", pos=(4.3, 2.2, az), scale=(0.55, 2.2, 0.55)),
        mesh("KnobL", "sphere", "materials/scenery_accent.json", pos=(-4.3, 4.55, az), scale=(0.8, 0.8, 0.8)),
        mesh("KnobR", "sphere", "materials/scenery_accent.json", pos=(4.3, 4.55, az), scale=(0.8, 0.8, 0.8)),
        mesh("Banner", "cube", "materials/scenery_accent.json", pos=(0, 4.15, az), scale=(8.2, 1.0, 0.3)),
        label("Title", "FINISH", (0, 4.15, az - 0.17), (0, 180, 0), 0.75, color="#FFFFFF", outline="#00000055"),
    ]
    for row in range(2):
        for i in range(10):
            dark = (i + row) % 2 == 0
            kids.append(mesh(f"Check{row}_{i}", "cube", "materials/finish_dark.json" if dark else "materials/finish_light.json",
                             pos=(-3.6 + i * 0.8, 0.02, -0.4 + row * 0.8), scale=(0.8, 0.04, 0.8)))
    out("templates/finish.json", {
        "name": "Finish", "tag": "LevelComplete",
        "components": [{"type": "BoxCollider", "isTrigger": True, "size": [8.0, 3.0, 1.2], "center": [0, 1.5, 0]}],
        "children": kids,
    })

def floating_text_template():
    out("templates/floating_text.json", {
        "id": "item", "name": "FloatingTextItem",
        "components": [
            {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0.5, 0.5],
             "sizeDelta": [360, 120]},
            {"type": "FloatingTextComponent", "text": "label", "icon": "icon", "layoutRect": "item", "outline": "label"},
        ],
        "children": [
            {"id": "icon", "name": "Icon",
             "components": [
                 {"type": "RectTransform", "sizeDelta": [100, 100]},
                 {"type": "Image", "enabled": False, "raycastTarget": False, "preserveAspect": True},
             ]},
            {"id": "label", "name": "Label",
             "components": [
                 {"type": "RectTransform", "sizeDelta": [360, 120]},
                 {"type": "Text", "text": "", "font": FONT, "fontSize": 30, "alignment": "MiddleCenter",
                  "horizontalOverflow": "Overflow", "raycastTarget": False, "enabled": False},
                 {"type": "Outline", "enabled": False, "effectColor": "#000000", "effectDistance": [2, -2]},
             ]},
        ],
    })

# ---------------------------------------------------------------------------------------------
# Levels
# ---------------------------------------------------------------------------------------------
RING_R = 3.2
INNER_R = 1.9

def pieces(pattern, radius, phase_off=0.0):
    """pattern: list of tokens, one per evenly spaced slot: a number, 'X' (post) or '.' (empty)."""
    n = len(pattern)
    balls, posts = [], []
    for i, tok in enumerate(pattern):
        a = math.radians(360.0 * i / n + phase_off)
        x, z = radius * math.sin(a), radius * math.cos(a)
        if tok == '.':
            continue
        if tok == 'X':
            posts.append({"instance": "templates/obstacle.json", "position": v3(x, 0.7, z)})
        else:
            balls.append({"instance": f"templates/numberball_{int(tok)}.json", "position": v3(x, 0.5, z)})
    return balls, posts

def ring_sets(name, pattern, radius, speed, clockwise, phase):
    """Balls and posts of one ring turn together but are separate groups: a merge calms only its own
    group, so the posts stay dangerous."""
    balls, posts = pieces(pattern.split(), radius)
    sets = []
    rot = {"type": "GuardRotator", "m_Clockwise": clockwise, "m_Speed": speed}
    if balls:
        sets.append({"name": name + "_Balls", "tag": "SET", "rotation": [0, phase, 0], "components": [dict(rot)],
                     "children": balls})
    if posts:
        sets.append({"name": name + "_Posts", "tag": "SET", "rotation": [0, phase, 0], "components": [dict(rot)],
                     "children": posts})
    return sets

def seg_yaw(a, b):
    return math.degrees(math.atan2(b[0] - a[0], b[1] - a[1]))

ROAD_W = 8.0
PAD_R = 4.0

def track_templates():
    """Unit pieces the levels place and stretch: a road segment one unit long, the start pad, the widened
    plate under a slider, and the roadside decorations."""
    w = ROAD_W
    out("templates/road.json", {
        "name": "Road",
        "children": [
            {"name": "Surface", "position": [0, -0.35, 0], "scale": v3(w, 0.7, 1),
             "components": [{"type": "MeshRenderer", "mesh": "builtin:cube", "materials": ["materials/scenery_road.json"]}]},
            mesh("Skirt", "cube", "materials/scenery_edge.json", pos=(0, -1.6, 0), scale=(w - 0.8, 1.8, 1)),
            mesh("CurbL", "cube", "materials/scenery_edge.json", pos=(-w / 2, 0.08, 0), scale=(0.4, 0.3, 1)),
            mesh("CurbR", "cube", "materials/scenery_edge.json", pos=(w / 2, 0.08, 0), scale=(0.4, 0.3, 1)),
        ],
    })
    out("templates/pad.json", {
        "name": "Pad",
        "children": [
            mesh("PadRim", "cylinder", "materials/scenery_edge.json", pos=(0, 0.0, 0), scale=(8.3, 0.04, 8.3)),
            mesh("PadTop", "cylinder", "materials/scenery_pad.json", pos=(0, 0.02, 0), scale=(7.7, 0.05, 7.7)),
        ],
    })
    out("templates/slider_track.json", {
        "name": "SliderTrack",
        "children": [
            {"name": "Plate", "position": [0, -0.33, 0], "scale": [14.5, 0.7, 2.2],
             "components": [{"type": "MeshRenderer", "mesh": "builtin:cube", "materials": ["materials/scenery_road.json"]}]},
            mesh("Rail", "cube", "materials/obstacle_dark.json", pos=(0, 0.03, 0), scale=(14.0, 0.04, 0.35)),
            mesh("EndL", "cube", "materials/scenery_edge.json", pos=(-7.25, 0.08, 0), scale=(0.4, 0.3, 2.2)),
            mesh("EndR", "cube", "materials/scenery_edge.json", pos=(7.25, 0.08, 0), scale=(0.4, 0.3, 2.2)),
        ],
    })
    out("templates/decor_tree.json", {"name": "Tree", "children": [
        mesh("Trunk", "cylinder", "materials/scenery_edge.json", pos=(0, 1.5, 0), scale=(0.18, 1.5, 0.18)),
        mesh("Crown", "sphere", "materials/scenery_deco.json", pos=(0, 3.35, 0), scale=(1.0, 1.0, 1.0)),
    ]})
    out("templates/decor_pillar.json", {"name": "Pillar", "children": [
        mesh("Column", "cylinder", "materials/scenery_deco.json", pos=(0, 1.5, 0), scale=(0.5, 1.5, 0.5)),
        mesh("Top", "cylinder", "materials/scenery_edge.json", pos=(0, 3.0, 0), scale=(0.7, 0.06, 0.7)),
    ]})
    out("templates/decor_gem.json", {"name": "Gem", "rotation": [45, 0, 45], "components": [
        {"type": "MeshRenderer", "mesh": "builtin:cube", "materials": ["materials/scenery_deco.json"]}]})
    out("templates/decor_blocks.json", {"name": "Blocks", "children": [
        mesh("Block", "cube", "materials/scenery_deco.json", pos=(0, 0.5, 0), scale=(1, 1, 1)),
        mesh("Block2", "cube", "materials/scenery_edge.json", pos=(0.55, 0.3, 0.3), scale=(0.6, 0.6, 0.6)),
    ]})

def road_piece(name, a, b, back=0.0, curb_from=None, curb_to=None):
    """A road from a to b (plus `back` units behind a). Curbs run between the round pads only, so turned
    segments never cross each other's curbs."""
    curb_from = PAD_R if curb_from is None else curb_from
    curb_to = PAD_R if curb_to is None else curb_to
    dx, dz = b[0] - a[0], b[1] - a[1]
    ln = math.hypot(dx, dz)
    ux, uz = dx / ln, dz / ln
    s0 = (a[0] - ux * back, a[1] - uz * back)
    L = ln + back
    cx, cz = (s0[0] + b[0]) / 2, (s0[1] + b[1]) / 2
    o = {"instance": "templates/road.json", "name": name, "position": v3(cx, 0, cz)}
    yaw = seg_yaw(a, b)
    if abs(yaw) > 1e-6:
        o["rotation"] = v3(0, yaw, 0)
    o["scale"] = v3(1, 1, L)
    c0, c1 = back + curb_from, back + ln - curb_to
    cl = c1 - c0
    if cl <= 2.5:  # a stub between two pads reads as clutter
        o["overrides"] = {"CurbL": {"active": False}, "CurbR": {"active": False}}
    elif cl < L - 1e-3:
        mid = ((c0 + c1) / 2 - L / 2) / L  # the curb's centre in the piece's unit length
        o["overrides"] = {c: {"position": [(-1 if c == "CurbL" else 1) * ROAD_W / 2, 0.08, r3(mid)],
                              "scale": [0.4, 0.3, r3(cl / L)]} for c in ("CurbL", "CurbR")}
    return [o]

def decor(rng, pts, level_no):
    """Side decorations along the track: lollipop trees, pillars, floating gems and blocks."""
    items = []
    z0, z1 = pts[0][1] - 6, pts[-1][1] + 30
    z = z0
    i = 0
    def x_at(zq):
        for a, b in zip(pts, pts[1:]):
            if a[1] <= zq <= b[1]:
                t = (zq - a[1]) / max(1e-6, b[1] - a[1])
                return a[0] + (b[0] - a[0]) * t
        return pts[0][0] if zq < pts[0][1] else pts[-1][0]
    while z < z1:
        for side in (-1, 1):
            if rng.random() < 0.25:
                continue
            x = x_at(z) + side * rng.uniform(7.0, 12.5)
            kind = rng.choice(["tree", "tree", "pillar", "gem", "blocks"])
            i += 1
            if kind == "tree":
                s = rng.uniform(1.0, 1.6)
                items.append({"instance": "templates/decor_tree.json", "position": v3(x, -3.0, z), "scale": v3(s, s, s)})
            elif kind == "pillar":
                s = rng.uniform(1.6, 2.4)
                items.append({"instance": "templates/decor_pillar.json", "position": v3(x, -3.0, z),
                              "scale": v3(s, rng.uniform(0.9, 1.6), s)})
            elif kind == "gem":
                s = rng.uniform(0.9, 1.6)
                items.append({"instance": "templates/decor_gem.json", "position": v3(x, rng.uniform(0.5, 2.5), z),
                              "rotation": v3(45, rng.uniform(0, 90), 45), "scale": v3(s, s, s)})
            else:
                s = rng.uniform(1.2, 2.0)
                items.append({"instance": "templates/decor_blocks.json", "position": v3(x, -3.0, z),
                              "rotation": v3(0, rng.uniform(0, 90), 0), "scale": v3(s, s, s)})
        z += rng.uniform(4.5, 7.0)
    return items

def slider_set(name, x, z, offsets=(0.0,)):
    objs = [{"instance": "templates/slider.json", "name": f"{name}_{j}", "position": v3(x + off, 0.0, z)}
            for j, off in enumerate(offsets)]
    return objs, [{"instance": "templates/slider_track.json", "name": name + "_Track", "position": v3(x, 0, z)}]

def gate(name, x, z):
    """A pair of booms, one on each side of the road, swinging together: the way is blocked while they
    point across it and open while they point along it."""
    left = {"instance": "templates/gate.json", "name": name + "_L", "position": v3(x - 2.6, 0.0, z)}
    right = {"instance": "templates/gate.json", "name": name + "_R", "position": v3(x + 2.6, 0.0, z),
             "overrides": {"Arm": {"position": [-(GATE_ARM / 2 + 0.2), 0.6, 0.5]}}}
    return [left, right]

def level(no, segments, finish_seg):
    """segments: list of (kind, dx, centre_spec). kind: 'ring' (9 long), 'slider', 'slider2', 'gate'.
    centre_spec: list of ring dicts for the centre at the segment's end."""
    rng = random.Random(1000 + no)
    pts = [(0.0, 0.0)]
    centres, hazards, track_extra = [], [], []
    lens = {"ring": 9.0, "slider": 12.0, "slider2": 14.0, "gate": 16.0}
    def place_hazard(kind, a, b, idx):
        x = a[0]
        if kind == "slider":
            objs, deco = slider_set(f"Slider{idx}", x, (a[1] + b[1]) / 2)
            hazards.extend(objs); track_extra.extend(deco)
        elif kind == "slider2":
            o1, d1 = slider_set(f"SliderA{idx}", x, a[1] + 5.0, offsets=(-2.2,))
            o2, d2 = slider_set(f"SliderB{idx}", x, a[1] + 9.0, offsets=(2.2,))
            hazards.extend(o1 + o2); track_extra.extend(d1 + d2)
        elif kind == "gate":
            hazards.extend(gate(f"Gate{idx}", x, (a[1] + b[1]) / 2))
    for i, (kind, dx, layout) in enumerate(segments, start=1):
        a = pts[-1]
        if kind != "ring":
            dx = 0.0  # hazards sweep along world x: keep their segments straight
        b = (a[0] + dx, a[1] + lens[kind])
        pts.append(b)
        place_hazard(kind, a, b, i)
        c = {"instance": "templates/centre.json", "name": f"Center{i}", "position": v3(b[0], 0, b[1])}
        kids = []
        for j, ring in enumerate(layout):
            kids += ring_sets(f"Ring{i}{'ABC'[j]}", ring["p"], ring.get("r", RING_R if j == 0 else INNER_R),
                              ring["s"], ring.get("cw", j % 2 == 0), ring.get("ph", rng.choice([0, 15, 30, 45, 60])))
        if kids:
            c["children"] = kids
        centres.append(c)
    kind = finish_seg
    a = pts[-1]
    end = (a[0], a[1] + lens[kind])
    place_hazard(kind, a, end, len(segments) + 1)

    track = []
    track.append({"instance": "templates/pad.json", "name": "StartPad", "position": v3(0, 0, 0)})
    allp = pts + [end]
    last = len(allp) - 2
    for i, (p, q) in enumerate(zip(allp, allp[1:])):
        track += road_piece(f"Road{i}", p, q, back=(12.0 if i == 0 else 0.0), curb_to=(0.6 if i == last else None))
    track += road_piece("RunOut", end, (end[0], end[1] + 22.0), curb_from=0.6, curb_to=0.0)
    track += track_extra

    finish = {"instance": "templates/finish.json", "position": v3(end[0], 0, end[1])}
    path = {"name": "Path", "children": [{"name": f"Point{i}", "position": v3(p[0], 0, p[1])} for i, p in enumerate(pts)]}
    lvl = {"name": f"Level{no}", "children": [
        finish,
        path,
        {"name": "Track", "children": track},
        {"name": "Centres", "children": centres},
    ]}
    if hazards:
        lvl["children"].append({"name": "Hazards", "children": hazards})
    lvl["children"].append({"name": "Decor", "children": decor(rng, allp, no)})
    out(f"levels/level{no}.json", lvl)
    return pts, end

def R(p, s, **k):
    d = {"p": p, "s": s}
    d.update(k)
    return d

FULL2 = "2 2 2 2 2 2 2 2 2 2"

LEVELS = {
    1: ([("ring", 0, [R(FULL2, 25, r=3.0)]),
         ("ring", 0, [R("4 4 4 4 4 4 4 4", 30, cw=False)]),
         ("ring", 0, [R("8 X 8 . 8 X 8 .", 30)])], "ring"),
    2: ([("ring", 0, [R(FULL2, 30, r=3.0)]),
         ("ring", 1.5, [R("4 4 2 4 4 2", 35, cw=False)]),
         ("ring", -1.5, [R("8 . X . 8 . X .", 35)]),
         ("ring", 0, [R("16 8 X . 16 8 X .", 40, cw=False)])], "ring"),
    3: ([("ring", 0, [R(FULL2, 35, r=3.0)]),
         ("slider", 0, [R("4 4 4 4 4 4 4 4", 30, cw=False)]),
         ("ring", 2.0, [R("8 . X . 8 . X .", 40)]),
         ("slider", 0, [R("16 . 16 . 16 . 16 .", 40, cw=False)]),
         ("ring", -2.0, [R("32 16 X . 32 16 X .", 45)])], "ring"),
    4: ([("ring", 0, [R(FULL2, 40, r=3.0)]),
         ("ring", 2.0, [R("4 . X . 4 . X .", 40, cw=False)]),
         ("gate", 0, [R("8 8 8 8 8 8 8 8", 35)]),
         ("ring", -2.5, [R("16 8 X 8 16 8 X 8", 45, cw=False)]),
         ("ring", 0, [R("32 X 16 . 32 X 16 .", 50)])], "gate"),
    5: ([("ring", 0, [R(FULL2, 45, r=3.0)]),
         ("ring", 1.5, [R("4 . 4 . 4 . 4 .", 40, r=3.4), R("X . . X . .", 50)]),
         ("slider", 0, [R("8 8 8 8 8 8 8 8", 40, cw=False)]),
         ("ring", -2.0, [R("16 8 16 8 16 8 16 8", 45, r=3.4), R("X . . X . .", 60)]),
         ("gate", 0, [R("32 . X . 32 . X .", 50)]),
         ("ring", 2.0, [R("64 32 64 32 64 32 64 32", 50, r=3.4), R("X . X . . .", 70)])], "ring"),
    6: ([("ring", 0, [R(FULL2, 50, r=3.0)]),
         ("slider", 0, [R("4 . X . 4 . X .", 50)]),
         ("ring", -2.0, [R("8 4 8 4 8 4 8 4", 50, r=3.4), R("X . . X . .", 60)]),
         ("gate", 0, [R("16 . 16 X 16 . 16 X", 55, cw=False)]),
         ("ring", 2.5, [R("32 16 X 32 16 X", 60)]),
         ("slider2", 0, [R("64 64 64 64 64 64 64 64", 45, cw=False)])], "ring"),
    7: ([("ring", 0, [R(FULL2, 55, r=3.0)]),
         ("ring", 2.0, [R("4 2 4 2 4 2 4 2", 55, r=3.4), R("X . . X . .", 65)]),
         ("slider", 0, [R("8 . X . 8 . X .", 60, cw=False)]),
         ("ring", -2.5, [R("16 8 X 16 8 X", 65)]),
         ("gate", 0, [R("32 16 32 16 32 16 32 16", 55, r=3.4), R("X . X . . .", 70)]),
         ("slider2", 0, [R("64 . 64 . 64 . 64 .", 50, cw=False)]),
         ("ring", 2.0, [R("128 64 128 64 128 64 128 64", 60, r=3.4), R("X . X . X .", 75)])], "gate"),
    8: ([("ring", 0, [R(FULL2, 60, r=3.0)]),
         ("ring", -2.0, [R("4 . X 4 . X", 65)]),
         ("slider", 0, [R("8 4 8 4 8 4 8 4", 60, r=3.4), R("X . . X . .", 70)]),
         ("gate", 0, [R("16 . X 16 . X", 70, cw=False)]),
         ("ring", 2.5, [R("32 16 32 16 32 16 32 16", 65, r=3.4), R("X . X . X .", 80)]),
         ("slider2", 0, [R("64 X 64 . 64 X 64 .", 60, cw=False)]),
         ("gate", 0, [R("128 64 128 64 128 64", 70, r=3.4), R("X . . X . .", 85)]),
         ("ring", -2.5, [R("256 X 128 . 256 X 128 .", 80, cw=False)])], "slider"),
}

def levels():
    info = {}
    for no, (segs, fin) in LEVELS.items():
        info[no] = level(no, segs, fin)
    return info

if __name__ == "__main__":
    materials()
    ball_template()
    numberball_templates()
    obstacle_templates()
    centre_template()
    track_templates()
    finish_template()
    floating_text_template()
    levels()
    import scene
    scene.build(out, THEMES, FONT, CAM_OFFSET, CAM_PITCH, BALL_Y)
    import feel
    feel.apply(ROOT)
    print("content written to", ROOT)
