#!/usr/bin/env python3
"""Builds the game's low-poly models as glTF binary files: python3 tools/make_models.py [OUT_DIR]

OUT_DIR defaults to content/models. Shapes are boxes, cylinders, cones and spheres with flat faces,
coloured by material (no textures), so the software rasteriser draws them quickly. Figures share one
skeleton (bone names and rest pose), so clothing made for it fits every figure. The files are written
with the standard library only and are the same on every run. content/models/README.md lists what is
inside them.

Coordinates are glTF's: +Y up, a model faces +Z, its left side is +X (the engine mirrors X on import).
"""

import json
import math
import os
import struct
import sys

# ---- glTF writer ---------------------------------------------------------------------------------------

FLOAT, USHORT, UBYTE = 5126, 5123, 5121


def srgb_to_linear(c):
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


class Gltf:
    def __init__(self):
        self.doc = {"asset": {"version": "2.0", "generator": "numberball tools/make_models.py"},
                    "scene": 0, "scenes": [{"nodes": []}], "nodes": [], "meshes": [], "materials": [],
                    "accessors": [], "bufferViews": [], "buffers": []}
        self.bin = bytearray()
        self.material_ids = {}

    def _view(self, data):
        while len(self.bin) % 4:
            self.bin.append(0)
        self.doc["bufferViews"].append({"buffer": 0, "byteOffset": len(self.bin), "byteLength": len(data)})
        self.bin += data
        return len(self.doc["bufferViews"]) - 1

    def accessor(self, rows, kind, ctype=FLOAT, minmax=False):
        """rows: a list of tuples (or numbers for SCALAR)."""
        flat = [x for r in rows for x in (r if isinstance(r, (tuple, list)) else (r,))]
        fmt = {FLOAT: "f", USHORT: "H", UBYTE: "B"}[ctype]
        acc = {"bufferView": self._view(struct.pack("<%d%s" % (len(flat), fmt), *flat)),
               "componentType": ctype, "count": len(rows), "type": kind}
        if minmax:
            cols = list(zip(*[r if isinstance(r, (tuple, list)) else (r,) for r in rows]))
            acc["min"] = [float(min(c)) for c in cols]
            acc["max"] = [float(max(c)) for c in cols]
        self.doc["accessors"].append(acc)
        return len(self.doc["accessors"]) - 1

    def material(self, name, hexcolor, unlit=False):
        if name in self.material_ids:
            return self.material_ids[name]
        rgb = [srgb_to_linear(int(hexcolor[i:i + 2], 16) / 255.0) for i in (1, 3, 5)]
        m = {"name": name, "pbrMetallicRoughness": {"baseColorFactor": [round(c, 6) for c in rgb] + [1.0],
                                                      "metallicFactor": 0.0, "roughnessFactor": 0.8}}
        if unlit:
            m["extensions"] = {"KHR_materials_unlit": {}}
            self.doc.setdefault("extensionsUsed", []).append("KHR_materials_unlit")
        self.doc["materials"].append(m)
        self.material_ids[name] = len(self.doc["materials"]) - 1
        return self.material_ids[name]

    def node(self, name, translation=None, rotation=None, children=None, mesh=None, skin=None, weights=None):
        n = {"name": name}
        if translation and any(translation):
            n["translation"] = [round(float(v), 6) for v in translation]
        if rotation:
            n["rotation"] = rotation
        if children:
            n["children"] = children
        if mesh is not None:
            n["mesh"] = mesh
        if skin is not None:
            n["skin"] = skin
        if weights:
            n["weights"] = weights
        self.doc["nodes"].append(n)
        return len(self.doc["nodes"]) - 1

    def add_mesh(self, name, geo, skinned=False):
        prims = []
        for mat, p in geo.prims.items():
            attrs = {"POSITION": self.accessor(p["pos"], "VEC3", minmax=True),
                     "NORMAL": self.accessor(p["nor"], "VEC3")}
            if skinned:
                attrs["JOINTS_0"] = self.accessor([(j, 0, 0, 0) for j in p["joint"]], "VEC4", UBYTE)
                attrs["WEIGHTS_0"] = self.accessor([(1.0, 0.0, 0.0, 0.0)] * len(p["joint"]), "VEC4")
            prim = {"attributes": attrs, "material": mat}
            if geo.targets:
                prim["targets"] = []
                for target in geo.targets:
                    deltas = [target(tag, pos) for tag, pos in zip(p["tag"], p["pos"])]
                    prim["targets"].append({"POSITION": self.accessor(deltas, "VEC3", minmax=True)})
            prims.append(prim)
        mesh = {"name": name, "primitives": prims}
        if geo.targets:
            mesh["extras"] = {"targetNames": geo.target_names}
            mesh["weights"] = [0.0] * len(geo.targets)
        self.doc["meshes"].append(mesh)
        return len(self.doc["meshes"]) - 1

    def add_skin(self, name, joints, rest_globals, skeleton):
        ibm = []
        for j in joints:
            x, y, z = rest_globals[j]
            ibm.append((1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -x, -y, -z, 1))
        self.doc.setdefault("skins", []).append(
            {"name": name, "joints": joints, "skeleton": skeleton, "inverseBindMatrices": self.accessor(ibm, "MAT4")})
        return len(self.doc["skins"]) - 1

    def add_clip(self, name, channels):
        """channels: (node, path, times, values)"""
        anim = {"name": name, "samplers": [], "channels": []}
        for node, path, times, values in channels:
            kind = {"translation": "VEC3", "rotation": "VEC4", "scale": "VEC3", "weights": "SCALAR"}[path]
            flat_values = values if kind != "SCALAR" else [w for row in values for w in row]
            anim["samplers"].append({"input": self.accessor(times, "SCALAR", minmax=True),
                                     "output": self.accessor(flat_values, kind), "interpolation": "LINEAR"})
            anim["channels"].append({"sampler": len(anim["samplers"]) - 1, "target": {"node": node, "path": path}})
        self.doc.setdefault("animations", []).append(anim)

    def save(self, path, roots):
        self.doc["scenes"][0]["nodes"] = roots
        for key in ("materials", "meshes", "accessors", "bufferViews"):
            if not self.doc[key]:
                del self.doc[key]
        while len(self.bin) % 4:
            self.bin.append(0)
        self.doc["buffers"] = [{"byteLength": len(self.bin)}]
        text = json.dumps(self.doc, separators=(",", ":")).encode()
        text += b" " * ((4 - len(text) % 4) % 4)
        body = struct.pack("<II", len(text), 0x4E4F534A) + text + struct.pack("<II", len(self.bin), 0x004E4942) + self.bin
        with open(path, "wb") as f:
            f.write(struct.pack("<III", 0x46546C67, 2, 12 + len(body)) + body)


