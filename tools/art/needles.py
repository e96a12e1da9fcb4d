"""Needle images.

The page stretches the needle image to the stretched size of the skin's
Needle Width and Height and turns it about the image's bottom centre, so the
needle is drawn here in those stretched pixels and squeezed back into the
image: on the gauge it comes out with the proportions designed.
"""
from dataclasses import dataclass

import cairo

from faces import layout_for
from geometry import Geometry
from paint import guard_key, new_surface


@dataclass
class NeedleStyle:
    pointer: tuple        # colour of the slim upper part
    body: tuple           # colour of the lower part, towards the pivot
    weight: tuple         # the counterweight paddle
    rim: tuple            # edge light of the paddle
    glow: tuple = None
    tip: tuple = None     # an accent at the very tip
    outline: tuple = None
    width: float = 1.0    # scale of every width


STYLES = {
    "Brivex": NeedleStyle(pointer=(0.93, 0.97, 1.0), body=(0.62, 0.7, 0.8), weight=(0.08, 0.1, 0.14),
                          rim=(0.35, 0.65, 1.0), glow=(0.3, 0.6, 1.0)),
    "Classic": NeedleStyle(pointer=(0.04, 0.04, 0.04), body=(0.1, 0.1, 0.1), weight=(0.07, 0.07, 0.07),
                           rim=(0.5, 0.48, 0.44), width=0.9),
    "Red": NeedleStyle(pointer=(1.0, 0.42, 0.26), body=(0.75, 0.18, 0.12), weight=(0.12, 0.04, 0.04),
                       rim=(1.0, 0.3, 0.2), glow=(1.0, 0.15, 0.05), tip=(1.0, 0.85, 0.7)),
    "Shades": NeedleStyle(pointer=(0.97, 0.97, 0.97), body=(0.75, 0.75, 0.77), weight=(0.08, 0.08, 0.09),
                          rim=(0.8, 0.8, 0.82), tip=(0.95, 0.15, 0.18), outline=(0, 0, 0)),
    "Spark": NeedleStyle(pointer=(1.0, 0.95, 1.0), body=(1.0, 0.55, 0.92), weight=(0.14, 0.04, 0.18),
                         rim=(1.0, 0.5, 0.95), glow=(1.0, 0.2, 0.85)),
}


def _shaft(ctx, cx, top, bottom, w_top, w_bottom):
    ctx.move_to(cx, top - w_top * 2.2)
    ctx.line_to(cx + w_top / 2, top)
    ctx.line_to(cx + w_bottom / 2, bottom)
    ctx.line_to(cx - w_bottom / 2, bottom)
    ctx.line_to(cx - w_top / 2, top)
    ctx.close_path()


def draw(skin):
    geo = Geometry(skin)
    lay = layout_for(geo)
    st = STYLES[skin.name]
    img_w, img_h = skin.needle_size
    surface, ctx = new_surface(img_w, img_h)
    sx = geo.needle_w / img_w
    sy = geo.needle_len / img_h
    ctx.scale(1 / sx, 1 / sy)
    w, length = geo.needle_w, geo.needle_len
    cx = w / 2
    housing_top = length - lay.housing_radius
    k = st.width

    # The pointer ends just past the ticks, as on a real meter; the page
    # would otherwise run it through the numbers up to the top of the face.
    tip = length - (lay.arc_radius + 34)
    # The blade ends on the housing's edge at every angle, so the needle seems
    # to come out from under the cover even when no mask is drawn over it.
    weight_bottom = housing_top
    weight_top = housing_top - 52

    if st.glow:
        for extra, a in ((14, 0.05), (9, 0.08), (5, 0.14)):
            _shaft(ctx, cx, tip, weight_top, 4.4 * k + extra, 8.4 * k + extra)
            ctx.set_source_rgba(*st.glow, a)
            ctx.fill()
    if st.outline:
        _shaft(ctx, cx, tip, weight_top + 4, 4.4 * k + 2.4, 8.4 * k + 2.4)
        ctx.set_source_rgba(*st.outline, 0.55)
        ctx.fill()

    # Pointer and body in one tapered blade, its colour running from tip to base.
    _shaft(ctx, cx, tip, weight_top + 4, 4.4 * k, 8.4 * k)
    g = cairo.LinearGradient(0, tip, 0, weight_top)
    g.add_color_stop_rgb(0, *st.pointer)
    g.add_color_stop_rgb(0.55, *st.pointer)
    g.add_color_stop_rgb(1, *st.body)
    ctx.set_source(g)
    ctx.fill()
    if st.tip:
        _shaft(ctx, cx, tip, tip + 60, 4.4 * k, 4.9 * k)
        ctx.set_source_rgb(*st.tip)
        ctx.fill()

    # Counterweight paddle where the needle meets its housing.
    pw = 17 * k
    ctx.rectangle(cx - pw / 2, weight_top, pw, weight_bottom - weight_top)
    g = cairo.LinearGradient(cx - pw / 2, 0, cx + pw / 2, 0)
    g.add_color_stop_rgb(0, *st.weight)
    g.add_color_stop_rgb(0.45, *[min(1.0, c + 0.22) for c in st.weight])
    g.add_color_stop_rgb(1, *st.weight)
    ctx.set_source(g)
    ctx.fill()
    ctx.rectangle(cx - pw / 2 + 0.75, weight_top + 0.75, pw - 1.5, weight_bottom - weight_top - 1.5)
    ctx.set_line_width(1.5)
    ctx.set_source_rgba(*st.rim, 0.8)
    ctx.stroke()
    ctx.move_to(cx, weight_top + 6)
    ctx.line_to(cx, weight_bottom - 6)
    ctx.set_line_width(1.2)
    ctx.set_source_rgba(*st.rim, 0.6)
    ctx.stroke()
    guard_key(surface, skin.key_rgb())
    return surface
