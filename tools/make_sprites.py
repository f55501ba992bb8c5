#!/usr/bin/env python3
"""Draws the game's interface sprites as PNG files: python3 tools/make_sprites.py OUT_DIR

Shapes are signed distance functions in pixels; an edge's coverage is the distance clamped over one
pixel, which gives antialiased edges without supersampling. White shapes are meant to be tinted by
the UI. Only the standard library is used (zlib and struct write the PNG), and the output is the same
on every run.
"""

import math
import os
import struct
import sys
import zlib

SIZE = 128


# ---- PNG ---------------------------------------------------------------------------------------------

def write_png(path, width, height, pixels):
    """pixels: rows of (r, g, b, a) floats in 0..1, straight (not premultiplied) alpha."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)  # no filter
        for r, g, b, a in row:
            raw += bytes(max(0, min(255, int(round(c * 255)))) for c in (r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


# ---- distance functions (negative inside) ------------------------------------------------------------

def sd_circle(px, py, cx, cy, r):
    return math.hypot(px - cx, py - cy) - r


def sd_round_box(px, py, cx, cy, hw, hh, r):
    qx = abs(px - cx) - (hw - r)
    qy = abs(py - cy) - (hh - r)
    return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - r


def sd_segment(px, py, ax, ay, bx, by, r):
    """A capsule: the segment a-b thickened by r."""
    pax, pay, bax, bay = px - ax, py - ay, bx - ax, by - ay
    h = max(0.0, min(1.0, (pax * bax + pay * bay) / (bax * bax + bay * bay)))
    return math.hypot(pax - bax * h, pay - bay * h) - r


def sd_polygon(px, py, pts):
    """Any simple polygon (convex or not)."""
    d = (px - pts[0][0]) ** 2 + (py - pts[0][1]) ** 2
    s = 1.0
    j = len(pts) - 1
    for i in range(len(pts)):
        ex, ey = pts[j][0] - pts[i][0], pts[j][1] - pts[i][1]
        wx, wy = px - pts[i][0], py - pts[i][1]
        h = max(0.0, min(1.0, (wx * ex + wy * ey) / (ex * ex + ey * ey)))
        bx, by = wx - ex * h, wy - ey * h
        d = min(d, bx * bx + by * by)
        c1 = py >= pts[i][1]
        c2 = py < pts[j][1]
        c3 = ex * wy > ey * wx
        if (c1 and c2 and c3) or (not c1 and not c2 and not c3):
            s = -s
        j = i
    return s * math.sqrt(d)


def sd_arc(px, py, cx, cy, radius, centre_deg, half_span_deg, half_width):
    """A ring segment with round ends, centred on the angle centre_deg (image coordinates: y down)."""
    dx, dy = px - cx, py - cy
    ang = math.degrees(math.atan2(dy, dx))
    off = (ang - centre_deg + 180.0) % 360.0 - 180.0
    if abs(off) <= half_span_deg:
        return abs(math.hypot(dx, dy) - radius) - half_width
    end = math.radians(centre_deg + math.copysign(half_span_deg, off))
    return math.hypot(px - (cx + radius * math.cos(end)), py - (cy + radius * math.sin(end))) - half_width


def coverage(d):
    """Fraction of a pixel inside the shape, for a distance measured at the pixel's centre."""
    return max(0.0, min(1.0, 0.5 - d))


# ---- drawing ------------------------------------------------------------------------------------------

def render(shade, width, height):
    """shade(x, y) -> (r, g, b, a) at the pixel centre (x + 0.5, y + 0.5)."""
    return [[shade(x + 0.5, y + 0.5) for x in range(width)] for y in range(height)]


def white(alpha):
    return (1.0, 1.0, 1.0, alpha)


def over(top, bottom):
    """Straight-alpha 'over' compositing of two (r, g, b, a) colours."""
    ta, ba = top[3], bottom[3]
    a = ta + ba * (1.0 - ta)
    if a <= 0.0:
        return bottom[:3] + (0.0,)
    return tuple((top[i] * ta + bottom[i] * ba * (1.0 - ta)) / a for i in range(3)) + (a,)


def speaker(px, py):
    body = sd_round_box(px, py, 30, 64, 12, 17, 4)
    cone = sd_polygon(px, py, [(36, 47), (62, 24), (66, 28), (66, 100), (62, 104), (36, 81)])
    return min(body, cone)


def sound_on(px, py):
    d = speaker(px, py)
    d = min(d, sd_arc(px, py, 66, 64, 20, 0, 48, 5))
    d = min(d, sd_arc(px, py, 66, 64, 38, 0, 46, 5))
    return white(coverage(d))


def sound_off(px, py):
    d = speaker(px, py)
    d = min(d, sd_segment(px, py, 80, 48, 110, 80, 5.5))
    d = min(d, sd_segment(px, py, 80, 80, 110, 48, 5.5))
    return white(coverage(d))


