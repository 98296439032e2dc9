#!/usr/bin/python3
"""Draws every image of the Velmora editor.

Run with Debian's interpreter, which has python3-pil:

    /usr/bin/python3 resources/generate_artwork.py            # all images
    /usr/bin/python3 resources/generate_artwork.py KNB_LB_freq.png logo.png
    /usr/bin/python3 resources/generate_artwork.py --preview /tmp/preview  # only the preview

The list of files, their pixel sizes, frame counts and colour types comes from
images.manifest beside this script.  Everything is drawn supersampled and then
reduced, so edges are antialiased.  The panel layout table below holds the
design-space bounds (480 x 1378) of every control, so that the scales and
labels of the background sit where the editor draws the knobs and switches.
"""

import math
import os
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
MANIFEST = os.path.join(HERE, "images.manifest")
FONT_MEDIUM = os.path.join(HERE, "Lato_Medium.ttf")
FONT_ITALIC = os.path.join(HERE, "Lato_SemiboldItalic.ttf")

SS = 4  # supersampling factor of the small images

DRAWERS = {}  # file name -> function (manifest entry) -> RGBA picture of the whole strip


# ----------------------------------------------------------------------------
# manifest

class Entry:
    def __init__(self, name, width, height, frames, kind):
        self.name, self.width, self.height, self.frames, self.kind = name, width, height, frames, kind

    @property
    def frame_height(self):
        return self.height // self.frames


def read_manifest(path=MANIFEST):
    entries = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            name, w, h, n, kind = line.split()
            entries.append(Entry(name, int(w), int(h), int(n), kind))
    return entries


# ----------------------------------------------------------------------------
# colours and small helpers

def rgb(hexcode, alpha=255):
    hexcode = hexcode.lstrip("#")
    return (int(hexcode[0:2], 16), int(hexcode[2:4], 16), int(hexcode[4:6], 16), alpha)


def mix(c0, c1, t):
    return tuple(int(round(a + (b - a) * t)) for a, b in zip(c0, c1))


def with_alpha(c, alpha):
    return (c[0], c[1], c[2], int(round(alpha)))


def scaled(c, k):
    return (min(255, int(c[0] * k)), min(255, int(c[1] * k)), min(255, int(c[2] * k)), c[3])


def lerp_stops(stops, t):
    t = max(0.0, min(1.0, t))
    for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
        if t <= t1:
            u = 0.0 if t1 == t0 else (t - t0) / (t1 - t0)
            return mix(c0, c1, u)
    return stops[-1][1]


# palette of the whole panel
PANEL_TOP = rgb("26282c")
PANEL_BOTTOM = rgb("1b1c1f")
INK = rgb("d4d7dc")          # labels
INK_DIM = rgb("8f949c")      # scale numbers
TICK = rgb("7b8089")
GOLD = rgb("f0bd55")
RED = rgb("ff4b3e")
BLUE = rgb("46a6ff")
GREEN = rgb("48e08e")
VIOLET = rgb("b07cff")
ICON_GREY = rgb("9ba0a8")
ICON_DIM = rgb("5d6168")

_fonts = {}


def font(size, face=FONT_MEDIUM):
    key = (face, int(round(size)))
    if key not in _fonts:
        _fonts[key] = ImageFont.truetype(face, int(round(size)))
    return _fonts[key]


# ----------------------------------------------------------------------------
# supersampled canvas

class Canvas:
    """An RGBA picture drawn at ss times its size; coordinates are given in final pixels."""

    def __init__(self, w, h, ss=SS):
        self.w, self.h, self.ss = w, h, ss
        self.im = Image.new("RGBA", (int(round(w * ss)), int(round(h * ss))), (0, 0, 0, 0))

    @property
    def size(self):
        return self.im.size

    def s(self, v):
        return v * self.ss

    def pts(self, points):
        return [(x * self.ss, y * self.ss) for x, y in points]

    def box(self, x0, y0, x1, y1):
        return [x0 * self.ss, y0 * self.ss, x1 * self.ss, y1 * self.ss]

    def new_layer(self):
        return Image.new("RGBA", self.im.size, (0, 0, 0, 0))

    def new_mask(self):
        return Image.new("L", self.im.size, 0)

    def over(self, layer, opacity=1.0):
        if opacity < 1.0:
            a = layer.getchannel("A").point(lambda v: int(v * opacity))
            layer = layer.copy()
            layer.putalpha(a)
        self.im = Image.alpha_composite(self.im, layer)

    def paint(self, mask, source, opacity=1.0):
        """Lays a colour or an RGBA picture over the canvas through a mask."""
        if isinstance(source, tuple):
            layer = Image.new("RGBA", self.im.size, source)
        else:
            layer = source
        a = _multiply(mask, layer.getchannel("A"))
        if opacity < 1.0:
            a = a.point(lambda v: int(v * opacity))
        layer = layer.copy()
        layer.putalpha(a)
        self.im = Image.alpha_composite(self.im, layer)

    def result(self):
        return self.im.reduce(self.ss) if self.ss > 1 else self.im.copy()


def _multiply(a, b):
    return ImageChops.multiply(a, b)


def vgradient(size, y0, y1, stops):
    """A picture of the given size whose colour runs through the stops from row y0 to row y1."""
    w, h = size
    column = Image.new("RGBA", (1, h))
    span = max(1.0, float(y1 - y0))
    column.putdata([lerp_stops(stops, (y - y0) / span) for y in range(h)])
    return column.resize((w, h), Image.NEAREST)


_radial_base = None


def radial_t(size, cx, cy, radius):
    """L picture: 0 at (cx, cy), 255 at the given radius and beyond."""
    global _radial_base
    if _radial_base is None:
        # the framework gradient reaches 255 at the corners (radius 128 * sqrt 2)
        lut = [min(255, int(round(v * 181.02 / 128.0))) for v in range(256)]
        _radial_base = Image.radial_gradient("L").point(lut)
    r = max(1, int(round(radius)))
    g = _radial_base.resize((2 * r, 2 * r), Image.BILINEAR)
    out = Image.new("L", size, 255)
    out.paste(g, (int(round(cx - r)), int(round(cy - r))))
    return out


def seeded_noise(size, sigma, seed):
    """Grey gaussian noise around 128, the same at every run."""
    import random
    rnd = random.Random(seed)
    img = Image.new("L", size)
    img.putdata([max(0, min(255, int(round(128 + rnd.gauss(0.0, sigma))))) for _ in range(size[0] * size[1])])
    return img


def colorize(t_img, stops):
    """Maps an L picture (0..255) through colour stops into RGBA."""
    luts = [[lerp_stops(stops, v / 255.0)[ch] for v in range(256)] for ch in range(4)]
    return Image.merge("RGBA", [t_img.point(l) for l in luts])


def blurred(img, radius):
    return img.filter(ImageFilter.GaussianBlur(radius))


def text_size(text, fnt, tracking=0.0):
    if tracking == 0.0:
        l, t, r, b = fnt.getbbox(text)
        return r - l, b - t
    width = 0.0
    for i, ch in enumerate(text):
        width += fnt.getlength(ch) + (tracking if i < len(text) - 1 else 0.0)
    l, t, r, b = fnt.getbbox(text)
    return width, b - t


def draw_text(draw, x, y, text, fnt, fill, anchor="mm", tracking=0.0):
    """Text centred (anchor mm), left-aligned (lm) or right-aligned (rm) at x, y, with letter spacing."""
    if tracking == 0.0:
        draw.text((x, y), text, font=fnt, fill=fill, anchor=anchor)
        return
    width, _ = text_size(text, fnt, tracking)
    if anchor[0] == "m":
        x -= width / 2.0
    elif anchor[0] == "r":
        x -= width
    for ch in text:
        draw.text((x, y), ch, font=fnt, fill=fill, anchor="l" + anchor[1])
        x += fnt.getlength(ch) + tracking


# ----------------------------------------------------------------------------
# shared geometry of knobs and arcs

SWEEP = 270.0  # degrees from the lowest to the highest position of a knob


def knob_angle(p):
    """Pointer angle in degrees, clockwise from twelve o'clock, for a position 0..1."""
    return -SWEEP / 2.0 + SWEEP * p


def polar(cx, cy, r, deg):
    a = math.radians(deg)
    return cx + r * math.sin(a), cy - r * math.cos(a)


def stroke_polygon(points, width):
    """Outline of a thick line along the points (without caps), as one polygon."""
    half = width / 2.0
    left, right = [], []
    n = len(points)
    for i in range(n):
        a = points[max(0, i - 1)]
        b = points[min(n - 1, i + 1)]
        dx, dy = b[0] - a[0], b[1] - a[1]
        d = math.hypot(dx, dy) or 1.0
        nx, ny = -dy / d, dx / d
        x, y = points[i]
        left.append((x + nx * half, y + ny * half))
        right.append((x - nx * half, y - ny * half))
    return left + right[::-1]


def draw_stroke(c, layer, points, width, fill, dy=0.0):
    """A thick, round-capped line along the points (final pixels) onto an RGBA layer or L mask."""
    pts = [(x, y + dy) for x, y in points]
    d = ImageDraw.Draw(layer)
    if len(pts) >= 2:
        d.polygon(c.pts(stroke_polygon(pts, width)), fill=fill)
    rr = width / 2.0
    for q in (pts[0], pts[-1]):
        d.ellipse(c.box(q[0] - rr, q[1] - rr, q[0] + rr, q[1] + rr), fill=fill)


# The arc tracks follow the click outlines of the controls: one cubic curve per
# kind, in fractions of the control's width and height.
ARC_CURVES = {
    0: ((0.8, 0.05), (0.3, 0.2), (0.3, 0.6), (0.7, 0.85)),     # bulging to the left
    1: ((0.2, 0.05), (0.7, 0.2), (0.7, 0.6), (0.3, 0.85)),     # bulging to the right
    2: ((0.1, 0.15), (0.3, 0.55), (0.7, 0.55), (0.93, 0.2)),   # sagging downwards
}

