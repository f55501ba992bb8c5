# The level recipe: a few lines per level, expanded into content/levels/levelN.json by gen.py.
#
# A level is its number, the idea it is about, its points in order and what follows the last one:
#
#     level(7, "a gate on the way", [
#         "ring     n*10 @40 r3.0",
#         "ring+2   n h n h n h n h @45 r3.4 | X . . X . . @55",
#         "gate     n . X . n . X . @50 ccw",
#     ], end="ring")
#
# Each line is one path point and the stretch of road that leads to it:
#   kind     ring (9 units), slider (12: one block sweeping across), slider2 (14: two), gate (16: a pair of
#            swinging booms); "ring+2" / "ring-1.5" moves the point sideways (rings only: hazards sweep
#            along x, so their stretches stay straight).
#   rings    the pieces around the point, outer ring first, further rings after "|" (an inner ring of
#            posts turns the other way unless it says cw). Slots are spaced evenly: a number, X (a post)
#            or . (a gap). "n" is the number the ball has on a good line (2 at the start, doubled by every
#            ring it merges in), "h" half of it (to catch up after a hit), "d" double (a tempting miss);
#            "n*10" is ten n's. @speed is degrees per second, ccw / cw the turning sense, r the radius,
#            ph the start angle (by default chosen by the level's own random sequence).
# end is the stretch from the last point to the finish: ring (a plain 9 units), slider, slider2 or gate.
# props places pieces from templates/pieces/ by the road: "figures" (dancers past the finish) and
# "<fever|emoji|roller|pusher>:<L|R><point>" (beside that point, left or right), e.g. "fever:L2 figures".
#
# The rules every level keeps (gen.py checks them): every ring offers the ball's number on a good line,
# so merging stays the game; posts stand at least 60 degrees apart on an outer ring and 110 on an inner
# one; the first point is a full ring of n, since the tap that starts the run also moves the ball.

LEVELS = []


def level(no, idea, points, end="ring", props=""):
    LEVELS.append((no, idea, points, end, props))


# ---- 1-5: one idea at a time, then the first ramp -------------------------------------------------
level(1, "release: lift the finger and the ball rolls on", [
    "ring    n*10 @25 r3.0",
    "ring    n*8 @30 ccw",
    "ring    n*8 @30",
])
level(2, "merge: only the ball's own number joins it", [
    "ring    n*10 @28 r3.0",
    "ring    n d n d n d n d @32 ccw",
    "ring+1.5 n d h n d h @35",
    "ring-1.5 n d n d n d n d @35 ccw",
])
level(3, "obstacle: a post halves the number", [
    "ring    n*10 @30 r3.0",
    "ring    n n n X n n n X @28 ccw",
    "ring+2  n h n . X . n h @30",
    "ring-2  n n X n n . n n @32 ccw",
])
level(4, "posts and the number below", [
    "ring    n*10 @35 r3.0",
    "ring+2  n . X . n . X . @35 ccw",
    "ring    n h n h n h n h @40",
    "ring-2  n h X n h X @42 ccw",
    "ring    n X h . n X h . @45",
])
level(5, "the first slider", [
    "ring    n*10 @38 r3.0",
    "slider  n n n X n n n X @32 ccw",
    "ring+2  n . X . n . X . @40",
    "slider  n h n h n h n h @40 ccw",
    "ring-2  n h X . n h X . @45",
], end="ring")

