"""Gauge faces and their lit ("hit") versions.

A face is a dial inside a bezel: background, VU scale, lettering and the
housing that hides the needle's pivot.  The lit version is the same face with
its lamp on; the page lays it over the face with an opacity that follows the
level, so the two must line up pixel for pixel.
"""
import math
import random
from dataclasses import dataclass

import cairo

import lettering
from geometry import Geometry
from paint import clip_outline, guard_key, ink, mix, new_surface, rounded_rect

# dB marks of the VU scale; the labelled ones get long ticks.
LABELLED_DB = (-20, -10, -7, -5, -3, -2, -1, 0, 1, 2, 3)
MINOR_DB = (-15, -9, -8, -6, -4, -2.5, -1.5, -0.5, 0.5, 1.5, 2.5)
PERCENT_LABELS = (0, 20, 40, 60, 80, 100)


@dataclass
class Layout:
    arc_radius: float      # the scale's base line, measured from the pivot
    label_size: float
    housing_radius: float  # the cover over the pivot, centred on it
    vu_distance: float     # centre of the "VU" lettering above the pivot


@dataclass
class Style:
    brand: str
    bezel: tuple           # light, dark
    bezel_rim: tuple       # thin line between bezel and dial
    ink: tuple             # scale and lettering
    ink_lit: tuple
    zone: tuple            # the red zone above 0 VU
    zone_lit: tuple
    glow: tuple = None     # halo of the scale on dark faces; None on paper
    glow_strength: float = 1.0
    glow_strength_lit: float = 2.2
    housing: tuple = (0.05, 0.05, 0.06)
    housing_rim: tuple = (0.4, 0.4, 0.45)


def layout_for(geo):
    """Places the scale, "VU" and the housing, in face pixels from the top.

    The housing stays below the clock text, whose baseline the page puts 100
    pixels above the bottom.  On the smaller faces the needle swings a full
    radian each way, so the arc sits lower to keep the +3 label inside.
    """
    if geo.face_h >= 540:
        arc_top, housing_top, vu_y, label_size = 128, 468, 268, 30
    else:
        arc_top, housing_top, vu_y, label_size = 102, 396, 252, 27
    py = geo.pivot[1]
    return Layout(arc_radius=py - arc_top, label_size=label_size,
                  housing_radius=py - housing_top, vu_distance=py - vu_y)


CORNER = 34
BEZEL = 15


# --- dial backgrounds -----------------------------------------------------------

def _radial(ctx, cx, cy, r, stops):
    g = cairo.RadialGradient(cx, cy, 0, cx, cy, r)
    for offset, color in stops:
        g.add_color_stop_rgba(offset, *(tuple(color) + (1.0,))[:4])
    ctx.set_source(g)
    ctx.paint()


def _sunburst(ctx, geo, color, alpha, rays=90):
    px, py = geo.pivot
    far = geo.face_w * 1.5
    for i in range(rays):
        a0 = 2 * math.pi * i / rays
        a1 = a0 + math.pi / rays
        ctx.move_to(px, py)
        ctx.line_to(px + far * math.sin(a0), py - far * math.cos(a0))
        ctx.line_to(px + far * math.sin(a1), py - far * math.cos(a1))
        ctx.close_path()
    ctx.set_source_rgba(color[0], color[1], color[2], alpha)
    ctx.fill()


