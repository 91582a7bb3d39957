#!/usr/bin/env python3
"""Draws Pictorn's built-in images and its desktop icon.

Writes, next to this script:
  <name>.xpm                      the 16 by 16 menu, toolbar and window images
  hicolor/scalable/apps/pictorn.svg
  hicolor/<N>x<N>/apps/pictorn.png for N in 16, 32, 48, 64, 128, 256
  ../help/images/<name>.png       the normal images again, for the help book

Only the Python 3 standard library is needed. The small images are pixel
drawings (one letter a pixel, '.' is transparent) or are computed pixel by
pixel (the wheels, and the window image "cog", which is the desktop icon
at 16 pixels); each "_disabled" image is derived from its
normal image by turning every colour into a pale grey of the same lightness.
The desktop icon is one list of shapes that is written as SVG and rasterised
here with 4 x 4 samples a pixel, so the SVG and the PNGs show the same picture.

Run it again after changing a drawing: python3 icons/make_icons.py
"""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# ---------------------------------------------------------------------------
# Colours of the pixel drawings. One letter a colour; '.' is transparent.

COLOURS = {
    "K": (0x2B, 0x2B, 0x2B),  # outline
    "W": (0xFF, 0xFF, 0xFF),
    "w": (0xE6, 0xE6, 0xE6),  # paper shade
    "g": (0xB4, 0xB4, 0xB4),
    "G": (0x78, 0x78, 0x78),
    "H": (0x50, 0x50, 0x50),
    "Y": (0xF7, 0xCB, 0x4D),  # folder front
    "y": (0xDC, 0xA5, 0x2A),  # folder back
    "O": (0x9A, 0x66, 0x0A),  # folder edge
    "L": (0xA9, 0xD4, 0xF7),  # sky
    "B": (0x3D, 0x86, 0xD8),  # blue
    "b": (0x1F, 0x4F, 0x94),  # dark blue
    "N": (0x5C, 0xB8, 0x4A),  # green
    "n": (0x2E, 0x7A, 0x2A),  # dark green
    "S": (0xFF, 0xD8, 0x3A),  # sun
    "R": (0xE2, 0x3B, 0x2E),  # red
    "r": (0x99, 0x1B, 0x12),  # dark red
    "T": (0xA8, 0x6B, 0x32),  # door
    "t": (0x6B, 0x40, 0x16),  # door edge
    "P": (0xB8, 0x8C, 0xE0),  # mirrored shape, pale
    "p": (0x6A, 0x3D, 0xA8),  # mirrored shape, dark
}

# ---------------------------------------------------------------------------
# The pixel drawings, 16 rows of 16 letters each.

