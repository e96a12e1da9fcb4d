"""The gauge font: a slanted segment-display face drawn from bevelled bars.

Every glyph is a set of lit segments on one cell, so digits, letters and signs
share the exact same stroke, gap and slant, as on a real LED or LCD panel.
"""
import math
import os

import fontforge

FAMILY = "Digital-7 Mono"
POSTSCRIPT_NAME = "Digital-7Mono"
# A fixed date keeps the font file the same on every run.
FIXED_TIME = 1767225600  # 2026-01-01

EM = 1000
ASCENT = 800
DESCENT = 200
ADVANCE = 600
CELL_W = 480.0
CELL_H = 700.0
STROKE = 64.0
GAP = 9.0
SLANT = math.tan(math.radians(6.0))

L = STROKE / 2
C = CELL_W / 2
R = CELL_W - STROKE / 2
B = STROKE / 2
M = CELL_H / 2
T = CELL_H - STROKE / 2


def _bar(x1, y1, x2, y2):
    """A horizontal or vertical bar between two nodes with pointed, bevelled tips."""
    h = STROKE / 2
    if y1 == y2:
        a, b = min(x1, x2) + GAP, max(x1, x2) - GAP
        return [(a, y1), (a + h, y1 + h), (b - h, y1 + h), (b, y1), (b - h, y1 - h), (a + h, y1 - h)]
    a, b = min(y1, y2) + GAP, max(y1, y2) - GAP
    return [(x1, a), (x1 - h, a + h), (x1 - h, b - h), (x1, b), (x1 + h, b - h), (x1 + h, a + h)]


def _diagonal(quadrant, slope):
    """A diagonal through one quarter of the cell, cut level at both ends.

    The quarter is bounded by the inner edges of the bars around it, so the
    diagonal keeps the same gap to its neighbours as the straight segments.
    """
    h = STROKE / 2
    left = quadrant[1] == "l"
    top = quadrant[0] == "t"
    x0, x1 = (L + h + GAP, C - h - GAP) if left else (C + h + GAP, R - h - GAP)
    y0, y1 = (M + h + GAP, T - h - GAP) if top else (B + h + GAP, M - h - GAP)
    w = STROKE * 0.72
    if slope == "/":
        return [(x0, y0), (x1 - w, y1), (x1, y1), (x0 + w, y0)]
    return [(x0, y1), (x0 + w, y1), (x1, y0), (x1 - w, y0)]


def _square(cx, cy, size):
    s = size / 2
    return [(cx - s, cy - s), (cx - s, cy + s), (cx + s, cy + s), (cx + s, cy - s)]


SEGMENTS = {
    "a": lambda: _bar(L, T, R, T),
    "b": lambda: _bar(R, M, R, T),
    "c": lambda: _bar(R, B, R, M),
    "d": lambda: _bar(L, B, R, B),
    "e": lambda: _bar(L, B, L, M),
    "f": lambda: _bar(L, M, L, T),
    "g": lambda: _bar(L, M, R, M),
    "g1": lambda: _bar(L, M, C, M),
    "g2": lambda: _bar(C, M, R, M),
    "i": lambda: _bar(C, M, C, T),
    "l": lambda: _bar(C, B, C, M),
    "h": lambda: _diagonal("tl", "\\"),
    "j": lambda: _diagonal("tr", "/"),
    "k": lambda: _diagonal("bl", "/"),
    "m": lambda: _diagonal("br", "\\"),
    # Lower-case shapes that need a diagonal the other way round.
    "k2": lambda: _diagonal("bl", "\\"),
    "m2": lambda: _diagonal("br", "/"),
    "h2": lambda: _diagonal("tl", "/"),
    "j2": lambda: _diagonal("tr", "\\"),
    # Half-width bars for the letters that close on the centre line.
    "a1": lambda: _bar(L, T, C, T),
    "a2": lambda: _bar(C, T, R, T),
    "d1": lambda: _bar(L, B, C, B),
    "d2": lambda: _bar(C, B, R, B),
    "dot": lambda: _square(C, B, STROKE * 1.15),
    "idot": lambda: _square(C, M + STROKE * 1.7, STROKE),
    "jdot": lambda: _square(R, M + STROKE * 1.7, STROKE),
    "colon_hi": lambda: _square(C, CELL_H * 0.68, STROKE * 1.15),
    "colon_lo": lambda: _square(C, CELL_H * 0.26, STROKE * 1.15),
    "pct_hi": lambda: _square(L + STROKE * 0.6, T - STROKE * 0.6, STROKE * 1.6),
    "pct_lo": lambda: _square(R - STROKE * 0.6, B + STROKE * 0.6, STROKE * 1.6),
    "comma": lambda: [(C - STROKE * 0.58, B + STROKE * 0.58), (C + STROKE * 0.58, B + STROKE * 0.58),
                      (C + STROKE * 0.58, B - STROKE * 1.6), (C - STROKE * 0.2, B - STROKE * 2.3),
                      (C - STROKE * 0.2, B - STROKE * 0.58), (C - STROKE * 0.58, B - STROKE * 0.58)],
    "plus_v": lambda: _bar(C, M - CELL_W * 0.34, C, M + CELL_W * 0.34),
    "plus_h": lambda: _bar(C - CELL_W * 0.34, M, C + CELL_W * 0.34, M),
}

