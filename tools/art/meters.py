"""Faces drawn after real meters: Studio and Ember.

Studio is a studio VU: a cream, slightly textured paper face printed in
black, a black bezel held by two screws, a slim black needle.  Ember is a
hi-fi meter: an amber face lit from behind, brightest in the middle, printed
in dark brown, behind a brushed-metal bezel.

Both are lit from the upper left, the same for the left and the right gauge,
because the needle is one image for both: every shadow (the bezel's lip, the
screws, the cover over the pivot, the needle) falls down and to the right.

How the page puts the layers together decides what goes where:
- the face is drawn first, the lit face over it with an opacity that follows
  the level, so the two differ only in their light and line up pixel for
  pixel;
- the needle image turns about its bottom centre and carries its own
  shadow; it ends on the rim of the cover, so it seems to come out from under
  it at every angle even without a mask;
- the mask is drawn over everything at full alpha: it holds the glass, whose
  highlights are partly transparent white, and the cover, which hides the
  needle's root.  Nothing of it reaches past the window, so the outline of the
  gauge stays the hard edge the face gives it.
"""
import math
import random
from dataclasses import dataclass

import cairo

import lettering
import texture
from geometry import Geometry
from paint import clip_outline, guard_key, new_surface, rounded_rect

LABELLED_DB = (-20, -10, -7, -5, -3, -2, -1, 0, 1, 2, 3)
MINOR_DB = (-15, -9, -8, -6, -4, -2.5, -1.5, -0.5, 0.5, 1.5, 2.5)
PERCENT_LABELS = (0, 20, 40, 60, 80, 100)

# Where a shadow falls from what casts it, per pixel of height above the face.
SHADOW_DIRECTION = (0.55, 0.85)


@dataclass
class Design:
    bezel: float           # width of the frame around the window
    corner: float          # the gauge's outer corner radius
    window_corner: float
    arc_radius: float      # the scale's base line, from the pivot
    tick: float            # labelled ticks, outward from the base line
    minor_tick: float
    label_size: float
    cover_radius: float    # the cover over the pivot, centred on it
    vu_y: float            # centre of the "VU" lettering
    vu_size: float
    ink: tuple
    red: tuple
    percent_scale: bool
    tip_past: float        # how far the needle's tip runs past the labelled ticks
    needle: tuple          # needle colour
    needle_shadow: float   # opacity of the needle's shadow at its core
    grain_seed: int


DESIGNS = {
    "Studio": Design(bezel=44, corner=34, window_corner=10, arc_radius=560, tick=28, minor_tick=16,
                     label_size=34, cover_radius=270, vu_y=400, vu_size=90,
                     ink=(0.07, 0.065, 0.06), red=(0.74, 0.09, 0.07), percent_scale=True,
                     tip_past=7, needle=(0.04, 0.04, 0.04), needle_shadow=0.62, grain_seed=2101),
    "Ember": Design(bezel=40, corner=24, window_corner=8, arc_radius=608, tick=26, minor_tick=15,
                    label_size=32, cover_radius=297, vu_y=345, vu_size=80,
                    ink=(0.15, 0.065, 0.015), red=(0.6, 0.05, 0.02), percent_scale=False,
                    tip_past=7, needle=(0.09, 0.045, 0.015), needle_shadow=0.22, grain_seed=3301),
}


def _window(skin):
    d = DESIGNS[skin.name]
    w, h = skin.face_size
    return d.bezel, d.bezel, w - 2 * d.bezel, h - 2 * d.bezel


def _window_path(ctx, skin, grow=0.0):
    x, y, ww, wh = _window(skin)
    d = DESIGNS[skin.name]
    rounded_rect(ctx, x - grow, y - grow, ww + 2 * grow, wh + 2 * grow, d.window_corner + grow)


# --- light fields ---------------------------------------------------------------

def _lut(palette, steps=1024):
    """palette(t) for t in 0..1, tabulated."""
    return [palette(i / (steps - 1)) for i in range(steps)]


def _interpolate(stops, t):
    for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
        if t <= t1:
            k = 0.0 if t1 == t0 else (t - t0) / (t1 - t0)
            return tuple(c0[i] + (c1[i] - c0[i]) * k for i in range(3))
    return stops[-1][1]