DRAWINGS = {
    # An open folder with a picture standing in it.
    "folder_image": """
................
.....KKKKKKKKKK.
.....KLLLLLLSSK.
.OOO.KLLLLLLSSK.
OyyyOKLLLLLLLLK.
OyyyyKLLLnLLLLK.
OyyyyKLLnNnLLnK.
OyyyyKLnNNNnnNK.
OyyOOOOOOOOOOOOO
OyyOYYYYYYYYYYYO
OyOYYYYYYYYYYYO.
OyOYYYYYYYYYYYO.
OOYYYYYYYYYYYO..
OOYYYYYYYYYYYO..
OOOOOOOOOOOOOO..
................
""",
    # A picture with a disk in front of it.
    "picture_save": """
KKKKKKKKKKKK....
KLLLLLLLLSSK....
KLLLLLLLLSSK....
KLLLLLLLLLLK....
KLLLLnLLLLLK....
KLLLnNnLLLLK....
KLLnNNNnLLLK....
KLnNNNNNbbbbbbb.
KnNNNNNNbWWWWWbb
KKKKKKKKbWWWWWbb
........bWWWWWbb
........bBBBBBBb
........bBbbbBBb
........bBbgbBBb
........bBbbbBBb
........bbbbbbbb
""",
    # A door standing open with an arrow leaving through it.
    "door_out": """
................
..ttttttttt.....
..tTTtKKKKt.....
..tTTTtKKKt.....
..tTTTTtKKt.....
..tTTTTtKKt..R..
..tTTTTtKKt..RR.
..tTTTTtRRRRRRRR
..tTKTTtRRRRRRRR
..tTTTTtKKt..RR.
..tTTTTtKKt..R..
..tTTTTtKKt.....
..tTTTtKKKt.....
..tTTtKKKKt.....
.gggggggggggg...
................
""",
    # A curved arrow turning back to the left.
    "arrow_undo": """
................
................
....b...........
...bb...........
..bBbbbbbbbb....
.bBBBBBBBBBBbb..
bBBBBBBBBBBBBBb.
.bBBBBbbbbbbBBBb
..bBbb......bBBb
...bb........bBb
....b........bBb
............bBBb
...........bBBb.
.........bbBBb..
.........bBBb...
.........bbb....
""",
    # A page behind a page.
    "page_copy": """
KKKKKKKK........
KWWWWWWKK.......
KWggggWKWK......
KWWWWWKKKKKKK...
KWgggKWWWWWWKK..
KWWWWKWggggWKWK.
KWgggKWWWWWWKKKK
KWWWWKWgggggggWK
KWgggKWWWWWWWWWK
KWWWWKWgggggggWK
KKKKKKWWWWWWWWWK
.....KWgggggggWK
.....KWWWWWWWWWK
.....KWgggggWWWK
.....KWWWWWWWWWK
.....KKKKKKKKKKK
""",
    # A magnifying glass with a plus.
    "zoom_in": """
....KKKKK.......
..KKLLLLLKK.....
.KLLLLLLLLWK....
.KLLLLbLLLWK....
KLLLLLbLLLLWK...
KLLLLLbLLLLLK...
KLLbbbbbbbLLK...
KLLLLLbLLLLLK...
KLLLLLbLLLLLK...
.KLLLLbLLLLK....
.KLLLLLLLLLK....
..KKLLLLLKKGK...
....KKKKK.KHGK..
...........KHGK.
............KHGK
.............KK.
""",
    # A magnifying glass with a minus.
    "zoom_out": """
....KKKKK.......
..KKLLLLLKK.....
.KLLLLLLLLWK....
.KLLLLLLLLWK....
KLLLLLLLLLLWK...
KLLLLLLLLLLLK...
KLLbbbbbbbLLK...
KLLLLLLLLLLLK...
KLLLLLLLLLLLK...
.KLLLLLLLLLK....
.KLLLLLLLLLK....
..KKLLLLLKKGK...
....KKKKK.KHGK..
...........KHGK.
............KHGK
.............KK.
""",
    # A picture turned on its side, with an arrow turning clockwise over it.
    "rotate_clockwise": """
....bbbbbb......
...b......b.....
..b........b....
..b.......bbb...
..b........b....
................
.KKKKKKKKKKKKKK.
.KLLLLLLLLLSSLK.
.KLLLLLLLLLSSLK.
.KLLLLLLLLLLLLK.
.KLLLnnLLLLLLLK.
.KLLnNNnLLLLnnK.
.KLnNNNNnLLnNNK.
.KnNNNNNNnnNNNK.
.KKKKKKKKKKKKKK.
................
""",
    # A shape and its mirror image across a vertical axis, with an arrow.
    "shape_flip_horizontal": """
...b........b...
..bb........bb..
.bbbbbbbbbbbbbb.
..bb........bb..
...b...KK...b...
.......KK.......
......pKKP......
.....ppKKPP.....
....pppKKPPP....
...ppppKKPPPP...
..pppppKKPPPPP..
.ppppppKKPPPPPP.
pppppppKKPPPPPPP
.......KK.......
.......KK.......
................
""",
    # A shape and its mirror image across a horizontal axis, with an arrow.
    "shape_flip_vertical": """
..........b.....
.........bbb....
..p.....bbbbb...
..pp......b.....
..ppp.....b.....
..pppp....b.....
..ppppp...b.....
..pppppp..b.....
KKKKKKKKKKKKKKKK
KKKKKKKKKKKKKKKK
..PPPPPP..b.....
..PPPPP...b.....
..PPPP....b.....
..PPP...bbbbb...
..PP.....bbb....
..P.......b.....
""",
    # Four arrows pointing from the middle out to the corners.
    "arrow_inout": """
bbbbbb....bbbbbb
bBBBBb....bBBBBb
bBBBb......bBBBb
bBBBBb....bBBBBb
bBbBBBb..bBBBbBb
bb..bBBbbBBb..bb
.....bBBBBb.....
......bBBb......
......bBBb......
.....bBBBBb.....
bb..bBBbbBBb..bb
bBbBBBb..bBBBbBb
bBBBBb....bBBBBb
bBBBb......bBBBb
bBBBBb....bBBBBb
bbbbbb....bbbbbb
""",
    # Crop marks: two corner brackets framing the part of a picture kept.
    "crop": """
..KK............
..KK............
KKKKKKKKKKKK....
KHHHHHHHHHHK....
..KKLLLLLLKK....
..KKLLLSSLKK....
..KKLLLSSLKK....
..KKLLLLLLKK....
..KKNNLLLLKK....
..KKnNNNLNKK....
..KKnnNNNNKK....
..KKHHHHHHHHHHHK
..KKKKKKKKKKKKKK
..........KK....
..........KK....
................
""",
    # A dashed frame with a corner handle: the selection tool.
    "select": """
................
KK.KK.KK.KK.KK..
K............K..
................
K............K..
K............K..
................
K............K..
K............K..
................
K............K..
KK.KK.KK.KK.KKK.
.............KWK
.............KKK
................
................
""",
    # A pencil, point down to the left: the pencil tool.
    "pencil": """
................
...........KK...
..........KRRK..
.........KYrRRK.
........KYYYrK..
.......KYYYYK...
......KYYYYK....
.....KYYYYK.....
....KYYYYK......
...KTYYYK.......
..KTtTYK........
..KttTK.........
.KHHtK..........
.KHKK...........
.KK.............
................
""",
    # A tipped paint bucket pouring blue: the fill tool.
    "fill": """
................
......KK........
.....K..K.......
....K....K......
...KKKKKKKK.....
..KwwwwwwwwK....
..KwwwwwwwwKB...
..KgwwwwwwwKBB..
...KgwwwwwK.BBB.
...KggwwwgK.BBB.
....KggggK..BBB.
....KKKKKK...B..
................
..BBBBBBBBBBBB..
..bbbbbbbbbbbb..
................
""",
    # An eyedropper with a drop: the picker tool.
    "picker": """
................
...........KKK..
..........KHHHK.
.........KHHHHK.
.......KKKHHHK..
........KWKKK...
.......KWBWK....
......KWBWK.....
.....KWBWK......
....KWBWK.......
...KWBWK........
...KBWK.........
..KKKK..........
.KBK............
.KK.............
................
""",
    # A question mark on a blue disc.
    "help": """
.....bbbbbb.....
...bbBBBBBBbb...
..bBBBBBBBBBBb..
.bBBBBWWWWBBBBb.
.bBBBWWWWWWBBBb.
bBBBBWWBBWWBBBBb
bBBBBBBBBWWBBBBb
bBBBBBBBWWWBBBBb
bBBBBBBWWWBBBBBb
bBBBBBBWWBBBBBBb
bBBBBBBWWBBBBBBb
.bBBBBBBBBBBBBb.
.bBBBBBWWBBBBBb.
..bBBBBWWBBBBb..
...bbBBBBBBbb...
.....bbbbbb.....
""",
    # A monitor with a red warning sign.
    "monitor_error": """
KKKKKKKKKKKKKKK.
KggggggggggggGK.
KgKKKKKKKKKKKGK.
KgKBBBBBBBBBKGK.
KgKBLBBBBBBBKGK.
KgKBBLBBBBBBKGK.
KgKBBBBBBRRBKGK.
KgKBBBBBBRRRRGK.
KgKBBBBBRRWWRRK.
KgKKKKKKRRWWRRK.
KgggggRRRRWWRRRR
KKKKKRRRRRWWRRRR
.....RRRRRRRRRRR
....RRRRRRWWRRRR
...GRRRRRRRRRRRR
..GGGGGGGGGGGGG.
""",
}

