#!/usr/bin/env python3
# The recipe's rules: a level that breaks one is refused with its level and point named.
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import recipe  # noqa: E402


class RecipeRules(unittest.TestCase):
    def expand(self, points, end="ring"):
        return recipe.expand(99, points, end)

    def test_n_h_d_follow_the_balls_number_on_a_good_line(self):
        segments, line = self.expand(["ring n*4 @30", "ring n h d X @30 | X . . @40", "slider n h @30"])
        self.assertEqual(line, [2, 4, 8])
        self.assertEqual(segments[1][2][0]["p"], "4 2 8 X")
        self.assertFalse(segments[1][2][1]["cw"], "an inner ring turns against the outer one")
        self.assertEqual(segments[2][0], "slider")

    def test_broken_rules_are_refused_naming_the_place(self):
        cases = [
            (["ring n*4 @30", "ring h h X . @30"], "point 2: no ring offers 4"),
            (["ring n n X n @30"], "point 1: the first ring must be a full ring"),
            (["ring n*4 @30", "ring n X X . . . . . @30"], "point 2: posts 45 degrees apart"),
            (["ring n*4 @30", "ring n . . . @30 | X X . . @30"], "point 2: posts 90 degrees apart (at least 110)"),
            (["ring n*4"], "point 1: a ring needs its speed"),
            (["ring n*4 @30", "slider+2 n @30"], "point 2: only a ring stretch may move sideways"),
            (["ring n*4 @30", "ring n h q @30"], "point 2: cannot read 'q'"),
            (["ring n*4 @30", "ring n @30", "ring n @30", "ring n @30", "ring n @30", "ring n @30", "ring n @30",
              "ring n @30", "ring n @30", "ring n @30", "ring n d @30"], "no number ball 4096"),
        ]
        for points, message in cases:
            with self.assertRaises(recipe.RecipeError, msg=message) as e:
                self.expand(points)
            self.assertIn(message, str(e.exception))
            self.assertIn("level 99", str(e.exception))

    def test_levels_are_numbered_without_gaps(self):
        with self.assertRaises(recipe.RecipeError):
            recipe.build_levels([(1, "", ["ring n*4 @30"], "ring"), (3, "", ["ring n*4 @30"], "ring")],
                                lambda *a: None)

    def test_props_stand_off_the_road_beside_their_point(self):
        v3 = lambda *a: [round(x, 3) for x in a]
        kids = recipe.props_children(99, "fever:L1 pusher:R2 figures", [(0, 0), (2, 9), (2, 18)], (2, 27), v3)
        self.assertEqual(kids[0]["position"], [2 - recipe.PROP_SIDE_OFFSET, 1.2, 9])
        self.assertEqual(kids[1]["position"][0], 2 + recipe.PROP_SIDE_OFFSET)
        self.assertEqual(kids[2]["position"], [2, 0.0, 36.0])
        for bad in ("fever:L3", "cannon:L1", "fever:X1"):
            with self.assertRaises(recipe.RecipeError):
                recipe.props_children(99, bad, [(0, 0), (2, 9), (2, 18)], (2, 27), v3)


if __name__ == "__main__":
    unittest.main()