def _separable_field(ww, wh, fx, fy, palette, seed):
    """A window-sized surface of palette(fx[x] * fy[y]), dithered."""
    lut = _lut(palette)
    top = len(lut) - 1

    def row(y):
        k = fy[y] * top
        return [lut[min(top, max(0, int(v * k)))] for v in fx]

    return texture.light_field(ww, wh, row, seed)


_FIELDS = {}


def _field(skin, lit):
    """The light of the window without print: paper in room light, or a backlit film."""
    key = (skin.name, lit)
    if key in _FIELDS:
        return _FIELDS[key]
    x0, y0, ww, wh = _window(skin)
    if skin.name == "Studio":
        if lit:
            # Lamps behind the paper: a warm glow, strongest low in the middle.
            cx, cy, sx, sy = ww * 0.5, wh * 0.62, ww * 0.62, wh * 0.85
            stops = [(0.0, (0.87, 0.78, 0.6)), (0.5, (0.95, 0.89, 0.73)), (1.0, (1.0, 0.96, 0.84))]
        else:
            # Room light from the upper left, a little vignette towards the bezel.
            cx, cy, sx, sy = ww * 0.3, wh * 0.15, ww * 1.25, wh * 1.5
            stops = [(0.0, (0.8, 0.75, 0.63)), (0.55, (0.9, 0.86, 0.75)), (1.0, (0.945, 0.91, 0.8))]
    else:
        # The lamp sits behind the middle of the scale; the film falls off to the corners.
        cx, cy = ww * 0.5, wh * 0.5
        if lit:
            sx, sy = ww * 0.62, wh * 0.78
            stops = [(0.0, (0.5, 0.21, 0.03)), (0.3, (0.86, 0.46, 0.08)), (0.65, (1.0, 0.7, 0.22)),
                     (1.0, (1.0, 0.88, 0.52))]
        else:
            sx, sy = ww * 0.5, wh * 0.66
            stops = [(0.0, (0.26, 0.09, 0.012)), (0.3, (0.6, 0.27, 0.04)), (0.7, (0.88, 0.54, 0.12)),
                     (1.0, (0.98, 0.72, 0.27))]
    fx = [math.exp(-((x + 0.5 - cx) / sx) ** 2) for x in range(ww)]
    fy = [math.exp(-((y + 0.5 - cy) / sy) ** 2) for y in range(wh)]
    field = _separable_field(ww, wh, fx, fy, lambda t: _interpolate(stops, t),
                             DESIGNS[skin.name].grain_seed + (7 if lit else 0))
    _FIELDS[key] = field
    return field


# --- print ----------------------------------------------------------------------

def _arc(ctx, geo, r, a0, a1):
    """Arc about the pivot between two needle angles (0 up, clockwise)."""
    px, py = geo.pivot
    ctx.new_sub_path()
    ctx.arc(px, py, r, a0 - math.pi / 2, a1 - math.pi / 2)


def _tick(ctx, geo, angle, r0, r1):
    ctx.move_to(*geo.point(angle, r0))
    ctx.line_to(*geo.point(angle, r1))


def _fill_stroke(ctx, width, color, alpha=1.0, cap=cairo.LINE_CAP_BUTT):
    ctx.set_line_cap(cap)
    ctx.set_line_width(width)
    ctx.set_source_rgba(color[0], color[1], color[2], alpha)
    ctx.stroke()
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)


def _text(ctx, text, x, y, size, color, weight=0.115, tracking=0.0, alpha=1.0):
    lettering.path(ctx, text, x, y, size, tracking=tracking)
    _fill_stroke(ctx, size * weight, color, alpha, cap=cairo.LINE_CAP_ROUND)