def _sparkles(ctx, geo, color, alpha, seed, count, keep_out):
    """Four-pointed glints scattered where the scale and lettering are not."""
    rnd = random.Random(seed)
    w, h = geo.face_w, geo.face_h
    px, py = geo.pivot
    placed = 0
    while placed < count:
        x, y = rnd.uniform(30, w - 30), rnd.uniform(30, h - 30)
        r = math.hypot(x - px, y - py)
        if keep_out[0] < r < keep_out[1]:
            continue
        placed += 1
        size = rnd.uniform(3, 11)
        a = alpha * rnd.uniform(0.35, 1.0)
        g = cairo.RadialGradient(x, y, 0, x, y, size * 2.2)
        g.add_color_stop_rgba(0, color[0], color[1], color[2], a * 0.6)
        g.add_color_stop_rgba(1, color[0], color[1], color[2], 0)
        ctx.set_source(g)
        ctx.arc(x, y, size * 2.2, 0, 2 * math.pi)
        ctx.fill()
        ctx.move_to(x, y - size)
        ctx.curve_to(x, y, x, y, x + size * 0.7, y)
        ctx.curve_to(x, y, x, y, x, y + size)
        ctx.curve_to(x, y, x, y, x - size * 0.7, y)
        ctx.curve_to(x, y, x, y, x, y - size)
        ctx.close_path()
        ctx.set_source_rgba(1, 1, 1, a)
        ctx.fill()


def dial_brivex(ctx, geo, lay, right, lit):
    w = geo.face_w
    px, py = geo.pivot
    if lit:
        _radial(ctx, px, py, w * 0.78, [(0, (0.16, 0.42, 0.95)), (0.45, (0.07, 0.2, 0.55)),
                                        (0.8, (0.03, 0.08, 0.24)), (1, (0.02, 0.04, 0.12))])
    else:
        _radial(ctx, px, py, w * 0.78, [(0, (0.07, 0.11, 0.2)), (0.5, (0.035, 0.055, 0.11)),
                                        (1, (0.012, 0.018, 0.04))])
    # A soft band of light behind the scale, brighter with the lamp on.
    _arc_band(ctx, geo, lay.arc_radius - 30, lay.arc_radius + 70, (0.25, 0.55, 1.0), 0.22 if lit else 0.06)


def dial_red(ctx, geo, lay, right, lit):
    w, h = geo.face_w, geo.face_h
    px, py = geo.pivot
    if lit:
        _radial(ctx, px, py, w * 0.78, [(0, (0.75, 0.08, 0.06)), (0.45, (0.42, 0.03, 0.04)),
                                        (0.8, (0.16, 0.01, 0.02)), (1, (0.08, 0.005, 0.01))])
    else:
        _radial(ctx, px, py, w * 0.78, [(0, (0.2, 0.035, 0.04)), (0.5, (0.09, 0.015, 0.02)),
                                        (1, (0.03, 0.006, 0.008))])
    # A coarse twill, wide enough to survive the page's unsmoothed half-size drawing.
    ctx.save()
    ctx.set_line_width(3.0)
    for x in range(-h, w + h, 12):
        ctx.move_to(x, 0)
        ctx.line_to(x + h, h)
    ctx.set_source_rgba(0, 0, 0, 0.16)
    ctx.stroke()
    ctx.restore()
    _arc_band(ctx, geo, lay.arc_radius - 30, lay.arc_radius + 70, (1.0, 0.2, 0.15), 0.22 if lit else 0.07)


def dial_shades(ctx, geo, lay, right, lit):
    w, h = geo.face_w, geo.face_h
    px, py = geo.pivot
    g = cairo.LinearGradient(0, 0, 0, h)
    if lit:
        g.add_color_stop_rgb(0, 0.62, 0.64, 0.67)
        g.add_color_stop_rgb(1, 0.22, 0.23, 0.25)
    else:
        g.add_color_stop_rgb(0, 0.3, 0.31, 0.33)
        g.add_color_stop_rgb(1, 0.07, 0.07, 0.08)
    ctx.set_source(g)
    ctx.paint()
    # Shades of grey stepping down towards the pivot, each ring a tone darker.
    r_out = lay.arc_radius + 95
    steps = 6
    for i in range(steps):
        r0 = r_out - i * (r_out - lay.housing_radius) / steps
        ctx.arc(px, py, r0, 0, 2 * math.pi)
        ctx.set_source_rgba(0, 0, 0, 0.11)
        ctx.fill()
        ctx.arc(px, py, r0, 0, 2 * math.pi)
        ctx.set_line_width(1.2)
        ctx.set_source_rgba(1, 1, 1, 0.07 if not lit else 0.12)
        ctx.stroke()
    if lit:
        _radial(ctx, px, geo.face_h * 0.1, w * 0.7, [(0, (1, 1, 1, 0.22)), (1, (1, 1, 1, 0))])