# Per-pixel drawings for the wheels, the contrast disc and the cog.


def disc_pixels(func, radius=7.6, outline=(0x2B, 0x2B, 0x2B)):
    """A 16 x 16 disc, centre (7.5, 7.5); func(angle, r) gives the colour
    inside, the outermost ring of pixels is the outline colour."""
    pixels = []
    for y in range(16):
        row = []
        for x in range(16):
            dx, dy = x - 7.5, y - 7.5
            r = math.hypot(dx, dy)
            if r > radius:
                row.append(None)
            elif r > radius - 1.15:
                row.append(outline)
            else:
                angle = math.degrees(math.atan2(-dy, dx)) % 360.0
                row.append(func(angle, r))
        pixels.append(row)
    return pixels


def hsv(h, s, v):
    h = (h % 360.0) / 60.0
    i = int(h)
    f = h - i
    p, q, t = v * (1 - s), v * (1 - s * f), v * (1 - s * (1 - f))
    r, g, b = [(v, t, p), (q, v, p), (p, v, t), (p, q, v), (t, p, v), (v, p, q)][i % 6]
    return (int(r * 255 + 0.5), int(g * 255 + 0.5), int(b * 255 + 0.5))


def colour_wheel():
    # Twelve hue sectors, paler towards the centre.
    def f(angle, r):
        sector = int(angle // 30) * 30 + 15
        return hsv(sector, min(1.0, 0.25 + r / 6.0), 1.0)

    return disc_pixels(f)


def gray_wheel():
    # Twelve sectors of grey from white to black round the wheel.
    def f(angle, r):
        sector = int(angle // 30)
        v = 250 - sector * 19
        return (v, v, v)

    return disc_pixels(f)


def contrast_increase():
    # A disc, left half white and right half black, with a green plus.
    pixels = disc_pixels(lambda a, r: None)
    for y in range(16):
        for x in range(16):
            if pixels[y][x] is None and math.hypot(x - 7.5, y - 7.5) <= 7.6:
                pixels[y][x] = (0xFF, 0xFF, 0xFF) if x < 8 else (0x20, 0x20, 0x20)
    green, dark = COLOURS["N"], COLOURS["n"]
    # The plus sits over the lower right, with a dark rim to stand out.
    plus = [
        ".....nnn",
        ".....nNn",
        "...nnnNnnn",
        "...nNNNNNn",
        "...nnnNnnn",
        ".....nNn",
        ".....nnn",
    ]
    for dy, line in enumerate(plus):
        for dx, ch in enumerate(line):
            x, y = 6 + dx, 9 + dy
            if ch != "." and x < 16 and y < 16:
                pixels[y][x] = green if ch == "N" else dark
    return pixels


def cog():
    # The window image: the desktop icon itself at 16 pixels (its name is
    # the one the window has always asked for), with every pixel at least
    # half covered kept opaque, as XPM has no partial transparency.
    return [[None if a < 128 else (r, g, b) for r, g, b, a in row] for row in rasterise(16, 8)]


COMPUTED = {
    "color_wheel": colour_wheel,
    "gray_wheel": gray_wheel,
    "contrast_increase": contrast_increase,
    "cog": cog,
}

DISABLED = [
    "picture_save", "arrow_undo", "arrow_redo", "page_copy", "zoom_in",
    "zoom_out", "shape_flip_horizontal", "shape_flip_vertical", "arrow_inout",
    "contrast_increase", "color_wheel", "gray_wheel", "monitor_error", "crop",
    "rotate_clockwise", "rotate_counter_clockwise", "pencil", "fill",
]


def parse(text):
    rows = [line for line in text.strip("\n").split("\n")]
    assert len(rows) == 16, len(rows)
    pixels = []
    for line in rows:
        assert len(line) == 16, line
        pixels.append([None if ch == "." else COLOURS[ch] for ch in line])
    return pixels


def mirror(pixels):
    return [list(reversed(row)) for row in pixels]


def dimmed(pixels):
    # A pale grey of the same lightness, with less contrast, as toolkits
    # show an unavailable command.
    def grey(c):
        if c is None:
            return None
        lum = 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]
        v = int(118 + lum * 0.5)
        return (v, v, v)

    return [[grey(c) for c in row] for row in pixels]


def all_images():
    images = {}
    for name, text in DRAWINGS.items():
        images[name] = parse(text)
    images["arrow_redo"] = mirror(images["arrow_undo"])
    images["rotate_counter_clockwise"] = mirror(images["rotate_clockwise"])
    for name, func in COMPUTED.items():
        images[name] = func()
    for name in DISABLED:
        images[name + "_disabled"] = dimmed(images[name])
    return images


XPM_KEYS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789#@$%&*+-=<>"


def write_xpm(name, pixels):
    colours = []
    for row in pixels:
        for c in row:
            if c is not None and c not in colours:
                colours.append(c)
    # One character a pixel while the keys last, two for a finer drawing.
    if len(colours) < len(XPM_KEYS):
        keys = list(XPM_KEYS)
    else:
        keys = [a + b for a in XPM_KEYS for b in XPM_KEYS]
    assert len(colours) < len(keys)
    width = len(keys[0])
    key = {None: " " * width}
    for i, c in enumerate(colours):
        key[c] = keys[i]
    lines = ["/* XPM */", "static const char* const %s_xpm[] = {" % name]
    lines.append('"16 16 %d %d",' % (len(colours) + 1, width))
    lines.append('"%s c None",' % key[None])
    for c in colours:
        lines.append('"%s c #%02X%02X%02X",' % ((key[c],) + c))
    for i, row in enumerate(pixels):
        text = "".join(key[c] for c in row)
        lines.append('"%s"%s' % (text, "," if i < 15 else ""))
    lines.append("};")
    with open(os.path.join(HERE, name + ".xpm"), "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


# ---------------------------------------------------------------------------
# The desktop icon: a unit illustration (a landscape with a banner on a hill,
# in the 2:1 frame of the game's pictures) with a painter's palette in front.
# Coordinates are in a 256 x 256 box.

ICON_SHAPES = [
    # (kind, fill, params)
    ("rect", "#3b2a1a", (12, 20, 232, 124, 10)),       # frame
    ("rect", "#8ccbf2", (22, 30, 212, 104, 2)),        # sky
    ("circle", "#ffd83a", (190, 56, 13)),               # sun
    ("poly", "#4f9a3e", [(22, 134), (22, 98), (70, 72), (118, 92), (166, 66), (234, 100), (234, 134)]),
    ("poly", "#2e6b2a", [(22, 134), (22, 114), (92, 98), (150, 110), (234, 104), (234, 134)]),
    ("rect", "#3b2a1a", (113, 38, 5, 56, 1)),           # banner pole
    ("poly", "#d8352a", [(118, 40), (152, 48), (118, 60)]),  # banner
    ("ellipse", "#6b4a2b", (160, 170, 88, 58)),       # palette rim
    ("ellipse", "#e9c28f", (160, 168, 82, 52)),       # palette
    ("circle", "#6b4a2b", (186, 194, 11)),              # thumb hole rim
    ("circle", "#c99a62", (186, 194, 8)),              # thumb hole
    ("circle", "#e23b2e", (110, 158, 12)),
    ("circle", "#3d86d8", (140, 140, 12)),
    ("circle", "#f7cb4d", (178, 136, 12)),
    ("circle", "#5cb84a", (212, 150, 12)),
    ("circle", "#ffffff", (124, 190, 11)),
]


def parse_hex(s):
    s = s.lstrip("#")
    if len(s) == 8:
        return tuple(int(s[i:i + 2], 16) for i in (0, 2, 4, 6))
    return tuple(int(s[i:i + 2], 16) for i in (0, 2, 4)) + (255,)


def write_svg(path):
    parts = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">',
             '<g stroke="none">']
    for kind, fill, p in ICON_SHAPES:
        if kind == "rect":
            x, y, w, h, rr = p
            parts.append('<rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="%s"/>' % (x, y, w, h, rr, fill))
        elif kind == "circle":
            cx, cy, r = p
            parts.append('<circle cx="%g" cy="%g" r="%g" fill="%s"/>' % (cx, cy, r, fill))
        elif kind == "ellipse":
            cx, cy, rx, ry = p
            parts.append('<ellipse cx="%g" cy="%g" rx="%g" ry="%g" fill="%s"/>' % (cx, cy, rx, ry, fill))
        elif kind == "poly":
            pts = " ".join("%g,%g" % xy for xy in p)
            parts.append('<polygon points="%s" fill="%s"/>' % (pts, fill))
    parts.append("</g>")
    parts.append("</svg>")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(parts) + "\n")


