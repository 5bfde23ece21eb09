"""Shared look of the generated art: one palette, one corner radius, and the
drawing helpers every art generator uses (anti-aliased shapes drawn at four
times the size and reduced, text from Debian's free fonts).

Everything here is deterministic: no clock, no unseeded randomness, so a
generator run twice writes the same bytes.
"""

import json
import os
import random
import xml.etree.ElementTree as ET

from PIL import Image, ImageDraw, ImageFilter, ImageFont

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
DATA = os.path.join(ROOT, "data")   # where the generators read their inputs
_OUT = [DATA]                        # where they write: data/, or --out DIR


def out_dir():
    return _OUT[0]


def parse_out(argv):
    """Takes "--out DIR" from the command line: the generated files go below
    DIR instead of data/ (the inputs are still read from data/)."""
    if "--out" in argv:
        i = argv.index("--out")
        if i + 1 < len(argv):
            _OUT[0] = os.path.abspath(argv[i + 1])

# --- palette -----------------------------------------------------------------
DEEP = (33, 66, 84)          # backgrounds
DEEP2 = (48, 94, 110)        # background highlights
PAPER = (247, 242, 230)      # panels, board
PAPER2 = (236, 228, 210)     # panel shading, clue panels
EDGE = (196, 184, 160)       # panel outlines
INK = (47, 62, 74)           # text, tiles
INK_SOFT = (118, 128, 136)   # secondary text, thin lines
ACCENT = (222, 118, 76)      # warm highlight (coral)
ACCENT_DARK = (170, 80, 48)
TEAL = (56, 140, 138)        # cool highlight
TEAL_DARK = (34, 98, 98)
GOLD = (234, 184, 72)        # hints
RED = (200, 78, 60)          # mistakes
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)

RADIUS = 10      # the one corner radius of panels, buttons and frames
SS = 4           # supersampling factor of the shape helpers

FONT_DIR_DEJAVU = "/usr/share/fonts/truetype/dejavu"
FONT_DIR_LIBERATION = "/usr/share/fonts/truetype/liberation2"
FONTS = {
    "sans": FONT_DIR_DEJAVU + "/DejaVuSans.ttf",
    "sans_bold": FONT_DIR_DEJAVU + "/DejaVuSans-Bold.ttf",
    "cond_bold": FONT_DIR_DEJAVU + "/DejaVuSansCondensed-Bold.ttf",
    "serif_bold": FONT_DIR_DEJAVU + "/DejaVuSerif-Bold.ttf",
    "lib_sans": FONT_DIR_LIBERATION + "/LiberationSans-Regular.ttf",
    "lib_bold": FONT_DIR_LIBERATION + "/LiberationSans-Bold.ttf",
    "lib_italic": FONT_DIR_LIBERATION + "/LiberationSans-Italic.ttf",
}


def font(kind, size):
    return ImageFont.truetype(FONTS[kind], size)


def rgba(c, a=255):
    return (c[0], c[1], c[2], a)


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def lighten(c, t):
    return mix(c, WHITE, t)


def darken(c, t):
    return mix(c, BLACK, t)


def load_layout():
    with open(os.path.join(ROOT, "tools", "layout.json")) as f:
        return json.load(f)


def grid_sizes(layout):
    return sorted(int(n) for n in layout["grids"] if n.isdigit())


def all_sets(layout):
    """(mode, index, name, record) for every set of both modes, listed or not."""
    out = []
    for mode, key in ((0, "mode0"), (1, "mode1")):
        for i, rec in enumerate(layout["sets"][key]):
            out.append((mode, i, rec["name"], rec))
    return out


def read_puzzles():
    """Pictures of the shipped puzzles by set name: list of (name, N, cells)
    where cells[y][x] is a picture value or -1. Empty when puzzles.xml is not
    there yet."""
    path = os.path.join(DATA, "properties", "puzzles.xml")
    if not os.path.exists(path):
        return {}
    tree = ET.parse(path)
    out = {}
    for set_el in tree.getroot().iter("set"):
        name = set_el.get("name")
        pics = []
        for p in set_el.findall("puzzle"):
            pic = None
            for child in p:
                if child.tag != "grid":
                    pic = child.text or ""
            if pic is None:
                continue
            rows = [r for r in pic.split() if r]
            cells = []
            for r in rows:
                line = []
                for i in range(0, len(r) - 1, 2):
                    a, b = r[i], r[i + 1]
                    if a == "0":
                        line.append(-1)
                    else:
                        v = (ord(a) - 65) * 26 + (ord(b) - 65)
                        line.append(v)
                cells.append(line)
            if cells:
                pics.append((p.get("name"), len(cells), cells))
        if name is not None:
            out[name] = pics
    return out