def dial_spark(ctx, geo, lay, right, lit):
    w = geo.face_w
    px, py = geo.pivot
    if lit:
        _radial(ctx, px, py, w * 0.8, [(0, (0.72, 0.14, 0.78)), (0.45, (0.38, 0.06, 0.5)),
                                       (0.8, (0.15, 0.03, 0.24)), (1, (0.07, 0.02, 0.12))])
    else:
        _radial(ctx, px, py, w * 0.8, [(0, (0.2, 0.05, 0.27)), (0.5, (0.1, 0.025, 0.15)),
                                       (1, (0.035, 0.01, 0.06))])
    _sunburst(ctx, geo, (1.0, 0.6, 1.0), 0.05 if lit else 0.03)
    _arc_band(ctx, geo, lay.arc_radius - 30, lay.arc_radius + 70, (1.0, 0.3, 0.9), 0.24 if lit else 0.07)
    _sparkles(ctx, geo, (1.0, 0.7, 1.0), 0.9 if lit else 0.45, seed=7 + (1 if right else 0), count=26,
              keep_out=(lay.housing_radius + 70, lay.arc_radius + 95))


def dial_classic(ctx, geo, lay, right, lit):
    w, h = geo.face_w, geo.face_h
    px, py = geo.pivot
    if lit:
        _radial(ctx, px, py - 60, w * 0.72, [(0, (1.0, 0.92, 0.6)), (0.55, (1.0, 0.83, 0.45)),
                                             (1, (0.85, 0.6, 0.25))])
        # The two lamps sit behind the lower corners of the dial.
        for lx in (w * 0.2, w * 0.8):
            _radial(ctx, lx, h + 10, w * 0.35, [(0, (1, 0.97, 0.8, 0.55)), (1, (1, 0.9, 0.6, 0))])
    else:
        _radial(ctx, px, py - 60, w * 0.72, [(0, (0.97, 0.93, 0.8)), (0.6, (0.94, 0.88, 0.72)),
                                             (1, (0.8, 0.71, 0.52))])
    # Paper fibres: faint short strokes, the same on every run.
    rnd = random.Random(1931)
    ctx.set_line_width(0.8)
    for _ in range(1400):
        x, y = rnd.uniform(0, w), rnd.uniform(0, h)
        a = rnd.uniform(0, math.pi)
        length = rnd.uniform(4, 14)
        ctx.move_to(x, y)
        ctx.line_to(x + length * math.cos(a), y + length * math.sin(a))
    ctx.set_source_rgba(0.45, 0.35, 0.2, 0.07)
    ctx.stroke()


def _arc_band(ctx, geo, r0, r1, color, alpha):
    px, py = geo.pivot
    g = cairo.RadialGradient(px, py, r0, px, py, r1)
    g.add_color_stop_rgba(0, color[0], color[1], color[2], 0)
    g.add_color_stop_rgba(0.45, color[0], color[1], color[2], alpha)
    g.add_color_stop_rgba(1, color[0], color[1], color[2], 0)
    ctx.set_source(g)
    ctx.paint()


# --- scale ----------------------------------------------------------------------

def _arc(ctx, geo, r, a0, a1):
    """Arc about the pivot between two needle angles (0 up, clockwise)."""
    px, py = geo.pivot
    ctx.new_sub_path()
    ctx.arc(px, py, r, a0 - math.pi / 2, a1 - math.pi / 2)


def _tick(ctx, geo, angle, r0, r1):
    x0, y0 = geo.point(angle, r0)
    x1, y1 = geo.point(angle, r1)
    ctx.move_to(x0, y0)
    ctx.line_to(x1, y1)


