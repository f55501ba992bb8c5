# Expands the level recipe (levels.py) into the segment lists gen.py's level builder takes, checking the
# rules the recipe promises on the way. A broken rule stops the generator with the level and the line.
import math
import re

KINDS = ("ring", "slider", "slider2", "gate")
NUMBERS = {2 ** k for k in range(1, 12)}  # the number-ball templates: 2 ... 2048
MIN_GAP = {"outer": 60.0, "inner": 110.0}


class RecipeError(Exception):
    pass


def parse_ring(text, n, where, inner, outer_cw):
    """One ring: pattern tokens and options. Returns the builder's ring dict and the numbers it shows."""
    toks = text.split()
    pattern, opts = [], {}
    for t in toks:
        if t.startswith("@"):
            opts["s"] = float(t[1:])
        elif t in ("cw", "ccw"):
            opts["cw"] = t == "cw"
        elif re.fullmatch(r"r\d+(\.\d+)?", t):
            opts["r"] = float(t[1:])
        elif re.fullmatch(r"ph\d+", t):
            opts["ph"] = int(t[2:])
        else:
            m = re.fullmatch(r"(n|h|d|\d+|X|\.)(?:\*(\d+))?", t)
            if not m:
                raise RecipeError(f"{where}: cannot read '{t}'")
            pattern += [m.group(1)] * int(m.group(2) or 1)
    if "s" not in opts:
        raise RecipeError(f"{where}: a ring needs its speed (@degrees per second)")
    if not pattern:
        raise RecipeError(f"{where}: a ring without slots")
    if inner and "cw" not in opts:
        opts["cw"] = not outer_cw
    values = {"n": n, "h": n // 2, "d": n * 2}
    out, shown = [], set()
    for t in pattern:
        if t in ("X", "."):
            out.append(t)
            continue
        v = values[t] if t in values else int(t)
        if v not in NUMBERS:
            raise RecipeError(f"{where}: there is no number ball {v} ('{t}' with the ball at {n})")
        out.append(str(v))
        shown.add(v)
    posts = [i for i, t in enumerate(out) if t == "X"]
    if len(posts) > 1:
        step = 360.0 / len(out)
        gaps = [((b - a) % len(out)) * step for a, b in zip(posts, posts[1:] + posts[:1])]
        need = MIN_GAP["inner" if inner else "outer"]
        if min(gaps) < need - 1e-6:
            raise RecipeError(f"{where}: posts {min(gaps):.0f} degrees apart (at least {need:.0f})")
    ring = {"p": " ".join(out), "s": opts["s"]}
    for k in ("r", "cw", "ph"):
        if k in opts:
            ring[k] = opts[k]
    return ring, shown


def expand(no, points, end):
    """The builder's segments for one level, and the ball's number on a good line at each point."""
    if end not in KINDS:
        raise RecipeError(f"level {no}: the finish stretch '{end}' is none of {', '.join(KINDS)}")
    segments, line = [], []
    n = 2
    for i, text in enumerate(points, start=1):
        where = f"level {no}, point {i}"
        head, _, rest = text.strip().partition(" ")
        m = re.fullmatch(r"(ring|slider2|slider|gate)([+-]\d+(?:\.\d+)?)?", head)
        if not m:
            raise RecipeError(f"{where}: '{head}' is not a kind of stretch ({', '.join(KINDS)})")
        kind, dx = m.group(1), float(m.group(2) or 0)
        if dx and kind != "ring":
            raise RecipeError(f"{where}: only a ring stretch may move sideways")
        rings, offered = [], set()
        outer_cw = True
        for j, ring_text in enumerate(rest.split("|")):
            ring, shown = parse_ring(ring_text, n, where, inner=j > 0, outer_cw=outer_cw)
            if j == 0:
                outer_cw = ring.get("cw", True)
                ring.setdefault("cw", True)
            rings.append(ring)
            offered |= shown
        if n not in offered:
            raise RecipeError(f"{where}: no ring offers {n}, the ball's number on a good line")
        if i == 1 and any(t != str(n) for t in rings[0]["p"].split()):
            raise RecipeError(f"{where}: the first ring must be a full ring of {n} (the first tap moves the ball)")
        line.append(n)
        segments.append((kind, dx, rings))
        n *= 2
    return segments, line


def build_levels(recipes, make_level):
    """Writes every level of the recipe through gen.py's builder; returns [(no, idea, numbers on a good line)]."""
    seen = set()
    table = []
    for entry in recipes:
        no, idea, points, end = entry[:4]
        props = entry[4] if len(entry) > 4 else ""
        if no in seen:
            raise RecipeError(f"level {no} is in the recipe twice")
        seen.add(no)
        segments, line = expand(no, points, end)
        make_level(no, segments, end, props)
        table.append((no, idea, line))
    numbers = sorted(seen)
    if numbers != list(range(1, len(numbers) + 1)):
        raise RecipeError("the levels must be numbered 1, 2, 3 ... without gaps")
    return table


# ---- props from templates/pieces/ ------------------------------------------------------------------------
# "figures" dances at the end of the run-out; "<kind>:<L|R><point>" stands beside a point of the path, off
# the road and out of reach of the ring's blast, so props never touch the ball or change a level's timing.
PROP_TEMPLATES = {
    "fever": ("templates/pieces/fever_spinner.json", 1.2),
    "emoji": ("templates/pieces/facing_prop.json", 1.6),
    "roller": ("templates/pieces/roller.json", -2.4),
    "pusher": ("templates/pieces/block_set_pusher.json", -2.5),
}
PROP_SIDE_OFFSET = 11.5  # from the road's middle: past the decor's nearest, beyond the blast radius of 10


def props_children(no, text, pts, end, v3):
    kids = []
    for i, tok in enumerate(text.split()):
        where = f"level {no}, prop '{tok}'"
        if tok == "figures":
            kids.append({"instance": "templates/pieces/level_end_figures.json", "name": f"Figures{i}",
                         "position": v3(end[0], 0.0, end[1] + 9.0), "rotation": [0, 180, 0]})
            continue
        m = re.fullmatch(r"(\w+):([LR])(\d+)", tok)
        if not m or m.group(1) not in PROP_TEMPLATES:
            raise RecipeError(f"{where}: write figures or <{'|'.join(PROP_TEMPLATES)}>:<L|R><point>")
        kind, side, point = m.group(1), m.group(2), int(m.group(3))
        if point >= len(pts):
            raise RecipeError(f"{where}: the level has no point {point}")
        template, y = PROP_TEMPLATES[kind]
        x = pts[point][0] + (-1 if side == "L" else 1) * PROP_SIDE_OFFSET
        kids.append({"instance": template, "name": f"Prop{i}_{kind}", "position": v3(x, y, pts[point][1])})
    return kids