def _print_scale(ctx, geo, d):
    """The VU scale as printed on real meters: one base line, decibels outward in
    black up to 0 and in red beyond, the percent of the reference level inward."""
    r = d.arc_radius
    zero, low, top = geo.angle_of_db(0), geo.angle_of_db(-20), geo.angle_of_db(3)
    line = 3.2

    # The base line starts where the needle rests when there is a percent scale to
    # carry, else at -20; from 0 VU to full scale a red band stands on it.
    start = geo.angle_of_percent(0) if d.percent_scale else low
    _arc(ctx, geo, r, start - 0.003, zero)
    _fill_stroke(ctx, line, d.ink)
    band = 15
    _arc(ctx, geo, r - line / 2 + band / 2, zero, top + 0.004)
    _fill_stroke(ctx, band, d.red)

    for db in LABELLED_DB:
        _tick(ctx, geo, geo.angle_of_db(db), r - line / 2, r + d.tick)
        _fill_stroke(ctx, 4.2, d.red if db > 0 else d.ink)
    for db in MINOR_DB:
        _tick(ctx, geo, geo.angle_of_db(db), r - line / 2, r + d.minor_tick)
        _fill_stroke(ctx, 3.0, d.red if db > 0 else d.ink)

    size = d.label_size
    for db in LABELLED_DB:
        # Real VU scales print the numbers without signs; the signs stand at the ends.
        x, y = geo.point(geo.angle_of_db(db), r + d.tick + 10 + size / 2)
        _text(ctx, "%d" % abs(db), x, y, size, d.red if db > 0 else d.ink)

    sign = size * 1.25
    x, y = geo.point(low + 0.05, r - (78 if d.percent_scale else 46))
    _text(ctx, "-", x, y, sign, d.ink, weight=0.13)
    x, y = geo.point(top - 0.07, r - (78 if d.percent_scale else 46))
    _text(ctx, "+", x, y, sign, d.red, weight=0.13)

    if d.percent_scale:
        for p in range(0, 101, 10):
            long_tick = p % 20 == 0
            _tick(ctx, geo, geo.angle_of_percent(p), r + line / 2, r - (15 if long_tick else 9))
            _fill_stroke(ctx, 3.0 if long_tick else 2.4, d.ink)
        small = size * 0.62
        for p in PERCENT_LABELS:
            x, y = geo.point(geo.angle_of_percent(p), r - 15 - 8 - small / 2)
            _text(ctx, "%d" % p, x, y, small, d.ink, weight=0.12)


def _print_lettering(ctx, skin, geo, d, right):
    px = geo.pivot[0]
    _text(ctx, "VU", px, d.vu_y, d.vu_size, d.ink, weight=0.12, tracking=0.1)
    if skin.name == "Ember":
        _text(ctx, "SORVANE", px, d.vu_y + d.vu_size / 2 + 26, 15, d.ink, weight=0.14, tracking=0.8,
              alpha=0.9)
        # The channel in the outer lower corner of each gauge.
        x0, y0, ww, wh = _window(skin)
        cx = x0 + ww - 44 if right else x0 + 44
        _text(ctx, "R" if right else "L", cx, y0 + wh - 40, 24, d.ink, weight=0.13)


# --- paper, film and glass ------------------------------------------------------

def _fibres(ctx, skin, lit):
    """Short, faint fibres in the paper, light and dark, the same on every run."""
    x0, y0, ww, wh = _window(skin)
    rnd = random.Random(DESIGNS[skin.name].grain_seed)
    strength = 1.7 if lit else 1.0
    for _ in range(2600):
        x, y = rnd.uniform(x0, x0 + ww), rnd.uniform(y0, y0 + wh)
        a = rnd.uniform(0, math.pi)
        length = rnd.uniform(5, 18)
        bend = rnd.uniform(-3, 3)
        dark = rnd.random() < 0.6
        ctx.move_to(x, y)
        ex, ey = x + length * math.cos(a), y + length * math.sin(a)
        mx, my = (x + ex) / 2 - bend * math.sin(a), (y + ey) / 2 + bend * math.cos(a)
        ctx.curve_to(mx, my, mx, my, ex, ey)
        ctx.set_line_width(rnd.uniform(0.6, 1.3))
        if dark:
            ctx.set_source_rgba(0.42, 0.33, 0.2, rnd.uniform(0.04, 0.1) * strength)
        else:
            ctx.set_source_rgba(1, 0.99, 0.95, rnd.uniform(0.08, 0.16))
        ctx.stroke()