def inside(kind, p, x, y):
    if kind == "rect":
        rx, ry, w, h, rr = p
        if x < rx or y < ry or x > rx + w or y > ry + h:
            return False
        cx = min(max(x, rx + rr), rx + w - rr)
        cy = min(max(y, ry + rr), ry + h - rr)
        return (x - cx) ** 2 + (y - cy) ** 2 <= rr * rr
    if kind == "circle":
        cx, cy, r = p
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    if kind == "ellipse":
        cx, cy, rx, ry = p
        return ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0
    if kind == "poly":
        c = False
        n = len(p)
        for i in range(n):
            x1, y1 = p[i]
            x2, y2 = p[(i + 1) % n]
            if (y1 > y) != (y2 > y) and x < (x2 - x1) * (y - y1) / (y2 - y1) + x1:
                c = not c
        return c
    raise ValueError(kind)


def bbox(kind, p):
    if kind == "rect":
        return p[0], p[1], p[0] + p[2], p[1] + p[3]
    if kind == "circle":
        return p[0] - p[2], p[1] - p[2], p[0] + p[2], p[1] + p[2]
    if kind == "ellipse":
        return p[0] - p[2], p[1] - p[3], p[0] + p[2], p[1] + p[3]
    xs = [q[0] for q in p]
    ys = [q[1] for q in p]
    return min(xs), min(ys), max(xs), max(ys)