def _label(ctx, geo, text, angle, r, size):
    x, y = geo.point(angle, r)
    lettering.path(ctx, text, x, y, size)


def draw_scale(ctx, geo, lay, st, lit):
    r = lay.arc_radius
    color = st.ink_lit if lit else st.ink
    zone = st.zone_lit if lit else st.zone
    glow = st.glow
    strength = st.glow_strength_lit if lit else st.glow_strength
    zero = geo.angle_of_db(0)
    low = geo.angle_of_db(-20)
    top = geo.angle_of_db(3)
    size = lay.label_size

    # The red zone: a band above the base line from 0 VU to full scale.
    _arc(ctx, geo, r + 10, zero, top + 0.012)
    ink(ctx, 13, zone, glow and zone, strength * 0.8)

    _arc(ctx, geo, r, low - 0.012, zero)
    ink(ctx, 3.6, color, glow, strength)
    _arc(ctx, geo, r, zero, top + 0.012)
    ink(ctx, 3.6, zone, glow and zone, strength)

    for db in LABELLED_DB:
        _tick(ctx, geo, geo.angle_of_db(db), r - 1, r + 27)
        ink(ctx, 4.0, color, glow, strength)
    for db in MINOR_DB:
        _tick(ctx, geo, geo.angle_of_db(db), r - 1, r + 15)
        ink(ctx, 2.8, color, glow, strength)

    for db in LABELLED_DB:
        text = ("+%d" % db) if db > 0 else ("%d" % db)
        _label(ctx, geo, text, geo.angle_of_db(db), r + 27 + 10 + size / 2, size)
        ink(ctx, max(3.0, size * 0.1), zone if db >= 0 else color, (zone if db >= 0 else glow) if glow else None,
            strength * 0.8)

    # Percent scale inside the base line: 100 % is the 0 VU reference.
    inner = r - 9
    _arc(ctx, geo, inner, geo.angle_of_percent(0), geo.angle_of_percent(100))
    ink(ctx, 2.2, color, glow, strength * 0.6, alpha=0.8)
    for p in range(0, 101, 10):
        _tick(ctx, geo, geo.angle_of_percent(p), inner, inner - (12 if p % 20 == 0 else 7))
        ink(ctx, 2.4, color, glow, strength * 0.6, alpha=0.8)
    for p in PERCENT_LABELS:
        _label(ctx, geo, "%d" % p, geo.angle_of_percent(p), inner - 12 - 8 - size * 0.3, size * 0.58)
        ink(ctx, 2.3, color, glow, strength * 0.5, alpha=0.85)

    # Signs at the ends of the scale, as on the meters this one imitates.
    _label(ctx, geo, "-", low + 0.03, r - 78, size * 1.2)
    ink(ctx, size * 0.13, color, glow, strength)
    _label(ctx, geo, "+", top - 0.05, r - 78, size * 1.2)
    ink(ctx, size * 0.13, zone, glow and zone, strength)


def draw_lettering(ctx, geo, lay, st, right, lit):
    color = st.ink_lit if lit else st.ink
    glow = st.glow
    strength = st.glow_strength_lit if lit else st.glow_strength
    px, py = geo.pivot
    vu_size = lay.label_size * 2.1
    cy = py - lay.vu_distance
    lettering.path(ctx, "VU", px, cy, vu_size, tracking=0.12)
    ink(ctx, vu_size * 0.085, color, glow, strength)
    lettering.path(ctx, st.brand, px, cy + vu_size * 0.5 + 24, 16, tracking=0.9)
    ink(ctx, 2.5, color, glow, strength * 0.5, alpha=0.8)

    # Channel badge in the outer top corner; the text itself is never mirrored.
    bx = geo.face_w - BEZEL - 46 if right else BEZEL + 46
    by = BEZEL + 44
    ctx.new_sub_path()
    ctx.arc(bx, by, 19, 0, 2 * math.pi)
    ink(ctx, 2.2, color, glow, strength * 0.7, alpha=0.85)
    lettering.path(ctx, "R" if right else "L", bx + 1, by, 20)
    ink(ctx, 2.8, color, glow, strength * 0.7, alpha=0.9)