# ---- 6-10: a rest, then inner rings and the gate ------------------------------------------------------
level(6, "a rest: wide rings, one slider", [
    "ring    n*10 @35 r3.0",
    "ring+1.5 n h n h n h n h @36 ccw",
    "slider  n . n . n . n . @38",
    "ring-1.5 n h X n h . @40 ccw",
])
level(7, "the gate", [
    "ring    n*10 @38 r3.0",
    "ring+2  n h n h n h n h @38 ccw",
    "gate    n n n n n n n n @35",
    "ring-2  n h n . X . n h @42 ccw",
    "ring    n h X h n h X h @45",
])
level(8, "an inner ring of posts", [
    "ring    n*10 @42 r3.0",
    "ring+1.5 n . n . n . n . @40 r3.4 | X . . X . . @50",
    "slider  n n n n n n n n @40 ccw",
    "ring-2  n h n h n h n h @45 r3.4 | X . . X . . @60",
    "ring    n X h . n X h . @48 ccw",
])
level(9, "gate and slider", [
    "ring    n*10 @45 r3.0",
    "ring+2  n h X n h X @50",
    "gate    n . n X n . n X @52 ccw",
    "ring-2  n h n h n h n h @50 r3.4 | X . . X . . @62",
    "slider  n . X . n . X . @52 ccw",
    "ring    n h X n h X @55",
], end="ring")
level(10, "peak: everything so far", [
    "ring    n*10 @48 r3.0",
    "ring+2  n h n h n h n h @50 r3.4 | X . . X . . @60",
    "slider  n . X . n . X . @55 ccw",
    "ring-2.5 n h X n h X @60",
    "gate    n h n h n h n h @55 r3.4 | X . X . . . @70",
    "slider2 n . n . n . n . @50 ccw",
    "ring+2  n h n h n h n h @56 r3.4 | X . . X . . @68",
])

# ---- 11-15: a rest, then two sliders and faster rings ------------------------------------------------
level(11, "a rest: slow rings, long road", [
    "ring    n*10 @40 r3.0",
    "ring+2  n h X n h X @42 ccw",
    "ring    n . X . n . X . @44",
    "slider  n h n h n h n h @40 ccw",
    "ring-2  n h X n h . @46",
])
level(12, "two sliders", [
    "ring    n*10 @45 r3.0",
    "ring-2  n . X . n . X . @48 ccw",
    "slider2 n h n h n h n h @45",
    "ring+2  n h X n h X @52 ccw",
    "ring    n h n h n h n h @50 r3.4 | X . . X . . @62",
])
level(13, "counter-turning posts", [
    "ring    n*10 @50 r3.0",
    "ring+2  n h n h n h n h @52 r3.4 | X . . X . . @65",
    "slider  n . X . n . X . @55 ccw",
    "ring-2  n h n h n h n h @55 r3.4 | X . X . . . @70",
    "gate    n h X n h X @58 ccw",
    "ring    n X h . n X h . @58",
])
level(14, "gate, sliders, gate", [
    "ring    n*10 @52 r3.0",
    "gate    n h n h n h n h @50 ccw",
    "ring+2  n h X n h X @58",
    "slider2 n . n X n . n X @55 ccw",
    "ring-2  n h n h n h n h @58 r3.4 | X . . X . . @70",
    "gate    n . X . n . X . @60",
    "ring    n h X n h X @62 ccw",
], end="slider")
level(15, "peak: seven points of trouble", [
    "ring    n*10 @55 r3.0",
    "ring-2  n . X n . X @62",
    "slider  n h n h n h n h @58 r3.4 | X . . X . . @70",
    "gate    n . X n . X @66 ccw",
    "ring+2.5 n h n h n h n h @62 r3.4 | X . X . X . @78",
    "slider2 n X n . n X n . @60 ccw",
    "gate    n h n h n h @66 r3.4 | X . . X . . @82",
    "ring-2.5 n X h . n X h . @72 ccw",
], end="slider")

