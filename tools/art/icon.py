"""The program's icon: one gauge of the meter on a dark bezel.

Drawn on a 256-unit square and scaled to each size. Small sizes leave out the
minor scale marks, which would only blur at a few pixels.
"""
import math

import cairo

from paint import rounded_rect

SIZE = 256
PNG_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)

PIVOT = (128, 214)
RADIUS = 150
SWING = math.radians(48)  # each side of straight up
NEEDLE_AT = 0.7  # fraction of full deflection


def _angle(fraction):
    return -math.pi / 2 - SWING + 2 * SWING * fraction


def _point(fraction, radius):
    a = _angle(fraction)
    return PIVOT[0] + radius * math.cos(a), PIVOT[1] + radius * math.sin(a)


def draw(ctx, size):
    ctx.scale(size / SIZE, size / SIZE)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    detailed = size >= 32

    # Bezel.
    rounded_rect(ctx, 8, 24, 240, 208, 36)
    bezel = cairo.LinearGradient(0, 24, 0, 232)
    bezel.add_color_stop_rgb(0, 0.27, 0.29, 0.33)
    bezel.add_color_stop_rgb(1, 0.11, 0.12, 0.14)
    ctx.set_source(bezel)
    ctx.fill()

    # Face, lit warm from the top.
    ctx.save()
    rounded_rect(ctx, 24, 40, 208, 176, 22)
    ctx.clip()
    face = cairo.RadialGradient(128, 60, 10, 128, 120, 190)
    face.add_color_stop_rgb(0, 1.0, 0.95, 0.78)
    face.add_color_stop_rgb(1, 0.93, 0.78, 0.48)
    ctx.set_source(face)
    ctx.paint()

    # Scale: black arc, red from the 0 mark on.
    red_from = 0.72
    ctx.set_line_cap(cairo.LINE_CAP_BUTT)
    ctx.set_line_width(7 if detailed else 12)
    ctx.set_source_rgb(0.12, 0.1, 0.08)
    ctx.arc(PIVOT[0], PIVOT[1], RADIUS - 22, _angle(0), _angle(red_from))
    ctx.stroke()
    ctx.set_line_width(14 if detailed else 18)
    ctx.set_source_rgb(0.82, 0.1, 0.08)
    ctx.arc(PIVOT[0], PIVOT[1], RADIUS - 18, _angle(red_from), _angle(1))
    ctx.stroke()

    if detailed:
        marks = [i / 10 for i in range(11)]
        for f in marks:
            major = abs(f * 10 - round(f * 10)) < 1e-6 and round(f * 10) % 5 == 0
            x0, y0 = _point(f, RADIUS - 26)
            x1, y1 = _point(f, RADIUS - (48 if major else 38))
            ctx.set_line_width(6 if major else 4)
            if f > red_from:
                ctx.set_source_rgb(0.82, 0.1, 0.08)
            else:
                ctx.set_source_rgb(0.12, 0.1, 0.08)
            ctx.move_to(x0, y0)
            ctx.line_to(x1, y1)
            ctx.stroke()

    # Needle with a soft shadow, over a dark hub at the bottom edge.
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    tip = _point(NEEDLE_AT, RADIUS - 8)
    ctx.set_line_width(10 if detailed else 16)
    ctx.set_source_rgba(0, 0, 0, 0.25)
    ctx.move_to(PIVOT[0] + 4, PIVOT[1] + 2)
    ctx.line_to(tip[0] + 4, tip[1] + 2)
    ctx.stroke()
    ctx.set_line_width(6 if detailed else 12)
    ctx.set_source_rgb(0.08, 0.08, 0.1)
    ctx.move_to(*PIVOT)
    ctx.line_to(*tip)
    ctx.stroke()
    ctx.restore()

    ctx.arc(PIVOT[0], PIVOT[1] + 2, 30, math.pi, 2 * math.pi)
    ctx.close_path()
    hub = cairo.LinearGradient(0, PIVOT[1] - 30, 0, PIVOT[1])
    hub.add_color_stop_rgb(0, 0.36, 0.38, 0.42)
    hub.add_color_stop_rgb(1, 0.13, 0.14, 0.16)
    ctx.set_source(hub)
    ctx.fill()


def write_svg(path):
    surface = cairo.SVGSurface(path, SIZE, SIZE)
    surface.set_document_unit(cairo.SVGUnit.PX)
    draw(cairo.Context(surface), SIZE)
    surface.finish()


def render_png(size):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, size, size)
    draw(cairo.Context(surface), size)
    return surface