def _window_content(ctx, skin, geo, d, right, lit):
    x0, y0, ww, wh = _window(skin)
    ctx.set_source_surface(_field(skin, lit), x0, y0)
    ctx.paint()
    w, h = skin.face_size
    seed = d.grain_seed
    if skin.name == "Studio":
        # Paper: cloudy formation, fibres, then the print, then a fine tooth over both.
        boost = 1.2 if lit else 1.0
        texture.soft_light(ctx, w, h, seed + 1, 0.16 * boost, cell=22)
        texture.soft_light(ctx, w, h, seed + 2, 0.12 * boost, cell=7)
        _fibres(ctx, skin, lit)
        _print_scale(ctx, geo, d)
        _print_lettering(ctx, skin, geo, d, right)
        texture.soft_light(ctx, w, h, seed + 3, 0.13, cell=1)
        texture.soft_light(ctx, w, h, seed + 4, 0.1, cell=2.5)
    else:
        # A diffusing film: a faint mottle, the print, and a fine grain over all.
        texture.soft_light(ctx, w, h, seed + 1, 0.05, cell=14)
        _print_scale(ctx, geo, d)
        _print_lettering(ctx, skin, geo, d, right)
        texture.soft_light(ctx, w, h, seed + 3, 0.1, cell=1)


_SHADOWS = {}


def _lip_shadow(ctx, skin):
    """The bezel stands in front of the face and throws a soft shadow onto it."""
    if skin.name not in _SHADOWS:
        w, h = skin.face_size

        def outside(c):
            c.rectangle(-40, -40, w + 80, h + 80)
            _window_path(c, skin)
            c.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
            c.fill()

        _SHADOWS[skin.name] = texture.blurred_alpha(w, h, outside, radius=9, scale=2)
    depth = 7.0
    texture.paint_shadow(ctx, _SHADOWS[skin.name], 2, (0.05, 0.035, 0.01),
                         0.55 if skin.name == "Studio" else 0.45,
                         offset=(SHADOW_DIRECTION[0] * depth, SHADOW_DIRECTION[1] * depth))


def _cover(ctx, skin, geo, d, with_shadow):
    """The cover over the pivot: a dome of black plastic rising from the bezel."""
    px, py = geo.pivot
    r = d.cover_radius
    if with_shadow:
        key = (skin.name, "cover")
        if key not in _SHADOWS:
            w, h = skin.face_size

            def dome(c):
                c.arc(px, py, r, 0, 2 * math.pi)
                c.fill()

            _SHADOWS[key] = texture.blurred_alpha(w, h, dome, radius=8, scale=2)
        depth = 6.0
        texture.paint_shadow(ctx, _SHADOWS[key], 2, (0.05, 0.035, 0.01), 0.5,
                             offset=(SHADOW_DIRECTION[0] * depth, SHADOW_DIRECTION[1] * depth))
    base = (0.075, 0.07, 0.068) if skin.name == "Studio" else (0.07, 0.05, 0.035)
    g = cairo.LinearGradient(0, py - r, 0, py - r + 90)
    g.add_color_stop_rgb(0, *(c + 0.13 for c in base))
    g.add_color_stop_rgb(0.35, *(c + 0.035 for c in base))
    g.add_color_stop_rgb(1, *base)
    ctx.arc(px, py, r, 0, 2 * math.pi)
    ctx.set_source(g)
    ctx.fill()
    # Light from the upper left along the dome's rim, fading round to the right.
    ctx.arc(px, py, r - 1.6, -math.pi * 0.86, -math.pi * 0.16)
    g = cairo.LinearGradient(px - r * 0.7, 0, px + r * 0.7, 0)
    g.add_color_stop_rgba(0, 1, 1, 1, 0.42)
    g.add_color_stop_rgba(0.45, 1, 1, 1, 0.3)
    g.add_color_stop_rgba(1, 1, 1, 1, 0.05)
    ctx.set_source(g)
    ctx.set_line_width(2.4)
    ctx.stroke()
    if skin.name == "Studio":
        _plate(ctx, px, py - r + 44)


