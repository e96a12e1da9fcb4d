"""Play-control images the page shows over the gauges.

They sit on every built-in face, light or dark, and on the bright metal
between Ember's gauges, so each glyph is a light shape inside a dark halo
whose inner ring is nearly opaque: a soft halo alone left a light glyph on
light metal hard to see.
"""
import cairo

from paint import new_surface


def _triangle(ctx, x, y, w, h, pointing_right=True):
    if pointing_right:
        ctx.move_to(x, y)
        ctx.line_to(x + w, y + h / 2)
        ctx.line_to(x, y + h)
    else:
        ctx.move_to(x + w, y)
        ctx.line_to(x, y + h / 2)
        ctx.line_to(x + w, y + h)
    ctx.close_path()


def _bar(ctx, x, y, w, h):
    r = min(w, h) * 0.3
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -1.5708, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, 1.5708)
    ctx.arc(x + r, y + h - r, r, 1.5708, 3.1416)
    ctx.arc(x + r, y + r, r, 3.1416, 4.7124)
    ctx.close_path()


def _render(w, h, shape):
    surface, ctx = new_surface(w, h)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    shape(ctx)
    path = ctx.copy_path()
    for width, alpha in ((7.0, 0.25), (4.8, 0.45), (2.8, 0.85)):
        ctx.new_path()
        ctx.append_path(path)
        ctx.set_line_width(width)
        ctx.set_source_rgba(0, 0, 0, alpha)
        ctx.stroke()
    ctx.new_path()
    ctx.append_path(path)
    g = cairo.LinearGradient(0, 3, 0, h - 3)
    g.add_color_stop_rgb(0, 1.0, 1.0, 1.0)
    g.add_color_stop_rgb(1, 0.8, 0.84, 0.9)
    ctx.set_source(g)
    ctx.fill()
    return surface


def draw_all():
    def play_pause(ctx):
        _triangle(ctx, 8, 5, 13, 15)
        _bar(ctx, 29, 5, 4.5, 15)
        _bar(ctx, 36.5, 5, 4.5, 15)

    def prev(ctx):
        _bar(ctx, 4, 6, 3, 13)
        _triangle(ctx, 7.5, 6, 7, 13, pointing_right=False)
        _triangle(ctx, 14, 6, 7, 13, pointing_right=False)

    def next_(ctx):
        _triangle(ctx, 4, 6, 7, 13)
        _triangle(ctx, 10.5, 6, 7, 13)
        _bar(ctx, 18, 6, 3, 13)

    return {
        "playpause.png": _render(50, 25, play_pause),
        "prev.png": _render(25, 25, prev),
        "next.png": _render(25, 25, next_),
    }