# ---- geometry ------------------------------------------------------------------------------------------

def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def norm(a):
    length = math.sqrt(dot(a, a))
    return (a[0] / length, a[1] / length, a[2] / length) if length > 1e-12 else (0.0, 1.0, 0.0)


def rot_x(deg):
    a = math.radians(deg)
    return lambda p: (p[0], p[1] * math.cos(a) - p[2] * math.sin(a), p[1] * math.sin(a) + p[2] * math.cos(a))


def rot_z(deg):
    a = math.radians(deg)
    return lambda p: (p[0] * math.cos(a) - p[1] * math.sin(a), p[0] * math.sin(a) + p[1] * math.cos(a), p[2])


def f32(v):
    return struct.unpack("<f", struct.pack("<f", v))[0]


class Geo:
    """Flat-shaded triangles by material; each vertex keeps its joint and a tag for blend shapes."""

    def __init__(self):
        self.prims = {}
        self.targets = []
        self.target_names = []

    def tri(self, mat, a, b, c, centre, joint=0, tag=None):
        n = cross(sub(b, a), sub(c, a))
        if dot(n, n) < 1e-14:
            return
        mid = ((a[0] + b[0] + c[0]) / 3, (a[1] + b[1] + c[1]) / 3, (a[2] + b[2] + c[2]) / 3)
        if dot(n, sub(mid, centre)) < 0:  # counter-clockwise seen from outside
            b, c = c, b
            n = (-n[0], -n[1], -n[2])
        n = norm(n)
        p = self.prims.setdefault(mat, {"pos": [], "nor": [], "joint": [], "tag": []})
        for v in (a, b, c):
            p["pos"].append(tuple(f32(x) for x in v))
            p["nor"].append(tuple(f32(x) for x in n))
            p["joint"].append(joint)
            p["tag"].append(tag)

    def quad(self, mat, a, b, c, d, centre, **kw):
        self.tri(mat, a, b, c, centre, **kw)
        self.tri(mat, a, c, d, centre, **kw)

    def box(self, mat, centre, size, xf=None, **kw):
        hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2
        xf = xf or (lambda p: p)
        corner = lambda sx, sy, sz: add(centre, xf((sx * hx, sy * hy, sz * hz)))
        c = centre
        for axis in range(3):
            for s in (-1, 1):
                pts = []
                for u, v in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
                    k = [0, 0, 0]
                    k[axis] = s
                    k[(axis + 1) % 3] = u
                    k[(axis + 2) % 3] = v
                    pts.append(corner(*k))
                self.quad(mat, *pts, c, **kw)

    def cylinder(self, mat, centre, radius, height, seg=10, xf=None, top_radius=None, **kw):
        """Along Y through `centre`; `xf` turns it; a top radius of 0 makes a cone."""
        xf = xf or (lambda p: p)
        tr = radius if top_radius is None else top_radius
        h = height / 2
        ring = lambda r, y, i: add(centre, xf((r * math.cos(2 * math.pi * i / seg), y,
                                               r * math.sin(2 * math.pi * i / seg))))
        for i in range(seg):
            a0, a1 = ring(radius, -h, i), ring(radius, -h, i + 1)
            b0, b1 = ring(tr, h, i), ring(tr, h, i + 1)
            if tr > 0:
                self.quad(mat, a0, a1, b1, b0, centre, **kw)
                self.tri(mat, add(centre, xf((0, h, 0))), b0, b1, centre, **kw)
            else:
                self.tri(mat, a0, a1, b0, centre, **kw)
            self.tri(mat, add(centre, xf((0, -h, 0))), a0, a1, centre, **kw)

    def sphere(self, mat, centre, radius, seg=10, rings=6, scale=(1, 1, 1), upto=None, **kw):
        pt = lambda i, j: add(centre, (scale[0] * radius * math.sin(math.pi * j / rings) * math.cos(2 * math.pi * i / seg),
                                       scale[1] * radius * math.cos(math.pi * j / rings),
                                       scale[2] * radius * math.sin(math.pi * j / rings) * math.sin(2 * math.pi * i / seg)))
        for j in range(rings if upto is None else upto):  # `upto` rings from the top make a cap
            for i in range(seg):
                self.quad(mat, pt(i, j), pt(i + 1, j), pt(i + 1, j + 1), pt(i, j + 1), centre, **kw)