# ---- 16-20: a rest, then denser posts ------------------------------------------------------------------
level(16, "a rest: the gate again", [
    "ring    n*10 @45 r3.0",
    "ring+2  n h n h n h n h @46 ccw",
    "gate    n . n . n . n . @48",
    "ring-2  n h X n h . @50 ccw",
    "ring    n h n h n h n h @50 r3.4 | X . . X . . @58",
])
level(17, "posts every other slot", [
    "ring    n*10 @50 r3.0",
    "ring+2  n X n X h X @48 ccw",
    "ring    n h n h n h n h @55 r3.4 | X . . X . . @66",
    "slider  n X h X n X @52 ccw",
    "ring-2  n h X n h X @60",
    "ring    n X h X n X @55 ccw",
])
level(18, "sliders and inner posts", [
    "ring    n*10 @52 r3.0",
    "slider  n h n h n h n h @55 r3.4 | X . . X . . @66",
    "ring+2  n . X n . X @60 ccw",
    "slider2 n h n h n h n h @56",
    "ring-2  n h n h n h n h @60 r3.4 | X . X . . . @75 ccw",
    "slider  n X h . n X h . @60",
    "ring    n h X n h X @64 ccw",
])
level(19, "fast gates", [
    "ring    n*10 @55 r3.0",
    "gate    n h X n h X @60 ccw",
    "ring+2  n h n h n h n h @62 r3.4 | X . . X . . @72",
    "gate    n X h . n X h . @64",
    "ring-2  n h X n h X @66 ccw",
    "slider2 n h n h n h n h @60 r3.4 | X . X . . . @78",
    "ring    n X h X n X @62 ccw",
], end="gate")
level(20, "peak: eight points, posts inside and out", [
    "ring    n*10 @58 r3.0",
    "ring-2  n X n X h X @58",
    "slider  n h n h n h n h @62 r3.4 | X . . X . . @74 ccw",
    "gate    n . X n . X @68",
    "ring+2.5 n h n h n h n h @66 r3.4 | X . X . X . @80 ccw",
    "slider2 n X h X n X @62",
    "gate    n h n h n h @68 r3.4 | X . . X . . @84 ccw",
    "ring-2.5 n X h . n X h . @74",
    "ring    n h X n h X @76 ccw",
], end="slider2")

# ---- 21-25: a rest, then the long levels --------------------------------------------------------------
level(21, "a rest: one of everything", [
    "ring    n*10 @48 r3.0",
    "ring+2  n h X n h X @50 ccw",
    "slider  n . X . n . X . @50",
    "gate    n h X n h X @52 ccw",
    "ring-2  n h X n h X @55",
])
level(22, "a long road", [
    "ring    n*10 @52 r3.0",
    "ring+2  n . X . n . X . @55 ccw",
    "ring    n h X n h X @58",
    "slider  n h n h n h n h @55 r3.4 | X . . X . . @68 ccw",
    "ring-2  n X h . n X h . @60",
    "ring    n h n h n h n h @60 r3.4 | X . . X . . @70 ccw",
    "ring+2  n X h X n X @62",
])
level(23, "sliders in pairs", [
    "ring    n*10 @55 r3.0",
    "slider2 n h n h n h n h @58 ccw",
    "ring-2  n h X n h X @62",
    "slider2 n X h . n X h . @60 ccw",
    "ring+2  n h n h n h n h @62 r3.4 | X . X . . . @78",
    "slider2 n h X n h X @64 ccw",
    "ring    n X h X n X @64",
], end="slider")
level(24, "gates in a row", [
    "ring    n*10 @58 r3.0",
    "gate    n h n h n h n h @60",
    "gate    n . X n . X @62 ccw",
    "ring+2  n h n h n h n h @64 r3.4 | X . . X . . @76",
    "gate    n X h . n X h . @66 ccw",
    "ring-2  n h X n h X @68",
    "gate    n h n h n h @66 r3.4 | X . . X . . @84 ccw",
    "ring    n X h X n X @68",
], end="gate")
level(25, "peak: nine points, the fastest rings yet", [
    "ring    n*10 @60 r3.0",
    "ring+2  n X n X h X @64 ccw",
    "slider  n h n h n h n h @66 r3.4 | X . . X . . @78",
    "gate    n . X n . X @70 ccw",
    "ring-2.5 n h n h n h n h @70 r3.4 | X . X . X . @84",
    "slider2 n X h X n X @66 ccw",
    "gate    n h n h n h @72 r3.4 | X . . X . . @86",
    "ring+2.5 n X h . n X h . @76 ccw",
    "slider  n h X n h X @72",
    "ring    n h n h n h n h @74 r3.4 | X . X . X . @88 ccw",
], end="slider2")