def draw_housing(ctx, geo, lay, st, lit):
    """The cover over the pivot; the page's needle disappears under it."""
    px, py = geo.pivot
    r = lay.housing_radius
    ctx.arc(px, py, r + 7, 0, 2 * math.pi)
    g = cairo.RadialGradient(px, py, r, px, py, r + 7)
    g.add_color_stop_rgba(0, 0, 0, 0, 0.5)
    g.add_color_stop_rgba(1, 0, 0, 0, 0)
    ctx.set_source(g)
    ctx.fill()
    g = cairo.LinearGradient(0, py - r, 0, py)
    g.add_color_stop_rgb(0, *mix(st.housing, (1, 1, 1), 0.2))
    g.add_color_stop_rgb(0.35, *st.housing)
    g.add_color_stop_rgb(1, *st.housing)
    ctx.arc(px, py, r, 0, 2 * math.pi)
    ctx.set_source(g)
    ctx.fill()
    # A glossy crescent along the top of the dome.
    ctx.save()
    ctx.arc(px, py, r - 4, 0, 2 * math.pi)
    ctx.clip()
    ctx.arc(px, py + r * 0.22, r * 1.02, 0, 2 * math.pi)
    ctx.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
    ctx.arc(px, py, r - 4, 0, 2 * math.pi)
    g = cairo.LinearGradient(0, py - r, 0, py - r * 0.7)
    g.add_color_stop_rgba(0, 1, 1, 1, 0.2)
    g.add_color_stop_rgba(1, 1, 1, 1, 0.0)
    ctx.set_source(g)
    ctx.fill()
    ctx.restore()
    ctx.arc(px, py, r - 1.5, math.pi * 1.05, math.pi * 1.95)
    ctx.set_line_width(2.5)
    ctx.set_source_rgba(*st.housing_rim, 0.95 if lit else 0.75)
    ctx.stroke()
    lettering.path(ctx, "SORVANE", px, py - r + 32, 11, tracking=0.9)
    ctx.set_line_width(1.8)
    ctx.set_source_rgba(*st.housing_rim, 0.55)
    ctx.stroke()


def draw_bezel(ctx, w, h, st, lit):
    g = cairo.LinearGradient(0, 0, 0, h)
    g.add_color_stop_rgb(0, *st.bezel[0])
    g.add_color_stop_rgb(0.5, *mix(st.bezel[0], st.bezel[1], 0.6))
    g.add_color_stop_rgb(1, *st.bezel[1])
    ctx.set_source(g)
    ctx.paint()
    rounded_rect(ctx, 1.5, 1.5, w - 3, h - 3, CORNER - 1.5)
    ctx.set_line_width(1.5)
    ctx.set_source_rgba(1, 1, 1, 0.22)
    ctx.stroke()


def _dial_shadow(ctx, w, h):
    """Depth: the bezel throws a soft shadow onto the top and sides of the dial."""
    g = cairo.LinearGradient(0, BEZEL, 0, BEZEL + 34)
    g.add_color_stop_rgba(0, 0, 0, 0, 0.45)
    g.add_color_stop_rgba(1, 0, 0, 0, 0)
    ctx.set_source(g)
    ctx.paint()
    for x0, x1 in ((BEZEL, BEZEL + 22), (w - BEZEL, w - BEZEL - 22)):
        g = cairo.LinearGradient(x0, 0, x1, 0)
        g.add_color_stop_rgba(0, 0, 0, 0, 0.3)
        g.add_color_stop_rgba(1, 0, 0, 0, 0)
        ctx.set_source(g)
        ctx.paint()