GLYPHS = {
    "0": "a b c d e f", "1": "b c", "2": "a b g e d", "3": "a b g c d", "4": "f g b c",
    "5": "a f g c d", "6": "a f g e c d", "7": "a b c", "8": "a b c d e f g", "9": "a b c d f g",
    "A": "a b c e f g", "B": "a b c d g2 i l", "C": "a d e f", "D": "a b c d i l",
    "E": "a d e f g1", "F": "a e f g1", "G": "a c d e f g2", "H": "b c e f g",
    "I": "a d i l", "J": "b c d e", "K": "e f g1 j m", "L": "d e f",
    "M": "b c e f h j", "N": "b c e f h m", "O": "a b c d e f", "P": "a b e f g",
    "Q": "a b c d e f m", "R": "a b e f g m", "S": "a c d f g", "T": "a i l",
    "U": "b c d e f", "V": "f b k2 m2", "W": "b c e f k m", "X": "h j k m",
    "Y": "h j l", "Z": "a d j k",
    "a": "a b c d e g", "b": "c d e f g", "c": "d e g", "d": "b c d e g",
    "e": "a b d e f g", "f": "a e f g1", "g": "a b c d f g", "h": "c e f g",
    "i": "l idot", "j": "c d jdot", "k": "e f g1 j m", "l": "i l",
    "m": "e g l c", "n": "c e g", "o": "c d e g", "p": "a b e f g",
    "q": "a b c f g", "r": "e g", "s": "a c d f g", "t": "d e f g1",
    "u": "c d e", "v": "k2 m2", "w": "c d e l", "x": "h j k m",
    "y": "b c d f g", "z": "g k d",
    "%": "pct_hi pct_lo j k", "+": "plus_v plus_h", "-": "g", ".": "dot", ",": "comma",
    ":": "colon_hi colon_lo", "'": "i", "/": "j k", "_": "d", "=": "g d",
    "(": "a1 d1 e f", ")": "a2 d2 b c", "?": "a b g2 l",
}


def _place(points):
    """Slant the cell and centre it in the advance."""
    offset = (ADVANCE - CELL_W - CELL_H * SLANT) / 2
    return [(round(x + y * SLANT + offset), round(y)) for x, y in points]


def _draw(glyph, segments):
    pen = glyph.glyphPen()
    for name in segments.split():
        points = _place(SEGMENTS[name]())
        pen.moveTo(points[0])
        for p in points[1:]:
            pen.lineTo(p)
        pen.closePath()
    pen = None
    glyph.removeOverlap()
    glyph.correctDirection()
    glyph.width = ADVANCE


def build(path):
    # FontForge takes the head table's dates from here when it writes the file.
    os.environ["SOURCE_DATE_EPOCH"] = str(FIXED_TIME)
    font = fontforge.font()
    font.encoding = "UnicodeBmp"
    font.em = EM
    font.ascent = ASCENT
    font.descent = DESCENT
    font.familyname = FAMILY
    font.fontname = POSTSCRIPT_NAME
    font.fullname = FAMILY
    font.weight = "Regular"
    font.version = "1.000"
    font.copyright = "Drawn for Sorvane by its art generator."
    font.italicangle = -6.0
    font.os2_winascent = ASCENT
    font.os2_windescent = DESCENT
    font.os2_typoascent = ASCENT
    font.os2_typodescent = -DESCENT
    font.hhea_ascent = ASCENT
    font.hhea_descent = -DESCENT
    font.os2_weight = 400
    font.os2_vendor = "SORV"
    panose = list(font.os2_panose)
    panose[0] = 2      # Latin text
    panose[3] = 9      # monospaced
    font.os2_panose = tuple(panose)
    for lang_names in (("English (US)", "Family", FAMILY), ("English (US)", "SubFamily", "Regular"),
                       ("English (US)", "Fullname", FAMILY),
                       ("English (US)", "UniqueID", "Sorvane: " + FAMILY + ": 1.000")):
        font.appendSFNTName(*lang_names)

    notdef = font.createChar(-1, ".notdef")
    notdef.width = ADVANCE
    for code, name in ((0, ".null"), (13, "nonmarkingreturn"), (32, "space"), (0xA0, "uni00A0")):
        font.createChar(code, name).width = ADVANCE
    for char, segments in GLYPHS.items():
        _draw(font.createChar(ord(char)), segments)

    font.generate(path, flags=("opentype",))
    font.close()