ARC_GROOVE = 6.0      # half width of the slot
ARC_THUMB = 9.5       # radius of the screw-head thumb


class ArcPath:
    """The slot of an arc control in frame pixels, walked by arc length from its start.

    Vertical arcs start at their lower end, the horizontal one at its left end.
    """

    def __init__(self, kind, ctrl_w, ctrl_h, y_shift=0.0, samples=600):
        p = [(fx * ctrl_w, fy * ctrl_h + y_shift) for fx, fy in ARC_CURVES[kind]]
        pts = []
        for i in range(samples + 1):
            t = i / samples
            u = 1.0 - t
            x = u ** 3 * p[0][0] + 3 * u * u * t * p[1][0] + 3 * u * t * t * p[2][0] + t ** 3 * p[3][0]
            y = u ** 3 * p[0][1] + 3 * u * u * t * p[1][1] + 3 * u * t * t * p[2][1] + t ** 3 * p[3][1]
            pts.append((x, y))
        if kind in (0, 1):
            pts.reverse()
        self.kind = kind
        self.points = pts
        self.lengths = [0.0]
        for a, b in zip(pts, pts[1:]):
            self.lengths.append(self.lengths[-1] + math.hypot(b[0] - a[0], b[1] - a[1]))
        self.length = self.lengths[-1]
        self.margin = ARC_THUMB * 0.55

    def at(self, s):
        """Point and unit tangent at arc length s."""
        s = max(0.0, min(self.length, s))
        lo, hi = 0, len(self.lengths) - 1
        while hi - lo > 1:
            mid = (lo + hi) // 2
            if self.lengths[mid] <= s:
                lo = mid
            else:
                hi = mid
        seg = self.lengths[hi] - self.lengths[lo]
        u = 0.0 if seg == 0 else (s - self.lengths[lo]) / seg
        a, b = self.points[lo], self.points[hi]
        x, y = a[0] + (b[0] - a[0]) * u, a[1] + (b[1] - a[1]) * u
        d = math.hypot(b[0] - a[0], b[1] - a[1]) or 1.0
        return (x, y), ((b[0] - a[0]) / d, (b[1] - a[1]) / d)

    def thumb_s(self, p):
        return self.margin + p * (self.length - 2.0 * self.margin)

    def outward(self, tangent):
        """Unit normal that points away from the control the arc embraces."""
        tx, ty = tangent
        n1, n2 = (ty, -tx), (-ty, tx)
        if self.kind == 0:
            return n1 if n1[0] < n2[0] else n2
        if self.kind == 1:
            return n1 if n1[0] > n2[0] else n2
        return n1 if n1[1] > n2[1] else n2

    def polyline(self, s0, s1, step=1.0):
        out = []
        n = max(2, int((s1 - s0) / step) + 1)
        for i in range(n):
            out.append(self.at(s0 + (s1 - s0) * i / (n - 1))[0])
        return out


# ----------------------------------------------------------------------------
# knobs

KNOB_STYLES = {
    # picture: (body radius, number of grip ridges); the knob sits in the middle of its frame
    "KNB_LB_freq.png": (60.0, 72),
    "KNB_LMB_freq.png": (52.5, 64),
    "KNB_HMB_freq.png": (48.0, 60),
    "KNB_HB_freq.png": (43.5, 54),
    "KNB_LS_freq.png": (34.0, 44),
    "KNB_HS_freq.png": (34.0, 44),
    "KNB_voicing.png": (26.5, 36),
    "KNB_main_out.png": (26.5, 36),
}


def draw_knob_strip(entry):
    fw, fh, n = entry.width, entry.frame_height, entry.frames
    r, ridges = KNOB_STYLES[entry.name]
    cx, cy = fw / 2.0, fh / 2.0
    base = Canvas(fw, fh)
    s = base.s

    # drop shadow and contact shadow
    shadow = base.new_mask()
    d = ImageDraw.Draw(shadow)
    d.ellipse(base.box(cx - r * 1.0, cy - r * 0.96 + r * 0.09, cx + r * 1.0, cy + r * 1.04 + r * 0.09), fill=190)
    base.paint(blurred(shadow, s(r * 0.09)), (0, 0, 0, 255))
    contact = base.new_mask()
    ImageDraw.Draw(contact).ellipse(base.box(cx - r - 0.8, cy - r + 0.4, cx + r + 0.8, cy + r + 1.6), fill=255)
    base.paint(blurred(contact, s(0.8)), (0, 0, 0, 200))

    # skirt: light from above
    skirt = base.new_mask()
    ImageDraw.Draw(skirt).ellipse(base.box(cx - r, cy - r, cx + r, cy + r), fill=255)
    base.paint(skirt, vgradient(base.size, s(cy - r), s(cy + r),
                                [(0.0, rgb("4b4f56")), (0.45, rgb("2a2c31")), (1.0, rgb("101113"))]))
    under = base.im.copy()

    # cap: static, drawn over the ridges of each frame
    rc = r * 0.78
    cap = Canvas(fw, fh)
    ring = cap.new_mask()
    ImageDraw.Draw(ring).ellipse(cap.box(cx - rc - 1.6, cy - rc - 1.6, cx + rc + 1.6, cy + rc + 1.6), fill=255)
    cap.paint(blurred(ring, s(1.2)), (0, 0, 0, 170))
    rim = cap.new_mask()
    ImageDraw.Draw(rim).ellipse(cap.box(cx - rc, cy - rc, cx + rc, cy + rc), fill=255)
    cap.paint(rim, vgradient(cap.size, s(cy - rc), s(cy + rc),
                             [(0.0, rgb("6a6f77")), (0.5, rgb("2e3035")), (1.0, rgb("17181b"))]))
    face_r = rc - 1.3
    face = cap.new_mask()
    ImageDraw.Draw(face).ellipse(cap.box(cx - face_r, cy - face_r, cx + face_r, cy + face_r), fill=255)
    cap.paint(face, vgradient(cap.size, s(cy - face_r), s(cy + face_r),
                              [(0.0, rgb("1d1f23")), (0.6, rgb("26292d")), (1.0, rgb("34373d"))]))
    # turned rings of the face
    rings = cap.new_layer()
    rd = ImageDraw.Draw(rings)
    rr = face_r - 0.6
    k = 0
    while rr > 1.5:
        shade = (255, 255, 255, 9) if k % 2 == 0 else (0, 0, 0, 14)
        rd.ellipse(cap.box(cx - rr, cy - rr, cx + rr, cy + rr), outline=shade, width=max(1, int(s(0.55))))
        rr -= 1.1
        k += 1
    cap.over(rings)
    # soft sheen from the upper left
    sheen = cap.new_mask()
    ImageDraw.Draw(sheen).ellipse(cap.box(cx - face_r * 0.85, cy - face_r * 0.95, cx + face_r * 0.35,
                                          cy - face_r * 0.05), fill=60)
    sheen = _multiply(blurred(sheen, s(face_r * 0.25)), face)
    cap.paint(sheen, (255, 255, 255, 255))
    cap_img = cap.im

    frames = []
    for i in range(n):
        p = i / (n - 1)
        angle = knob_angle(p)
        c = Canvas(fw, fh)
        c.im = under.copy()
        layer = c.new_layer()
        d = ImageDraw.Draw(layer)
        for j in range(ridges):
            a = angle + 360.0 * j / ridges
            x0, y0 = polar(cx, cy, r * 0.80, a)
            x1, y1 = polar(cx, cy, r * 0.985, a)
            d.line(c.pts([(x0, y0), (x1, y1)]), fill=(0, 0, 0, 150), width=max(1, int(s(r * 0.028 + 0.5))))
            x0, y0 = polar(cx, cy, r * 0.82, a + 180.0 / ridges * 0.55)
            x1, y1 = polar(cx, cy, r * 0.975, a + 180.0 / ridges * 0.55)
            d.line(c.pts([(x0, y0), (x1, y1)]), fill=(255, 255, 255, 18), width=max(1, int(s(0.6))))
        c.over(layer)
        # edge of the skirt
        edge = c.new_layer()
        ImageDraw.Draw(edge).ellipse(c.box(cx - r, cy - r, cx + r, cy + r), outline=(0, 0, 0, 200),
                                     width=max(1, int(s(0.7))))
        c.over(edge)
        c.over(cap_img)
        # pointer line
        pl = c.new_layer()
        d = ImageDraw.Draw(pl)
        inner, outer = rc * 0.30, rc * 0.90
        width = max(1.6, r * 0.075)
        a0 = polar(cx, cy, inner, angle)
        a1 = polar(cx, cy, outer, angle)
        shadow_pts = [(a0[0], a0[1] + width * 0.35), (a1[0], a1[1] + width * 0.35)]
        d.line(c.pts(shadow_pts), fill=(0, 0, 0, 160), width=int(s(width * 1.5)))
        d.line(c.pts([a0, a1]), fill=rgb("f6f6f4"), width=int(s(width)))
        for q in (a0, a1):
            d.ellipse(c.box(q[0] - width / 2, q[1] - width / 2, q[0] + width / 2, q[1] + width / 2),
                      fill=rgb("f6f6f4"))
        c.over(pl)
        frames.append(c.result())
    return stack(frames)