def _brushed(ctx, x, y, w, h, seed, base_stops, vertical=True):
    """Brushed metal: a shaded gradient with fine streaks along x."""
    g = cairo.LinearGradient(x, y, x, y + h) if vertical else cairo.LinearGradient(x, y, x + w, y)
    for offset, color in base_stops:
        g.add_color_stop_rgb(offset, *color)
    ctx.set_source(g)
    ctx.paint()
    texture.soft_light(ctx, int(x + w) + 2, int(y + h) + 2, seed, 0.5, cell=1, stretch=(90, 1))
    texture.soft_light(ctx, int(x + w) + 2, int(y + h) + 2, seed + 1, 0.3, cell=1, stretch=(14, 1))


def _plate(ctx, cx, cy):
    """The maker's plate: brushed aluminium, two rivets, engraved lettering."""
    pw, ph = 168, 44
    x, y = cx - pw / 2, cy - ph / 2
    ctx.save()
    rounded_rect(ctx, x + 2.5, y + 3.5, pw, ph, 5)
    ctx.set_source_rgba(0, 0, 0, 0.55)
    ctx.fill()
    rounded_rect(ctx, x, y, pw, ph, 5)
    ctx.clip()
    _brushed(ctx, x, y, pw, ph, 4711,
             [(0, (0.86, 0.86, 0.84)), (0.5, (0.7, 0.7, 0.69)), (1, (0.58, 0.58, 0.57))])
    ctx.restore()
    rounded_rect(ctx, x + 0.75, y + 0.75, pw - 1.5, ph - 1.5, 4.5)
    ctx.set_line_width(1.5)
    ctx.set_source_rgba(1, 1, 1, 0.5)
    ctx.stroke()
    rounded_rect(ctx, x, y, pw, ph, 5)
    ctx.set_line_width(1.0)
    ctx.set_source_rgba(0, 0, 0, 0.6)
    ctx.stroke()
    for rx in (x + 11, x + pw - 11):
        g = cairo.RadialGradient(rx - 1, cy - 1.2, 0.3, rx, cy, 3.6)
        g.add_color_stop_rgb(0, 0.95, 0.95, 0.93)
        g.add_color_stop_rgb(1, 0.42, 0.42, 0.4)
        ctx.arc(rx, cy, 3.4, 0, 2 * math.pi)
        ctx.set_source(g)
        ctx.fill()
    # Engraved: the cut's lower lip catches the light, the cut itself is dark.
    for dy, color, alpha in ((1.1, (1, 1, 1), 0.55), (0, (0.12, 0.12, 0.13), 1.0)):
        lettering.path(ctx, "SORVANE", cx, cy - 7 + dy, 14, tracking=0.55)
        _fill_stroke(ctx, 2.0, color, alpha, cap=cairo.LINE_CAP_ROUND)
        lettering.path(ctx, "STUDIO", cx, cy + 11 + dy, 8, tracking=1.1)
        _fill_stroke(ctx, 1.3, color, alpha, cap=cairo.LINE_CAP_ROUND)


# --- bezels ---------------------------------------------------------------------

def _screw(ctx, cx, cy, r, slot_angle):
    # The countersink, dark, and the head's shadow in it.
    ctx.arc(cx, cy, r + 2.6, 0, 2 * math.pi)
    ctx.set_source_rgb(0.015, 0.015, 0.015)
    ctx.fill()
    g = cairo.RadialGradient(cx + 2.2, cy + 3.2, r * 0.6, cx + 2.2, cy + 3.2, r + 2.5)
    g.add_color_stop_rgba(0, 0, 0, 0, 0.9)
    g.add_color_stop_rgba(1, 0, 0, 0, 0)
    ctx.arc(cx, cy, r + 2.6, 0, 2 * math.pi)
    ctx.set_source(g)
    ctx.fill()
    # A domed, nickel-plated head lit from the upper left.
    g = cairo.RadialGradient(cx - r * 0.35, cy - r * 0.45, r * 0.05, cx, cy, r)
    g.add_color_stop_rgb(0, 0.93, 0.93, 0.91)
    g.add_color_stop_rgb(0.45, 0.62, 0.62, 0.61)
    g.add_color_stop_rgb(1, 0.26, 0.26, 0.26)
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    ctx.set_source(g)
    ctx.fill()
    # The slot: dark, its far wall lit.
    c, s = math.cos(slot_angle), math.sin(slot_angle)
    half, width = r * 0.92, r * 0.26
    ctx.save()
    ctx.arc(cx, cy, r - 0.5, 0, 2 * math.pi)
    ctx.clip()
    ctx.move_to(cx - half * c, cy - half * s)
    ctx.line_to(cx + half * c, cy + half * s)
    _fill_stroke(ctx, width, (0.06, 0.06, 0.06))
    nx, ny = -s, c
    if nx * SHADOW_DIRECTION[0] + ny * SHADOW_DIRECTION[1] < 0:
        nx, ny = -nx, -ny
    ctx.move_to(cx - half * c + nx * width * 0.45, cy - half * s + ny * width * 0.45)
    ctx.line_to(cx + half * c + nx * width * 0.45, cy + half * s + ny * width * 0.45)
    _fill_stroke(ctx, 1.0, (0.85, 0.85, 0.83), 0.7)
    ctx.restore()


