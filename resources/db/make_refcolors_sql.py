#!/usr/bin/env python3
"""Writes refcolors.sql, the rows from which the build makes the reference
colour database DatabaseII.mdb (an SQLite file whose table database1 is made
by stddatabase.sql first).

The 66 colours are centroid colours of the revised ISCC-NBS colour-name
blocks, with the Munsell notations published by K. L. Kelly, "Central
notations for the revised ISCC-NBS color-name blocks", Journal of Research of
the National Bureau of Standards 61 (5), 1958, RP2911 (a work of the United
States government, public domain). The names are given in Chinese.

Munsell notation -> L*a*b*:
  * chromaticity x, y from the Munsell renotation data (illuminant C), read
    from the renotation table given as the first argument
    (munsell_renotation.csv): interpolation in hue along the circle around the
    neutral point, linear in chroma (chroma below 2 runs to the neutral point,
    chroma beyond the table is extrapolated from its last two entries), and
    linear in Y between the two neighbouring whole Munsell values;
  * luminance Y from the Munsell value with the ASTM D1535 polynomial
    (relative to magnesium oxide), multiplied by 0.975 to refer it to the
    perfect diffuser;
  * CIE 1976 L*a*b* with illuminant C and the CIE 1931 2-degree observer as
    the reference white (Xn = 98.074, Yn = 100, Zn = 118.232).

Usage: make_refcolors_sql.py munsell_renotation.csv > refcolors.sql
"""

import csv
import math
import sys

ILLUMINANT = "C"
OBSERVER = "CIE 1931 2 degree"
XN, YN, ZN = 98.074, 100.0, 118.232
# Chromaticity of the reference white (illuminant C, 2 degree).
NEUTRAL_X, NEUTRAL_Y = XN / (XN + YN + ZN), YN / (XN + YN + ZN)

FAMILIES = ["R", "YR", "Y", "GY", "G", "BG", "B", "PB", "P", "RP"]