def draw_screw_strip(entry):
    """The mix control: a slotted screw head turned by a screwdriver."""
    fw, fh, n = entry.width, entry.frame_height, entry.frames
    cx, cy, r = fw / 2.0, fh / 2.0, 13.5
    base = Canvas(fw, fh)
    s = base.s
    sh = base.new_mask()
    ImageDraw.Draw(sh).ellipse(base.box(cx - r - 1.5, cy - r + 0.5, cx + r + 1.5, cy + r + 2.5), fill=210)
    base.paint(blurred(sh, s(1.2)), (0, 0, 0, 255))
    head = base.new_mask()
    ImageDraw.Draw(head).ellipse(base.box(cx - r, cy - r, cx + r, cy + r), fill=255)
    base.paint(head, vgradient(base.size, s(cy - r), s(cy + r),
                               [(0.0, rgb("d6dadf")), (0.5, rgb("8d9299")), (1.0, rgb("4a4e55"))]))
    dome = base.new_mask()
    ImageDraw.Draw(dome).ellipse(base.box(cx - r * 0.8, cy - r * 0.92, cx + r * 0.5, cy - r * 0.1), fill=90)
    base.paint(_multiply(blurred(dome, s(3)), head), (255, 255, 255, 255))
    ImageDraw.Draw(base.im).ellipse(base.box(cx - r, cy - r, cx + r, cy + r), outline=(20, 21, 24, 230),
                                    width=int(s(0.8)))
    under = base.im
    frames = []
    for i in range(n):
        angle = knob_angle(i / (n - 1))
        c = Canvas(fw, fh)
        c.im = under.copy()
        layer = c.new_layer()
        d = ImageDraw.Draw(layer)
        a0 = polar(cx, cy, r * 0.80, angle)
        a1 = polar(cx, cy, r * 0.80, angle + 180.0)
        d.line(c.pts([(a0[0], a0[1] + 0.7), (a1[0], a1[1] + 0.7)]), fill=(255, 255, 255, 110), width=int(s(3.4)))
        d.line(c.pts([a0, a1]), fill=rgb("141518"), width=int(s(3.2)))
        # white mark at the pointing end of the slot
        m = polar(cx, cy, r * 0.90, angle)
        d.ellipse(c.box(m[0] - 1.6, m[1] - 1.6, m[0] + 1.6, m[1] + 1.6), fill=rgb("ffffff"))
        c.over(layer)
        frames.append(c.result())
    return stack(frames)


# ----------------------------------------------------------------------------
# arcs

# name: (kind, control height, frame shift, glow colour, lit)
def arc_style(name):
    table = {
        "SL_LB_gain": (1, 236, 0.0, BLUE),
        "SL_LMB_gain": (1, 214, 0.0, BLUE),
        "SL_HMB_gain": (1, 203, 0.0, GREEN),
        "SL_HB_gain": (1, 194, 0.0, GREEN),
        "SL_HP_freq": (0, 236, 0.0, BLUE),
        "SL_LP_freq": (0, 194, 0.0, GREEN),
        "SL_tremor": (2, 135, 0.5, VIOLET),
        "SL_LS_gain": (0, 161, 0.0, BLUE),
        "SL_HS_gain": (1, 161, 0.0, GREEN),
    }
    stem = name[:-len("_L.png")]
    kind, ctrl_h, shift, colour = table[stem]
    return kind, ctrl_h, shift, colour, name.endswith("_L.png")


def draw_arc_slot(c, path):
    """The static slot, drawn once per strip."""
    s = c.s
    line = path.polyline(0.0, path.length)
    g = ARC_GROOVE

    def stroke(layer, points, width, fill, dy=0.0):
        draw_stroke(c, layer, points, width, fill, dy=dy)

    lay = c.new_layer()
    stroke(lay, line, 2 * g + 3.0, (0, 0, 0, 140), dy=-0.8)
    stroke(lay, line, 2 * g + 3.0, rgb("4a4d53"), dy=0.9)
    c.over(blurred(lay, s(0.5)))
    lay = c.new_layer()
    stroke(lay, line, 2 * g, rgb("08090a"))
    c.over(lay)
    lay = c.new_layer()
    stroke(lay, line, 2 * g - 3.4, rgb("141518"), dy=1.0)
    c.over(blurred(lay, s(0.8)))


def draw_arc_strip(entry):
    fw, fh, n = entry.width, entry.frame_height, entry.frames
    kind, ctrl_h, shift, colour, lit = arc_style(entry.name)
    path = ArcPath(kind, fw, ctrl_h, shift)
    base = Canvas(fw, fh)
    draw_arc_slot(base, path)
    slot = base.im
    s = base.s
    g = ARC_GROOVE
    frames = []
    for i in range(n):
        p = i / (n - 1)
        st = path.thumb_s(p)
        c = Canvas(fw, fh)
        c.im = slot.copy()
        fill = path.polyline(0.0, st)
        if len(fill) >= 2:
            if lit:
                halo = c.new_layer()
                draw_stroke(c, halo, fill, 2 * g + 4, with_alpha(colour, 150))
                c.over(blurred(halo, s(4.0)))
                body = c.new_layer()
                draw_stroke(c, body, fill, 2 * g - 3.0, scaled(colour, 0.85))
                c.over(blurred(body, s(0.6)))
                core = c.new_layer()
                draw_stroke(c, core, fill, 2.2, mix(colour, (255, 255, 255, 255), 0.55))
                c.over(blurred(core, s(0.9)))
            else:
                body = c.new_layer()
                faint = with_alpha(mix(colour, rgb("202226"), 0.72), 255)
                draw_stroke(c, body, fill, 2 * g - 3.4, faint)
                c.over(blurred(body, s(0.6)))
        (tx, ty), tangent = path.at(st)
        draw_screw_head(c, tx, ty, ARC_THUMB, tangent)
        frames.append(c.result())
    return stack(frames)


def draw_screw_head(c, x, y, r, direction):
    s = c.s
    sh = c.new_mask()
    ImageDraw.Draw(sh).ellipse(c.box(x - r - 0.5, y - r + 1.0, x + r + 0.5, y + r + 2.6), fill=220)
    c.paint(blurred(sh, s(1.4)), (0, 0, 0, 255))
    head = c.new_mask()
    ImageDraw.Draw(head).ellipse(c.box(x - r, y - r, x + r, y + r), fill=255)
    c.paint(head, vgradient(c.size, s(y - r), s(y + r),
                            [(0.0, rgb("e2e5e9")), (0.45, rgb("9a9fa6")), (1.0, rgb("4d5158"))]))
    lay = c.new_layer()
    d = ImageDraw.Draw(lay)
    d.ellipse(c.box(x - r, y - r, x + r, y + r), outline=(18, 19, 22, 235), width=int(s(0.9)))
    # slot across the direction of travel
    nx, ny = -direction[1], direction[0]
    a0 = (x - nx * r * 0.72, y - ny * r * 0.72)
    a1 = (x + nx * r * 0.72, y + ny * r * 0.72)
    d.line(c.pts([(a0[0], a0[1] + 0.6), (a1[0], a1[1] + 0.6)]), fill=(255, 255, 255, 120), width=int(s(2.6)))
    d.line(c.pts([a0, a1]), fill=rgb("202226"), width=int(s(2.4)))
    c.over(lay)


def stack(frames):
    w, h = frames[0].size
    strip = Image.new("RGBA", (w, h * len(frames)), (0, 0, 0, 0))
    for i, f in enumerate(frames):
        strip.paste(f, (0, i * h))
    return strip


# ----------------------------------------------------------------------------
# buttons

def rounded(c, layer, x0, y0, x1, y1, radius, fill=None, outline=None, width=1.0):
    ImageDraw.Draw(layer).rounded_rectangle(c.box(x0, y0, x1, y1), radius=c.s(radius), fill=fill,
                                            outline=outline, width=max(1, int(c.s(width))) if outline else 0)


def draw_cap(c, x0, y0, x1, y1, radius=5.0, lit=False):
    """A raised dark key cap."""
    s = c.s
    sh = c.new_mask()
    rounded(c, sh, x0 - 0.3, y0 + 0.8, x1 + 0.3, y1 + 1.6, radius, fill=200)
    c.paint(blurred(sh, s(1.1)), (0, 0, 0, 255))
    body = c.new_mask()
    rounded(c, body, x0, y0, x1, y1, radius, fill=255)
    top, bottom = (rgb("3d4046"), rgb("222428")) if not lit else (rgb("34373c"), rgb("1d1f22"))
    c.paint(body, vgradient(c.size, s(y0), s(y1), [(0.0, top), (1.0, bottom)]))
    # bevel: light upper edge, dark lower edge
    inner = c.new_mask()
    rounded(c, inner, x0 + 1.0, y0 + 1.2, x1 - 1.0, y1 - 0.6, max(1.0, radius - 1.0), fill=255)
    edge = _subtract(body, inner)
    c.paint(edge, vgradient(c.size, s(y0), s(y1), [(0.0, (255, 255, 255, 60)), (0.5, (255, 255, 255, 8)),
                                                    (1.0, (0, 0, 0, 90))]))
    line = c.new_layer()
    rounded(c, line, x0, y0, x1, y1, radius, outline=(0, 0, 0, 210), width=0.7)
    c.over(line)


def _subtract(a, b):
    return ImageChops.subtract(a, b)


def paint_symbol(c, mask, colour, glow=False, glow_radius=2.2, glow_alpha=170):
    if glow:
        c.paint(blurred(mask, c.s(glow_radius)), with_alpha(colour, glow_alpha))
    c.paint(mask, colour)


def sym_line(c, m, pts, width):
    draw_stroke(c, m, pts, width, 255)


def sym_polyline(c, m, pts, width):
    for a, b in zip(pts, pts[1:]):
        draw_stroke(c, m, [a, b], width, 255)


def sym_circle(c, m, cx, cy, r, width):
    ImageDraw.Draw(m).ellipse(c.box(cx - r, cy - r, cx + r, cy + r), outline=255, width=int(round(c.s(width))))


def sym_text(c, m, cx, cy, text, size, face=FONT_MEDIUM, tracking=0.0):
    draw_text(ImageDraw.Draw(m), c.s(cx), c.s(cy), text, font(c.s(size), face), 255, tracking=c.s(tracking))