def picture_color(layout, v):
    """Colour of picture value v as the engine draws it (cel colour times the
    shade's grey level)."""
    at = layout["art_tiles"]
    s = at["shades"]
    t, shade = divmod(v, s)
    if t >= len(at["colors"]):
        return None
    base = at["colors"][t][1]
    level = (2 * s - shade) * 255 // (2 * s)
    return tuple(c * level // 255 for c in base)


# --- shapes ------------------------------------------------------------------

def new(w, h, color=(0, 0, 0, 0)):
    return Image.new("RGBA", (w, h), color)


def _big(w, h):
    return Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))


def _small(img, w, h):
    return img.resize((w, h), Image.LANCZOS)


def rounded(w, h, fill, radius=RADIUS, outline=None, width=0):
    """A w x h anti-aliased rounded rectangle."""
    big = _big(w, h)
    d = ImageDraw.Draw(big)
    r = radius * SS
    if outline is not None and width > 0:
        d.rounded_rectangle((0, 0, w * SS - 1, h * SS - 1), r, fill=outline)
        ws = width * SS
        d.rounded_rectangle((ws, ws, w * SS - 1 - ws, h * SS - 1 - ws), max(r - ws, 0), fill=fill)
    else:
        d.rounded_rectangle((0, 0, w * SS - 1, h * SS - 1), r, fill=fill)
    return _small(big, w, h)


def shape(w, h, painter):
    """Runs painter(draw, s) on a 4x canvas (s = scale) and returns the
    reduced image."""
    big = _big(w, h)
    painter(ImageDraw.Draw(big), SS)
    return _small(big, w, h)


def paste(dst, src, x, y):
    dst.alpha_composite(src, (int(x), int(y)))


def drop_shadow(img, offset=(0, 3), blur=4, alpha=90):
    """img with a soft shadow under it, same size (shadow clipped)."""
    a = img.getchannel("A").point(lambda v: v * alpha // 255)
    sh = Image.new("RGBA", img.size, (0, 0, 0, 0))
    sh.putalpha(a)
    sh = sh.filter(ImageFilter.GaussianBlur(blur))
    out = Image.new("RGBA", img.size, (0, 0, 0, 0))
    out.alpha_composite(sh, (offset[0], offset[1]))
    out.alpha_composite(img)
    return out


def vgradient(w, h, top, bottom):
    g = Image.new("RGB", (1, h))
    for y in range(h):
        g.putpixel((0, y), mix(top, bottom, y / max(h - 1, 1)))
    return g.resize((w, h)).convert("RGBA")


def panel(w, h, fill=PAPER, edge=EDGE, radius=RADIUS, shadow=True, inset=0):
    """The standard panel: paper with an outline, optional soft shadow. inset
    leaves room for the shadow inside the image."""
    m = inset
    body = rounded(w - 2 * m, h - 2 * m, rgba(fill), radius, rgba(edge), 2)
    img = new(w, h)
    paste(img, body, m, m)
    if shadow:
        img = drop_shadow(img)
    return img


def text_size(fnt, text):
    l, t, r, b = fnt.getbbox(text)
    return r - l, b - t, l, t


def draw_text_centered(img, text, fnt, color, cx, cy, stroke=0, stroke_color=None):
    d = ImageDraw.Draw(img)
    w, h, l, t = text_size(fnt, text)
    d.text((cx - w / 2 - l, cy - h / 2 - t), text, font=fnt, fill=color,
           stroke_width=stroke, stroke_fill=stroke_color)


def save(img, rel, fmt="PNG", quality=88):
    path = os.path.join(out_dir(), rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if fmt == "JPEG":
        img.convert("RGB").save(path, "JPEG", quality=quality, optimize=True)
    else:
        img.save(path, "PNG", optimize=True)
    return path


def seeded(name):
    """A random generator seeded from a text, the same on every run."""
    seed = 0
    for ch in name:
        seed = (seed * 131 + ord(ch)) % 2147483647
    return random.Random(seed)
