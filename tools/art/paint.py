"""Drawing helpers shared by faces, masks, needles and controls."""
import math

import cairo


def new_surface(w, h):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
    ctx = cairo.Context(surface)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    return surface, ctx


def rounded_rect(ctx, x, y, w, h, r):
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    ctx.close_path()


def clip_outline(ctx, w, h, r):
    """Clips to the gauge outline with a hard edge.

    The window keys out the mask color around the gauge; a blended edge pixel
    would be neither key nor face and show as a coloured fringe on the desktop.
    """
    ctx.save()
    ctx.set_antialias(cairo.ANTIALIAS_NONE)
    rounded_rect(ctx, 0, 0, w, h, r)
    ctx.restore()
    ctx.set_antialias(cairo.ANTIALIAS_NONE)
    ctx.clip()
    ctx.set_antialias(cairo.ANTIALIAS_DEFAULT)


def ink(ctx, width, color, glow=None, glow_strength=1.0, alpha=1.0):
    """Strokes the current path, with a soft halo in the glow color first."""
    path = ctx.copy_path()
    if glow is not None:
        for extra, a in ((22, 0.035), (15, 0.05), (10, 0.08), (6, 0.12), (3, 0.2)):
            ctx.new_path()
            ctx.append_path(path)
            ctx.set_line_width(width + extra)
            ctx.set_source_rgba(glow[0], glow[1], glow[2], min(1.0, a * glow_strength) * alpha)
            ctx.stroke()
    ctx.new_path()
    ctx.append_path(path)
    ctx.set_line_width(width)
    ctx.set_source_rgba(color[0], color[1], color[2], alpha)
    ctx.stroke()


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def guard_key(surface, key_rgb):
    """Nudges every opaque pixel that happens to be the window's key color.

    The window shows the desktop wherever the page has exactly that color, so a
    face must never contain it, not even in one pixel of a gradient.
    """
    surface.flush()
    data = surface.get_data()
    pixels = bytearray(data)
    kr, kg, kb = key_rgb
    pattern = bytes((kb, kg, kr, 255))
    i = pixels.find(pattern)
    while i >= 0:
        if i % 4 == 0:
            pixels[i + 1] = kg + 1 if kg < 255 else kg - 1
        i = pixels.find(pattern, i + 1)
    data[:] = pixels
    surface.mark_dirty()