def _edge_light(ctx, skin, inset, width, lit_alpha, dark_alpha):
    """A rounded edge lit from the upper left: bright there, dark at the lower right."""
    w, h = skin.face_size
    d = DESIGNS[skin.name]
    rounded_rect(ctx, inset, inset, w - 2 * inset, h - 2 * inset, d.corner - inset)
    g = cairo.LinearGradient(0, 0, w * 0.35, h)
    g.add_color_stop_rgba(0, 1, 1, 1, lit_alpha)
    g.add_color_stop_rgba(0.5, 1, 1, 1, lit_alpha * 0.25)
    g.add_color_stop_rgba(0.5, 0, 0, 0, 0)
    g.add_color_stop_rgba(1, 0, 0, 0, dark_alpha)
    ctx.set_source(g)
    ctx.set_line_width(width)
    ctx.stroke()


def _chamfer(ctx, skin, depth, shadow_side, light_side):
    """The bevel that runs down from the bezel into the window: its lower and right
    faces turn towards the light, its upper and left faces away from it."""
    x0, y0, ww, wh = _window(skin)
    ctx.save()
    ctx.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
    _window_path(ctx, skin, grow=depth)
    _window_path(ctx, skin)
    g = cairo.LinearGradient(x0 + ww * 0.42, y0, x0 + ww * 0.58, y0 + wh)
    g.add_color_stop_rgb(0, *shadow_side)
    g.add_color_stop_rgb(0.5, *(0.5 * (a + b) for a, b in zip(shadow_side, light_side)))
    g.add_color_stop_rgb(1, *light_side)
    ctx.set_source(g)
    ctx.fill()
    ctx.restore()


def _studio_bezel(ctx, skin, right):
    w, h = skin.face_size
    d = DESIGNS[skin.name]
    g = cairo.LinearGradient(0, 0, 0, h)
    g.add_color_stop_rgb(0, 0.16, 0.16, 0.165)
    g.add_color_stop_rgb(0.5, 0.085, 0.085, 0.09)
    g.add_color_stop_rgb(1, 0.05, 0.05, 0.052)
    ctx.set_source(g)
    ctx.paint()
    # Moulded plastic: a faint, even tooth.
    texture.soft_light(ctx, w, h, 5150, 0.16, cell=1.5)
    _edge_light(ctx, skin, 1.5, 3.0, 0.34, 0.6)
    _chamfer(ctx, skin, 9, (0.015, 0.015, 0.015), (0.2, 0.2, 0.2))
    # Two screws in opposite corners, mirrored on the right gauge; their slots lie
    # wherever they were turned home.
    rnd = random.Random(8820 + (1 if right else 0))
    inset = d.bezel / 2 + 2
    corners = [(inset, inset), (w - inset, h - inset)]
    if right:
        corners = [(w - x, y) for x, y in corners]
    for cx, cy in corners:
        _screw(ctx, cx, cy, 10.5, rnd.uniform(0, math.pi))