# ---- 26-32: a rest, then the last climb ----------------------------------------------------------------
level(26, "a rest: breathe, but mind the sliders", [
    "ring    n*10 @50 r3.0",
    "slider2 n h n h n h n h @52 ccw",
    "slider  n h X n h . @54",
    "ring+2  n h n h n h n h @55 r3.4 | X . . X . . @62 ccw",
    "ring    n h X n h X @56",
])
level(27, "two sliders, a gate", [
    "ring    n*10 @55 r3.0",
    "slider2 n h n h n h n h @58 ccw",
    "ring+2  n h n . X . n h @60",
    "gate    n h n h n h n h @60 ccw",
    "ring-2  n h n h n h n h @62 r3.4 | X . . X . . @72",
    "slider2 n h X n h X @62 ccw",
    "ring    n h n h n h n h @62",
], end="ring")
level(28, "posts inside every ring", [
    "ring    n*10 @58 r3.0",
    "ring+2  n h n h n h n h @60 r3.4 | X . . X . . @72 ccw",
    "ring    n h n h n h n h @62 r3.4 | X . X . . . @76",
    "slider  n h n h n h n h @62 r3.4 | X . . X . . @78 ccw",
    "ring-2  n h n h n h n h @66 r3.4 | X . X . X . @82",
    "gate    n h n h n h n h @64 r3.4 | X . . X . . @80 ccw",
    "ring    n h n h n h n h @68 r3.4 | X . X . X . @86",
])
level(29, "long and quick", [
    "ring    n*10 @60 r3.0",
    "ring-2  n X n X h X @64",
    "slider  n h X n h X @66 ccw",
    "ring+2  n h n h n h n h @68 r3.4 | X . X . . . @82",
    "gate    n X h . n X h . @70 ccw",
    "slider2 n h n h n h n h @66 r3.4 | X . . X . . @80",
    "ring-2  n X h X n X @70 ccw",
    "gate    n h X n h X @72",
    "ring    n h n h n h n h @72 r3.4 | X . X . X . @88 ccw",
], end="gate")
level(30, "peak: ten points", [
    "ring    n*10 @62 r3.0",
    "ring+2  n X n X h X @66 ccw",
    "slider  n h n h n h n h @68 r3.4 | X . . X . . @80",
    "gate    n . X n . X @72 ccw",
    "ring-2.5 n h n h n h n h @72 r3.4 | X . X . X . @86",
    "slider2 n X h X n X @68 ccw",
    "gate    n h n h n h @74 r3.4 | X . . X . . @88",
    "ring+2.5 n X h . n X h . @78 ccw",
    "slider  n h X n h X @74",
    "ring    n h n h n h n h @76 r3.4 | X . X . X . @90 ccw",
], end="slider2")
level(31, "a rest before the last", [
    "ring    n*10 @52 r3.0",
    "ring+2  n h n h n h n h @54 ccw",
    "gate    n h X n h . @56",
    "ring-2  n h n h n h n h @58 r3.4 | X . . X . . @66 ccw",
    "slider  n h X n h X @58",
])
level(32, "the last: all of it, quickly", [
    "ring    n*10 @64 r3.0",
    "ring-2  n X n X h X @68",
    "slider2 n h n h n h n h @70 r3.4 | X . . X . . @82 ccw",
    "gate    n . X n . X @74",
    "ring+2.5 n h n h n h n h @74 r3.4 | X . X . X . @88 ccw",
    "slider  n X h X n X @70",
    "gate    n h n h n h @76 r3.4 | X . . X . . @90 ccw",
    "ring-2.5 n X h . n X h . @80",
    "ring    n h n h n h n h @78 r3.4 | X . X . X . @92 ccw",
], end="gate")

# ---- props by the road (pieces from templates/pieces/): dancers past every finish, and on the way a
# spinner, a face that watches the ball or a pusher shoving its block, more of them as the levels grow.
PROPS = {
    1: "figures emoji:R2", 2: "figures fever:L2", 3: "figures emoji:L3", 4: "figures fever:R2 emoji:L4",
    5: "figures pusher:L2 fever:R4", 6: "figures emoji:R3", 7: "figures fever:L3 emoji:R5",
    8: "figures pusher:R3 fever:L5", 9: "figures roller:L2 emoji:R4 fever:L6", 10: "figures pusher:L3 fever:R5 emoji:L7",
}
for i in range(11, 33):
    PROPS[i] = "figures " + ["fever:L2 emoji:R5", "pusher:R3 fever:L5", "emoji:L2 roller:R4",
                             "fever:R3 pusher:L4 emoji:R5", "roller:L1 fever:R3 emoji:L5"][i % 5]
LEVELS[:] = [(no, idea, points, end, PROPS.get(no, props)) for no, idea, points, end, props in LEVELS]