def rasterise(size, samples=4):
    """Paints ICON_SHAPES into size x size RGBA pixels (premultiplied while
    accumulating samples)."""
    scale = 256.0 / size
    n = samples * samples
    acc = [[[0.0, 0.0, 0.0, 0.0] for _ in range(size)] for _ in range(size)]
    shapes = [(k, parse_hex(f), p, bbox(k, p)) for k, f, p in ICON_SHAPES]
    for py in range(size):
        for px in range(size):
            a = acc[py][px]
            for sy in range(samples):
                y = (py + (sy + 0.5) / samples) * scale
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) * scale
                    colour = None
                    for kind, rgba, p, (x0, y0, x1, y1) in shapes:
                        if x0 <= x <= x1 and y0 <= y <= y1 and inside(kind, p, x, y):
                            colour = rgba
                    if colour is not None:
                        a[0] += colour[0]
                        a[1] += colour[1]
                        a[2] += colour[2]
                        a[3] += 1
    out = []
    for row in acc:
        line = []
        for r, g, b, cnt in row:
            if cnt == 0:
                line.append((0, 0, 0, 0))
            else:
                line.append((int(r / cnt + 0.5), int(g / cnt + 0.5), int(b / cnt + 0.5),
                             int(255 * cnt / n + 0.5)))
        out.append(line)
    return out


def write_png(path, pixels):
    height, width = len(pixels), len(pixels[0])
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for px in row:
            raw.extend(px)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


def main():
    for name, pixels in sorted(all_images().items()):
        write_xpm(name, pixels)
        if not name.endswith("_disabled"):
            rgba = [[(0, 0, 0, 0) if c is None else c + (255,) for c in row] for row in pixels]
            write_png(os.path.join(HERE, "..", "help", "images", name + ".png"), rgba)
    write_svg(os.path.join(HERE, "hicolor", "scalable", "apps", "pictorn.svg"))
    for size in (16, 32, 48, 64, 128, 256):
        path = os.path.join(HERE, "hicolor", "%dx%d" % (size, size), "apps", "pictorn.png")
        write_png(path, rasterise(size, 4 if size > 32 else 8))


if __name__ == "__main__":
    main()