def _ember_bezel(ctx, skin, right):
    w, h = skin.face_size
    # Satin aluminium: bright where it faces the light above, a darker band below its
    # middle, a bright sill.
    _brushed(ctx, 0, 0, w, h, 6160,
             [(0, (0.88, 0.88, 0.89)), (0.06, (0.76, 0.765, 0.78)), (0.4, (0.6, 0.605, 0.62)),
              (0.62, (0.52, 0.525, 0.54)), (0.92, (0.74, 0.745, 0.76)), (1, (0.55, 0.555, 0.57))])
    _edge_light(ctx, skin, 1.5, 3.0, 0.75, 0.5)
    # A polished chamfer into the window, the way a diamond-cut edge catches the light.
    _chamfer(ctx, skin, 10, (0.3, 0.3, 0.32), (0.97, 0.97, 0.98))
    _window_path(ctx, skin, grow=10)
    ctx.set_line_width(1.2)
    ctx.set_source_rgba(1, 1, 1, 0.55)
    ctx.stroke()


def _inner_rim(ctx, skin):
    _window_path(ctx, skin, grow=0.5)
    ctx.set_line_width(1.2)
    ctx.set_source_rgba(0, 0, 0, 0.7)
    ctx.stroke()


# --- the three images -----------------------------------------------------------

def _check_layout(skin, geo, d):
    """The needle comes out from under the cover inside the window at both ends of its
    swing: further out it would cross the bezel, which the glass does not cover."""
    x0, y0, ww, wh = _window(skin)
    for angle in (-geo.max_angle, geo.max_angle):
        x, y = geo.point(angle, d.cover_radius)
        if y > y0 + wh - 8 or not x0 < x < x0 + ww:
            raise SystemExit("%s: the needle's root at %.3f rad lies outside the window" %
                             (skin.name, angle))


def face(skin, right, lit):
    d = DESIGNS[skin.name]
    geo = Geometry(skin)
    _check_layout(skin, geo, d)
    w, h = skin.face_size
    surface, ctx = new_surface(w, h)
    clip_outline(ctx, w, h, d.corner)
    (_studio_bezel if skin.name == "Studio" else _ember_bezel)(ctx, skin, right)

    ctx.save()
    _window_path(ctx, skin)
    ctx.clip()
    _window_content(ctx, skin, geo, d, right, lit)
    _lip_shadow(ctx, skin)
    _cover(ctx, skin, geo, d, with_shadow=True)
    ctx.restore()
    _inner_rim(ctx, skin)

    guard_key(surface, skin.key_rgb())
    return surface


def mask(skin, right):
    d = DESIGNS[skin.name]
    geo = Geometry(skin)
    w, h = skin.mask_size
    surface, ctx = new_surface(w, h)
    ctx.scale(w / skin.face_size[0], h / skin.face_size[1])
    x0, y0, ww, wh = _window(skin)
    _window_path(ctx, skin)
    ctx.clip()

    # The glass dulls the face a little everywhere...
    ctx.set_source_rgba(1, 1, 1, 0.025)
    ctx.paint()
    # ...and mirrors the bright room above: a wide, soft reflection from the upper left.
    ctx.save()
    ctx.translate(x0 + ww * 0.22, y0 - wh * 0.55)
    ctx.scale(ww * 0.75, wh * 1.05)
    g = cairo.RadialGradient(0, 0, 0, 0, 0, 1)
    g.add_color_stop_rgba(0.0, 1, 1, 1, 0.13)
    g.add_color_stop_rgba(0.7, 1, 1, 1, 0.06)
    g.add_color_stop_rgba(1.0, 1, 1, 1, 0.0)
    ctx.set_source(g)
    ctx.paint()
    ctx.restore()
    # A slanted band, the edge of a window far away.
    for x_top, width, alpha in ((0.56, 0.05, 0.05), (0.63, 0.012, 0.07)):
        xt = x0 + ww * x_top
        xb = xt - wh * 0.55
        ctx.move_to(xt, y0)
        ctx.line_to(xt + ww * width, y0)
        ctx.line_to(xb + ww * width, y0 + wh)
        ctx.line_to(xb, y0 + wh)
        ctx.close_path()
        g = cairo.LinearGradient(0, y0, 0, y0 + wh)
        g.add_color_stop_rgba(0, 1, 1, 1, alpha)
        g.add_color_stop_rgba(0.7, 1, 1, 1, alpha * 0.3)
        g.add_color_stop_rgba(1, 1, 1, 1, 0)
        ctx.set_source(g)
        ctx.fill()
    # The glass's cut edge catches the light along the top and left of the window.
    _window_path(ctx, skin, grow=-1.5)
    g = cairo.LinearGradient(x0, y0, x0 + ww * 0.45, y0 + wh)
    g.add_color_stop_rgba(0, 1, 1, 1, 0.45)
    g.add_color_stop_rgba(0.5, 1, 1, 1, 0.08)
    g.add_color_stop_rgba(1, 1, 1, 1, 0.0)
    ctx.set_source(g)
    ctx.set_line_width(2.0)
    ctx.stroke()

    # The cover hides the needle's root; it is drawn the same as on the face.
    _cover(ctx, skin, geo, d, with_shadow=False)

    guard_key(surface, skin.key_rgb())
    return surface