# The retry arrow: a ring open at the upper right, with a head at its upper end pointing clockwise.
RETRY_R = 38.0
RETRY_GAP_AT = -45.0
RETRY_GAP_HALF = 34.0


def retry_head():
    end = math.radians(RETRY_GAP_AT - RETRY_GAP_HALF)  # the upper end of the ring
    ex, ey = 64 + RETRY_R * math.cos(end), 64 + RETRY_R * math.sin(end)
    tx, ty = -math.sin(end), math.cos(end)  # clockwise on screen
    nx, ny = math.cos(end), math.sin(end)
    tip = (ex + tx * 20, ey + ty * 20)
    return [tip, (ex + nx * 17 - tx * 2, ey + ny * 17 - ty * 2), (ex - nx * 17 - tx * 2, ey - ny * 17 - ty * 2)]


RETRY_HEAD = retry_head()


def retry(px, py):
    ring = sd_arc(px, py, 64, 64, RETRY_R, RETRY_GAP_AT + 180.0, 180.0 - RETRY_GAP_HALF, 7)
    head = sd_polygon(px, py, RETRY_HEAD)
    return white(coverage(min(ring, head)))


def panel(px, py):
    return white(coverage(sd_round_box(px, py, 64, 64, 63, 63, 28)))


# The bars are capsules as tall as their image, so the UI can stretch the middle.
def bar_bg(px, py):
    return white(coverage(sd_round_box(px, py, 64, 20, 63.5, 19.5, 19.5)))


def bar_fill(px, py):
    # A little darker towards the bottom, so a tinted fill reads as rounded.
    shade = 1.0 - 0.14 * max(0.0, min(1.0, (py - 14.0) / 16.0))
    return (shade, shade, shade, coverage(sd_round_box(px, py, 64, 16, 63.5, 15.5, 15.5)))


def circle(px, py):
    r = math.hypot(px - 64, py - 64)
    t = max(0.0, min(1.0, (r - 20.0) / 42.0))
    return white(1.0 - t * t * (3.0 - 2.0 * t))  # solid core, smooth fall-off to the edge


def ring(px, py):
    # A thin soft ring: the ready sign under the ball.
    d = abs(sd_circle(px, py, 64, 64, 54)) - 5.0
    return white(coverage(d))


def star(cx, cy, outer, inner, points=5):
    pts = []
    for i in range(points * 2):
        a = math.radians(-90.0 + i * 180.0 / points)
        r = outer if i % 2 == 0 else inner
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


COIN_STAR = star(64, 66, 28, 12)


def coin(px, py):
    gold_dark = (0.78, 0.50, 0.05)
    gold = (0.98, 0.74, 0.12)
    gold_light = (1.0, 0.88, 0.40)
    edge = sd_circle(px, py, 64, 64, 60)
    face = sd_circle(px, py, 64, 64, 49)
    c = gold_dark + (coverage(edge),)
    # The face: lit from the upper left.
    lit = max(0.0, min(1.0, 0.5 - ((px - 64) + (py - 64)) / 140.0))
    face_col = tuple(gold[i] + (gold_light[i] - gold[i]) * lit * 0.6 for i in range(3))
    c = over(face_col + (coverage(face),), c)
    # A raised rim between the edge and the face.
    rim = abs(sd_circle(px, py, 64, 64, 54.5)) - 2.0
    c = over(gold_light + (coverage(rim) * 0.55,), c)
    # The star, with a darker bevel below it.
    c = over(gold_dark + (coverage(sd_polygon(px, py - 2.5, COIN_STAR)) * 0.8,), c)
    c = over(gold_light + (coverage(sd_polygon(px, py, COIN_STAR)),), c)
    # A soft shine at the upper left.
    shine = sd_arc(px, py, 64, 64, 41, -135, 28, 3.5)
    c = over((1.0, 1.0, 1.0, coverage(shine) * 0.6), c)
    return c if c[3] > 0 else gold_dark + (0.0,)  # the edge colour, so filtering shows no dark fringe


SPRITES = {  # name: (shader, width, height)
    "sound_on": (sound_on, SIZE, SIZE),
    "sound_off": (sound_off, SIZE, SIZE),
    "retry": (retry, SIZE, SIZE),
    "panel": (panel, SIZE, SIZE),
    "bar_bg": (bar_bg, SIZE, 40),
    "bar_fill": (bar_fill, SIZE, 32),
    "circle": (circle, SIZE, SIZE),
    "coin": (coin, SIZE, SIZE),
    "ring": (ring, SIZE, SIZE),
}


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_sprites.py OUT_DIR")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, (shade, width, height) in SPRITES.items():
        write_png(os.path.join(out, name + ".png"), width, height, render(shade, width, height))
        print("drew", os.path.join(out, name + ".png"))


if __name__ == "__main__":
    main()