def sym_cross(c, m, cx, cy):
    sym_line(c, m, [(cx - 6, cy - 6), (cx + 6, cy + 6)], 2.3)
    sym_line(c, m, [(cx + 6, cy - 6), (cx - 6, cy + 6)], 2.3)


def sym_bypass(c, m, cx, cy):
    r = 7.2
    pts = [polar(cx, cy, r, a) for a in range(-140, 125, 4)]
    sym_polyline(c, m, pts, 2.3)
    # arrow head at the end of the turn, pointing clockwise
    tip = polar(cx, cy, r, 128)
    a = math.radians(128)
    tx, ty = math.cos(a), math.sin(a)      # clockwise tangent on screen
    nx, ny = math.sin(a), -math.cos(a)     # outward
    head = [(tip[0] + tx * 4.6, tip[1] + ty * 4.6),
            (tip[0] - tx * 1.2 + nx * 4.2, tip[1] - ty * 1.2 + ny * 4.2),
            (tip[0] - tx * 1.2 - nx * 4.2, tip[1] - ty * 1.2 - ny * 4.2)]
    ImageDraw.Draw(m).polygon(c.pts(head), fill=255)


def sym_phase(c, m, cx, cy):
    sym_circle(c, m, cx, cy, 6.6, 2.1)
    sym_line(c, m, [(cx - 6.5, cy + 9.0), (cx + 6.5, cy - 9.0)], 2.1)


def sym_os(c, m, cx, cy):
    sym_text(c, m, cx, cy + 0.5, "OS", 16.5, tracking=0.6)


def sym_dual_mono(c, m, cx, cy):
    sym_circle(c, m, cx - 4.2, cy, 6.4, 1.9)
    sym_circle(c, m, cx + 4.2, cy, 6.4, 1.9)


def sym_hammer(c, m, cx, cy):
    def rot(points, deg):
        a = math.radians(deg)
        ca, sa = math.cos(a), math.sin(a)
        return [(cx + x * ca - y * sa, cy + x * sa + y * ca) for x, y in points]
    handle = [(-1.3, -2.0), (1.3, -2.0), (1.2, 10.0), (-1.2, 10.0)]
    head = [(-7.5, -8.6), (4.2, -8.6), (6.6, -6.6), (6.6, -4.2), (4.2, -2.2), (-7.5, -2.2)]
    d = ImageDraw.Draw(m)
    d.polygon(c.pts(rot(handle, 38)), fill=255)
    d.polygon(c.pts(rot(head, 38)), fill=255)


def sym_delta(c, m, cx, cy):
    pts = [(cx, cy - 8.0), (cx + 8.4, cy + 6.5), (cx - 8.4, cy + 6.5), (cx, cy - 8.0)]
    sym_polyline(c, m, pts, 2.1)


def sym_menu(c, m, cx, cy):
    for dy in (-5.0, 0.0, 5.0):
        sym_line(c, m, [(cx - 7.5, cy + dy), (cx + 7.5, cy + dy)], 2.1)


def sym_disk(c, m, cx, cy, size=16.0):
    h = size / 2.0
    d = ImageDraw.Draw(m)
    d.rounded_rectangle(c.box(cx - h, cy - h, cx + h, cy + h), radius=c.s(2.2), outline=255, width=int(c.s(1.9)))
    d.rectangle(c.box(cx - h * 0.45, cy - h, cx + h * 0.45, cy - h * 0.30), fill=255)
    d.rounded_rectangle(c.box(cx - h * 0.55, cy + h * 0.15, cx + h * 0.55, cy + h * 0.75), radius=c.s(1.0),
                        outline=255, width=int(c.s(1.5)))


def sym_save_as(c, m, cx, cy):
    sym_disk(c, m, cx - 4.5, cy, 15.0)
    for i, length in enumerate((7.0, 5.5, 4.0)):
        y = cy - 4.0 + i * 4.0
        sym_line(c, m, [(cx + 6.5, y), (cx + 6.5 + length, y)], 1.7)


def icon_strip(entry, frames):
    """frames: list of callables (canvas) -> None, one per frame."""
    fw, fh = entry.width, entry.frame_height
    out = []
    for f in frames:
        c = Canvas(fw, fh)
        f(c)
        out.append(c.result())
    return stack(out)


def key_frame(symbol, colour, lit, cap=True):
    def draw(c):
        if cap:
            draw_cap(c, 2.0, 2.0, c.w - 2.0, c.h - 2.0, lit=lit)
        m = c.new_mask()
        symbol(c, m, c.w / 2.0, c.h / 2.0)
        paint_symbol(c, m, colour, glow=lit)
    return draw


def key_button(symbol, on_colour=GOLD, off_colour=ICON_GREY):
    return lambda e: icon_strip(e, [key_frame(symbol, off_colour, False), key_frame(symbol, on_colour, True)])


def draw_close(e):
    return icon_strip(e, [key_frame(sym_cross, ICON_GREY, False), key_frame(sym_cross, ICON_GREY, False)])


def draw_state_switch(e):
    def frame(active):
        def draw(c):
            draw_cap(c, 2.0, 2.0, c.w - 2.0, c.h - 2.0, lit=True)
            div = c.new_layer()
            ImageDraw.Draw(div).line(c.pts([(c.w / 2.0, 8.0), (c.w / 2.0, c.h - 8.0)]), fill=(0, 0, 0, 160),
                                     width=int(c.s(1.0)))
            c.over(div)
            for letter, x, on in (("A", c.w * 0.29, active == 0), ("B", c.w * 0.71, active == 1)):
                m = c.new_mask()
                sym_text(c, m, x, c.h / 2.0 + 0.5, letter, 17.0)
                paint_symbol(c, m, GOLD if on else ICON_DIM, glow=on)
        return draw
    return icon_strip(e, [frame(0), frame(1)])


def draw_state_copy(e):
    def frame(target, lit):
        source = "A" if target == "B" else "B"
        colour = GOLD if lit else ICON_GREY

        def draw(c):
            draw_cap(c, 2.0, 2.0, c.w - 2.0, c.h - 2.0, lit=lit)
            m = c.new_mask()
            cy = c.h / 2.0
            sym_text(c, m, 13.0, cy + 0.5, source, 12.5)
            sym_text(c, m, c.w - 13.0, cy + 0.5, target, 12.5)
            sym_line(c, m, [(20.5, cy), (33.5, cy)], 1.8)
            ImageDraw.Draw(m).polygon(c.pts([(37.0, cy), (32.0, cy - 3.6), (32.0, cy + 3.6)]), fill=255)
            paint_symbol(c, m, colour, glow=lit)
        return draw
    return icon_strip(e, [frame("B", False), frame("B", True), frame("A", False), frame("A", True)])


def draw_chevron(direction):
    def strip(e):
        def frame(colour):
            def draw(c):
                m = c.new_mask()
                cx, cy = c.w / 2.0, c.h / 2.0
                dx = 3.6 * direction
                sym_polyline(c, m, [(cx - dx, cy - 7.0), (cx + dx, cy), (cx - dx, cy + 7.0)], 2.4)
                paint_symbol(c, m, colour)
            return draw
        return icon_strip(e, [frame(ICON_DIM), frame(rgb("e9ebee"))])
    return strip


def draw_s_button(dark):
    def strip(e):
        def frame(filled):
            def draw(c):
                poly = [(9.0, 2.5), (47.5, 2.5), (41.0, 21.5), (2.5, 21.5)]
                frame_colour = rgb("2b2d31") if dark else rgb("d5d8dd")
                lay = c.new_layer()
                d = ImageDraw.Draw(lay)
                if filled:
                    d.polygon(c.pts(poly), fill=rgb("000000") if dark else rgb("f4f5f7"))
                d.line(c.pts(poly + [poly[0], poly[1]]), fill=frame_colour, width=int(c.s(1.5)), joint="curve")
                c.over(lay)
                m = c.new_mask()
                sym_text(c, m, 25.0, 12.0, "S", 15.0, face=FONT_ITALIC)
                if filled:
                    colour = rgb("f4f5f7") if dark else rgb("1c1d20")
                else:
                    colour = frame_colour
                paint_symbol(c, m, colour)
            return draw
        return icon_strip(e, [frame(False), frame(True)])
    return strip


def draw_meter_mode(side):
    def strip(e):
        def frame(mode):
            def draw(c):
                plate_h = 21.0
                sh = c.new_mask()
                rounded(c, sh, 3.0, 1.5, c.w - 3.0, plate_h + 1.5, 4.0, fill=160)
                c.paint(blurred(sh, c.s(1.0)), (0, 0, 0, 255))
                plate = c.new_mask()
                rounded(c, plate, 3.0, 1.0, c.w - 3.0, plate_h, 4.0, fill=255)
                c.paint(plate, vgradient(c.size, c.s(1.0), c.s(plate_h),
                                         [(0.0, rgb("33363b")), (1.0, rgb("1f2124"))]))
                lay = c.new_layer()
                rounded(c, lay, 3.0, 1.0, c.w - 3.0, plate_h, 4.0, outline=(0, 0, 0, 200), width=0.7)
                c.over(lay)
                fnt = font(c.s(12.5))
                space = fnt.getlength(" ")
                w1, w2 = fnt.getlength(mode), fnt.getlength(side)
                total = (w1 + space + w2) / c.s(1.0)
                x = c.w / 2.0 - total / 2.0
                m1, m2 = c.new_mask(), c.new_mask()
                ImageDraw.Draw(m1).text((c.s(x), c.s(plate_h / 2.0 + 1.0)), mode, font=fnt, fill=255, anchor="lm")
                ImageDraw.Draw(m2).text((c.s(x) + w1 + space, c.s(plate_h / 2.0 + 1.0)), side, font=fnt, fill=255,
                                        anchor="lm")
                paint_symbol(c, m1, rgb("f2f3f5") if mode == "PEAK" else rgb("9fd3ff"))
                paint_symbol(c, m2, ICON_GREY)
            return draw
        return icon_strip(e, [frame("RMS"), frame("PEAK")])
    return strip