def needle(skin):
    """A slim needle, drawn in the page's stretched pixels with its shadow, from
    the tip just past the labelled ticks down to the cover's rim."""
    d = DESIGNS[skin.name]
    geo = Geometry(skin)
    img_w, img_h = skin.needle_size
    w, length = geo.needle_w, geo.needle_len
    sw, sh = int(round(w)), int(round(length))
    cx = w / 2
    tip = length - (d.arc_radius + d.tick + d.tip_past)
    root = length - d.cover_radius + 6

    def blade(c, dx=0.0, dy=0.0):
        # A tapered shaft ending in a short point.
        c.move_to(cx + dx, tip + dy)
        c.line_to(cx + 1.0 + dx, tip + 7 + dy)
        c.line_to(cx + 1.5 + dx, tip + 40 + dy)
        c.line_to(cx + 2.3 + dx, tip + 160 + dy)
        c.line_to(cx + 3.2 + dx, root + dy)
        c.line_to(cx - 3.2 + dx, root + dy)
        c.line_to(cx - 2.3 + dx, tip + 160 + dy)
        c.line_to(cx - 1.5 + dx, tip + 40 + dy)
        c.line_to(cx - 1.0 + dx, tip + 7 + dy)
        c.close_path()

    # Shadow: the needle stands a few millimetres in front of the face. The image turns with
    # the needle, so the shadow is offset mostly along it, towards the pivot, which points
    # downwards at every angle of the swing as the light from the upper left wants, and only
    # a little to the needle's right, where that light puts it over most of the swing.
    shadow = texture.blurred_alpha(sw, sh, lambda c: (blade(c, 3.0, 8.5), c.fill()), radius=3.6)

    full = cairo.ImageSurface(cairo.FORMAT_ARGB32, sw, sh)
    ctx = cairo.Context(full)
    # Nothing below the cover's rim, so the needle ends on it at every angle.
    ctx.rectangle(0, 0, sw, sh)
    ctx.arc(cx, length, d.cover_radius, 0, 2 * math.pi)
    ctx.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
    ctx.clip()
    ctx.set_fill_rule(cairo.FILL_RULE_WINDING)
    texture.paint_shadow(ctx, shadow, 1, (0.08, 0.05, 0.02), d.needle_shadow)
    # A half-covered rim around the blade softens its edge, so the page's unsmoothed
    # turning of the image does not show as stairs.
    blade(ctx)
    ctx.set_source_rgba(*d.needle, 0.35)
    ctx.set_line_width(1.4)
    ctx.stroke_preserve()
    ctx.set_source_rgb(*d.needle)
    ctx.fill()
    # A faint sheen down the lit side of the tube.
    ctx.move_to(cx - 1.0, tip + 40)
    ctx.line_to(cx - 1.6, root)
    ctx.set_source_rgba(1, 1, 1, 0.12)
    ctx.set_line_width(0.9)
    ctx.stroke()

    surface, out = new_surface(img_w, img_h)
    out.scale(img_w / sw, img_h / sh)
    pattern = cairo.SurfacePattern(full)
    pattern.set_filter(cairo.FILTER_GOOD)
    out.set_source(pattern)
    out.paint()
    guard_key(surface, skin.key_rgb())
    return surface