def quat_axis(axis, deg):
    s = math.sin(math.radians(deg) / 2)
    return [round(axis[0] * s, 6), round(axis[1] * s, 6), round(axis[2] * s, 6), round(math.cos(math.radians(deg) / 2), 6)]


def quat_mul(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return [round(v, 6) for v in (aw * bx + ax * bw + ay * bz - az * by, aw * by - ax * bz + ay * bw + az * bx,
                                  aw * bz + ax * by - ay * bx + az * bw, aw * bw - ax * bx - ay * by - az * bz)]


def euler(x=0.0, y=0.0, z=0.0):
    return quat_mul(quat_axis((0, 1, 0), y), quat_mul(quat_axis((1, 0, 0), x), quat_axis((0, 0, 1), z)))


# ---- the figures' skeleton -----------------------------------------------------------------------------

# name, parent, offset from the parent (rest pose: no rotations)
BONES = [
    ("Hips", None, (0, 0.95, 0)),
    ("Spine", "Hips", (0, 0.1, 0)),
    ("Head", "Spine", (0, 0.5, 0)),
    ("UpperArm.L", "Spine", (0.25, 0.42, 0)),
    ("LowerArm.L", "UpperArm.L", (0, -0.3, 0)),
    ("Hand.L", "LowerArm.L", (0, -0.3, 0)),
    ("UpperArm.R", "Spine", (-0.25, 0.42, 0)),
    ("LowerArm.R", "UpperArm.R", (0, -0.3, 0)),
    ("Hand.R", "LowerArm.R", (0, -0.3, 0)),
    ("UpperLeg.L", "Hips", (0.11, -0.05, 0)),
    ("LowerLeg.L", "UpperLeg.L", (0, -0.42, 0)),
    ("UpperLeg.R", "Hips", (-0.11, -0.05, 0)),
    ("LowerLeg.R", "UpperLeg.R", (0, -0.42, 0)),
]
BONE_INDEX = {b[0]: i for i, b in enumerate(BONES)}
HEAD_CENTRE = (0, 0.16, 0)  # from the Head bone
HEAD_RADIUS = 0.15


def bone_globals():
    g = {}
    for name, parent, off in BONES:
        g[name] = add(g[parent], off) if parent else off
    return g


def at(bone, off=(0, 0, 0)):
    return add(bone_globals()[bone], off)


def build_skeleton(gl):
    """Adds the Armature and its bones; returns (armature node, bone name -> node index)."""
    ids = {}
    for name, parent, off in BONES:
        ids[name] = gl.node(name, translation=off)
    for name, parent, off in BONES:
        if parent:
            gl.doc["nodes"][ids[parent]].setdefault("children", []).append(ids[name])
    return gl.node("Armature", children=[ids["Hips"]]), ids


def skin_for(gl, ids, name):
    joints = [ids[b[0]] for b in BONES]
    g = bone_globals()
    return gl.add_skin(name, joints, {ids[b]: g[b] for b in g}, ids["Hips"])


def j(bone):
    return {"joint": BONE_INDEX[bone]}


def body_geometry(geo, skin, shirt, pants, shoes, sleeves=True):
    """The figure's body: every part rigid on its bone."""
    geo.box(pants, at("Hips", (0, -0.02, 0)), (0.34, 0.16, 0.2), **j("Hips"))
    geo.box(shirt, at("Spine", (0, 0.2, 0)), (0.4, 0.42, 0.22), **j("Spine"))
    geo.box(skin, at("Head", (0, 0.02, 0)), (0.09, 0.08, 0.09), **j("Head"))  # neck
    geo.sphere(skin, at("Head", HEAD_CENTRE), HEAD_RADIUS, seg=10, rings=6, **j("Head"))
    for side in ("L", "R"):
        geo.box(shirt if sleeves else skin, at("UpperArm." + side, (0, -0.14, 0)), (0.1, 0.3, 0.1), **j("UpperArm." + side))
        geo.box(skin, at("LowerArm." + side, (0, -0.14, 0)), (0.085, 0.28, 0.085), **j("LowerArm." + side))
        geo.box(skin, at("Hand." + side, (0, -0.04, 0)), (0.09, 0.09, 0.06), **j("Hand." + side))
        geo.box(pants, at("UpperLeg." + side, (0, -0.2, 0)), (0.14, 0.42, 0.14), **j("UpperLeg." + side))
        geo.box(pants, at("LowerLeg." + side, (0, -0.19, 0)), (0.12, 0.38, 0.12), **j("LowerLeg." + side))
        geo.box(shoes, at("LowerLeg." + side, (0, -0.4, 0.04)), (0.13, 0.08, 0.24), **j("LowerLeg." + side))


def face_geometry(geo, eye_mat, pupil_mat, mouth_mat, big_eyes=False, brows=None):
    """Eyes and mouth on the front of the head, around the head's centre (the Face node's origin).
    Blend shapes: Blink closes the eyes, Smile lifts the mouth's corners."""
    z = HEAD_RADIUS * 0.93
    ew, eh = (0.05, 0.055) if big_eyes else (0.035, 0.04)
    for side in (1, -1):
        c = (side * 0.055, 0.03, z)
        geo.box(eye_mat, c, (ew, eh, 0.02), tag=("eye", c))
        geo.box(pupil_mat, add(c, (0, -0.004, 0.011)), (ew * 0.5, eh * 0.55, 0.01), tag=("eye", c))
        if brows:
            geo.box(brows, add(c, (0, eh * 0.5 + 0.018, 0.0)), (ew * 1.2, 0.012, 0.02), xf=rot_z(side * 8))
    m = (0, -0.055, z - 0.005)
    geo.box(mouth_mat, m, (0.07, 0.014, 0.02), tag=("mouth", m))

    def blink(tag, p):
        if not tag or tag[0] != "eye":
            return (0.0, 0.0, 0.0)
        return (0.0, f32((tag[1][1] - 0.012 - p[1]) * 0.88), 0.0)  # lids meet a little below the middle

    def smile(tag, p):
        if not tag or tag[0] != "mouth":
            return (0.0, 0.0, 0.0)
        return (0.0, f32(abs(p[0] - tag[1][0]) * 0.5), 0.0)

    geo.targets = [blink, smile]
    geo.target_names = ["Blink", "Smile"]


def hair_geometry(geo, mat, long_hair=False):
    c = (0, 0.065, -0.01)
    geo.sphere(mat, c, HEAD_RADIUS * 1.08, seg=10, rings=6, upto=3)  # a cap over the top
    geo.box(mat, (0, 0.085, HEAD_RADIUS * 0.72), (0.2, 0.04, 0.06))  # fringe, above the eyes
    if long_hair:
        geo.box(mat, (0, -0.1, -0.1), (0.3, 0.3, 0.08))
        geo.sphere(mat, (0, 0.12, -0.16), 0.06)  # a bun
    else:
        for i in range(5):
            geo.cylinder(mat, (-0.08 + 0.04 * i, 0.21, 0.0), 0.03, 0.08, seg=5, top_radius=0.0, xf=rot_x(-15))


# ---- clips ---------------------------------------------------------------------------------------------

def cycle(gl, ids, name, length, poses, steps=8):
    """poses: bone -> f(phase in 0..1) returning (x, y, z) Euler degrees; "Hips.y" -> f(phase) height offset."""
    times = [round(length * k / steps, 6) for k in range(steps + 1)]
    channels = []
    for bone, f in poses.items():
        if bone == "Hips.y":
            base = bone_globals()["Hips"]
            channels.append((ids["Hips"], "translation", times,
                             [(base[0], round(base[1] + f(k / steps), 6), base[2]) for k in range(steps + 1)]))
        else:
            channels.append((ids[bone], "rotation", times, [euler(*f(k / steps)) for k in range(steps + 1)]))
    gl.add_clip(name, channels)


def s(p):
    return math.sin(2 * math.pi * p)


def bump(p):
    return math.sin(math.pi * p)


def keys(p, pts):
    """Piecewise linear through (phase, value) points."""
    for (p0, v0), (p1, v1) in zip(pts, pts[1:]):
        if p <= p1:
            return v0 + (v1 - v0) * (p - p0) / (p1 - p0)
    return pts[-1][1]


def figure_clips(gl, ids, kind):
    cycle(gl, ids, "Idle", 2.0, {
        "Spine": lambda p: (2 * s(p), 0, 0),
        "UpperArm.L": lambda p: (0, 0, 4 + 2 * s(p)),
        "UpperArm.R": lambda p: (0, 0, -4 - 2 * s(p)),
        "Hips.y": lambda p: 0.01 * s(p),
    })
    cycle(gl, ids, "Run", 0.6, {
        "UpperLeg.L": lambda p: (-40 * s(p), 0, 0),
        "UpperLeg.R": lambda p: (40 * s(p), 0, 0),
        "LowerLeg.L": lambda p: (15 + 45 * max(0.0, s(p)), 0, 0),
        "LowerLeg.R": lambda p: (15 + 45 * max(0.0, -s(p)), 0, 0),
        "UpperArm.L": lambda p: (35 * s(p), 0, 5),
        "UpperArm.R": lambda p: (-35 * s(p), 0, -5),
        "LowerArm.L": lambda p: (-70, 0, 0),
        "LowerArm.R": lambda p: (-70, 0, 0),
        "Spine": lambda p: (10, 6 * s(p), 0),
        "Hips.y": lambda p: 0.04 * abs(math.cos(2 * math.pi * p)),
    }, steps=12)
    if kind == "runner":
        # Both hands raise the hammer overhead and bring it down in front.
        swing = lambda p: keys(p, [(0, -30), (0.45, -175), (0.62, -45), (1, -30)])
        cycle(gl, ids, "Hammer", 0.7, {
            "UpperArm.L": lambda p: (swing(p), 0, -12),
            "UpperArm.R": lambda p: (swing(p), 0, 12),
            "LowerArm.L": lambda p: (-20, 0, 0),
            "LowerArm.R": lambda p: (-20, 0, 0),
            "Spine": lambda p: (keys(p, [(0, 5), (0.45, -8), (0.62, 20), (1, 5)]), 0, 0),
        }, steps=14)
        # Wind back, throw over the shoulder, follow through.
        cycle(gl, ids, "Throw", 0.7, {
            "UpperArm.R": lambda p: (keys(p, [(0, 0), (0.35, 70), (0.6, -150), (1, -20)]), 0, -10),
            "LowerArm.R": lambda p: (keys(p, [(0, 0), (0.35, -60), (0.6, -10), (1, 0)]), 0, 0),
            "UpperArm.L": lambda p: (-60 * bump(p), 0, 10),
            "Spine": lambda p: (10 * bump(p), keys(p, [(0, 0), (0.35, 25), (0.6, -25), (1, 0)]), 0),
            "UpperLeg.L": lambda p: (-25 * bump(p), 0, 0),
            "UpperLeg.R": lambda p: (15 * bump(p), 0, 0),
        }, steps=14)
        cycle(gl, ids, "Jump", 0.8, {
            "Hips.y": lambda p: 0.6 * bump(p),
            "UpperLeg.L": lambda p: (-70 * bump(p), 0, 0),
            "UpperLeg.R": lambda p: (-70 * bump(p), 0, 0),
            "LowerLeg.L": lambda p: (100 * bump(p), 0, 0),
            "LowerLeg.R": lambda p: (100 * bump(p), 0, 0),
            "UpperArm.L": lambda p: (-160 * bump(p), 0, 10),
            "UpperArm.R": lambda p: (-160 * bump(p), 0, -10),
        })
        cycle(gl, ids, "Fly", 0.8, {
            "UpperArm.L": lambda p: (0, 0, 75 + 25 * s(p)),
            "UpperArm.R": lambda p: (0, 0, -75 - 25 * s(p)),
            "LowerArm.L": lambda p: (0, 0, 20 * s(p + 0.25)),
            "LowerArm.R": lambda p: (0, 0, -20 * s(p + 0.25)),
            "UpperLeg.L": lambda p: (-20 * s(p), 0, 20),
            "UpperLeg.R": lambda p: (20 * s(p), 0, -20),
            "Spine": lambda p: (-10, 0, 5 * s(p)),
        })
    if kind == "opponent":
        cycle(gl, ids, "Fall", 0.8, {
            "Hips": lambda p: (-85 * min(p / 0.6, 1.0), 0, 0),
            "Hips.y": lambda p: -0.75 * min(p / 0.6, 1.0),
            "UpperArm.L": lambda p: (-150 * min(p / 0.5, 1.0), 0, 20),
            "UpperArm.R": lambda p: (-150 * min(p / 0.5, 1.0), 0, -20),
            "UpperLeg.L": lambda p: (-30 * bump(p), 0, 10),
            "UpperLeg.R": lambda p: (-10 * bump(p), 0, -10),
        })
        cycle(gl, ids, "Cheer", 1.0, {
            "UpperArm.L": lambda p: (-165 + 15 * s(p), 0, 15),
            "UpperArm.R": lambda p: (-165 - 15 * s(p), 0, -15),
            "Hips.y": lambda p: 0.08 * abs(s(p)),
        })
    if kind == "avatar":
        cycle(gl, ids, "Wave", 1.2, {
            "UpperArm.R": lambda p: (0, 0, -155),
            "LowerArm.R": lambda p: (0, 0, 30 * s(p)),
            "Spine": lambda p: (0, 0, 3 * s(p)),
        })


# ---- the models ----------------------------------------------------------------------------------------

def figure(out, file, kind, colours):
    gl = Gltf()
    armature, ids = build_skeleton(gl)
    skin = gl.material("Skin", colours["skin"])
    geo = Geo()
    body_geometry(geo, skin, gl.material("Shirt", colours["shirt"]), gl.material("Pants", colours["pants"]),
                  gl.material("Shoes", colours["shoes"]), sleeves=kind != "avatar")
    if kind == "opponent":
        geo.cylinder(gl.material("Helmet", colours["helmet"]), at("Head", (0, 0.22, 0)), HEAD_RADIUS * 1.08, 0.12,
                     seg=10, top_radius=HEAD_RADIUS * 0.7, **j("Head"))
    roots = [armature]
    body = gl.node("Body", mesh=gl.add_mesh("Body", geo, skinned=True), skin=skin_for(gl, ids, "Skeleton"))
    roots.append(body)
    head = gl.doc["nodes"][ids["Head"]]
    if kind in ("runner", "opponent"):
        f = Geo()
        face_geometry(f, gl.material("Eye", "#ffffff"), gl.material("Pupil", "#1a1a24"), gl.material("Mouth", "#8a2a2a"))
        head.setdefault("children", []).append(gl.node("Face", translation=HEAD_CENTRE, mesh=gl.add_mesh("Face", f), weights=[0.0, 0.0]))
    if kind == "runner":
        head.setdefault("children", []).append(
            gl.node("Hair", translation=HEAD_CENTRE, mesh=hair_mesh(gl, "#3b2416", False)))
    if kind == "avatar":
        f = Geo()
        face_geometry(f, gl.material("Eye", "#ffffff"), gl.material("Pupil", "#2a1a10"), gl.material("Mouth", "#b23a48"))
        face = gl.node("Face", translation=HEAD_CENTRE, mesh=gl.add_mesh("Face", f), weights=[0.0, 0.0])
        hair = gl.node("Hair", translation=HEAD_CENTRE, mesh=hair_mesh(gl, "#5a3214", False))
        head.setdefault("children", []).extend([face, hair])
        gl.add_clip("Blink", [(face, "weights", [0.0, 0.08, 0.16, 0.3], [[0, 0], [1, 0], [1, 0], [0, 0]])])
    # Where held things go: a socket in the right hand, pointing along the forearm.
    hand = gl.doc["nodes"][ids["Hand.R"]]
    hand.setdefault("children", []).append(gl.node("Socket.R", translation=(0, -0.05, 0)))
    figure_clips(gl, ids, kind)
    gl.save(os.path.join(out, file), roots)


def hair_mesh(gl, colour, long_hair):
    g = Geo()
    hair_geometry(g, gl.material("Hair", colour), long_hair)
    return gl.add_mesh("Hair", g)


def clothing(out, file, name, colour, parts):
    """A part skinned to the figures' skeleton; the file carries its own copy of the skeleton."""
    gl = Gltf()
    armature, ids = build_skeleton(gl)
    mat = gl.material(name, colour)
    geo = Geo()
    for bone, off, size in parts:
        geo.box(mat, at(bone, off), size, **j(bone))
    mesh = gl.node(name, mesh=gl.add_mesh(name, geo, skinned=True), skin=skin_for(gl, ids, "Skeleton"))
    gl.save(os.path.join(out, file), [armature, mesh])


def head_part(out, file, name, build):
    gl = Gltf()
    g = Geo()
    build(gl, g)
    node = gl.node(name, mesh=gl.add_mesh(name, g), weights=[0.0] * len(g.targets) if g.targets else None)
    gl.save(os.path.join(out, file), [node])


def prop(out, file, name, build, extra_nodes=()):
    gl = Gltf()
    g = Geo()
    build(gl, g)
    children = [gl.node(n, translation=t) for n, t in extra_nodes]
    gl.save(os.path.join(out, file), [gl.node(name, mesh=gl.add_mesh(name, g), children=children)])


def build_hammer(gl, g):
    g.cylinder(gl.material("Handle", "#8a5a2b"), (0, 0.3, 0), 0.03, 0.6, seg=6)
    g.box(gl.material("Metal", "#8f96a3"), (0, 0.62, 0), (0.28, 0.13, 0.13))
    g.box(gl.material("Grip", "#2e2e38"), (0, 0.08, 0), (0.075, 0.16, 0.075))


def build_box(gl, g):
    wood, frame = gl.material("Wood", "#e89a3c"), gl.material("Frame", "#9a5a22")
    g.box(wood, (0, 0, 0), (0.96, 0.96, 0.96))
    for a in range(3):
        for u in (-1, 1):
            for v in (-1, 1):
                c, size = [0.0, 0.0, 0.0], [0.1, 0.1, 0.1]
                c[(a + 1) % 3], c[(a + 2) % 3] = u * 0.47, v * 0.47
                size[a] = 1.0
                g.box(frame, tuple(c), tuple(size))


def build_ball(gl, g):
    cols = [gl.material("Red", "#e8413c"), gl.material("White", "#f4f1ea"), gl.material("Yellow", "#f2c230"),
            gl.material("Blue", "#2f7de1")]
    seg, rings, r = 12, 7, 0.5
    pt = lambda i, k: (r * math.sin(math.pi * k / rings) * math.cos(2 * math.pi * i / seg), r * math.cos(math.pi * k / rings),
                       r * math.sin(math.pi * k / rings) * math.sin(2 * math.pi * i / seg))
    for k in range(rings):
        for i in range(seg):
            g.quad(cols[(i // 3) % 4], pt(i, k), pt(i + 1, k), pt(i + 1, k + 1), pt(i, k + 1), (0, 0, 0))


def build_marble(gl, g):
    glass, swirl = gl.material("Glass", "#3fb6d8"), gl.material("Swirl", "#f6f9ff")
    seg, rings, r = 10, 6, 0.5
    pt = lambda i, k: (r * math.sin(math.pi * k / rings) * math.cos(2 * math.pi * i / seg), r * math.cos(math.pi * k / rings),
                       r * math.sin(math.pi * k / rings) * math.sin(2 * math.pi * i / seg))
    for k in range(rings):
        for i in range(seg):
            m = swirl if (i + k) % 5 == 0 else glass
            g.quad(m, pt(i, k), pt(i + 1, k), pt(i + 1, k + 1), pt(i, k + 1), (0, 0, 0))


def build_projectile(gl, g):
    body, nose, fin = gl.material("Body", "#c9ced6"), gl.material("Nose", "#e8413c"), gl.material("Fin", "#2f7de1")
    g.cylinder(body, (0, 0, 0), 0.08, 0.4, seg=8, xf=rot_x(90))
    g.cylinder(nose, (0, 0, 0.28), 0.08, 0.16, seg=8, top_radius=0.0, xf=rot_x(90))
    for a in (0, 90):
        g.box(fin, (0, 0, -0.17), (0.3, 0.02, 0.1), xf=rot_z(a))


def build_target(gl, g):
    cols = [gl.material("Red", "#e0322f"), gl.material("White", "#f5f2ea")]
    g.box(gl.material("Post", "#6b4a2a"), (0, 0.5, 0.05), (0.1, 1.0, 0.1))
    g.box(gl.material("Post", "#6b4a2a"), (0, 0.03, 0.05), (0.5, 0.06, 0.4))
    for i, r in enumerate((0.5, 0.4, 0.3, 0.2, 0.1)):
        g.cylinder(cols[i % 2], (0, 1.2, -0.02 * i), r, 0.06, seg=14, xf=rot_x(90))


def build_barrel(gl, g):
    red, band, hoop = gl.material("Red", "#c8281e"), gl.material("Hazard", "#f2c230"), gl.material("Hoop", "#3a3a40")
    g.cylinder(red, (0, 0.5, 0), 0.35, 1.0, seg=12)
    g.cylinder(band, (0, 0.5, 0), 0.355, 0.2, seg=12)
    for y in (0.12, 0.88):
        g.cylinder(hoop, (0, y, 0), 0.36, 0.05, seg=12)
    g.cylinder(hoop, (0.15, 1.02, 0), 0.06, 0.04, seg=6)  # the cap


def build_shaft_part(gl, g):
    g.box(gl.material("Shaft", "#27b3a0"), (0, 0, 0), (0.3, 0.3, 2.0))
    g.cylinder(gl.material("Tip", "#f2c230"), (0, 0, 1.05), 0.15, 0.1, seg=8, xf=rot_x(90))


def build_base(gl, g):
    g.cylinder(gl.material("Base", "#5b5fc7"), (0, 0, 0), 1.5, 0.4, seg=20)
    g.cylinder(gl.material("Ring", "#f4f1ea"), (0, 0.01, 0), 1.2, 0.4, seg=20)
    g.cylinder(gl.material("Base", "#5b5fc7"), (0, 0.02, 0), 1.0, 0.4, seg=20)


def build_row(gl, g):
    cols = [gl.material("Orange", "#f08a24"), gl.material("Pink", "#e8508a")]
    g.cylinder(gl.material("Hub", "#3a3a40"), (0, 0, 0), 0.15, 0.2, seg=8)
    for i in range(8):
        a = 2 * math.pi * i / 8
        g.sphere(cols[i % 2], (math.cos(a), 0, math.sin(a)), 0.2, seg=8, rings=5)
        g.box(gl.material("Hub", "#3a3a40"), (0.5 * math.cos(a), 0, 0.5 * math.sin(a)), (0.06, 0.06, 0.06))


def build_eye(gl, g):
    g.sphere(gl.material("White", "#f7f7f2"), (0, 0, 0), 0.5, seg=12, rings=8)
    g.cylinder(gl.material("Iris", "#2f7de1"), (0, 0, 0.45), 0.22, 0.06, seg=12, xf=rot_x(90))
    g.cylinder(gl.material("Pupil", "#111118"), (0, 0, 0.48), 0.11, 0.04, seg=10, xf=rot_x(90))


SHIRT = [("Spine", (0, 0.2, 0), (0.43, 0.45, 0.25)),
         ("UpperArm.L", (0, -0.08, 0), (0.125, 0.18, 0.125)), ("UpperArm.R", (0, -0.08, 0), (0.125, 0.18, 0.125))]
JACKET = [("Spine", (0, 0.2, 0), (0.45, 0.46, 0.27)),
          ("UpperArm.L", (0, -0.14, 0), (0.13, 0.32, 0.13)), ("UpperArm.R", (0, -0.14, 0), (0.13, 0.32, 0.13)),
          ("LowerArm.L", (0, -0.12, 0), (0.115, 0.26, 0.115)), ("LowerArm.R", (0, -0.12, 0), (0.115, 0.26, 0.115))]
PANTS = [("Hips", (0, -0.02, 0), (0.37, 0.18, 0.23)),
         ("UpperLeg.L", (0, -0.2, 0), (0.165, 0.43, 0.165)), ("UpperLeg.R", (0, -0.2, 0), (0.165, 0.43, 0.165)),
         ("LowerLeg.L", (0, -0.17, 0), (0.145, 0.36, 0.145)), ("LowerLeg.R", (0, -0.17, 0), (0.145, 0.36, 0.145))]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "content", "models")
    os.makedirs(out, exist_ok=True)
    figure(out, "runner.glb", "runner", {"skin": "#f1c7a1", "shirt": "#2f7de1", "pants": "#2b2f45", "shoes": "#f4f1ea"})
    figure(out, "opponent.glb", "opponent",
           {"skin": "#d9a27c", "shirt": "#e0322f", "pants": "#3a3a40", "shoes": "#1a1a20", "helmet": "#f2c230"})
    figure(out, "avatar.glb", "avatar", {"skin": "#f1c7a1", "shirt": "#f1c7a1", "pants": "#8fb8e8", "shoes": "#f1c7a1"})
    clothing(out, "shirt.glb", "Shirt", "#2fb36b", SHIRT)
    clothing(out, "jacket.glb", "Jacket", "#c8281e", JACKET)
    clothing(out, "pants.glb", "Pants", "#2b3f7a", PANTS)
    head_part(out, "hair_short.glb", "Hair", lambda gl, g: hair_geometry(g, gl.material("Hair", "#5a3214"), False))
    head_part(out, "hair_long.glb", "Hair", lambda gl, g: hair_geometry(g, gl.material("Hair", "#e8c060"), True))
    head_part(out, "face_round.glb", "Face", lambda gl, g: face_geometry(
        g, gl.material("Eye", "#ffffff"), gl.material("Pupil", "#2a1a10"), gl.material("Mouth", "#b23a48")))
    head_part(out, "face_big_eyes.glb", "Face", lambda gl, g: face_geometry(
        g, gl.material("Eye", "#ffffff"), gl.material("Pupil", "#1f6fd1"), gl.material("Mouth", "#d0505e"),
        big_eyes=True, brows=gl.material("Brow", "#4a2a14")))
    prop(out, "hammer.glb", "Hammer", build_hammer)
    prop(out, "box.glb", "Box", build_box, [("LabelAnchor", (0, 0, -0.52)), ("TopAnchor", (0, 0.52, 0))])
    prop(out, "ball.glb", "Ball", build_ball)
    prop(out, "marble.glb", "Marble", build_marble)
    prop(out, "projectile.glb", "Projectile", build_projectile)
    prop(out, "target.glb", "Target", build_target, [("Bullseye", (0, 1.2, -0.1))])
    prop(out, "barrel.glb", "Barrel", build_barrel, [("Centre", (0, 0.5, 0))])
    prop(out, "shaft_part.glb", "ShaftPart", build_shaft_part)
    prop(out, "base_cylinder.glb", "BaseCylinder", build_base)
    prop(out, "circle_row.glb", "CircleRow", build_row)
    prop(out, "eye.glb", "Eye", build_eye)


if __name__ == "__main__":
    main()