# pictograms in small dark windows

def draw_window(c, x0, y0, x1, y1, lit_colour=None):
    s = c.s
    well = c.new_mask()
    rounded(c, well, x0, y0, x1, y1, 5.0, fill=255)
    hl = c.new_mask()
    rounded(c, hl, x0 - 0.6, y0 - 0.2, x1 + 0.6, y1 + 1.0, 5.5, fill=255)
    c.paint(_subtract(hl, well), (255, 255, 255, 40))
    c.paint(well, vgradient(c.size, s(y0), s(y1), [(0.0, rgb("08090a")), (1.0, rgb("16171a"))]))
    if lit_colour is not None:
        glow = c.new_mask()
        rounded(c, glow, x0 + 3, y0 + 3, x1 - 3, y1 - 3, 4.0, fill=255)
        c.paint(_multiply(blurred(glow, s(4.0)), well), with_alpha(lit_colour, 40))
    inner = c.new_mask()
    rounded(c, inner, x0, y0 + 1.2, x1, y1 + 1.2, 5.0, fill=255)
    c.paint(_subtract(well, inner), (0, 0, 0, 200))


def curve_points(fn, x0, x1, steps=80):
    return [(x0 + (x1 - x0) * i / steps, fn(x0 + (x1 - x0) * i / steps)) for i in range(steps + 1)]


def smoothstep(a, b, x):
    t = max(0.0, min(1.0, (x - a) / (b - a)))
    return t * t * (3 - 2 * t)


def pictogram_strip(curve, colour, window=(2.0, 3.0, None, None)):
    def strip(e):
        def frame(lit):
            def draw(c):
                x0, y0 = window[0], window[1]
                x1 = c.w - window[0] if window[2] is None else window[2]
                y1 = c.h - window[1] if window[3] is None else window[3]
                draw_window(c, x0, y0, x1, y1, colour if lit else None)
                m = c.new_mask()
                curve(c, m, x0, y0, x1, y1)
                paint_symbol(c, m, colour if lit else ICON_DIM, glow=lit, glow_radius=2.0, glow_alpha=200)
            return draw
        return icon_strip(e, [frame(False), frame(True)])
    return strip


def curve_hicut(c, m, x0, y0, x1, y1):
    top, bottom = y0 + 12.0, y1 - 5.0
    fn = lambda x: top + (bottom - top) * smoothstep(x0 + 30.0, x1 - 6.0, x) ** 1.6
    draw_stroke(c, m, curve_points(fn, x0 + 7.0, x1 - 8.0), 2.0, 255)


def curve_locut(c, m, x0, y0, x1, y1):
    top, bottom = y0 + 12.0, y1 - 5.0
    fn = lambda x: top + (bottom - top) * (1.0 - smoothstep(x0 + 6.0, x1 - 30.0, x)) ** 1.6
    draw_stroke(c, m, curve_points(fn, x0 + 8.0, x1 - 7.0), 2.0, 255)


def curve_shelf_low(c, m, x0, y0, x1, y1):
    high, low = y0 + 9.0, y1 - 10.0
    fn = lambda x: high + (low - high) * smoothstep(x0 + 20.0, x1 - 20.0, x)
    draw_stroke(c, m, curve_points(fn, x0 + 7.0, x1 - 7.0), 2.0, 255)


def curve_shelf_high(c, m, x0, y0, x1, y1):
    high, low = y0 + 9.0, y1 - 10.0
    fn = lambda x: low + (high - low) * smoothstep(x0 + 20.0, x1 - 20.0, x)
    draw_stroke(c, m, curve_points(fn, x0 + 7.0, x1 - 7.0), 2.0, 255)


def curve_step(c, m, x0, y0, x1, y1):
    left, right, bottom, top = x0 + 8.0, x1 - 8.0, y1 - 9.0, y0 + 9.0
    n = 4
    pts = [(left, bottom)]
    for i in range(n):
        x = left + (right - left) * (i + 1) / n
        y = bottom - (bottom - top) * (i + 1) / n
        pts.append((x - (right - left) / n, y))
        pts.append((x, y))
    sym_polyline(c, m, pts, 2.0)


MODE_CELLS = ((0.0, 45.0), (45.0, 83.0), (82.0, 120.0))


def draw_mode(e):
    def frame(selected):
        def draw(c):
            draw_window(c, 1.5, 2.5, c.w - 1.5, c.h - 2.5)
            div = c.new_layer()
            d = ImageDraw.Draw(div)
            for x in (45.0, 82.5):
                d.line(c.pts([(x, 7.0), (x, c.h - 7.0)]), fill=(255, 255, 255, 22), width=int(c.s(1.0)))
            c.over(div)
            widths = (7.5, 4.2, 1.7)
            for n, ((a, b), sigma) in enumerate(zip(MODE_CELLS, widths)):
                cx = (a + b) / 2.0
                base, peak = c.h - 11.0, 11.0
                if n == 2:
                    fn = lambda x, cx=cx: base - (base - peak) / (1.0 + ((x - cx) / 2.4) ** 2)
                else:
                    fn = lambda x, cx=cx, sg=sigma: base - (base - peak) * math.exp(-0.5 * ((x - cx) / sg) ** 2)
                m = c.new_mask()
                draw_stroke(c, m, curve_points(fn, a + 5.0, b - 5.0, 120), 1.9, 255)
                on = n == selected
                if on:
                    cell = c.new_mask()
                    rounded(c, cell, a + 3.5, 5.5, b - 3.5, c.h - 5.5, 3.5, fill=255)
                    c.paint(blurred(cell, c.s(2.0)), (255, 255, 255, 16))
                paint_symbol(c, m, GOLD if on else ICON_DIM, glow=on, glow_radius=2.0, glow_alpha=190)
        return draw
    return icon_strip(e, [frame(0), frame(1), frame(2)])


def draw_led(colour):
    def strip(e):
        def frame(lit):
            def draw(c):
                cx, cy = 30.0, c.h / 2.0
                s = c.s
                if lit:
                    halo = c.new_mask()
                    ImageDraw.Draw(halo).ellipse(c.box(cx - 16, cy - 16, cx + 16, cy + 16), fill=170)
                    c.paint(blurred(halo, s(6.0)), colour)
                sh = c.new_mask()
                ImageDraw.Draw(sh).ellipse(c.box(cx - 12.5, cy - 11.5, cx + 12.5, cy + 13.5), fill=200)
                c.paint(blurred(sh, s(1.2)), (0, 0, 0, 255))
                bezel = c.new_mask()
                ImageDraw.Draw(bezel).ellipse(c.box(cx - 12, cy - 12, cx + 12, cy + 12), fill=255)
                c.paint(bezel, vgradient(c.size, s(cy - 12), s(cy + 12),
                                         [(0.0, rgb("a3a8b0")), (0.5, rgb("55595f")), (1.0, rgb("2a2c30"))]))
                glass_r = 8.6
                glass = c.new_mask()
                ImageDraw.Draw(glass).ellipse(c.box(cx - glass_r, cy - glass_r, cx + glass_r, cy + glass_r),
                                              fill=255)
                lip = c.new_mask()
                ImageDraw.Draw(lip).ellipse(c.box(cx - glass_r - 1.0, cy - glass_r - 1.0, cx + glass_r + 1.0,
                                                  cy + glass_r + 1.0), fill=255)
                c.paint(lip, rgb("141517"))
                t = radial_t(c.size, s(cx), s(cy - 1.5), s(glass_r + 1.0))
                if lit:
                    stops = [(0.0, mix(colour, rgb("ffffff"), 0.75)), (0.45, mix(colour, rgb("ffffff"), 0.2)),
                             (1.0, scaled(colour, 0.75))]
                else:
                    stops = [(0.0, mix(colour, rgb("000000"), 0.62)), (0.7, mix(colour, rgb("000000"), 0.82)),
                             (1.0, rgb("06070a"))]
                c.paint(glass, colorize(t, stops))
                glint = c.new_mask()
                ImageDraw.Draw(glint).ellipse(c.box(cx - 4.6, cy - 6.8, cx + 1.2, cy - 3.0), fill=150 if lit else 90)
                c.paint(_multiply(blurred(glint, s(0.9)), glass), (255, 255, 255, 255))
            return draw
        return icon_strip(e, [frame(False), frame(True)])
    return strip


DRAWERS.update({
    "ICON_Close_BTN.png": draw_close,
    "ICON_bypass.png": key_button(sym_bypass, on_colour=RED),
    "ICON_phase.png": key_button(sym_phase),
    "ICON_os.png": key_button(sym_os),
    "ICON_dual_mono.png": key_button(sym_dual_mono),
    "ICON_Punch.png": key_button(sym_hammer),
    "ICON_03_delta.png": key_button(sym_delta),
    "ICON_menu.png": key_button(sym_menu),
    "ICON_08_save.png": key_button(sym_disk),
    "ICON_12_save_as.png": key_button(sym_save_as),
    "ICON_state_switch.png": draw_state_switch,
    "ICON_state_copy.png": draw_state_copy,
    "ICON_arrow_LEFT.png": draw_chevron(-1),
    "ICON_arrow_RIGHT.png": draw_chevron(1),
    "S_button.png": draw_s_button(False),
    "S_button_DRK.png": draw_s_button(True),
    "BTN_meter_mode_IN.png": draw_meter_mode("IN"),
    "BTN_meter_mode_OUT.png": draw_meter_mode("OUT"),
    "PCT_flt_hicut.png": pictogram_strip(curve_hicut, GREEN),
    "PCT_flt_locut.png": pictogram_strip(curve_locut, BLUE),
    "PCT_shelf_low.png": pictogram_strip(curve_shelf_low, BLUE),
    "PCT_shelf_high.png": pictogram_strip(curve_shelf_high, GREEN),
    "PCT_step.png": pictogram_strip(curve_step, GOLD, window=(3.0, 3.0, None, None)),
    "PCT_mode.png": draw_mode,
    "LED_green.png": draw_led(GREEN),
    "LED_blue.png": draw_led(BLUE),
})


