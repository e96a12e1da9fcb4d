"""Grain, soft shadows and smooth light for the faces drawn after real meters.

Everything here is seeded, so a face comes out byte for byte the same on every
run.  Python does the few per-pixel passes cairo has no operator for: light
fields computed in floating point and dithered down to 8 bits, so the long,
slow gradients of a backlit face show no contour lines, and a box blur for
shadows, run on small surfaces only.
"""
import math
import random

import cairo


def _surface_from_bytes(fmt, w, h, data):
    surface = cairo.ImageSurface(fmt, w, h)
    surface.flush()
    surface.get_data()[:] = data
    surface.mark_dirty()
    return surface


def gray_noise(w, h, seed):
    """Opaque gray pixels of uniform random level: grain for a soft-light pass."""
    levels = random.Random(seed).randbytes(w * h)
    data = bytearray(4 * w * h)
    for channel in range(3):
        data[channel::4] = levels
    data[3::4] = b"\xff" * (w * h)
    return _surface_from_bytes(cairo.FORMAT_ARGB32, w, h, data)


def soft_light(ctx, w, h, seed, strength, cell=1.0, stretch=(1.0, 1.0)):
    """Modulates what is drawn by random grain around mid gray, which changes nothing.

    cell is the grain's size in pixels; cells above one are smoothed into cloudy
    blotches, and stretch draws them out along x or y (brushed metal, fibres).
    """
    sx, sy = cell * stretch[0], cell * stretch[1]
    nw, nh = int(math.ceil(w / sx)) + 2, int(math.ceil(h / sy)) + 2
    noise = gray_noise(nw, nh, seed)
    ctx.save()
    ctx.set_operator(cairo.OPERATOR_SOFT_LIGHT)
    ctx.scale(sx, sy)
    ctx.translate(-1, -1)
    pattern = cairo.SurfacePattern(noise)
    pattern.set_filter(cairo.FILTER_NEAREST if sx == 1 and sy == 1 else cairo.FILTER_BILINEAR)
    ctx.set_source(pattern)
    ctx.paint_with_alpha(strength)
    ctx.restore()


def light_field(w, h, color_at, seed):
    """An opaque surface whose colour color_at(x, y) gives as 0..1 floats.

    The values are dithered to 8 bits with triangular noise of one step, which
    turns the bands of a slow gradient into an even, invisible grain.
    color_at may return a cached row: it is called row by row, left to right.
    """
    noise = random.Random(seed).randbytes(2 * w * h)
    data = bytearray(4 * w * h)
    i = 0
    n = 0
    for y in range(h):
        row = color_at(y)
        for x in range(w):
            r, g, b = row[x]
            d = (noise[n] + noise[n + 1]) / 255.0 - 1.0
            n += 2
            data[i] = min(255, max(0, int(b * 255.0 + d + 0.5)))
            data[i + 1] = min(255, max(0, int(g * 255.0 + d + 0.5)))
            data[i + 2] = min(255, max(0, int(r * 255.0 + d + 0.5)))
            data[i + 3] = 255
            i += 4
    return _surface_from_bytes(cairo.FORMAT_ARGB32, w, h, data)


def _box_pass(values, w, h, radius, horizontal):
    out = [0.0] * (w * h)
    span = 2 * radius + 1
    if horizontal:
        lines, length, step, start = h, w, 1, lambda k: k * w
    else:
        lines, length, step, start = w, h, w, lambda k: k
    for k in range(lines):
        base = start(k)
        line = [values[base + j * step] for j in range(length)]
        # Edges repeat outward, so nothing dark seeps in from beyond the surface.
        padded = [line[0]] * radius + line + [line[-1]] * (radius + 1)
        total = sum(padded[:span])
        for j in range(length):
            out[base + j * step] = total / span
            total += padded[j + span] - padded[j]
    return out


def blurred_alpha(w, h, draw, radius, passes=3, scale=1):
    """An A8 surface of what draw(ctx) fills, blurred by about radius pixels.

    Three box passes make a near-Gaussian.  With scale above one the shape is
    drawn and blurred that many times smaller and must be painted back scaled
    up with a bilinear filter; a wide blur then costs the same as a narrow one.
    """
    sw, sh = int(math.ceil(w / scale)), int(math.ceil(h / scale))
    small = cairo.ImageSurface(cairo.FORMAT_A8, sw, sh)
    ctx = cairo.Context(small)
    ctx.scale(1.0 / scale, 1.0 / scale)
    draw(ctx)
    small.flush()
    stride = small.get_stride()
    raw = bytes(small.get_data())
    values = [float(raw[y * stride + x]) for y in range(sh) for x in range(sw)]
    box = max(1, int(round(radius / scale / math.sqrt(passes))))
    for _ in range(passes):
        values = _box_pass(values, sw, sh, box, True)
        values = _box_pass(values, sw, sh, box, False)
    data = bytearray(stride * sh)
    for y in range(sh):
        row = y * stride
        for x in range(sw):
            data[row + x] = min(255, int(values[y * sw + x] + 0.5))
    return _surface_from_bytes(cairo.FORMAT_A8, sw, sh, data)


def paint_shadow(ctx, shadow, scale, color, alpha, offset=(0.0, 0.0)):
    """Paints an A8 surface from blurred_alpha as a shadow of the given colour."""
    ctx.save()
    ctx.translate(*offset)
    ctx.scale(scale, scale)
    pattern = cairo.SurfacePattern(shadow)
    pattern.set_filter(cairo.FILTER_BILINEAR)
    ctx.set_source_rgba(color[0], color[1], color[2], alpha)
    ctx.mask(pattern)
    ctx.restore()