# (centroid number, English name, Munsell notation, Chinese name)
COLOURS = [
    (1, "vivid pink", "1.5R 7/13", "鲜粉红"),
    (5, "moderate pink", "2.5R 7.2/5.2", "中粉红"),
    (11, "vivid red", "5R 4/15", "鲜红"),
    (12, "strong red", "4.0R 4.5/12.0", "浓红"),
    (13, "deep red", "5.0R 2.8/9.9", "深红"),
    (15, "moderate red", "4.0R 4.5/9.1", "中红"),
    (16, "dark red", "4.5R 2.8/6.8", "暗红"),
    (26, "strong yellowish pink", "8.0R 7.5/9.0", "浓黄粉红"),
    (34, "vivid reddish orange", "9.5R 5.5/15.5", "鲜红橙"),
    (37, "moderate reddish orange", "9.5R 5.5/9.1", "中红橙"),
    (43, "moderate reddish brown", "9.6R 3.4/5.2", "中红棕"),
    (48, "vivid orange", "4.5YR 6.6/16", "鲜橙"),
    (50, "strong orange", "4.5YR 6.5/12.1", "浓橙"),
    (53, "moderate orange", "4.6YR 6.5/8.1", "中橙"),
    (55, "strong brown", "5.0YR 3.5/8", "浓棕"),
    (57, "light brown", "5.5YR 5.5/4.6", "浅棕"),
    (58, "moderate brown", "5.5YR 3.5/3.9", "中棕"),
    (66, "vivid orange yellow", "9.0YR 7.2/16", "鲜橙黄"),
    (68, "strong orange yellow", "9.0YR 7.2/12.1", "浓橙黄"),
    (71, "moderate orange yellow", "9.0YR 7.2/8.1", "中橙黄"),
    (74, "strong yellowish brown", "9.0YR 4.6/9.6", "浓黄棕"),
    (82, "vivid yellow", "4.0Y 7.8/14.5", "鲜黄"),
    (84, "strong yellow", "4.0Y 7.2/9.5", "浓黄"),
    (86, "light yellow", "4.0Y 8.8/6.6", "浅黄"),
    (87, "moderate yellow", "4.0Y 7.2/6.6", "中黄"),
    (89, "pale yellow", "4.2Y 8.9/3.6", "淡黄"),
    (97, "vivid greenish yellow", "9.5Y 7.8/14.5", "鲜绿黄"),
    (102, "moderate greenish yellow", "9.5Y 7.2/6.6", "中绿黄"),
    (106, "light olive", "8.1Y 5.1/8.0", "浅橄榄"),
    (107, "moderate olive", "8.0Y 3.5/5.8", "中橄榄"),
    (115, "vivid yellow green", "5.0GY 7.5/14.5", "鲜黄绿"),
    (117, "strong yellow green", "5.0GY 6.0/9.1", "浓黄绿"),
    (120, "moderate yellow green", "5.0GY 6.0/5.2", "中黄绿"),
    (131, "strong yellowish green", "0.5G 5.5/9.1", "浓偏黄绿"),
    (136, "moderate yellowish green", "0.5G 5.5/5.1", "中偏黄绿"),
    (139, "vivid green", "6.5G 5.2/18", "鲜绿"),
    (141, "strong green", "6.0G 4.5/9.1", "浓绿"),
    (144, "light green", "6.0G 6.5/5.1", "浅绿"),
    (145, "moderate green", "6.0G 4.5/5.1", "中绿"),
    (146, "dark green", "6.0G 2.7/5.0", "暗绿"),
    (160, "strong bluish green", "4.5BG 4.5/9.0", "浓蓝绿"),
    (164, "moderate bluish green", "4.5BG 4.5/5.0", "中蓝绿"),
    (169, "strong greenish blue", "4.5B 4.5/9.0", "浓绿蓝"),
    (173, "moderate greenish blue", "4.5B 4.5/5.2", "中绿蓝"),
    (176, "vivid blue", "3.0PB 4.2/15", "鲜蓝"),
    (178, "strong blue", "3.0PB 4.2/11.0", "浓蓝"),
    (181, "light blue", "2.7PB 6.5/7.3", "浅蓝"),
    (182, "moderate blue", "2.9PB 4.2/7.2", "中蓝"),
    (183, "dark blue", "2.8PB 1.7/5.0", "暗蓝"),
    (196, "strong purplish blue", "8.0PB 4.1/11.4", "浓紫蓝"),
    (200, "moderate purplish blue", "8.0PB 3.5/6.9", "中紫蓝"),
    (207, "strong violet", "1.0P 3.5/11.1", "浓蓝紫"),
    (211, "moderate violet", "1.0P 3.5/7.2", "中蓝紫"),
    (218, "strong purple", "6.0P 4.5/11.1", "浓紫"),
    (223, "moderate purple", "6.0P 4.5/7.2", "中紫"),
    (237, "strong reddish purple", "1.0RP 4.5/11.1", "浓红紫"),
    (241, "moderate reddish purple", "1.0RP 4.5/7.2", "中红紫"),
    (247, "strong purplish pink", "4.0RP 7/14.5", "浓紫粉红"),
    (255, "strong purplish red", "7.0RP 4.5/11.9", "浓紫红"),
    (258, "moderate purplish red", "7.0RP 4.5/9.0", "中紫红"),
    (61, "grayish brown", "5.6YR 3.5/2.0", "灰棕"),
    (263, "white", "N 9.25/", "白"),
    (264, "light gray", "N 7.5/", "浅灰"),
    (265, "medium gray", "N 5.5/", "中灰"),
    (266, "dark gray", "N 3.5/", "深灰"),
    (267, "black", "N 1.25/", "黑"),
]


def astm_d1535_y(v):
    """Luminance factor Y (relative to MgO) of Munsell value v."""
    return v * (1.1914 + v * (-0.22533 + v * (0.23352 + v * (-0.020484 + v * 0.00081939))))


def parse_notation(text):
    """'4.5YR 6.6/16' -> (hue number 0..100 or None for neutral, V, C)."""
    hue_part, rest = text.split(" ")
    value_text, chroma_text = rest.split("/")
    value = float(value_text)
    if hue_part == "N":
        return None, value, 0.0
    i = 0
    while hue_part[i].isdigit() or hue_part[i] == ".":
        i += 1
    step = float(hue_part[:i])
    family = FAMILIES.index(hue_part[i:])
    return family * 10.0 + step, value, float(chroma_text)