# ----------------------------------------------------------------------------
# panel layout: bounds of the editor's controls in the 480 x 1378 space

# knob-like controls: (x, y, width, height, picture, vertical-centre factor of the look)
KNOB_LAYOUT = {
    "mix": (408, 68, 70, 70, "KNB_SCRW.png", 0.5),
    "lp_freq": (76, 164, 119, 194, "SL_LP_freq_L.png", 1.0),
    "hb_gain": (284, 165, 119, 194, "SL_HB_gain_L.png", 1.0),
    "hb_freq": (175, 187, 129, 160, "KNB_HB_freq.png", 0.8),
    "hb_type": (278, 133, 120, 42, "PCT_mode.png", 1.0),
    "voicing": (35, 405, 100, 125, "KNB_voicing.png", 0.8),
    "hmb_gain": (292, 381, 121, 203, "SL_HMB_gain_L.png", 1.0),
    "hmb_freq": (168, 398, 143, 176, "KNB_HMB_freq.png", 0.8),
    "hmb_type": (282, 346, 120, 42, "PCT_mode.png", 1.0),
    "out": (35, 543, 100, 125, "KNB_main_out.png", 0.8),
    "lmb_gain": (303, 605, 119, 214, "SL_LMB_gain_L.png", 1.0),
    "lmb_freq": (162, 623, 155, 192, "KNB_LMB_freq.png", 0.8),
    "lmb_type": (288, 569, 120, 42, "PCT_mode.png", 1.0),
    "hp_freq": (43, 838, 124, 236, "SL_HP_freq_L.png", 1.0),
    "lb_gain": (312, 843, 124, 236, "SL_LB_gain_L.png", 1.0),
    "lb_freq": (151, 861, 177, 219, "KNB_LB_freq.png", 0.8),
    "lb_type": (293, 808, 120, 42, "PCT_mode.png", 1.0),
    "tremor": (128, 1041, 214, 135, "SL_tremor_L.png", 0.8),
    "ls_gain": (14, 1160, 109, 161, "SL_LS_gain_L.png", 1.0),
    "ls_freq": (106, 1179, 105, 140, "KNB_LS_freq.png", 0.75),
    "hs_freq": (269, 1179, 104, 140, "KNB_HS_freq.png", 0.75),
    "hs_gain": (357, 1160, 109, 161, "SL_HS_gain_L.png", 1.0),
}

# switches and displays: (x, y, width, height, picture)
BUTTON_LAYOUT = {
    "lp_sw": (101, 136, 65, 38, "PCT_flt_hicut.png"),
    "hb_led": (174, 130, 120, 54, "LED_green.png"),
    "hb_step": (376, 235, 45, 45, "PCT_step.png"),
    "hmb_led": (168, 341, 120, 54, "LED_green.png"),
    "hmb_step": (384, 452, 45, 45, "PCT_step.png"),
    "meter_out": (50, 667, 69, 53, "BTN_meter_mode_OUT.png"),
    "meter_in": (50, 731, 69, 53, "BTN_meter_mode_IN.png"),
    "lmb_led": (165, 564, 120, 54, "LED_blue.png"),
    "lmb_step": (396, 683, 45, 45, "PCT_step.png"),
    "hp_sw": (85, 810, 65, 38, "PCT_flt_locut.png"),
    "lb_led": (178, 803, 120, 54, "LED_blue.png"),
    "lb_step": (410, 931, 45, 45, "PCT_step.png"),
    "ls_sw": (43, 1132, 63, 38, "PCT_shelf_low.png"),
    "hs_sw": (376, 1133, 63, 38, "PCT_shelf_high.png"),
    "bypass": (7, 1334, 45, 38, "ICON_bypass.png"),
    "polarity": (56, 1334, 45, 38, "ICON_phase.png"),
    "os": (105, 1334, 45, 38, "ICON_os.png"),
    "hammer": (154, 1334, 45, 38, "ICON_Punch.png"),
    "dual_mono": (203, 1334, 45, 38, "ICON_dual_mono.png"),
    "ab": (255, 1334, 80, 38, "ICON_state_switch.png"),
    "copy": (340, 1334, 56, 38, "ICON_state_copy.png"),
    "store_size": (410, 1334, 79, 38, "S_button.png"),
    "save": (0, 5, 56, 38, "ICON_08_save.png"),
    "previous": (62, 5, 22, 38, "ICON_arrow_LEFT.png"),
    "next": (317, 5, 22, 38, "ICON_arrow_RIGHT.png"),
    "save_as": (344, 5, 56, 38, "ICON_12_save_as.png"),
    "settings": (426, 5, 46, 38, "ICON_menu.png"),
}

METER_BOUNDS = (50, 685, 70, 105)
PRESET_BOX = (90, 5, 220, 38)

ARC_KIND = {"lp_freq": 0, "hp_freq": 0, "ls_gain": 0, "hb_gain": 1, "hmb_gain": 1, "lmb_gain": 1,
            "lb_gain": 1, "hs_gain": 1, "tremor": 2}


def frame_rect(key):
    """Where the editor draws a knob's frame: (x, y, width, height); the frame keeps its aspect ratio."""
    x, y, w, h, picture, c = KNOB_LAYOUT[key]
    fw, fh = IMAGE_SIZES[picture]
    dh = w * fh / fw
    return x, y + c * h * 0.5 - dh * 0.5, w, dh


def knob_centre(key):
    x, y, w, h = frame_rect(key)
    return x + w / 2.0, y + h / 2.0


def arc_path(key):
    x, y, w, h, picture, c = KNOB_LAYOUT[key]
    fx, fy, fw, fh = frame_rect(key)
    return ArcPath(ARC_KIND[key], w, h, y - fy)


def skewed(v, lo, hi, skew=1.0):
    return ((v - lo) / (hi - lo)) ** skew


def khz(v):
    if v >= 1000:
        t = ("%.1f" % (v / 1000.0)).rstrip("0").rstrip(".")
        return t + "K"
    return "%d" % v


KNOB_SCALES = {
    # key: (knob picture, [(position, label or None)])
    "lb_freq": [(skewed(v, 20, 420, 0.4), khz(v)) for v in (20, 30, 40, 50, 60, 70, 80, 100, 120, 150, 180, 200,
                                                            300, 400)],
    "lmb_freq": [(skewed(v, 70, 1000, 0.5), None if v in (180, 240) else khz(v))
                 for v in (70, 80, 90, 125, 150, 180, 200, 240, 250, 290, 400, 500, 700, 1000)],
    "hmb_freq": [(skewed(v, 800, 11500, 0.65), khz(v)) for v in (800, 1000, 1500, 2000, 2500, 3000, 5000, 8000,
                                                                 9500, 11500)],
    "hb_freq": [(skewed(v, 2500, 18500, 0.7), khz(v)) for v in (2500, 4000, 5000, 6000, 7000, 9000, 12000, 15000,
                                                                18000)],
    "ls_freq": [(skewed(v, 20, 5000, 0.6), khz(v)) for v in (20, 50, 100, 200, 500, 1000, 2000, 5000)],
    "hs_freq": [(skewed(v, 60, 18000), khz(v)) for v in (60, 3000, 6000, 9000, 12000, 15000, 18000)],
    "voicing": [(i / 8.0, {0: "\u2212", 8: "+"}.get(i)) for i in range(9)],
    "out": [(i / 8.0, {0: "\u221212", 8: "+12"}.get(i)) for i in range(9)],
}

# label priority: the ends first, then the rest from low to high
GAIN_TICKS = [(v, v in (-12, 0, 12)) for v in range(-12, 13, 3)]  # the band gains carry ticks only

ARC_SCALES = {
    # key: [(position, label or None, major)]
    "hb_gain": [(skewed(v, -12, 12, 1.05), None, major) for v, major in GAIN_TICKS],
    "hmb_gain": [(skewed(v, -12, 12), None, major) for v, major in GAIN_TICKS],
    "lmb_gain": [(skewed(v, -12, 12), None, major) for v, major in GAIN_TICKS],
    "lb_gain": [(skewed(v, -12, 12), None, major) for v, major in GAIN_TICKS],
    "hp_freq": [(i / 12.0, t, True) for i, t in enumerate(
        ("OFF", "20", "30", "40", "50", "70", "80", "90", "125", "160", "190", "250", "400"))],
    "lp_freq": [(i / 8.0, t, True) for i, t in enumerate(
        ("800", "3.5K", "5K", "6K", "8K", "10K", "15K", "20K", "OFF"))],
    "ls_gain": [(skewed(v, -0.5, 1.0), None, v in (-0.5, 0.0, 1.0)) for v in (-0.5, -0.25, 0.0, 0.25, 0.5, 0.75,
                                                                              1.0)],
    "hs_gain": [(skewed(v, -0.5, 1.0), None, v in (-0.5, 0.0, 1.0)) for v in (-0.5, -0.25, 0.0, 0.25, 0.5, 0.75,
                                                                              1.0)],
    "tremor": [(i / 10.0, None, i in (0, 5, 10)) for i in range(11)],
}


def rects_overlap(a, b, pad=0.0):
    return not (a[2] + pad <= b[0] or b[2] + pad <= a[0] or a[3] + pad <= b[1] or b[3] + pad <= a[1])


