"""Mask overlays: the glass in front of the dial.

The page stretches a mask over the whole gauge and draws it above everything
else, so it carries what sits in front of the needle: the glass with its
reflections, a soft vignette and the cover over the pivot.  It is drawn in
face pixels and squeezed into the mask size.
"""
import math

import cairo

from faces import BEZEL, CORNER, STYLES, draw_housing, layout_for
from geometry import Geometry
from paint import clip_outline, guard_key, new_surface, rounded_rect
from skins import MASK_SIZE


def draw(skin, right):
    geo = Geometry(skin)
    lay = layout_for(geo)
    st = STYLES[skin.name][0]
    w, h = skin.face_size
    mw, mh = MASK_SIZE
    surface, ctx = new_surface(mw, mh)
    ctx.scale(mw / w, mh / h)
    clip_outline(ctx, w, h, CORNER)
    rounded_rect(ctx, BEZEL, BEZEL, w - 2 * BEZEL, h - 2 * BEZEL, CORNER - BEZEL + 4)
    ctx.clip()

    ctx.save()
    if right:
        # The pair's reflections mirror each other; the housing with its
        # lettering is drawn afterwards, unmirrored.
        ctx.translate(w, 0)
        ctx.scale(-1, 1)

    # Vignette towards the bezel.
    g = cairo.RadialGradient(w / 2, h * 0.45, h * 0.35, w / 2, h * 0.45, w * 0.62)
    g.add_color_stop_rgba(0, 0, 0, 0, 0)
    g.add_color_stop_rgba(1, 0, 0, 0, 0.32)
    ctx.set_source(g)
    ctx.paint()

    # The upper reflection of a gently domed glass, fading out at its rim.
    ctx.save()
    ctx.translate(w * 0.42, -h * 1.05)
    ctx.scale(w * 0.78, h * 1.42)
    g = cairo.RadialGradient(0, 0, 0, 0, 0, 1)
    g.add_color_stop_rgba(0.72, 1, 1, 1, 0.12)
    g.add_color_stop_rgba(0.93, 1, 1, 1, 0.05)
    g.add_color_stop_rgba(1, 1, 1, 1, 0)
    ctx.arc(0, 0, 1, 0, 2 * math.pi)
    ctx.set_source(g)
    ctx.fill()
    ctx.restore()

    # A thin diagonal glint across the glass.
    ctx.move_to(w * 0.08, h)
    ctx.line_to(w * 0.3, 0)
    ctx.line_to(w * 0.34, 0)
    ctx.line_to(w * 0.12, h)
    ctx.close_path()
    g = cairo.LinearGradient(0, 0, 0, h)
    g.add_color_stop_rgba(0, 1, 1, 1, 0.07)
    g.add_color_stop_rgba(0.6, 1, 1, 1, 0.015)
    g.add_color_stop_rgba(1, 1, 1, 1, 0)
    ctx.set_source(g)
    ctx.fill()

    ctx.restore()

    draw_housing(ctx, geo, lay, st, lit=False)

    guard_key(surface, skin.key_rgb())
    return surface