class Renotation:
    def __init__(self, path):
        # (value, hue number on a 2.5 grid in (0, 100]) -> [(chroma, x, y)]
        self.pages = {}
        with open(path, newline="") as f:
            for row in csv.DictReader(f):
                value = float(row["value"])
                hue = (int(row["family"]) - 1) * 10.0 + int(row["hue_step"]) / 10.0
                self.pages.setdefault((value, hue), []).append(
                    (float(row["chroma"]), float(row["x"]), float(row["y"])))
        for page in self.pages.values():
            page.sort()

    def xy_on_page(self, value, hue, chroma):
        """x, y at a whole value and a hue of the table, any chroma."""
        if chroma == 0.0:
            return NEUTRAL_X, NEUTRAL_Y
        points = [(0.0, NEUTRAL_X, NEUTRAL_Y)] + self.pages[(value, hue)]
        for (c0, x0, y0), (c1, x1, y1) in zip(points, points[1:]):
            if chroma <= c1:
                t = (chroma - c0) / (c1 - c0)
                return x0 + t * (x1 - x0), y0 + t * (y1 - y0)
        (c0, x0, y0), (c1, x1, y1) = points[-2], points[-1]
        t = (chroma - c0) / (c1 - c0)
        return x0 + t * (x1 - x0), y0 + t * (y1 - y0)

    def xy_at_value(self, value, hue, chroma):
        """x, y at a whole value, any hue (along the circle around neutral)."""
        lower = math.floor(hue / 2.5) * 2.5
        if abs(hue - lower) < 1e-9:
            return self.xy_on_page(value, lower if lower > 0 else 100.0, chroma)
        upper = lower + 2.5
        t = (hue - lower) / 2.5
        polar = []
        for h in (lower if lower > 0 else 100.0, upper):
            x, y = self.xy_on_page(value, h, chroma)
            polar.append((math.atan2(y - NEUTRAL_Y, x - NEUTRAL_X),
                          math.hypot(x - NEUTRAL_X, y - NEUTRAL_Y)))
        (a0, r0), (a1, r1) = polar
        if a1 - a0 > math.pi:
            a1 -= 2 * math.pi
        elif a0 - a1 > math.pi:
            a1 += 2 * math.pi
        a = a0 + t * (a1 - a0)
        r = r0 + t * (r1 - r0)
        return NEUTRAL_X + r * math.cos(a), NEUTRAL_Y + r * math.sin(a)

    def xy(self, hue, value, chroma):
        if hue is None or chroma == 0.0:
            return NEUTRAL_X, NEUTRAL_Y
        v0 = math.floor(value)
        if v0 == value:
            return self.xy_at_value(value, hue, chroma)
        if v0 < 1:
            raise ValueError("values below 1 are not used")
        v1 = v0 + 1
        x0, y0 = self.xy_at_value(float(v0), hue, chroma)
        x1, y1 = self.xy_at_value(float(v1), hue, chroma)
        y_v0, y_v1, y_v = astm_d1535_y(v0), astm_d1535_y(v1), astm_d1535_y(value)
        t = (y_v - y_v0) / (y_v1 - y_v0)
        return x0 + t * (x1 - x0), y0 + t * (y1 - y0)


def lab_of(renotation, notation):
    hue, value, chroma = parse_notation(notation)
    x, y = renotation.xy(hue, value, chroma)
    big_y = astm_d1535_y(value) * 0.975
    big_x = x / y * big_y
    big_z = (1.0 - x - y) / y * big_y

    def f(t):
        return t ** (1.0 / 3.0) if t > (6.0 / 29.0) ** 3 else t / (3 * (6.0 / 29.0) ** 2) + 4.0 / 29.0

    fx, fy, fz = f(big_x / XN), f(big_y / YN), f(big_z / ZN)
    # round here so that a neutral colour gives 0.00, never -0.00
    return tuple(round(v, 2) + 0.0 for v in (116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    if len(COLOURS) != 66 or len({c[0] for c in COLOURS}) != 66:
        sys.exit("the table must hold 66 different colours")
    renotation = Renotation(sys.argv[1])
    out = sys.stdout
    out.write("-- Reference colours: the rows of table database1 of DatabaseII.mdb. The\n")
    out.write("-- table itself is made by stddatabase.sql, which the build reads first.\n")
    out.write("-- Generated by make_refcolors_sql.py from the Munsell renotation data;\n")
    out.write("-- do not edit by hand.\n")
    out.write("-- 66 centroid colours of the revised ISCC-NBS colour-name blocks\n")
    out.write("-- (K. L. Kelly, J. Res. NBS 61 (5), 1958, RP2911; public domain).\n")
    out.write("-- X_L, Y_a, Z_b hold CIE L*, a*, b* for illuminant %s and the %s\n" % (ILLUMINANT, OBSERVER))
    out.write("-- observer; remark holds the Chinese name, name the English one.\n")
    out.write("BEGIN TRANSACTION;\n")
    for number, english, notation, chinese in COLOURS:
        l_star, a_star, b_star = lab_of(renotation, notation)
        out.write("INSERT INTO database1 (remark, Testmode, name, REF_XYZ_LAB, X_L, Y_a, Z_b, "
                  "Standard_state, \"光源角度\", HAZE_FLAG, isHazeData) VALUES "
                  "('%s', 0, 'ISCC-NBS %d %s (%s)', 1, %.2f, %.2f, %.2f, 0, 'C/2°', 0, 0);\n"
                  % (chinese, number, english, notation, l_star, a_star, b_star))
    out.write("COMMIT;\n")


if __name__ == "__main__":
    main()