def keep_out_rects(skip=()):
    rects = []
    for key, (x, y, w, h, picture) in BUTTON_LAYOUT.items():
        if key in skip:
            continue
        if picture.startswith("LED_"):
            rects.append((x + 16, y + 14, x + 44, y + 40))
        elif picture.startswith("PCT_"):
            rects.append((x + 2, y + 3, x + w - 2, y + h - 3))   # the window inside the picture
        else:
            rects.append((x, y, x + w, y + h))
    for key in KNOB_LAYOUT:
        if key in skip:
            continue
        if KNOB_LAYOUT[key][4].startswith("KNB_") and key != "mix":
            cx, cy = knob_centre(key)
            r = KNOB_STYLES[KNOB_LAYOUT[key][4]][0] + 10
            rects.append((cx - r, cy - r, cx + r, cy + r))
        elif key.endswith("_type"):
            x, y, w, h = frame_rect(key)
            rects.append((x, y, x + w, y + h))
    return rects


def draw_background(entry):
    W, H = entry.width, entry.height
    c = Canvas(W, H, ss=3)
    s = c.s
    c.im = vgradient(c.size, 0, c.size[1], [(0.0, PANEL_TOP), (1.0, PANEL_BOTTOM)])

    # brushed finish
    noise = seeded_noise((c.size[0] // 40, c.size[1]), 50, seed=735).resize(c.size, Image.BILINEAR)
    light = noise.point(lambda v: max(0, min(255, int((v - 128) * 0.16))))
    dark = noise.point(lambda v: max(0, min(255, int((128 - v) * 0.16))))
    c.paint(light, (255, 255, 255, 255))
    c.paint(dark, (0, 0, 0, 255))

    labels = c.new_layer()   # text and ticks are collected here and laid on top at the end
    ld = ImageDraw.Draw(labels)

    def recess(x0, y0, x1, y1, radius, depth=1.0, fill_top=rgb("16171a"), fill_bottom=rgb("1a1b1e")):
        m = c.new_mask()
        rounded(c, m, x0, y0, x1, y1, radius, fill=255)
        hl = c.new_mask()
        rounded(c, hl, x0, y0 + 1.0, x1, y1 + 1.0, radius, fill=255)
        c.paint(_subtract(hl, m), (255, 255, 255, int(34 * depth)))
        c.paint(m, vgradient(c.size, s(y0), s(y1), [(0.0, fill_top), (1.0, fill_bottom)]))
        inner = c.new_mask()
        rounded(c, inner, x0, y0 + 2.0 * depth, x1, y1 + 2.0 * depth, radius, fill=255)
        c.paint(blurred(_subtract(m, inner), s(1.0)), (0, 0, 0, 200))

    def groove(x0, x1, y):
        lay = c.new_layer()
        d = ImageDraw.Draw(lay)
        d.line(c.pts([(x0, y), (x1, y)]), fill=(0, 0, 0, 170), width=int(s(1.0)))
        d.line(c.pts([(x0, y + 1.0), (x1, y + 1.0)]), fill=(255, 255, 255, 26), width=int(s(1.0)))
        c.over(lay)

    # header and footer bars
    bar = c.new_mask()
    ImageDraw.Draw(bar).rectangle(c.box(0, 0, W, 48), fill=255)
    c.paint(bar, vgradient(c.size, 0, s(48), [(0.0, rgb("121315")), (1.0, rgb("17181b"))]))
    groove(0, W, 48)
    bar = c.new_mask()
    ImageDraw.Draw(bar).rectangle(c.box(0, 1327, W, H), fill=255)
    c.paint(bar, vgradient(c.size, s(1327), s(H), [(0.0, rgb("141517")), (1.0, rgb("111214"))]))
    groove(0, W, 1326)
    groove(12, 392, 125)

    # title
    draw_text(ld, s(20), s(66), "KORVANE", font(s(11.5)), INK_DIM, anchor="lm", tracking=s(4.2))
    fq = font(s(25))
    draw_text(ld, s(19), s(100), "Q735", fq, GOLD, anchor="ls", tracking=s(1.5))
    qw = text_size("Q735", fq, s(1.5))[0] / s(1.0)
    draw_text(ld, s(19 + qw + 11), s(100), "VELMORA", font(s(28), FONT_ITALIC), INK, anchor="ls",
              tracking=s(2.6))

    # left plate: drive, output and meter
    recess(10, 386, 156, 802, 10.0, fill_top=rgb("1a1b1e"), fill_bottom=rgb("17181a"))

    # meter: label plates come with the mode buttons, the number windows are part of the panel
    mx, my, mw, mh = METER_BOUNDS
    recess(mx - 3, 664, mx + mw + 3, 794, 6.0, fill_top=rgb("141517"), fill_bottom=rgb("141517"))
    for (wy0, wy1) in ((690.5, 727.5), (753.5, 790.5)):
        recess(mx + 2, wy0, mx + mw - 2, wy1, 3.5, fill_top=rgb("07090b"), fill_bottom=rgb("0b0e11"))
        glow = c.new_mask()
        rounded(c, glow, mx + 6, wy0 + 5, mx + mw - 6, wy1 - 5, 3.0, fill=255)
        c.paint(blurred(glow, s(5.0)), (120, 190, 255, 14))

    # wells under the knobs
    for key, layout in KNOB_LAYOUT.items():
        picture = layout[4]
        if picture in KNOB_STYLES:
            cx, cy = knob_centre(key)
            r = KNOB_STYLES[picture][0] + 2.5
        elif key == "mix":
            cx, cy = knob_centre(key)
            r = 16.0
        else:
            continue
        m = c.new_mask()
        ImageDraw.Draw(m).ellipse(c.box(cx - r, cy - r, cx + r, cy + r), fill=255)
        hl = c.new_mask()
        ImageDraw.Draw(hl).ellipse(c.box(cx - r, cy - r + 1.0, cx + r, cy + r + 1.0), fill=255)
        c.paint(_subtract(hl, m), (255, 255, 255, 30))
        c.paint(m, rgb("111214"))

    # knob scales
    for key, marks in KNOB_SCALES.items():
        picture = KNOB_LAYOUT[key][4]
        cx, cy = knob_centre(key)
        r = KNOB_STYLES[picture][0]
        big = r > 40
        ring = r + (6.0 if big else 5.0)
        fnt = font(s(13.0 if big else 12.0))
        # guide arc
        box = c.box(cx - ring, cy - ring, cx + ring, cy + ring)
        ld.arc(box, start=90 + 45, end=90 - 45 + 360, fill=with_alpha(TICK, 120), width=max(1, int(s(1.0))))
        placed = []
        keep = keep_out_rects(skip=(key,))
        order = sorted(range(len(marks)), key=lambda i: (0 if i in (0, len(marks) - 1) else 1, i))
        for i in order:
            p, text = marks[i]
            a = knob_angle(p)
            major = text is not None
            t0 = polar(cx, cy, ring - 0.5, a)
            t1 = polar(cx, cy, ring + (5.0 if major else 3.0), a)
            ld.line(c.pts([t0, t1]), fill=TICK if major else with_alpha(TICK, 170),
                    width=int(s(1.6 if major else 1.1)))
            if not major:
                continue
            tw, th = text_size(text, fnt)
            tw, th = tw / s(1.0), th / s(1.0)
            rad = math.radians(a)
            ext = abs(math.sin(rad)) * tw / 2.0 + abs(math.cos(rad)) * th / 2.0
            lx, ly = polar(cx, cy, ring + 8.0 + ext, a)
            rect = (lx - tw / 2.0, ly - th / 2.0, lx + tw / 2.0, ly + th / 2.0)
            if any(rects_overlap(rect, q, 1.5) for q in placed) or any(rects_overlap(rect, q) for q in keep):
                continue
            placed.append(rect)
            draw_text(ld, s(lx), s(ly), text, fnt, INK_DIM)

    # arc scales
    for key, marks in ARC_SCALES.items():
        path = arc_path(key)
        fx, fy, fw, fh = frame_rect(key)
        fnt = font(s(12.0))
        keep = keep_out_rects()
        placed = []
        for p, text, major in marks:
            (px, py), tangent = path.at(path.thumb_s(p))
            nx, ny = path.outward(tangent)
            px, py = px + fx, py + fy
            # ticks run straight sideways (vertical arcs) or straight down (the horizontal one), like a ruler
            dx, dy = ((-1.0 if nx < 0 else 1.0), 0.0) if path.kind != 2 else (0.0, 1.0)
            g0 = (ARC_GROOVE + 3.0) / max(0.5, abs(nx * dx + ny * dy))
            g1 = g0 + (5.5 if major else 3.0)
            ld.line(c.pts([(px + dx * g0, py + dy * g0), (px + dx * g1, py + dy * g1)]),
                    fill=TICK if major else with_alpha(TICK, 170), width=int(s(1.6 if major else 1.1)))
            if text is None:
                continue
            tw, th = text_size(text, fnt)
            tw, th = tw / s(1.0), th / s(1.0)
            lx, ly = px + dx * (g1 + 3.0 + tw / 2.0), py + dy * (g1 + 3.0 + th / 2.0)
            rect = (lx - tw / 2.0, ly - th / 2.0, lx + tw / 2.0, ly + th / 2.0)
            if any(rects_overlap(rect, q, 1.0) for q in placed) or any(rects_overlap(rect, q) for q in keep):
                continue
            placed.append(rect)
            draw_text(ld, s(lx), s(ly), text, fnt, INK_DIM)

    # mix
    cx, cy = knob_centre("mix")
    for i in range(11):
        a = knob_angle(i / 10.0)
        major = i in (0, 5, 10)
        t0 = polar(cx, cy, 16.5, a)
        t1 = polar(cx, cy, 16.5 + (4.5 if major else 2.8), a)
        ld.line(c.pts([t0, t1]), fill=TICK if major else with_alpha(TICK, 170), width=int(s(1.5 if major else 1.0)))
    small = font(s(10.5))
    # "Mix" is the share of dry signal: the lowest setting is the processed signal alone
    draw_text(ld, s(cx - 21), s(cy + 24), "WET", small, INK_DIM, tracking=s(0.6))
    draw_text(ld, s(cx + 21), s(cy + 24), "DRY", small, INK_DIM, tracking=s(0.6))
    draw_text(ld, s(cx), s(cy - 29), "MIX", font(s(12.5)), INK, tracking=s(2.5))

    # band names beside the lamps
    for key, name, colour in (("hb_led", "HB", GREEN), ("hmb_led", "HMB", GREEN), ("lmb_led", "LMB", BLUE),
                              ("lb_led", "LB", BLUE)):
        x, y, w, h, _ = BUTTON_LAYOUT[key]
        draw_text(ld, s(x + 49), s(y + h / 2.0 + 0.5), name, font(s(17)), mix(INK, colour, 0.25), anchor="lm",
                  tracking=s(1.6))

    # step switches
    for key in ("hb_step", "hmb_step", "lmb_step", "lb_step"):
        x, y, w, h, _ = BUTTON_LAYOUT[key]
        draw_text(ld, s(x + w / 2.0), s(y + h + 8.0), "STEP", font(s(10.5)), INK_DIM, tracking=s(1.8))

    # section names
    cx, cy = knob_centre("voicing")
    draw_text(ld, s(cx), s(cy - 44), "VOICING", font(s(12.5)), INK, tracking=s(2.2))
    cx, cy = knob_centre("out")
    draw_text(ld, s(cx), s(cy - 44), "MAIN OUT", font(s(12.5)), INK, tracking=s(2.2))
    for key, name in (("ls_freq", "LOW SHELF"), ("hs_freq", "HIGH SHELF")):
        cx, cy = knob_centre(key)
        draw_text(ld, s(cx), s(cy - 72), name, font(s(11.5)), INK, tracking=s(2.2))
    path = arc_path("tremor")
    fx, fy, fw, fh = frame_rect("tremor")
    (px, py), _ = path.at(path.length / 2.0)
    draw_text(ld, s(px + fx), s(py + fy - 17), "TREMOR", font(s(11.5)), INK, tracking=s(2.2))

    # text and ticks carry a faint shadow so that they sit on the metal
    shadow = blurred(labels.getchannel("A"), s(0.6))
    shifted = Image.new("L", c.size, 0)
    shifted.paste(shadow, (0, int(s(1.0))))
    c.paint(shifted, (0, 0, 0, 150))
    c.over(labels)
    return c.result()


def draw_logo(entry):
    size = entry.width
    c = Canvas(size, size, ss=2)
    s = c.s
    cx = cy = size / 2.0
    r = size * 0.46
    sh = c.new_mask()
    ImageDraw.Draw(sh).ellipse(c.box(cx - r, cy - r + 6, cx + r, cy + r + 10), fill=200)
    c.paint(blurred(sh, s(8)), (0, 0, 0, 255))
    disc = c.new_mask()
    ImageDraw.Draw(disc).ellipse(c.box(cx - r, cy - r, cx + r, cy + r), fill=255)
    c.paint(disc, vgradient(c.size, s(cy - r), s(cy + r), [(0.0, rgb("30333a")), (1.0, rgb("111215"))]))
    # ring in the colours of the bands
    ring = Canvas(size, size, ss=2)
    lay = ring.new_layer()
    d = ImageDraw.Draw(lay)
    stops = [(0.0, BLUE), (0.5, GREEN), (1.0, VIOLET)]
    rr = r * 0.9
    for i in range(360):
        col = lerp_stops(stops, abs(((i + 135) % 360) - 180) / 180.0)
        d.arc(ring.box(cx - rr, cy - rr, cx + rr, cy + rr), start=i - 90, end=i - 88.6, fill=col,
              width=int(ring.s(size * 0.035)))
    c.over(blurred(lay, s(6)), 0.55)
    c.over(lay)
    # the mark: a bell-shaped response rising out of a flat line
    m = c.new_mask()
    left, right = cx - r * 0.62, cx + r * 0.62
    base = cy + r * 0.22
    fn = lambda x: base - r * 0.52 * math.exp(-0.5 * ((x - cx) / (r * 0.16)) ** 2) \
        + r * 0.10 * math.exp(-0.5 * ((x - cx + r * 0.34) / (r * 0.10)) ** 2) \
        + r * 0.10 * math.exp(-0.5 * ((x - cx - r * 0.34) / (r * 0.10)) ** 2)
    draw_stroke(c, m, curve_points(fn, left, right, 240), size * 0.036, 255)
    c.paint(blurred(m, s(10)), with_alpha(GOLD, 170))
    c.paint(m, rgb("fbf7ee"))
    t = c.new_mask()
    draw_text(ImageDraw.Draw(t), s(cx), s(cy + r * 0.52), "Q735", font(s(size * 0.11), FONT_ITALIC), 255,
              tracking=s(size * 0.012))
    c.paint(t, INK)
    return c.result()


DRAWERS.update({
    "_Q735_background.png": draw_background,
    "logo.png": draw_logo,
})

IMAGE_SIZES = {}


# ----------------------------------------------------------------------------
# output

def clean_transparent(img):
    """Gives every fully transparent pixel the same colour, so that they share one palette entry."""
    a = img.getchannel("A")
    zero = a.point(lambda v: 255 if v == 0 else 0)
    out = img.copy()
    out.paste((0, 0, 0, 0), mask=zero)
    return out


def save_image(img, entry, folder):
    path = os.path.join(folder, entry.name)
    assert img.size == (entry.width, entry.height), (entry.name, img.size)
    if entry.kind == "rgba":
        img.convert("RGBA").save(path, optimize=True)
    elif entry.kind == "palette":
        q = clean_transparent(img.convert("RGBA")).quantize(256, method=Image.Quantize.LIBIMAGEQUANT,
                                                            dither=Image.Dither.NONE)
        q.save(path, optimize=True)
    elif entry.kind == "opaque":
        q = img.convert("RGB").quantize(256, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.FLOYDSTEINBERG)
        q.info.pop("transparency", None)
        q.save(path, optimize=True)
    else:
        raise ValueError(entry.kind)



def drawer_for(name):
    if name in KNOB_STYLES:
        return draw_knob_strip
    if name == "KNB_SCRW.png":
        return draw_screw_strip
    if name.startswith("SL_"):
        return draw_arc_strip
    return DRAWERS[name]


def main(argv):
    entries = read_manifest()
    for e in entries:
        IMAGE_SIZES[e.name] = (e.width, e.frame_height)
    preview = None
    names = []
    i = 0
    while i < len(argv):
        if argv[i] == "--preview":
            preview = argv[i + 1]
            i += 2
        else:
            names.append(argv[i])
            i += 1
    unknown = [n for n in names if n not in IMAGE_SIZES]
    if unknown:
        sys.exit("not in the manifest: " + ", ".join(unknown))
    if names:
        wanted = [e for e in entries if e.name in names]
    else:
        wanted = [] if preview else entries
    for e in wanted:
        img = drawer_for(e.name)(e)
        save_image(img, e, HERE)
        print("wrote", e.name, os.path.getsize(os.path.join(HERE, e.name)), "bytes")
    if preview:
        write_preview(entries, preview)


def write_preview(entries, folder, positions=None):
    """Lays every control over the background where the editor puts it, as a check of the alignment."""
    os.makedirs(folder, exist_ok=True)
    sizes = {e.name: e for e in entries}

    def frame(name, index):
        e = sizes[name]
        img = Image.open(os.path.join(HERE, name)).convert("RGBA")
        fh = e.frame_height
        return img.crop((0, index * fh, e.width, (index + 1) * fh))

    for variant, pos, lit in (("mid", 0.5, True), ("low", 0.0, True), ("high", 1.0, False)):
        panel = Image.open(os.path.join(HERE, "_Q735_background.png")).convert("RGBA")
        panel = panel.resize((480 * 2, 1378 * 2), Image.LANCZOS)

        def put(img, x, y, w, h):
            img = img.resize((int(round(w * 2)), int(round(h * 2))), Image.LANCZOS)
            panel.alpha_composite(img, (int(round(x * 2)), int(round(y * 2))))

        for key, (x, y, w, h, picture, cf) in KNOB_LAYOUT.items():
            name = picture
            if not lit and name.endswith("_L.png"):
                name = name[:-6] + "_D.png"
            n = sizes[name].frames
            index = int(round((n - 1) * pos))
            fx, fy, fw, fh = frame_rect(key)
            put(frame(name, index), fx, fy, fw, fh)
        for key, (x, y, w, h, picture) in BUTTON_LAYOUT.items():
            put(frame(picture, 1 if lit else 0), x, y, w, h)
        d = ImageDraw.Draw(panel)
        bx, by, bw, bh = PRESET_BOX
        d.rounded_rectangle([bx * 2, by * 2, (bx + bw) * 2, (by + bh) * 2], radius=6, fill=(201, 201, 201, 255))
        d.text(((bx + 10) * 2, (by + bh / 2) * 2), "Default", font=font(30), fill=(0, 0, 0, 255), anchor="lm")
        mx, my, mw, mh = METER_BOUNDS
        f = font(int(mh * 0.25 * 2))
        d.text(((mx + mw / 2) * 2, (my + mh * 0.08 + mh * 0.15) * 2), "-12.3", font=f, fill=(255, 255, 255, 255),
               anchor="mm")
        d.text(((mx + mw / 2) * 2, (my + mh * 0.68 + mh * 0.15) * 2), "-18.0", font=f, fill=(255, 255, 255, 255),
               anchor="mm")
        panel.save(os.path.join(folder, "panel-%s.png" % variant))
        panel.resize((240, 689), Image.LANCZOS).save(os.path.join(folder, "panel-%s-small.png" % variant))


if __name__ == "__main__":
    main(sys.argv[1:])
