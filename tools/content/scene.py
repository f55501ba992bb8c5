# The main scene: director, camera, light, interface, sound, floating texts.
import copy

ACCENT_UI = "#FF5C93"
INK = "#4A3B7A"
SOFT_INK = "#8C7FB8"

def rect(anchor=(0.5, 0.5), pos=(0, 0), size=(100, 100), pivot=(0.5, 0.5), stretch=False, amin=None, amax=None):
    r = {"type": "RectTransform"}
    if stretch:
        r.update({"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0], "anchoredPosition": [0, 0]})
        return r
    r.update({"anchorMin": list(amin or anchor), "anchorMax": list(amax or anchor), "pivot": list(pivot),
              "sizeDelta": list(size), "anchoredPosition": list(pos)})
    return r

def ui(name, r, comps=(), children=None, oid=None, active=None):
    o = {}
    if oid: o["id"] = oid
    o["name"] = name
    if active is not None: o["active"] = active
    o["components"] = [r] + list(comps)
    if children: o["children"] = children
    return o

def text(s, size, color="#FFFFFF", align="MiddleCenter", font=None, **kw):
    t = {"type": "Text", "text": s, "font": font, "fontSize": size, "color": color, "alignment": align,
         "raycastTarget": False}
    t.update(kw)
    return t

def outline(color="#3A2C6A66", d=2.0):
    return {"type": "Outline", "effectColor": color, "effectDistance": [d, -d]}

def image(sprite=None, color="#FFFFFF", raycast=False, **kw):
    i = {"type": "Image", "color": color, "raycastTarget": raycast}
    if sprite: i["sprite"] = sprite
    i.update(kw)
    return i

# ---- floating-text styles ----------------------------------------------------------------------

def curve(*pts):
    return {"keys": [{"time": t, "value": v} for t, v in pts]}

def grad(colors, alphas):
    return {"colorKeys": [{"color": c, "time": t} for c, t in colors],
            "alphaKeys": [{"alpha": a, "time": t} for a, t in alphas]}

def style(name, font, size, grow, dur, color, rise=(0, 90), outline_c=None, on_screen=False, xy=(0.5, 0.6),
          scatter=((0, 0), (0, 0)), offset=(0, 0), pop=0.18, icon=None, fade_from=0.65, color_end=None):
    s = {"textTypeName": name, "font": font, "fontSize": size, "increaseAmount": grow,
         "offset": list(offset), "min": list(scatter[0]), "max": list(scatter[1]),
         "onScreen": on_screen, "xAxis": xy[0], "yAxis": xy[1],
         "animationDirection": list(rise),
         "animCurveX": curve((0, 0), (dur, 1)),
         "animCurveY": {"keys": [{"time": 0, "value": 0, "inTangent": 0, "outTangent": 2.2 / dur},
                                 {"time": dur, "value": 1, "inTangent": 0.2, "outTangent": 0}]},
         "fontSizeAnimation": curve((0, 0), (pop, 1), (dur, 1)),
         "colorGradient": grad([(color, 0.0), (color_end or color, 1.0)],
                               [(0.0, 0.0), (1.0, 0.06), (1.0, fade_from), (0.0, 1.0)]),
         "useOutline": outline_c is not None}
    if outline_c:
        s["outlineColor"] = outline_c
        s["outlineEffectDistance"] = [3, -3] if size >= 50 else [2, -2]
    if icon:
        s.update({"useIcon": True, "icon": icon, "iconPosition": [-56, 0], "iconSize": [44, 44]})
    return s

def style_list(font, k):
    """k scales the sizes for a screen class (the canvas keeps its reference width)."""
    z = lambda v: int(round(v * k))
    dark = "#2A1F4DCC"
    return {"scriptableText": [
        style("Heal", font, z(30), z(10), 0.9, "#3DDC84", rise=(0, 110), outline_c=dark,
              scatter=((-20, 0), (20, 10)), offset=(0, 40)),
        style("Damage", font, z(28), z(12), 0.8, "#FF8A3D", rise=(30, 120), outline_c=dark,
              scatter=((-30, 0), (30, 20)), offset=(0, 50)),
        style("Failed", font, z(62), z(26), 1.2, "#FF4D6D", rise=(0, 40), outline_c="#3A0A1ADD", on_screen=True,
              xy=(0.5, 0.6), pop=0.16, fade_from=0.8),
        style("Miss", font, z(26), z(6), 0.8, "#F2F0FF", rise=(0, 80), outline_c=dark,
              scatter=((-20, 0), (20, 0)), offset=(0, 40)),
        style("Minus", font, z(30), z(10), 0.9, "#FF4D6D", rise=(0, -70), outline_c=dark, offset=(0, 30)),
        style("Coin", font, z(28), z(8), 0.9, "#FFC93C", rise=(0, 100), outline_c=dark, offset=(0, 40),
              icon="sprites/coin.png"),
        style("Merge", font, z(34), z(14), 0.8, "#5BC4FF", rise=(0, 120), outline_c=dark, offset=(0, 60)),
        style("Clear", font, z(70), z(30), 1.3, "#FFD23F", rise=(0, 50), outline_c="#5A2E00DD", on_screen=True,
              xy=(0.5, 0.72), pop=0.2, fade_from=0.85, color_end="#FFF3B0"),
        style("Perfect", font, z(44), z(16), 1.0, "#B08CFF", rise=(0, 60), outline_c="#24104DDD", on_screen=True,
              xy=(0.5, 0.7)),
        style("Info", font, z(24), z(4), 1.2, "#FFFFFF", rise=(0, 40), outline_c=dark, on_screen=True, xy=(0.5, 0.32)),
    ]}

# ---- the scene ---------------------------------------------------------------------------------

def build(out, themes, font, cam_offset, cam_pitch, ball_y, level_count=8):
    # Image's "type" is also the key that names a component, so a plain object cannot set it: the bar's fill
    # is a template instance whose override sets it.
    out("templates/ui_bar_fill.json", ui("BarFill", rect((0.5, 0.5), (0, 0), (124, 14)),
        [image("sprites/bar_fill.png", ACCENT_UI, fillMethod="Horizontal", fillOrigin="Left", fillAmount=0.0)]))
    for name, k in (("iphonex", 1.0), ("ipad", 0.85), ("iphone7", 1.0), ("default", 1.0)):
        out(f"styles/floating_{name}.json", style_list(font, k))

    cam_pos = [0.0, round(ball_y + cam_offset[1], 3), cam_offset[2]]
    sky0 = themes[0]["sky"]

    def fx(oid, name, pos, rot, colours, shape="Cone", rate=16, speed=(8, 12), size=(0.14, 0.26), mat="materials/confetti.json",
           gravity=0.55, angle=28, burst=30, life=(2.0, 2.8), spin=(-360, 360)):
        return {"id": oid, "name": name, "position": pos, "rotation": rot,
                "components": [{
                    "type": "ParticleSystem", "duration": 1.0, "loop": True, "playOnAwake": False,
                    "startLifetime": {"min": life[0], "max": life[1]},
                    "startSpeed": {"min": speed[0], "max": speed[1]},
                    "startSize": {"min": size[0], "max": size[1]},
                    "startRotation": {"min": 0, "max": 360}, "angularVelocity": {"min": spin[0], "max": spin[1]},
                    "startColor": {"min": colours[0], "max": colours[1]},
                    "gravityModifier": gravity, "drag": 0.6, "maxParticles": 400,
                    "rateOverTime": rate, "bursts": [{"time": 0, "count": burst}],
                    "shape": shape, "radius": 0.6, "angle": angle,
                    "useColorOverLifetime": True,
                    "colorOverLifetime": grad([("#FFFFFF", 0), ("#FFFFFF", 1)], [(1, 0), (1, 0.75), (0, 1)]),
                    "material": mat}]}

    director = {
        "id": "director", "name": "Player", "position": [0, 1.5, 6],
        "components": [{
            "type": "Player",
            "m_LevelsObjects": [{"template": f"levels/level{i}.json"} for i in range(1, level_count + 1)],
            "m_MainPlayerMeshPrefab": {"template": "templates/ball.json"},
            "m_MainCamera": "mainCamera",
            "m_ALL_OBJECT_SET": "allObjectSet",
            "m_DestroyPanel": "destroyPanel",
            "m_MainMenuPanel": "menuPanel",
            "m_InGamePanel": "inGamePanel",
            "m_RetryButton": "retryButton",
            "m_LevelText": "menuLevelText",
            "m_PercentText": "menuPercentText",
            "m_BestScoreText": "bestScoreText",
            "m_TapToPlayText": "tapToPlayText",
            "m_DynamicInstrObj": "instructionText",
            "m_InGameLevelScoreText": "coinText",
            "m_InGameLevelStartIndexText": "levelStartText",
            "m_InGameLevelCompleteIndexText": "levelNextText",
            "m_InGameLevelProgressBarImage": "progressFill",
            "m_Material_1": "materials/scenery_accent.json",
            "m_Material_2": "materials/scenery_sky.json",
            "m_Material_3": "materials/scenery_road.json",
            "m_Material_4": "materials/scenery_edge.json",
            "m_Material_5": "materials/scenery_pad.json",
            "m_Material_6": "materials/scenery_deco.json",
            "m_Material_1_Color": [t["accent"] for t in themes],
            "m_Material_2_Color": [t["sky"] for t in themes],
            "m_Material_3_Color": [t["road"] for t in themes],
            "m_Material_4_Color": [t["edge"] for t in themes],
            "m_Material_5_Color": [t["pad"] for t in themes],
            "m_Material_6_Color": [t["deco"] for t in themes],
            "m_LevelCompleteFx1": "fx1",
            "m_LevelCompleteFx2": "fx2",
            "m_LevelCompleteFx3": "fx3",
        }]}

    camera = {
        "id": "mainCamera", "name": "Main Camera", "tag": "MainCamera", "position": cam_pos,
        "rotation": [cam_pitch, 0, 0],
        "components": [
            {"type": "Camera", "fieldOfView": 58, "nearClipPlane": 0.3, "farClipPlane": 220},
            {"type": "CameraFollow", "objectToFollow": "cameraPivot", "speed": 2.0},
        ],
        "children": [
            # The celebration rides with the camera, so it is in view wherever the finish is.
            fx("fx1", "ConfettiLeft", [-3.6, -6.5, 14.0], [0, 0, -16], ["#FF5C93", "#FFD23F"], angle=20),
            fx("fx2", "ConfettiRight", [3.6, -6.5, 14.0], [0, 0, 16], ["#5BC4FF", "#7EDC9E"], angle=20),
            fx("fx3", "Sparkles", [0, -1.0, 12.0], [0, 0, 0], ["#FFFFFF", "#FFE98A"], shape="Sphere", rate=14,
               speed=(1.5, 3.5), size=(0.3, 0.7), mat="materials/sparkle.json", gravity=0.05, burst=16, life=(0.8, 1.5),
               spin=(0, 0)),
        ]}

    pivot = {"id": "cameraPivot", "name": "CameraPivot", "position": [0, 0, 0], "rotation": [cam_pitch, 0, 0]}
    light = {"name": "Directional Light", "rotation": [52, -35, 0],
             "components": [{"type": "Light", "color": "#FFF6E8", "intensity": 1.0}]}
    settings = {"name": "SceneSettings",
                "components": [{"type": "SceneSettings", "ambientColor": "#9C94B8", "fog": True, "fogColor": sky0,
                                "fogStart": 32, "fogEnd": 95}]}
    all_set = {"id": "allObjectSet", "name": "ALL_OBJECT_SET"}
    env = {"name": "Environment", "children": [
        {"name": "Floor", "position": [0, -3.5, 60], "scale": [500, 1, 500],
         "components": [{"type": "MeshRenderer", "mesh": "builtin:cube", "materials": ["materials/scenery_sky.json"]}]},
    ]}

    # ---- interface -------------------------------------------------------------------------------
    top = 1.0
    row = -54  # centre line of the top row, from the top edge
    level_bar = ui("LevelBar", rect((0.5, top), (0, row), (190, 40)), children=[
        ui("BarBack", rect((0.5, 0.5), (0, 0), (128, 20)), [image("sprites/bar_bg.png", "#4A3B7A40")]),
        {"instance": "templates/ui_bar_fill.json", "id": "progressFill",
         "overrides": {"": {"components": {"Image": {"type": "Filled"}}}}},
        ui("StartBadge", rect((0, 0.5), (0, 0), (40, 40), pivot=(0, 0.5)),
           [image("sprites/panel.png", ACCENT_UI)],
           [ui("StartIndex", rect(stretch=True), [text("1", 22, "#FFFFFF", font=font)], oid="levelStartText")]),
        ui("NextBadge", rect((1, 0.5), (0, 0), (40, 40), pivot=(1, 0.5)),
           [image("sprites/panel.png", "#FFFFFF")],
           [ui("NextIndex", rect(stretch=True), [text("2", 22, INK, font=font)], oid="levelNextText")]),
    ])
    coins = ui("Coins", rect((1, top), (-14, row), (96, 36), pivot=(1, 0.5)), children=[
        ui("CoinIcon", rect((1, 0.5), (0, 0), (34, 34), pivot=(1, 0.5)), [image("sprites/coin.png")]),
        ui("CoinText", rect((1, 0.5), (-40, 0), (60, 36), pivot=(1, 0.5)),
           [text("0", 24, "#FFFFFF", "MiddleRight", font=font), outline("#4A3B7AB0", 2)], oid="coinText"),
    ])
    in_game = ui("InGamePanel", rect(stretch=True), oid="inGamePanel", children=[
        level_bar,
        coins,
        ui("BestScore", rect((0.5, top), (0, -98), (300, 30)), [text("", 20, "#FFFFFF", font=font), outline()],
           oid="bestScoreText"),
        ui("TapToPlay", rect((0.5, 0.16), (0, 0), (360, 60)),
           [text("TAP TO PLAY", 40, ACCENT_UI, font=font), outline("#FFFFFF", 3)], oid="tapToPlayText"),
        ui("Instruction", rect((0.5, 0.075), (0, 0), (360, 64)),
           [text("Lift your finger to roll on.\nMerge equal numbers, dodge red posts!", 18, INK, font=font,
                 lineSpacing=1.15), outline("#FFFFFF", 2)], oid="instructionText"),
    ])
    destroy = ui("DestroyPanel", rect(stretch=True), [image(None, "#FF3B5C30")], oid="destroyPanel", active=False)
    menu = ui("MenuPanel", rect(stretch=True), oid="menuPanel", active=False, children=[
        ui("Dim", rect(stretch=True), [image(None, "#2A1F4D70", raycast=True)]),
        ui("Card", rect((0.5, 0.5), (0, 30), (300, 330)), [image("sprites/panel.png", "#FFFFFF")], children=[
            ui("Ribbon", rect((0.5, 1), (0, 0), (300, 86), pivot=(0.5, 1)), [image("sprites/panel.png", ACCENT_UI)],
               [ui("LevelText", rect(stretch=True), [text("Level 1", 38, "#FFFFFF", font=font), outline("#7A1F4A66", 2)],
                   oid="menuLevelText")]),
            ui("PercentText", rect((0.5, 1), (0, -118), (280, 36)), [text("0 % Completed ", 22, SOFT_INK, font=font)],
               oid="menuPercentText"),
            ui("RetryButton", rect((0.5, 0), (0, 66), (112, 112), pivot=(0.5, 0)),
               [image("sprites/panel.png", ACCENT_UI, raycast=True),
                {"type": "Button", "onClick": [{"target": "director", "method": "retryGame"}],
                 "pressedColor": "#D9D9D9"}],
               [ui("Icon", rect((0.5, 0.5), (0, 0), (72, 72)), [image("sprites/retry.png", "#FFFFFF")])],
               oid="retryButton", active=False),
            ui("RetryCaption", rect((0.5, 0), (0, 26), (260, 30)), [text("TRY AGAIN", 20, INK, font=font)]),
        ]),
    ])
    sound_btn = ui("SoundButton", rect((0, top), (14, row), (40, 40), pivot=(0, 0.5)),
                   [image("sprites/sound_on.png", INK, raycast=True, preserveAspect=True),
                    {"type": "Button", "onClick": [{"target": "soundManager", "method": "toggleSound"}]}],
                   oid="soundButton")
    floating = ui("FloatingTexts", rect(stretch=True), [
        {"type": "FloatingText", "targetCamera": "mainCamera", "poolSize": 3,
         "objectToPool": {"template": "templates/floating_text.json"},
         "m_textTypeListArray": ["styles/floating_iphonex.json", "styles/floating_ipad.json",
                                 "styles/floating_iphone7.json", "styles/floating_default.json"]}],
        oid="floatingTexts")
    fps = ui("FPSCounter", rect((0, 0), (10, 8), (160, 26), pivot=(0, 0)),
             [text("FPS", 16, "#FFFFFF", "MiddleLeft", font=font), outline(), {"type": "FramesPerSecond",
                                                                            "updateInterval": 0.5}],
             oid="fpsCounter", active=False)
    canvas = {"name": "Canvas", "components": [
        {"type": "Canvas", "scaleMode": "ScaleWithScreenSize", "referenceResolution": [390, 844],
         "matchWidthOrHeight": 0.5, "sortOrder": 0}],
        "children": [in_game, destroy, menu, sound_btn, floating, fps]}

    sound = {"id": "soundManager", "name": "SoundManager", "components": [
        {"type": "AudioSource", "volume": 0.25, "playOnAwake": False, "loop": False},
        {"type": "SoundManager",
         "m_LevelCompleteClip": "sounds/clear.wav",
         "m_JumpClip": "sounds/tap.wav",
         "m_CoinCollectClip": "sounds/coin.wav",
         "m_FeverObjectCollectClip": "sounds/merge.wav",
         "m_FruitSplashObjectCollectClip": "sounds/knock.wav",
         "m_DestroyObjectCollectClip": "sounds/fail.wav",
         "m_HitClip": "sounds/obstacle_hit.wav",
         "m_SoundOn": "sprites/sound_on.png",
         "m_SoundOff": "sprites/sound_off.png",
         "m_Sound": "soundButton"}]}

    # The sky comes last, so the objects before it keep their places in the file.
    out("scenes/main.json", {"objects": [settings, light, camera, pivot, env, all_set, director, sound, canvas,
                                         sky_dome(out)]})


# The dome is flat (22 high on 160 across), so the few degrees above the horizon the camera sees hold most
# of the gradient. Ten top colours of the sky, one per level number modulo 10 (slot 0 serves levels 10, 20 ...); the horizon
# takes the theme's fog colour, so the sky changes with the level alongside the five scenery themes.
SKY_SLOTS = ["#5E8BFF", "#7FC8FF", "#59D8C4", "#FF9EC7", "#B79BFF",
             "#FFB86B", "#6FD3FF", "#8F7BFF", "#FF8FA3", "#4FC3A1"]


def sky_dome(out):
    out("materials/sky_dome.json", {"shader": "gradient", "color": "#FFFFFF",
                                    "colors": {"_Color1": "#FFFFFF", "_Color2": SKY_SLOTS[1]}, "fog": False})
    return {"name": "SkyDome", "scale": [160, 22, 160],
            "components": [{"type": "MeshRenderer", "mesh": "builtin:sphere", "materials": ["materials/sky_dome.json"]},
                           {"type": "SkyDome", "m_SkyColors": SKY_SLOTS, "m_Follow": "mainCamera",
                            "m_RimHeight": -3.5}]}