STYLES = {
    "Brivex": (Style(brand="BRIVEX", bezel=((0.24, 0.26, 0.3), (0.05, 0.06, 0.08)),
                     bezel_rim=(0.3, 0.6, 1.0), ink=(0.66, 0.82, 1.0), ink_lit=(0.9, 0.96, 1.0),
                     zone=(1.0, 0.28, 0.36), zone_lit=(1.0, 0.5, 0.55), glow=(0.22, 0.5, 1.0),
                     housing=(0.04, 0.05, 0.08), housing_rim=(0.35, 0.62, 1.0)), dial_brivex),
    "Classic": (Style(brand="CLASSIC", bezel=((0.2, 0.19, 0.18), (0.03, 0.03, 0.03)),
                      bezel_rim=(0.55, 0.5, 0.4), ink=(0.08, 0.07, 0.06), ink_lit=(0.1, 0.06, 0.03),
                      zone=(0.78, 0.06, 0.1), zone_lit=(0.85, 0.08, 0.06),
                      housing=(0.06, 0.055, 0.05), housing_rim=(0.5, 0.46, 0.4)), dial_classic),
    "Red": (Style(brand="RED", bezel=((0.22, 0.2, 0.2), (0.04, 0.03, 0.03)),
                  bezel_rim=(1.0, 0.2, 0.15), ink=(1.0, 0.9, 0.87), ink_lit=(1.0, 0.97, 0.95),
                  zone=(1.0, 0.2, 0.12), zone_lit=(1.0, 0.45, 0.3), glow=(1.0, 0.12, 0.08),
                  housing=(0.06, 0.03, 0.03), housing_rim=(1.0, 0.3, 0.2)), dial_red),
    "Shades": (Style(brand="SHADES", bezel=((0.7, 0.71, 0.73), (0.2, 0.2, 0.22)),
                     bezel_rim=(0.9, 0.9, 0.92), ink=(0.94, 0.94, 0.95), ink_lit=(1.0, 1.0, 1.0),
                     zone=(0.95, 0.16, 0.2), zone_lit=(1.0, 0.3, 0.3), glow=(0.0, 0.0, 0.0),
                     glow_strength=1.6, glow_strength_lit=1.6,
                     housing=(0.08, 0.08, 0.09), housing_rim=(0.75, 0.75, 0.78)), dial_shades),
    "Spark": (Style(brand="SPARK", bezel=((0.3, 0.16, 0.36), (0.07, 0.02, 0.1)),
                    bezel_rim=(1.0, 0.45, 0.95), ink=(1.0, 0.72, 0.96), ink_lit=(1.0, 0.93, 1.0),
                    zone=(0.45, 0.95, 1.0), zone_lit=(0.75, 1.0, 1.0), glow=(1.0, 0.2, 0.85),
                    housing=(0.07, 0.02, 0.1), housing_rim=(1.0, 0.5, 0.95)), dial_spark),
}


def draw(skin, right, lit):
    geo = Geometry(skin)
    lay = layout_for(geo)
    st, dial = STYLES[skin.name]
    w, h = skin.face_size
    surface, ctx = new_surface(w, h)
    clip_outline(ctx, w, h, CORNER)
    draw_bezel(ctx, w, h, st, lit)

    ctx.save()
    rounded_rect(ctx, BEZEL, BEZEL, w - 2 * BEZEL, h - 2 * BEZEL, CORNER - BEZEL + 4)
    ctx.clip()
    dial(ctx, geo, lay, right, lit)
    draw_scale(ctx, geo, lay, st, lit)
    draw_lettering(ctx, geo, lay, st, right, lit)
    draw_housing(ctx, geo, lay, st, lit)
    _dial_shadow(ctx, w, h)
    ctx.restore()

    rounded_rect(ctx, BEZEL - 1, BEZEL - 1, w - 2 * BEZEL + 2, h - 2 * BEZEL + 2, CORNER - BEZEL + 5)
    ctx.set_line_width(2)
    ctx.set_source_rgba(*st.bezel_rim, 0.75 if lit else 0.45)
    ctx.stroke()

    guard_key(surface, skin.key_rgb())
    return surface
