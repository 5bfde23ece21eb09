#!/usr/bin/python3
"""Makes every image of the game and properties/assets.xml.

Reads tools/layout.json (palette of ArtTiles, grid geometry, sets, sizes) and,
when present, data/properties/puzzles.xml (set pictures are collages of the
set's own puzzle pictures) and data/properties/constants.xml (where the HUD
meters sit on the notepad). Writes PNG and JPEG files under data/images and
data/properties/assets.xml. Same bytes on every run.

    /usr/bin/python3 tools/make_art.py [--out DIR]
"""

import math
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from PIL import Image, ImageDraw, ImageFilter  # noqa: E402

from art_common import (  # noqa: E402
    ACCENT, ACCENT_DARK, BLACK, DATA, DEEP, DEEP2, EDGE, GOLD, INK, INK_SOFT,
    PAPER, PAPER2, RADIUS, RED, SS, TEAL, TEAL_DARK, WHITE, all_sets, darken,
    draw_text_centered, drop_shadow, font, grid_sizes, lighten, load_layout,
    mix, new, out_dir, panel, parse_out, paste, picture_color, read_puzzles, rgba, rounded, save,
    seeded, shape, text_size, vgradient)
import audio_names  # noqa: E402
import picture_to_puzzle  # noqa: E402

W, H = 1024, 768
LAYOUT = load_layout()

# Declarations collected while drawing: (group, folder, name, cols, rows, ext)
DECLS = []

# The pictures of the busy play screen (the cells, their highlights and clue
# numbers, the HUD, the trails, the two buttons) share one texture: they are
# packed into one atlas, and each stays known by its own name as a piece.
ATLAS_FOLDER, ATLAS_NAME, ATLAS_WIDTH = "images/play", "PlayAtlas", 2040
ATLAS_MEMBERS = {}   # name -> (picture, cols, rows), in declaration order
# The pages of the HUD's fonts join them, under the names their descriptors
# load them by (the fonts find them in the catalogue before the files). They
# are read from data/fonts, which tools/make_fonts.py writes: run it first.
ATLAS_FONT_PAGES = ("hud_text", "hud_text2", "hud_title", "hud_title2", "tiny")


def in_play_atlas(folder, name):
    if folder == "images/board":
        return name == "GridNumbers" or re.fullmatch(
            r"G\d+(Tile|Hole|WrongTile|WrongHole|TileHighlight|MarkHighlight|CursorHighlight)", name) is not None
    if folder == "images/hud":
        return True
    return folder == "images/ui" and name in ("sparkle", "options_title", "button_museum")


def declare(group, folder, name, img, cols=1, rows=1, fmt="PNG"):
    if group == "game" and fmt == "PNG" and in_play_atlas(folder, name):
        ATLAS_MEMBERS[name] = (img, cols, rows)
        if len(ATLAS_MEMBERS) == 1:
            DECLS.append((group, ATLAS_FOLDER, ATLAS_NAME, 1, 1))
        return
    ext = "jpg" if fmt == "JPEG" else "png"
    save(img, "%s/%s.%s" % (folder, name, ext), fmt)
    DECLS.append((group, folder, name, cols, rows))


def sheet(cels):
    """Lays equal-sized cels side by side."""
    w, h = cels[0].size
    out = new(w * len(cels), h)
    for i, c in enumerate(cels):
        paste(out, c, i * w, 0)
    return out


def read_constants():
    path = os.path.join(DATA, "properties", "constants.xml")
    out = {}
    if not os.path.exists(path):
        return out
    text = open(path, encoding="utf-8", errors="replace").read()
    for name, value in re.findall(r'([A-Za-z_][A-Za-z0-9_]*)\s*=\s*"(-?[0-9]+)"', text):
        out[name] = int(value)
    return out


CONST = read_constants()


def const(name, default):
    return CONST.get(name, default)


# --- buttons -------------------------------------------------------------------

STATE_COUNT = 4  # cel 0 normal, 1 mouse over, 2 pressed, 3 disabled (or "selected")


def plate(w, h, base, state, radius=RADIUS, hover=0.12, shine_alpha=40):
    """One cel of a raised button plate."""
    if state == 1:
        base = lighten(base, hover)
    elif state == 2:
        base = darken(base, 0.12)
    elif state == 3:
        base = mix(base, (170, 170, 170), 0.7)
    pad = 3
    img = new(w, h)
    bw, bh = w - 2 * pad, h - 2 * pad
    body = rounded(bw, bh, rgba(darken(base, 0.25)), radius)
    top = rounded(bw - 4, bh - 6, rgba(base), max(radius - 2, 2))
    shine = rounded(bw - 8, (bh - 6) // 2, rgba(WHITE, shine_alpha if state != 3 else shine_alpha // 2),
                    max(radius - 4, 2))
    dy = 2 if state == 2 else 0
    paste(img, body, pad, pad + 1)
    paste(img, top, pad + 2, pad + 1 + dy)
    paste(img, shine, pad + 4, pad + 3 + dy)
    return drop_shadow(img, (0, 2), 2, 70)


def plate_sheet(w, h, base, overlay=None, **look):
    cels = []
    for s in range(STATE_COUNT):
        c = plate(w, h, base, s, **look)
        if overlay is not None:
            overlay(c, s)
        cels.append(c)
    return sheet(cels)


def contrast(a, b):
    """Contrast ratio of two colours by their relative luminance (1 to 21)."""
    def luminance(c):
        lin = [v / 255 / 12.92 if v <= 10 else ((v / 255 + 0.055) / 1.055) ** 2.4 for v in c[:3]]
        return 0.2126 * lin[0] + 0.7152 * lin[1] + 0.0722 * lin[2]
    hi, lo = sorted((luminance(a), luminance(b)), reverse=True)
    return (hi + 0.05) / (lo + 0.05)


# The white caption font on a caption plate keeps at least this contrast in
# the normal, mouse-over and pressed cels (4.5 is the least for small text).
CAPTION_CONTRAST = 4.6
CAPTION_LOOK = {"hover": 0.05, "shine_alpha": 12}


def caption_plate_colour(base):
    """The plate colour nearest to base on which white captions read: darkened
    in small steps until the lightest part of every enabled cel (the mouse-over
    cel under its shine) keeps CAPTION_CONTRAST."""
    for step in range(101):
        c = darken(base, step / 100)
        lightest = mix(lighten(c, CAPTION_LOOK["hover"]), WHITE, CAPTION_LOOK["shine_alpha"] / 255)
        if contrast(WHITE, lightest) >= CAPTION_CONTRAST:
            return c
    return BLACK


def caption_plate_sheet(w, h, base):
    return plate_sheet(w, h, caption_plate_colour(base), **CAPTION_LOOK)


def text_overlay(text, size, color=WHITE):
    def paint(img, state):
        f = font("sans_bold", size)
        dy = 2 if state == 2 else 0
        col = color if state != 3 else (235, 235, 235)
        draw_text_centered(img, text, f, rgba(darken(col, 0.55), 120),
                           img.width / 2 + 1, img.height / 2 + 1 + dy)
        draw_text_centered(img, text, f, rgba(col), img.width / 2, img.height / 2 - 1 + dy)
    return paint


# --- pictograms ------------------------------------------------------------------

def icon_brush(d, s, cx, cy, r, color):
    """A filled square tile with a small pen: the reveal tool."""
    d.rounded_rectangle(((cx - r) * s, (cy - r) * s, (cx + r * 0.5) * s, (cy + r * 0.5) * s),
                        r * 0.25 * s, fill=color)
    d.line(((cx + r * 0.2) * s, (cy + r * 0.2) * s, (cx + r) * s, (cy + r) * s),
           fill=color, width=int(r * 0.35 * s))


def icon_cross(d, s, cx, cy, r, color, width=0.3):
    wd = int(r * width * s)
    d.line(((cx - r) * s, (cy - r) * s, (cx + r) * s, (cy + r) * s), fill=color, width=wd)
    d.line(((cx - r) * s, (cy + r) * s, (cx + r) * s, (cy - r) * s), fill=color, width=wd)


def icon_check(d, s, cx, cy, r, color):
    wd = int(r * 0.32 * s)
    pts = [((cx - r) * s, (cy + 0.05 * r) * s), ((cx - 0.3 * r) * s, (cy + 0.7 * r) * s),
           ((cx + r) * s, (cy - 0.75 * r) * s)]
    d.line(pts, fill=color, width=wd, joint="curve")


def tool_button(kind):
    w, h = LAYOUT["image_sizes"]["tool_buttons"]
    cels = []
    for st in range(STATE_COUNT):
        # the disabled cel marks the selected tool: a lit plate, not a grey one
        base = PAPER2 if st != 3 else lighten(GOLD, 0.35)
        if st == 1:
            base = lighten(base, 0.4)
        if st == 2:
            base = darken(base, 0.08)
        c = plate(w, h, base, 0)
        if st == 3:
            ring = shape(w, h, lambda d, s: d.rounded_rectangle(
                (3 * s, 3 * s, (w - 4) * s, (h - 5) * s), RADIUS * s, outline=rgba(ACCENT_DARK), width=3 * s))
            paste(c, ring, 0, 0)
        dy = 2 if st == 2 else 0

        def paint(d, s, kind=kind, dy=dy):
            cx, cy, r = w / 2, h / 2 - 2 + dy, 17
            if kind == "tile":
                d.rounded_rectangle(((cx - r) * s, (cy - r) * s, (cx + r) * s, (cy + r) * s), 5 * s,
                                    fill=rgba(INK))
                d.rounded_rectangle(((cx - r + 4) * s, (cy - r + 3) * s, (cx + r - 4) * s, (cy - 2) * s), 4 * s,
                                    fill=rgba(lighten(INK, 0.18)))
            else:
                d.rounded_rectangle(((cx - r) * s, (cy - r) * s, (cx + r) * s, (cy + r) * s),
                                    4 * s, outline=rgba(INK_SOFT), width=2 * s)
                icon_cross(d, s, cx, cy, r * 0.6, rgba(RED))
        paste(c, shape(w, h, paint), 0, 0)
        cels.append(c)
    return sheet(cels)


# --- logo screen ---------------------------------------------------------------------

LETTER_COLORS = {"B": TEAL, "R": ACCENT, "I": GOLD, "M": TEAL_DARK, "K": INK}
LETTER_WIDTHS = {"B": 88, "R": 84, "I": 91, "M": 91, "K": 92}
LETTER_H = 104


def letter(ch, angle=0.0):
    w = LETTER_WIDTHS[ch]
    f = font("sans_bold", 128)
    big = new(w * SS, LETTER_H * SS)
    fb = font("sans_bold", 128 * SS)
    d = ImageDraw.Draw(big)
    l, t, r, b = fb.getbbox(ch)
    gw, gh = r - l, b - t
    scale_x = min(1.0, (w * SS - 8 * SS) / gw)
    glyph = new(gw + 8 * SS, gh + 8 * SS)
    ImageDraw.Draw(glyph).text((4 * SS - l, 4 * SS - t), ch, font=fb, fill=rgba(LETTER_COLORS[ch]))
    glyph = glyph.resize((int(glyph.width * scale_x), LETTER_H * SS))
    paste(big, glyph, (w * SS - glyph.width) // 2, 0)
    del f, d
    img = big.resize((w, LETTER_H), Image.LANCZOS)
    if angle:
        # tilt about the bottom centre, keeping the image size
        pad = 24
        padded = new(w + 2 * pad, LETTER_H + 2 * pad)
        paste(padded, img, pad, pad)
        rot = padded.rotate(angle, resample=Image.BICUBIC, center=(pad + w / 2, pad + LETTER_H))
        img = rot.crop((pad, pad, pad + w, pad + LETTER_H))
    return img


def simulate_ball(size):
    """The logo ball's centre path as the logo screen moves it."""
    x, y, vx, vy = W / 2 - 740, H / 2 + 350, 4.41, -9.6
    lands = [H / 2 - 101, H / 2 - 102, H / 2 + 4]
    n, squash, dur, path = 0, -1, 0, []
    for _ in range(3000):
        if vx == 0:
            break
        if squash >= 0:
            x += vx / 2
            squash += 1
            if squash >= 3 * dur:
                squash = -1
                vx, vy = (2.76, -2.8) if n == 1 else (1.98, -3.4)
        else:
            x += vx
            y += vy
            vy += 0.1
            if vy > 0 and y >= lands[n]:
                squash, dur = 0, [6, 7, 5][n]
                if n == 2:
                    y, vx, vy = lands[n], 0, 0
                n += 1
        path.append((x + size / 2, y + size / 2))
    return path


BALL = 100


def ball_cels():
    cels = []
    for sx, sy in ((1.0, 1.0), (1.08, 0.88), (1.16, 0.78)):
        def paint(d, s, sx=sx, sy=sy):
            dw, dh = 92 * sx, 92 * sy
            x0 = (BALL - dw) / 2
            y0 = BALL - dh
            d.ellipse((x0 * s, y0 * s, (x0 + dw) * s, BALL * s - 1), fill=rgba(ACCENT))
            # a calm highlight and an outline
            d.ellipse(((x0 + dw * 0.18) * s, (y0 + dh * 0.12) * s,
                       (x0 + dw * 0.52) * s, (y0 + dh * 0.42) * s), fill=rgba(lighten(ACCENT, 0.45)))
            d.ellipse((x0 * s, y0 * s, (x0 + dw) * s, BALL * s - 1), outline=rgba(ACCENT_DARK), width=int(3 * s))
        cels.append(shape(BALL, BALL, paint))
    return sheet(cels)


def trail():
    path = simulate_ball(BALL)
    L, T = W / 2 - 229, H / 2 - 73
    pts = [(px - L, py - T) for px, py in path if px >= L]
    width = int(max(p[0] for p in pts)) + 14
    height = int(max(p[1] for p in pts)) + 14

    def paint(d, s):
        for i, (px, py) in enumerate(pts):
            if i % 6:
                continue
            r = 3.2
            d.ellipse(((px - r) * s, (py - r) * s, (px + r) * s, (py + r) * s),
                      fill=rgba(mix(ACCENT, PAPER, 0.35), 200))
    return shape(width, height, paint)


def logo_assets():
    g = "intro"
    f = font("lib_italic", 26)
    w, h, l, t = text_size(f, "created by")
    img = new(w + 8, h + 8)
    ImageDraw.Draw(img).text((4 - l, 4 - t), "created by", font=f, fill=rgba(INK_SOFT))
    declare(g, "images/logo", "createdby", img)
    for ch in "BRIMK":
        declare(g, "images/logo", ch, letter(ch))
    declare(g, "images/logo", "R_Tilt", letter("R", 9))
    declare(g, "images/logo", "M_Tilt", letter("M", -7))
    declare(g, "images/logo", "Ball", ball_cels(), cols=3)
    declare(g, "images/logo", "Trail", trail())
    f = font("sans_bold", 13)
    img = new(26, 16)
    ImageDraw.Draw(img).text((1, 0), "TM", font=f, fill=rgba(INK_SOFT))
    declare(g, "images/logo", "BrimkoTM", img)


# --- title -----------------------------------------------------------------------------

def mosaic_text(text, cell, colors, rows=11):
    """Text drawn as a picture-logic mosaic: every lit cell of a low-resolution
    rendering becomes a small rounded tile."""
    f = font("sans_bold", rows * 10)
    gap = rows * 3 // 2
    w = int(sum(f.getlength(ch) for ch in text) + gap * (len(text) - 1))
    _, h, _, t = text_size(f, text)
    mask = Image.new("L", (w + 20 + 2 * rows, h + 20 + 2 * rows), 0)
    md = ImageDraw.Draw(mask)
    x = 10 + rows
    for ch in text:
        md.text((x, 10 + rows - t), ch, font=f, fill=255, stroke_width=rows // 3, stroke_fill=255)
        x += f.getlength(ch) + gap
    cols = int(round(mask.width * rows / mask.height))
    small = mask.resize((cols, rows + 2), Image.BOX)
    img = new(cols * cell + 12, (rows + 2) * cell + 12)
    tiles = {}
    for y in range(small.height):
        for x in range(small.width):
            if small.getpixel((x, y)) > 110:
                c = colors[(x * 7 + y * 3) % len(colors)] if len(colors) > 1 else colors[0]
                c = mix(c, lighten(c, 0.25), (y / small.height))
                key = c
                if key not in tiles:
                    tiles[key] = rounded(cell - 2, cell - 2, rgba(c), 3)
                paste(img, tiles[key], 6 + x * cell + 1, 6 + y * cell + 1)
    return drop_shadow(img, (0, 4), 5, 110)


def title_assets():
    # background: deep teal with a faint oversized board pattern
    bg = vgradient(W, H, DEEP2, DEEP)
    rng = seeded("title")
    over = new(W, H)
    d = ImageDraw.Draw(over)
    cell = 48
    for y in range(0, H, cell):
        for x in range(0, W, cell):
            if rng.random() < 0.16:
                d.rounded_rectangle((x + 3, y + 3, x + cell - 4, y + cell - 4), 6,
                                    fill=rgba(WHITE, rng.choice((10, 14, 18))))
    for x in range(0, W, cell):
        d.line((x, 0, x, H), fill=rgba(WHITE, 8))
    for y in range(0, H, cell):
        d.line((0, y, W, y), fill=rgba(WHITE, 8))
    bg.alpha_composite(over)
    declare("persistent", "images/title", "TitleBackground", bg, fmt="JPEG")
    # Under a dialog that hides the screen it was opened from: the same table,
    # softened (it is drawn stretched to the screen) and a little darker.
    soft = bg.convert("RGB").resize((W // 4, H // 4), Image.LANCZOS)
    soft = Image.blend(soft, Image.new("RGB", soft.size, darken(DEEP, 0.5)), 0.25)
    declare("persistent", "images/title", "DialogBackdrop", soft.convert("RGBA"), fmt="JPEG")

    logo = mosaic_text("TILVORA", 9, [PAPER, lighten(GOLD, 0.3), lighten(ACCENT, 0.3)], rows=15)
    six = mosaic_text("6", 9, [ACCENT], rows=15)
    img = new(logo.width + six.width + 30, max(logo.height, six.height) + 40)
    paste(img, logo, 0, 0)
    paste(img, six, logo.width + 30, 0)
    f = font("lib_italic", 22)
    draw_text_centered(img, "a picture logic journey", f, rgba(lighten(PAPER, 0.1), 220),
                       img.width / 2, img.height - 20)
    # The main menu shows the logo too, after the intro group is released.
    declare("persistent", "images/title", "GameLogo", img)

    bw, bh = 420, 30
    base = rounded(bw, bh, rgba(darken(DEEP, 0.35)), bh // 2, rgba(lighten(DEEP2, 0.25)), 2)
    declare("intro", "images/title", "Loadingbar_base", base)

    def top_paint(d, s):
        d.rounded_rectangle((4 * s, 4 * s, (bw - 5) * s, (bh - 5) * s), (bh // 2 - 4) * s, fill=rgba(GOLD))
        d.rounded_rectangle((8 * s, 7 * s, (bw - 9) * s, (bh // 2) * s), (bh // 4) * s,
                            fill=rgba(lighten(GOLD, 0.4)))
    declare("intro", "images/title", "Loadingbar_Top", shape(bw, bh, top_paint))
    # One rule for buttons: a captioned button is a blank plate and the game
    # writes its caption; the title's play button is a bare image button that
    # has no caption, so its word is part of its image.
    declare("intro", "images/title", "play_game_btn",
            plate_sheet(220, 64, ACCENT, text_overlay("Play", 30)), cols=STATE_COUNT)


# --- cursors -----------------------------------------------------------------------------

def cursor_assets():
    g = "persistent"

    def arrow(d, s):
        pts = [(2, 2), (2, 24), (8, 19), (12, 28), (16, 26), (12, 18), (20, 18)]
        d.polygon([(x * s, y * s) for x, y in pts], fill=rgba(WHITE), outline=rgba(INK), width=int(1.5 * s))
    declare(g, "images/cursors", "custom_pointer", shape(32, 32, arrow))

    def hand(d, s, closed=False):
        ink = rgba(INK)
        fill = rgba(WHITE)
        if not closed:
            d.rounded_rectangle((10 * s, 1 * s, 15 * s, 18 * s), 2.5 * s, fill=fill, outline=ink, width=int(1.5 * s))
        tops = (12, 13, 14) if not closed else (10, 10, 10)
        for i, top in enumerate(tops):
            x = 15 + i * 4.5
            d.rounded_rectangle((x * s, top * s, (x + 5) * s, 22 * s), 2.5 * s, fill=fill, outline=ink,
                                width=int(1.5 * s))
        if closed:
            d.rounded_rectangle((10 * s, 10 * s, 15 * s, 22 * s), 2.5 * s, fill=fill, outline=ink,
                                width=int(1.5 * s))
        d.rounded_rectangle((8 * s, 16 * s, 29 * s, 30 * s), 6 * s, fill=fill, outline=ink, width=int(1.5 * s))
        d.rectangle((10 * s, 16 * s, 27 * s, 20 * s), fill=fill)
        d.polygon([(3 * s, 17 * s), (7 * s, 15 * s), (11 * s, 22 * s), (9 * s, 26 * s)], fill=fill,
                  outline=ink, width=int(1.5 * s))
    # config.xml places the hot spots: the hand's finger tip at (9, 2), the
    # grabbing hand's palm at (12, 10), the text beam's middle at (8, 12)
    open_hand = shape(32, 32, hand)
    declare(g, "images/cursors", "custom_hand", shift(open_hand, -3, 0))
    fist = shape(32, 32, lambda d, s: hand(d, s, True)).resize((24, 24), Image.LANCZOS)
    declare(g, "images/cursors", "custom_dragging", shift(fist, -4, -5, 32))

    def beam(d, s):
        for col, wd in ((WHITE, 5), (INK, 2)):
            d.line((8 * s, 3 * s, 8 * s, 21 * s), fill=rgba(col), width=int(wd * s))
            d.line((4 * s, 2 * s, 12 * s, 2 * s), fill=rgba(col), width=int(wd * s))
            d.line((4 * s, 22 * s, 12 * s, 22 * s), fill=rgba(col), width=int(wd * s))
    declare(g, "images/cursors", "custom_text", shape(32, 32, beam))

    # pictures for the play board's tool cursors (scripts "brushcursor" and
    # "shovelcursor"): the tool's tip is the image's top-left corner
    def brush(d, s):
        d.line((14 * s, 14 * s, 36 * s, 36 * s), fill=rgba(darken((150, 110, 70), 0.1)), width=int(6 * s))
        d.line((14 * s, 14 * s, 36 * s, 36 * s), fill=rgba((190, 140, 90)), width=int(3 * s))
        d.polygon([(1 * s, 1 * s), (8 * s, 3 * s), (17 * s, 12 * s), (12 * s, 17 * s), (3 * s, 8 * s)],
                  fill=rgba(INK), outline=rgba(WHITE), width=int(1.5 * s))
        d.polygon([(11 * s, 9 * s), (18 * s, 11 * s), (11 * s, 18 * s), (9 * s, 11 * s)], fill=rgba(INK_SOFT))
    declare("game", "images/cursors", "cursor_brush", shape(40, 40, brush))

    def shovel(d, s):
        d.line((12 * s, 12 * s, 34 * s, 34 * s), fill=rgba(darken((150, 110, 70), 0.1)), width=int(5 * s))
        d.line((12 * s, 12 * s, 34 * s, 34 * s), fill=rgba((190, 140, 90)), width=int(2.5 * s))
        d.line((30 * s, 38 * s, 38 * s, 30 * s), fill=rgba(INK), width=int(4 * s))
        d.polygon([(1 * s, 1 * s), (11 * s, 4 * s), (16 * s, 9 * s), (9 * s, 16 * s), (4 * s, 11 * s)],
                  fill=rgba((170, 178, 186)), outline=rgba(INK), width=int(2 * s))
    declare("game", "images/cursors", "cursor_shovel", shape(40, 40, shovel))


def shift(img, dx, dy, size=None):
    out = new(size or img.width, size or img.height)
    out.alpha_composite(img, (max(dx, 0), max(dy, 0)), (max(-dx, 0), max(-dy, 0)))
    return out


# --- board -----------------------------------------------------------------------------

def board_assets():
    g = "game"
    for n in grid_sizes(LAYOUT):
        gr = LAYOUT["grids"][str(n)]
        t, ox, oy = gr["tile"], gr["offset_x"], gr["offset_y"]
        b = n * t
        w, h = ox + b, oy + b
        img = new(w, h)
        # clue panels: paper, with every other line lightly tinted for reading
        paste(img, rounded(w, h, rgba(PAPER2), RADIUS, rgba(EDGE), 2), 0, 0)
        d = ImageDraw.Draw(img)
        for i in range(n):
            if i % 2 == 0:
                d.rectangle((ox + i * t, 4, ox + (i + 1) * t - 1, oy - 1), fill=rgba(mix(PAPER2, PAPER, 0.55)))
                d.rectangle((4, oy + i * t, ox - 1, oy + (i + 1) * t - 1), fill=rgba(mix(PAPER2, PAPER, 0.55)))
        # the cells
        d.rectangle((ox, oy, w - 1, h - 1), fill=rgba(PAPER))
        thin = rgba(mix(PAPER, INK_SOFT, 0.35))
        thick = rgba(mix(PAPER, INK, 0.6))
        for i in range(n + 1):
            major = i % 5 == 0 or i == n
            col = thick if major else thin
            wd = 2 if major else 1
            x = ox + i * t - (1 if major and i == n else 0)
            y = oy + i * t - (1 if major and i == n else 0)
            d.line((x, oy, x, h - 1), fill=col, width=wd)
            d.line((ox, y, w - 1, y), fill=col, width=wd)
            if major:
                d.line((x, 6, x, oy), fill=rgba(mix(PAPER2, INK_SOFT, 0.3)), width=1)
                d.line((6, y, ox, y), fill=rgba(mix(PAPER2, INK_SOFT, 0.3)), width=1)
        # the outer frame keeps the rounded corners of the panel
        corners = rounded(w, h, rgba(WHITE), RADIUS).getchannel("A")
        img.putalpha(Image.composite(img.getchannel("A"), corners, corners))
        frame = rounded(w, h, (0, 0, 0, 0), RADIUS, rgba(EDGE), 2)
        paste(img, frame, 0, 0)
        declare(g, "images/board", "Grid%d" % n, img)

        rr = max(2, t // 8)
        declare(g, "images/board", "G%dTileHighlight" % n,
                rounded(t, t, rgba(ACCENT, 110), rr, rgba(ACCENT_DARK, 170), 2 if t > 30 else 1))

        def mark(d, s, t=t):
            d.rounded_rectangle((0, 0, t * s - 1, t * s - 1), rr * s, fill=rgba(TEAL, 70))
            icon_cross(d, s, t / 2, t / 2, t * 0.22, rgba(TEAL_DARK, 200), 0.35)
        declare(g, "images/board", "G%dMarkHighlight" % n, shape(t, t, mark))
        wd = 3 if t > 30 else 2
        declare(g, "images/board", "G%dCursorHighlight" % n,
                rounded(t, t, rgba(WHITE, 40), rr, rgba(TEAL_DARK, 230), wd))

        # cell pictures for the tile scripts: a revealed tile, a marked hole,
        # and the two wrong results
        def tile(d, s, t=t, col=INK):
            m = max(1, t // 16)
            d.rounded_rectangle((m * s, m * s, (t - m) * s - 1, (t - m) * s - 1), rr * s, fill=rgba(col))
            d.rounded_rectangle(((m + t * 0.1) * s, (m + t * 0.08) * s, (t - m - t * 0.1) * s, (t * 0.42) * s),
                                rr * s, fill=rgba(lighten(col, 0.18)))
        declare(g, "images/board", "G%dTile" % n, shape(t, t, tile))
        declare(g, "images/board", "G%dWrongTile" % n, shape(t, t, lambda d, s, t=t: tile(d, s, t, RED)))

        def hole(d, s, t=t, col=INK_SOFT):
            icon_cross(d, s, t / 2, t / 2, t * 0.2, rgba(col), 0.3)
        declare(g, "images/board", "G%dHole" % n, shape(t, t, hole))
        declare(g, "images/board", "G%dWrongHole" % n, shape(t, t, lambda d, s, t=t: hole(d, s, t, RED)))

        sg = gr["small_grid"]
        declare(g, "images/select", "SmallGrid%d" % n, small_grid(n, sg))

    grid_numbers()


def small_grid(n, size):
    cell = (size - 6) / n
    img = new(size, size)
    paste(img, rounded(size, size, rgba(PAPER), 4, rgba(INK_SOFT), 3), 0, 0)
    d = ImageDraw.Draw(img)
    for i in range(1, n):
        p = int(round(3 + i * cell))
        col = rgba(mix(PAPER, INK_SOFT, 0.55 if i % 5 == 0 else 0.22))
        d.line((p, 3, p, size - 4), fill=col)
        d.line((3, p, size - 4, p), fill=col)
    return img


def grid_numbers():
    gn = LAYOUT["grid_numbers"]
    cw, ch = gn["cel_width"], gn["cel_height"]
    img = new(25 * cw, 8 * ch)
    roles = [  # fill, outline
        (ACCENT_DARK, None),              # highlighted line
        (INK, None),                      # normal
        (mix(PAPER2, INK_SOFT, 0.55), None),  # satisfied
        (WHITE, INK),                     # stroke counter, over tiles
    ]
    for block, size in ((0, 16), (1, 15)):
        for role, (fill, outline) in enumerate(roles):
            row = block * 4 + role
            for v in range(1, 26):
                text = str(v)
                f = font("cond_bold", size * SS)
                cel = new(cw * SS, ch * SS)
                d = ImageDraw.Draw(cel)
                w, h, l, t = text_size(f, text)
                sx = min(1.0, (cw - 1) * SS / (w + (4 * SS if outline else 0)))
                layer = new(w + 8 * SS, h + 8 * SS)
                ImageDraw.Draw(layer).text((4 * SS - l, 4 * SS - t), text, font=f, fill=rgba(fill),
                                           stroke_width=(2 * SS if outline else 0),
                                           stroke_fill=(rgba(outline) if outline else None))
                if sx < 1.0:
                    layer = layer.resize((int(layer.width * sx), layer.height), Image.LANCZOS)
                paste(cel, layer, (cel.width - layer.width) // 2, (cel.height - layer.height) // 2)
                del d
                small = cel.resize((cw, ch), Image.LANCZOS)
                paste(img, small, (v - 1) * cw, row * ch)
    declare("game", "images/board", "GridNumbers", img, cols=25, rows=8)


def art_tiles():
    """The mosaic cels. Each tile is framed by a grout line darker than the
    tile itself, and the lighter a colour, the darker its grout: white and
    pale tiles would otherwise vanish on the cream board."""
    at = LAYOUT["art_tiles"]
    cols, rows, cel = at["cols"], at["rows"], at["cel_size"]
    img = new(cols * cel, rows * cel)
    d = ImageDraw.Draw(img)
    e = max(2, cel // 16)
    for i, (name, rgb) in enumerate(at["colors"]):
        x, y = (i % cols) * cel, (i // cols) * cel
        c = tuple(rgb)
        lightness = (0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]) / 255
        grout = darken(c, 0.25 + 0.35 * max(0.0, lightness - 0.5) * 2)
        d.rectangle((x, y, x + cel - 1, y + cel - 1), fill=rgba(grout))
        inner = (x + e, y + e, x + cel - 1 - e, y + cel - 1 - e)
        d.rectangle(inner, fill=rgba(c))
        # a faint bevel inside the grout gives each tile its relief
        d.rectangle((inner[0], inner[1], inner[2], inner[1] + e - 1), fill=rgba(lighten(c, 0.12)))
        d.rectangle((inner[0], inner[1], inner[0] + e - 1, inner[3]), fill=rgba(lighten(c, 0.12)))
        d.rectangle((inner[0], inner[3] - e + 1, inner[2], inner[3]), fill=rgba(darken(c, 0.10)))
        d.rectangle((inner[2] - e + 1, inner[1], inner[2], inner[3]), fill=rgba(darken(c, 0.10)))
    declare("game", "images/board", "ArtTiles", img, cols=cols, rows=rows)


def notepad_page():
    """A blank page of the HUD's notepad: ruled lines, a margin, binding rings."""
    nw, nh = LAYOUT["image_sizes"]["notepad"]
    img = new(nw, nh)
    body = rounded(nw - 8, nh + 20, rgba(PAPER), RADIUS, rgba(EDGE), 2)
    paste(img, body, 8, 12)
    d = ImageDraw.Draw(img)
    # ruled lines and a margin, like a page of a notepad
    for y in range(60, nh, 28):
        d.line((20, y, nw - 10, y), fill=rgba(mix(PAPER, TEAL, 0.12)))
    d.line((38, 14, 38, nh), fill=rgba(mix(PAPER, ACCENT, 0.25)))
    # binding rings
    for x in range(36, nw - 10, 34):
        d.ellipse((x - 6, 4, x + 6, 22), outline=rgba(INK_SOFT), width=3)
        d.ellipse((x - 3, 15, x + 3, 21), fill=rgba(darken(PAPER2, 0.2)))
    return drop_shadow(img, (-3, 0), 5, 90)


def hud_assets():
    g = "game"
    img = notepad_page()
    # the two meter areas
    mw, mh = LAYOUT["image_sizes"]["hint_meter_area"]
    hx, hy = const("hint_meter_x", 20), const("hint_meter_y", 150)
    paste(img, meter_box(mw, mh, GOLD), hx, hy)
    mw, mh = LAYOUT["image_sizes"]["mistake_meter_area"]
    mx, my = const("mistake_meter_x", 20), const("mistake_meter_y", 290)
    paste(img, meter_box(mw, mh, RED), mx, my)
    declare(g, "images/hud", "notepad", img)

    # hint icon: a gem that fills as it charges; cels - 1 = most hints of a size
    steps = max(LAYOUT["grids"][str(n)]["hints"] for n in grid_sizes(LAYOUT))
    cels = []
    size = min(56, 220 // max(1, const("max_hints", 3)) - 8)
    for i in range(steps + 1):
        frac = i / steps
        cels.append(hint_cel(size, frac, i == steps))
    declare(g, "images/hud", "hintLarge", sheet(cels), cols=steps + 1)

    for name, size in (("chanceLarge", 42), ("chanceSmall", 30)):
        declare(g, "images/hud", name, sheet([chance_cel(size, False), chance_cel(size, True)]), cols=2)

    declare(g, "images/hud", "tile_tool_btn", tool_button("tile"), cols=STATE_COUNT)
    declare(g, "images/hud", "mark_tool_btn", tool_button("mark"), cols=STATE_COUNT)


def meter_box(w, h, color):
    img = rounded(w, h, rgba(mix(PAPER, color, 0.10)), RADIUS, rgba(mix(EDGE, color, 0.35)), 2)
    d = ImageDraw.Draw(img)
    d.line((16, 44, w - 16, 44), fill=rgba(mix(PAPER, color, 0.45)), width=1)
    return img


def hint_cel(size, frac, full):
    def paint(d, s):
        c = size / 2
        r = size * 0.40
        pts = [(c, c - r), (c + r * 0.87, c - r * 0.2), (c + r * 0.5, c + r), (c - r * 0.5, c + r),
               (c - r * 0.87, c - r * 0.2)]
        if full:
            d.ellipse((0, 0, size * s - 1, size * s - 1), fill=rgba(GOLD, 70))
        d.polygon([(x * s, y * s) for x, y in pts], fill=rgba(mix(PAPER2, INK_SOFT, 0.25)))
    base = shape(size, size, paint)
    if frac > 0:
        fill = shape(size, size, lambda d, s: d.polygon(
            [(x * s, y * s) for x, y in [(size / 2, size * 0.1), (size * 0.848, size * 0.42),
                                         (size * 0.7, size * 0.9), (size * 0.3, size * 0.9),
                                         (size * 0.152, size * 0.42)]],
            fill=rgba(GOLD if full else mix(GOLD, PAPER, 0.25))))
        top = int(size * 0.1 + (size * 0.8) * (1 - frac))
        mask = Image.new("L", (size, size), 0)
        ImageDraw.Draw(mask).rectangle((0, top, size, size), fill=255)
        clipped = new(size, size)
        clipped.paste(fill, (0, 0), mask)
        base.alpha_composite(clipped)
    outline = shape(size, size, lambda d, s: d.polygon(
        [(x * s, y * s) for x, y in [(size / 2, size * 0.1), (size * 0.848, size * 0.42),
                                     (size * 0.7, size * 0.9), (size * 0.3, size * 0.9),
                                     (size * 0.152, size * 0.42)]],
        outline=rgba(darken(GOLD, 0.35) if frac > 0 else INK_SOFT), width=int(2 * s)))
    base.alpha_composite(outline)
    if full:
        shine = shape(size, size, lambda d, s: d.polygon(
            [(x * s, y * s) for x, y in [(size / 2, size * 0.18), (size * 0.7, size * 0.42),
                                         (size * 0.5, size * 0.42)]], fill=rgba(WHITE, 170)))
        base.alpha_composite(shine)
    return base


def chance_cel(size, used):
    def paint(d, s):
        m = size * 0.1
        if used:
            d.ellipse((m * s, m * s, (size - m) * s, (size - m) * s), fill=rgba(RED))
            icon_cross(d, s, size / 2, size / 2, size * 0.2, rgba(WHITE), 0.35)
        else:
            d.ellipse((m * s, m * s, (size - m) * s, (size - m) * s), fill=rgba(mix(PAPER, TEAL, 0.15)),
                      outline=rgba(TEAL), width=int(max(2, size / 14) * s))
    return shape(size, size, paint)


# --- menus and dialogs ---------------------------------------------------------------

def menu_assets():
    g = "game"
    # caption plates: the code draws the caption over them
    primary = [("options_title", TEAL), ("button_menu", TEAL), ("button_desk", TEAL),
               ("button_museum", TEAL), ("button_close", TEAL), ("button_play", ACCENT),
               ("button_ok", ACCENT), ("button_yes", ACCENT), ("button_no", INK_SOFT),
               ("button_cancel", INK_SOFT), ("button_quit", RED), ("button_delete", RED)]
    for name, color in primary:
        declare(g, "images/ui", name, caption_plate_sheet(160, 46, color), cols=STATE_COUNT)
    declare(g, "images/ui", "menubutton", plate_sheet(190, 38, PAPER2), cols=STATE_COUNT)

    pw, ph = LAYOUT["image_sizes"]["profile_btn"]
    cels = []
    for st in range(STATE_COUNT):
        base = [PAPER, lighten(GOLD, 0.55), lighten(GOLD, 0.25), (200, 200, 200)][st]
        c = rounded(pw, ph, rgba(base), RADIUS, rgba(GOLD if st == 2 else EDGE), 3 if st == 2 else 2)
        cels.append(drop_shadow(c, (0, 2), 2, 60) if st != 3 else c)
    declare(g, "images/ui", "profile_btn", sheet(cels), cols=STATE_COUNT)

    # the code draws the caption ("OK") over these
    declare(g, "images/ui", "profile_ok_btn", caption_plate_sheet(44, 44, TEAL), cols=STATE_COUNT)
    declare(g, "images/ui", "enter_name_btn", caption_plate_sheet(44, 44, ACCENT), cols=STATE_COUNT)

    dw, dh = LAYOUT["image_sizes"]["Dialog"]
    dlg = panel(dw, dh, inset=8)
    d = ImageDraw.Draw(dlg)
    ty = const("dialog_title_y", 40)
    d.line((40, ty + 44, dw - 40, ty + 44), fill=rgba(EDGE), width=2)
    declare(g, "images/ui", "Dialog", dlg)
    # The name card: the prompt is centred at y 75 and the OK button at
    # (250, 82), so the card is narrow enough for the prompt to end before
    # the button; the well shows where the name goes (field at (30, 90),
    # 200 x 35).
    card = panel(280, 140, inset=6)
    ImageDraw.Draw(card).rounded_rectangle((27, 88, 226, 126), 6, fill=rgba(mix(PAPER, EDGE, 0.35)),
                                           outline=rgba(EDGE), width=2)
    declare(g, "images/ui", "EnterName", card)

    # check boxes
    def box(checked, over):
        def paint(d, s):
            edge = TEAL_DARK if over else INK_SOFT
            fill = lighten(TEAL, 0.75) if over else WHITE
            d.rounded_rectangle((3 * s, 3 * s, 29 * s, 29 * s), 6 * s, fill=rgba(fill), outline=rgba(edge),
                                width=int(2.5 * s))
            if checked:
                icon_check(d, s, 16, 16, 8.5, rgba(TEAL_DARK))
        return shape(32, 32, paint)
    declare(g, "images/ui", "Checkbox", box(False, False))
    declare(g, "images/ui", "Checkbox_hover", box(False, True))
    declare(g, "images/ui", "Checkbox_checked", box(True, False))
    declare(g, "images/ui", "Checkbox_Checked_hover", box(True, True))

    def track(d, s):
        d.rounded_rectangle((4 * s, 12 * s, 296 * s, 20 * s), 4 * s, fill=rgba(mix(PAPER2, INK_SOFT, 0.35)))
        d.rounded_rectangle((5 * s, 13 * s, 295 * s, 16 * s), 2 * s, fill=rgba(mix(PAPER2, INK_SOFT, 0.6)))
    declare(g, "images/ui", "Slider", shape(300, 32, track))

    def thumb(d, s):
        d.rounded_rectangle((2 * s, 2 * s, 22 * s, 30 * s), 6 * s, fill=rgba(ACCENT), outline=rgba(ACCENT_DARK),
                            width=int(2 * s))
        for x in (9, 12, 15):
            d.line((x * s, 11 * s, x * s, 21 * s), fill=rgba(lighten(ACCENT, 0.5)), width=int(1.2 * s))
    declare(g, "images/ui", "Slider_Thumb", shape(24, 32, thumb))

    def note(d, s):
        d.ellipse((6 * s, 22 * s, 16 * s, 31 * s), fill=rgba(INK))
        d.ellipse((20 * s, 19 * s, 30 * s, 28 * s), fill=rgba(INK))
        d.line((15 * s, 27 * s, 15 * s, 7 * s), fill=rgba(INK), width=int(2.5 * s))
        d.line((29 * s, 24 * s, 29 * s, 4 * s), fill=rgba(INK), width=int(2.5 * s))
        d.polygon([(14 * s, 6 * s), (30 * s, 2 * s), (30 * s, 8 * s), (14 * s, 12 * s)], fill=rgba(INK))
    declare(g, "images/ui", "IconMusicVolume", shape(36, 36, note))

    def speaker(d, s):
        d.polygon([(4 * s, 13 * s), (11 * s, 13 * s), (19 * s, 6 * s), (19 * s, 30 * s), (11 * s, 23 * s),
                   (4 * s, 23 * s)], fill=rgba(INK))
        for r in (6, 11):
            d.arc(((19 - r) * s, (18 - r) * s, (19 + r) * s, (18 + r) * s), -50, 50, fill=rgba(INK),
                  width=int(2.5 * s))
    declare(g, "images/ui", "IconSoundVolume", shape(36, 36, speaker))

    # text plaque ("textends") and text-box frame pieces for the scripts
    ph2 = 48
    pl = rounded(2 * RADIUS + 4, ph2, rgba(PAPER), RADIUS, rgba(EDGE), 2)
    declare(g, "images/ui", "plaque_left", pl.crop((0, 0, RADIUS + 2, ph2)))
    declare(g, "images/ui", "plaque_center", pl.crop((RADIUS + 2, 0, RADIUS + 4, ph2)))
    declare(g, "images/ui", "plaque_right", pl.crop((RADIUS + 4, 0, 2 * RADIUS + 4, ph2)))
    fr = rounded(60, 60, rgba(PAPER), RADIUS, rgba(EDGE), 2)
    pieces = {"lt": (0, 0, 20, 20), "ct": (20, 0, 40, 20), "rt": (40, 0, 60, 20),
              "lc": (0, 20, 20, 40), "rc": (40, 20, 60, 40),
              "lb": (0, 40, 20, 60), "cb": (20, 40, 40, 60), "rb": (40, 40, 60, 60)}
    for k, box_ in pieces.items():
        declare(g, "images/ui", "frame_" + k, fr.crop(box_))

    # a pop-up card for notices and tutorial pictures (room for button_ok
    # centred 74 pixels above its bottom)
    declare(g, "images/ui", "popup_card", panel(440, 300, inset=6))
    declare(g, "images/ui", "letter_paper", letter_paper(620, 560))
    declare(g, "images/ui", "tutorial_reveal", tutorial_picture("reveal"))
    declare(g, "images/ui", "tutorial_mark", tutorial_picture("mark"))
    declare(g, "images/ui", "white", new(16, 16, rgba(WHITE)))
    declare(g, "images/ui", "sparkle", sparkle(24))
    stars = []
    for color in (GOLD, TEAL, ACCENT):
        stars.append(star(40, color, False))
        stars.append(star(40, color, True))
    for i, name in enumerate(("star_complete", "star_hint", "star_mistake")):
        declare(g, "images/ui", name, sheet([stars[2 * i], stars[2 * i + 1]]), cols=2)


def front_assets():
    """Plates of the front end: the main menu's buttons, its player link and
    the page turners of the tips, credits and story letters. White captions
    are drawn over them by the code, so each keeps caption contrast."""
    g = "game"
    declare(g, "images/ui", "main_play_btn", caption_plate_sheet(300, 54, ACCENT), cols=STATE_COUNT)
    declare(g, "images/ui", "main_menu_btn", caption_plate_sheet(300, 54, TEAL), cols=STATE_COUNT)
    declare(g, "images/ui", "main_link_btn", caption_plate_sheet(240, 40, INK_SOFT), cols=STATE_COUNT)
    declare(g, "images/ui", "page_next_btn", caption_plate_sheet(160, 46, ACCENT), cols=STATE_COUNT)
    declare(g, "images/ui", "page_back_btn", caption_plate_sheet(160, 46, INK_SOFT), cols=STATE_COUNT)


def tutorial_picture(kind):
    """A mouse with the button to press lit, and a stroke of cells showing
    what that button does: tiles for the reveal tool, crosses for marks."""
    w, h = 220, 120

    def paint(d, s):
        # the mouse
        mx, my = 20, 18
        d.rounded_rectangle((mx * s, my * s, (mx + 54) * s, (my + 84) * s), 26 * s, fill=rgba(WHITE),
                            outline=rgba(INK), width=int(2.5 * s))
        left = kind == "reveal"
        lit = rgba(ACCENT)
        d.pieslice((mx * s, my * s, (mx + 54) * s, (my + 54) * s), 180, 270, fill=lit if left else rgba(WHITE))
        d.pieslice((mx * s, my * s, (mx + 54) * s, (my + 54) * s), 270, 360, fill=rgba(WHITE) if left else lit)
        d.rounded_rectangle((mx * s, my * s, (mx + 54) * s, (my + 84) * s), 26 * s, outline=rgba(INK),
                            width=int(2.5 * s))
        d.line(((mx + 27) * s, my * s, (mx + 27) * s, (my + 27) * s), fill=rgba(INK), width=int(2 * s))
        d.line((mx * s, (my + 27) * s, (mx + 54) * s, (my + 27) * s), fill=rgba(INK), width=int(2 * s))
        # the stroke over four cells
        cx, cy, t = 96, 44, 28
        for i in range(4):
            x0 = cx + i * t
            d.rectangle((x0 * s, cy * s, (x0 + t) * s, (cy + t) * s), fill=rgba(PAPER),
                        outline=rgba(mix(PAPER, INK_SOFT, 0.5)), width=int(1 * s))
            if kind == "reveal":
                d.rounded_rectangle(((x0 + 2) * s, (cy + 2) * s, (x0 + t - 2) * s, (cy + t - 2) * s), 4 * s,
                                    fill=rgba(INK))
            else:
                icon_cross(d, s, x0 + t / 2, cy + t / 2, t * 0.22, rgba(INK_SOFT), 0.3)
        # the drag arrow under the cells
        ay = cy + t + 14
        d.line(((cx + 6) * s, ay * s, (cx + 4 * t - 10) * s, ay * s), fill=rgba(ACCENT_DARK), width=int(3 * s))
        d.polygon([((cx + 4 * t - 2) * s, ay * s), ((cx + 4 * t - 12) * s, (ay - 6) * s),
                   ((cx + 4 * t - 12) * s, (ay + 6) * s)], fill=rgba(ACCENT_DARK))
    return shape(w, h, paint)


def letter_paper(w, h):
    """The sheet of the tips, credits and letters: a rule under the heading
    (at 38 from the top) and a few faint mosaic tiles in two corners. No
    ruled lines: the text's line spacing would not meet them."""
    paper = (250, 246, 236)
    img = panel(w, h, fill=paper, inset=8)
    d = ImageDraw.Draw(img)
    d.line((50, 86, w - 50, 86), fill=rgba(mix(paper, TEAL, 0.35)), width=2)
    colours = [TEAL, ACCENT, GOLD]
    t = 14
    for r, row in enumerate(["110", "100"]):
        for c, cell in enumerate(row):
            if cell == "1":
                tile = rounded(t - 3, t - 3, rgba(mix(paper, colours[(r + c) % 3], 0.45)), 3)
                paste(img, tile, 26 + c * t, 26 + r * t)
                paste(img, tile, w - 26 - (c + 1) * t + 3, h - 26 - (r + 1) * t + 3)
    return img


def sparkle(size):
    def paint(d, s):
        c = size / 2
        pts = []
        for i in range(8):
            r = size * (0.48 if i % 2 == 0 else 0.12)
            a = math.pi / 4 * i
            pts.append(((c + r * math.sin(a)) * s, (c - r * math.cos(a)) * s))
        d.polygon(pts, fill=rgba(WHITE))
    img = shape(size, size, paint)
    glow = img.filter(ImageFilter.GaussianBlur(2))
    out = new(size, size)
    out.alpha_composite(glow)
    out.alpha_composite(img)
    return out


def star(size, color, lit):
    def paint(d, s):
        c = size / 2
        pts = []
        for i in range(10):
            r = size * (0.46 if i % 2 == 0 else 0.2)
            a = math.pi / 5 * i
            pts.append(((c + r * math.sin(a)) * s, (c + 2 - r * math.cos(a)) * s))
        if lit:
            d.polygon(pts, fill=rgba(color), outline=rgba(darken(color, 0.3)), width=int(2 * s))
        else:
            d.polygon(pts, fill=rgba(WHITE, 60), outline=rgba(mix(color, (150, 150, 150), 0.7)), width=int(2 * s))
    return shape(size, size, paint)


# --- selection screens -------------------------------------------------------------

EMBLEMS = {"garden": "\u273f", "farmyard": "\u2302", "kitchen": "\u2615", "harbour": "\u2693",
           "carnival": "\u266b", "observatory": "\u2605", "introduction": "\u2714",
           "sketchbook": "\u270e", "toybox": "\u2680", "wildlife": "paw", "wonders": "\u2656",
           "attic": "\u26b1"}


def draw_emblem(img, emblem, size, color, cx, cy):
    """A set's emblem centred on (cx, cy), about size pixels tall: a glyph of
    the sans font, or "paw", a paw print drawn as shapes (no font has one)."""
    if emblem != "paw":
        draw_text_centered(img, emblem, font("sans", size), color, cx, cy)
        return
    u = size / 10.0
    side = int(size * 1.2)
    c = side / 2.0

    def paw(d, s):
        d.ellipse(((c - 2.6 * u) * s, (c - 0.4 * u) * s, (c + 2.6 * u) * s, (c + 3.8 * u) * s), fill=color)
        for tx, ty in ((-3.4, -1.6), (-1.3, -3.6), (1.3, -3.6), (3.4, -1.6)):
            d.ellipse(((c + (tx - 1.1) * u) * s, (c + (ty - 1.4) * u) * s,
                       (c + (tx + 1.1) * u) * s, (c + (ty + 1.4) * u) * s), fill=color)
    stamp = shape(side, side, paw)
    x, y = int(round(cx - c)), int(round(cy - c))
    # alpha_composite wants the stamp inside the image: crop what overhangs
    left, top = max(0, -x), max(0, -y)
    right, bottom = min(side, img.width - x), min(side, img.height - y)
    if right > left and bottom > top:
        img.alpha_composite(stamp.crop((left, top, right, bottom)), (x + left, y + top))


SET_COLORS = [TEAL, ACCENT, GOLD, (110, 150, 90), (90, 120, 170), (160, 100, 140), (120, 110, 90),
              (70, 140, 160), (190, 120, 90), (100, 130, 110), (140, 120, 170), (150, 140, 110)]


def render_picture(cells, size, bg=None):
    """A puzzle picture as the engine draws it (flat cells), size x size."""
    n = len(cells)
    img = new(n, n, rgba(bg) if bg else (0, 0, 0, 0))
    for y, row in enumerate(cells):
        for x, v in enumerate(row):
            if v >= 0:
                c = picture_color(LAYOUT, v)
                if c:
                    img.putpixel((x, y), rgba(c))
    return img.resize((size, size), Image.NEAREST)


def selection_assets(pictures):
    g = "game"
    # map
    bg = map_background()
    declare(g, "images/map", "bg_worldselect", bg, fmt="JPEG")
    for mode, idx, name, rec in all_sets(LAYOUT):
        if mode == 0 and rec.get("map", [0, 0]) != [0, 0] and not rec.get("unlisted"):
            declare(g, "images/map", "map_%s_btn" % name, map_button(name, idx), cols=STATE_COUNT)

    # puzzle selection background: the title look with a lighter table top
    sel = vgradient(W, H, DEEP2, DEEP)
    # silhouettes of every set's scene: the museum's collection in outline
    every = [code for _, _, name, _ in all_sets(LAYOUT) for code in SET_SCENES.get(name, ())]
    scatter(sel, every, rgba(lighten(DEEP2, 0.25), 40), "select", step=110, height=58)
    declare(g, "images/select", "bg_puzzleselect", sel.convert("RGB"), fmt="JPEG")

    pw, ph = LAYOUT["image_sizes"]["ui_Preview"]
    prev = panel(pw, ph, inset=4)
    d = ImageDraw.Draw(prev)
    ny, ty = const("puzzle_preview_name_y", 24), const("puzzle_preview_time_y", 292)
    d.line((30, ny + 28, pw - 30, ny + 28), fill=rgba(EDGE), width=1)
    d.line((30, ty - 8, pw - 30, ty - 8), fill=rgba(EDGE), width=1)
    declare(g, "images/select", "ui_Preview", prev)

    iw, ih = LAYOUT["image_sizes"]["ui_Puzzle_icon_buttons"]
    looks = {
        "ui_Puzzle_Complete": (GOLD, False),
        "ui_Puzzle_Current": (ACCENT, False),
        "ui_Puzzle_Incomplete": ((150, 150, 150), True),
    }
    for name, (color, locked) in looks.items():
        declare(g, "images/select", name, icon_frame_sheet(iw, ih, color, locked, name.endswith("Current")),
                cols=STATE_COUNT)
    declare(g, "images/select", "ui_Puzzle_Over", icon_frame(iw, ih, lighten(GOLD, 0.3), 1, False, False))
    declare(g, "images/select", "ui_Puzzle_Current_Over", icon_frame(iw, ih, lighten(ACCENT, 0.3), 1, False, True))

    # set pictures, loaded with their set
    sw, sh = LAYOUT["image_sizes"]["set_select"]
    for mode, idx, name, rec in all_sets(LAYOUT):
        img = set_picture(name, mode, idx, pictures.get(name, []), sw, sh)
        declare(g, "images/sets/%s" % name, "%s_select" % name, img, fmt="JPEG")
        declare(g, "images/sets/%s" % name, "%s_play_bg" % name, play_background(name, mode, idx), fmt="JPEG")
    declare(g, "images/play", "bg_play", play_background("", 0, 0), fmt="JPEG")


# --- map, selection and level end extras ----------------------------------------------

def map_marker():
    """The arrow that bobs over the newest open hall on the map."""
    w, h = 36, 34

    def paint(d, s):
        d.polygon([(3 * s, 3 * s), (33 * s, 3 * s), (18 * s, 30 * s)], fill=rgba(ACCENT),
                  outline=rgba(ACCENT_DARK), width=int(2.5 * s))
    return drop_shadow(shape(w, h, paint), (0, 2), 2, 70)


def level_end_assets():
    g = "game"
    # the banner that carries a set's name on the map and the puzzle list
    declare(g, "images/level", "name_banner", panel(420, 64, inset=4))
    declare(g, "images/level", "map_marker", map_marker())
    # the summary of a solved or failed puzzle: a fresh page laid over the HUD
    declare(g, "images/level", "summary_card", notepad_page())
    # the level end buttons beyond the shared ones
    declare(g, "images/level", "button_retry", caption_plate_sheet(160, 46, ACCENT), cols=STATE_COUNT)
    declare(g, "images/level", "button_next", caption_plate_sheet(160, 46, ACCENT), cols=STATE_COUNT)


def silhouette(codepoint, height, color):
    """An emoji's outline filled with one colour: patterns of the backgrounds."""
    image = emoji_image(codepoint, height)
    if image is None:
        return None
    flat = Image.new("RGBA", image.size, rgba(color))
    flat.putalpha(image.getchannel("A").point(lambda a, alpha=color[3] if len(color) > 3 else 255: a * alpha // 255))
    return flat


def scatter(img, codepoints, color, seed, step=120, height=64):
    """Silhouettes of the given emoji on a loose grid over the whole image."""
    rng = seeded(seed)
    stamps = {}
    for gy in range(-1, img.height // step + 1):
        for gx in range(-1, img.width // step + 1):
            code = codepoints[rng.randrange(len(codepoints))]
            size = height + rng.randrange(-12, 13)
            key = (code, size)
            if key not in stamps:
                stamps[key] = silhouette(code, size, color)
            stamp = stamps[key]
            if stamp is None:
                continue
            x = gx * step + (step // 2 if gy % 2 else 0) + rng.randrange(-18, 19)
            y = gy * step + rng.randrange(-18, 19)
            left, top = max(0, -x), max(0, -y)
            right, bottom = min(stamp.width, img.width - x), min(stamp.height, img.height - y)
            if right > left and bottom > top:
                img.alpha_composite(stamp.crop((left, top, right, bottom)), (x + left, y + top))


def play_background(name, mode, idx):
    """The scene behind the board: the set's colour, darkened, with faint
    silhouettes of the set's scene (the subjects of its set picture)."""
    color = SET_COLORS[(idx + 6 * mode) % len(SET_COLORS)] if name else DEEP2
    top, bottom = mix(color, DEEP, 0.55), mix(color, DEEP, 0.72)
    img = vgradient(W, H, top, bottom)
    codes = SET_SCENES.get(name)
    if codes:
        scatter(img, list(codes), rgba(lighten(color, 0.3), 34), "play " + name)
    else:
        d = ImageDraw.Draw(img)
        for gy in range(0, H + 80, 80):
            for gx in range(0, W + 80, 80):
                x, y = gx + (40 if (gy // 80) % 2 else 0), gy
                d.rounded_rectangle((x - 16, y - 16, x + 16, y + 16), 6, fill=rgba(lighten(top, 0.06)))
    return img


def icon_frame(w, h, color, state, locked, current):
    base = PAPER if not locked else (205, 205, 205)
    if state == 1:
        base = lighten(base, 0.5)
    img = new(w, h)
    ring = color if state != 3 else (170, 170, 170)
    body = rounded(w - 4, h - 4, rgba(base), RADIUS, rgba(ring), 3)
    paste(img, body, 2, 2 + (1 if state == 2 else 0))
    if locked:
        def lock(d, s):
            cx, cy = w / 2, h / 2 + 3
            d.rounded_rectangle(((cx - 9) * s, (cy - 4) * s, (cx + 9) * s, (cy + 10) * s), 3 * s,
                                fill=rgba((140, 140, 140)))
            d.arc(((cx - 6) * s, (cy - 14) * s, (cx + 6) * s, (cy + 2) * s), 180, 360, fill=rgba((140, 140, 140)),
                  width=int(3 * s))
        paste(img, shape(w, h, lock), 0, 0)
    elif current:
        def q(d, s):
            d.ellipse(((w / 2 - 14) * s, (h / 2 - 14) * s, (w / 2 + 14) * s, (h / 2 + 14) * s),
                      fill=rgba(mix(base, color, 0.25)))
        paste(img, shape(w, h, q), 0, 0)
        draw_text_centered(img, "?", font("sans_bold", 24), rgba(darken(color, 0.2)), w / 2, h / 2)
    return drop_shadow(img, (0, 2), 2, 60)


def icon_frame_sheet(w, h, color, locked, current):
    return sheet([icon_frame(w, h, color, s, locked, current) for s in range(STATE_COUNT)])


def map_background():
    sea_top, sea_bottom = (92, 158, 178), (62, 128, 152)
    img = vgradient(W, H, sea_top, sea_bottom)
    d = ImageDraw.Draw(img)
    rng = seeded("map")
    # soft waves
    for i in range(140):
        x, y = rng.randrange(0, W), rng.randrange(0, H)
        d.arc((x, y, x + 26, y + 12), 200, 340, fill=rgba(lighten(sea_top, 0.25), 160), width=2)
    mode0 = [r for r in LAYOUT["sets"]["mode0"] if r.get("map", [0, 0]) != [0, 0] and not r.get("unlisted")]
    land = new(W, H)
    ld = ImageDraw.Draw(land)
    centres = []
    for rec in mode0:
        x, y = rec["map"]
        cx, cy = x + 70, y + 50
        centres.append((cx, cy))
        for k in range(9):
            r = rng.randrange(60, 110)
            ox, oy = rng.randrange(-70, 71), rng.randrange(-45, 46)
            ld.ellipse((cx + ox - r, cy + oy - r * 0.75, cx + ox + r, cy + oy + r * 0.75), fill=(220, 206, 168, 255))
    # join neighbouring islands into one coast
    for a, b in zip(centres, centres[1:]):
        ld.line((a, b), fill=(220, 206, 168, 255), width=70)
    land = land.filter(ImageFilter.GaussianBlur(6))
    alpha = land.getchannel("A").point(lambda v: 255 if v > 128 else 0).filter(ImageFilter.GaussianBlur(1.2))
    coast = Image.new("RGBA", (W, H), rgba(lighten((220, 206, 168), 0.35)))
    grown = alpha.filter(ImageFilter.MaxFilter(9)).filter(ImageFilter.GaussianBlur(2))
    img.paste(coast, (0, 0), grown)
    ground = vgradient(W, H, (214, 200, 160), (186, 176, 132))
    img.paste(ground, (0, 0), alpha)
    d = ImageDraw.Draw(img)
    # meadows and trees on the land
    for i in range(260):
        x, y = rng.randrange(0, W), rng.randrange(0, H)
        if alpha.getpixel((x, y)) > 250:
            r = rng.randrange(5, 11)
            col = mix((110, 150, 90), (80, 120, 70), rng.random())
            d.ellipse((x - r, y - r, x + r, y + r), fill=rgba(col))
    # the road joining the sets in order
    for a, b in zip(centres, centres[1:]):
        steps = int(math.hypot(b[0] - a[0], b[1] - a[1]) / 14)
        for k in range(1, steps):
            px = a[0] + (b[0] - a[0]) * k / steps
            py = a[1] + (b[1] - a[1]) * k / steps + math.sin(k / steps * math.pi) * 18
            d.ellipse((px - 3, py - 3, px + 3, py + 3), fill=rgba(ACCENT_DARK))
    # compass rose
    cx, cy = 920, 660
    d.ellipse((cx - 44, cy - 44, cx + 44, cy + 44), outline=rgba(PAPER), width=3)
    d.polygon([(cx, cy - 56), (cx + 9, cy), (cx, cy + 56), (cx - 9, cy)], fill=rgba(PAPER))
    d.polygon([(cx - 56, cy), (cx, cy - 9), (cx + 56, cy), (cx, cy + 9)], fill=rgba(lighten(PAPER, 0.1)))
    draw_text_centered(img, "N", font("sans_bold", 20), rgba(PAPER), cx, cy - 72)
    return img


def map_button(name, idx):
    w, h = 140, 100
    color = SET_COLORS[idx % len(SET_COLORS)]
    emb = EMBLEMS.get(name, "\u2605")
    cels = []
    for st in range(STATE_COUNT):
        img = new(w, h)
        locked = st == 3
        base = color if not locked else (150, 150, 150)
        if st == 1:
            base = lighten(base, 0.18)
        if st == 2:
            base = darken(base, 0.12)
        # a round sign on a post, the set's emblem on it
        post = shape(w, h, lambda d, s: d.rounded_rectangle(((w / 2 - 4) * s, 50 * s, (w / 2 + 4) * s, 96 * s),
                                                            3 * s, fill=rgba(darken((150, 110, 70), 0.1))))
        img.alpha_composite(post)

        def sign(d, s, base=base):
            d.ellipse(((w / 2 - 38) * s, 4 * s, (w / 2 + 38) * s, 80 * s), fill=rgba(darken(base, 0.3)))
            d.ellipse(((w / 2 - 34) * s, 6 * s, (w / 2 + 34) * s, 74 * s), fill=rgba(base))
            d.ellipse(((w / 2 - 27) * s, 12 * s, (w / 2 + 27) * s, 66 * s), fill=rgba(PAPER))
        img.alpha_composite(shape(w, h, sign))
        if locked:
            draw_text_centered(img, "?", font("sans_bold", 34), rgba((150, 150, 150)), w / 2, 39)
        else:
            draw_emblem(img, emb, 34, rgba(darken(base, 0.25)), w / 2, 39)
        d = ImageDraw.Draw(img)
        d.ellipse((w / 2 - 16, 90, w / 2 + 16, 98), fill=rgba(BLACK, 50))
        cels.append(drop_shadow(img, (0, 2), 2, 60))
    return sheet(cels)


# What each set's picture shows: emoji of the Noto Color Emoji font (the
# puzzle pictures' source, see data/CREDITS), chosen among subjects that are
# not puzzles themselves, so that the picture gives no solution away.
# (middle, left, right)
SET_SCENES = {
    "introduction": (0x1F5BC, 0x1F511, 0x270F),     # framed picture, key, pencil
    "farmyard": (0x1F410, 0x1F33E, 0x1F95A),        # goat, sheaf, egg
    "garden": (0x1F339, 0x1F41D, 0x1FAB4),          # rose, bee, potted plant
    "kitchen": (0x1F373, 0x1F9C1, 0x1F34B),         # frying pan, cupcake, lemon
    "harbour": (0x26F5, 0x1F41F, 0x1F980),          # sailboat, fish, crab
    "carnival": (0x1F3AA, 0x1F388, 0x1F3A1),        # circus tent, balloon, big wheel
    "observatory": (0x1F52D, 0x2604, 0x1F680),      # telescope, comet, rocket
    "sketchbook": (0x1F3A8, 0x1F58D, 0x1F4D0),      # palette, crayon, set square
    "toybox": (0x1FA81, 0x1F3B2, 0x1FA80),          # kite, dice, yo-yo
    "wildlife": (0x1F981, 0x1F334, 0x1F992),        # lion, palm, giraffe
    "wonders": (0x1F5FD, 0x1F3DB, 0x1F5FF),         # statue, columned hall, stone head
    "attic": (0x1F4FB, 0x1F56F, 0x1F5DD),           # radio, candle, old key
}


def emoji_image(codepoint, height):
    """One emoji of the scene, scaled to the given height."""
    image = picture_to_puzzle.render_emoji(chr(codepoint))
    if image is None:
        return None
    width = max(1, round(image.width * height / image.height))
    return image.resize((width, height), Image.LANCZOS)


def set_picture(name, mode, idx, pics, w, h):
    """The set's picture on the selection screens: its scene on a sky and a
    ground in the set's colour. No name is baked in: the selection screen
    writes the localised set name."""
    color = SET_COLORS[(idx + 6 * mode) % len(SET_COLORS)]
    img = vgradient(w, h, lighten(color, 0.6), lighten(color, 0.3))
    d = ImageDraw.Draw(img)
    rng = seeded(name)
    for i in range(18):
        x, y, r = rng.randrange(0, w), rng.randrange(0, h * 2 // 3), rng.randrange(10, 34)
        d.rounded_rectangle((x, y, x + r, y + r), 5, fill=rgba(lighten(color, 0.7)))
    # the ground: a gentle hill in the colours of the set's own pictures
    counts = {}
    for _, n, cells in pics:
        for row in cells:
            for v in row:
                if v >= 0:
                    c = picture_color(LAYOUT, v)
                    if c:
                        counts[c] = counts.get(c, 0) + 1
    colors = [c for c, _ in sorted(counts.items(), key=lambda kv: (-kv[1], kv[0]))[:6]] or [color]
    ground_top = h - 96
    hill = shape(w, h, lambda dd, ss: dd.ellipse((-w * 0.3 * ss, ground_top * ss, w * 1.3 * ss, (h + 160) * ss),
                                                  fill=rgba(mix(color, DEEP, 0.25))))
    img.alpha_composite(hill)
    cell = 16
    inside = hill.getchannel("A")
    d = ImageDraw.Draw(img)
    for gx in range(0, w // cell):
        for gy in range(ground_top // cell + 1, h // cell):
            x0, y0 = gx * cell + 2, gy * cell + 2
            if rng.random() < 0.35 and inside.getpixel((x0, y0)) == 255:
                c = colors[rng.randrange(len(colors))]
                d.rounded_rectangle((x0, y0, x0 + cell - 4, y0 + cell - 4), 3, fill=rgba(c, 150))
    middle, left, right = SET_SCENES.get(name, (0x2B50, 0x2B50, 0x2B50))
    for code, height, cx, base in ((left, 110, w * 0.2, ground_top + 40), (right, 110, w * 0.8, ground_top + 40),
                                   (middle, 180, w * 0.5, ground_top + 56)):
        emoji = emoji_image(code, height)
        if emoji is None:
            continue
        shadow = shape(w, h, lambda dd, ss, cx=cx, base=base, ew=emoji.width: dd.ellipse(
            ((cx - ew * 0.45) * ss, (base - 8) * ss, (cx + ew * 0.45) * ss, (base + 8) * ss), fill=rgba(BLACK, 60)))
        img.alpha_composite(shadow)
        paste(img, emoji, cx - emoji.width / 2, base - emoji.height)
    return img


# --- the play atlas ---------------------------------------------------------------------

ATLAS_EDGE = 1   # each picture's border pixels repeated around it (sampling at its edge sees itself)
ATLAS_GAP = 1    # and a transparent pixel between neighbours


def pack_skyline(sizes, width):
    """Places (w, h) boxes, largest first as given, each where its bottom
    ends highest (then leftmost); answers the top-left corners."""
    sky = [(0, 0, width)]   # segments (x, top, width) of the free outline
    places = []
    for w, h in sizes:
        best = None
        for i, (x, _, _) in enumerate(sky):
            if x + w > width:
                break
            y, covered, j = 0, 0, i
            while covered < w:
                y = max(y, sky[j][1])
                covered += sky[j][2]
                j += 1
            if best is None or (y + h, x) < (best[1] + h, best[0]):
                best = (x, y)
        if best is None:
            raise SystemExit("the play atlas is too narrow for a %d x %d picture" % (w, h))
        x, y = best
        places.append((x, y))
        outline = []
        for sx, sy, sw in sky:
            end = sx + sw
            if end <= x or sx >= x + w:
                outline.append((sx, sy, sw))
                continue
            if sx < x:
                outline.append((sx, sy, x - sx))
            if end > x + w:
                outline.append((x + w, sy, end - x - w))
        outline.append((x, y + h, w))
        outline.sort()
        sky = []
        for segment in outline:
            if sky and sky[-1][1] == segment[1] and sky[-1][0] + sky[-1][2] == segment[0]:
                sky[-1] = (sky[-1][0], sky[-1][1], sky[-1][2] + segment[2])
            else:
                sky.append(segment)
    return places


def write_play_atlas():
    """Saves the atlas picture and answers its declaration's lines."""
    if not ATLAS_MEMBERS:
        return []
    for page in ATLAS_FONT_PAGES:
        with Image.open(os.path.join(DATA, "fonts", page + ".png")) as picture:
            ATLAS_MEMBERS["fonts/%s.png" % page] = (picture.convert("RGBA"), 1, 1)
    pad = 2 * ATLAS_EDGE + ATLAS_GAP
    names = sorted(ATLAS_MEMBERS, key=lambda n: (-ATLAS_MEMBERS[n][0].height, -ATLAS_MEMBERS[n][0].width, n))
    places = dict(zip(names, pack_skyline(
        [(ATLAS_MEMBERS[n][0].width + pad, ATLAS_MEMBERS[n][0].height + pad) for n in names], ATLAS_WIDTH)))
    height = max(places[n][1] + ATLAS_MEMBERS[n][0].height + pad for n in names) - ATLAS_GAP
    atlas = new(ATLAS_WIDTH, height + (height & 1))
    lines = ['<image path="%s" name="%s" minsubdivide="true">' % (ATLAS_FOLDER, ATLAS_NAME)]
    for name, (img, cols, rows) in ATLAS_MEMBERS.items():
        x, y = places[name]
        w, h = img.size
        e = ATLAS_EDGE
        # the picture with its edge pixels repeated outward, corners included
        grown = new(w + 2 * e, h + 2 * e)
        grown.paste(img, (e, e))
        for i in range(e):
            grown.paste(img.crop((0, 0, w, 1)), (e, i))
            grown.paste(img.crop((0, h - 1, w, h)), (e, h + e + i))
        for i in range(e):
            grown.paste(grown.crop((e, 0, e + 1, h + 2 * e)), (i, 0))
            grown.paste(grown.crop((w + e - 1, 0, w + e, h + 2 * e)), (w + e + i, 0))
        atlas.paste(grown, (x, y))
        cw, ch = w // cols, h // rows
        attrs = '' if cols == 1 else ' cols="%d"' % cols
        attrs += '' if rows == 1 else ' rows="%d"' % rows
        lines.append('  <piece name="%s"%s>' % (name, attrs))
        for cel in range(cols * rows):
            sx, sy = x + e + (cel % cols) * cw, y + e + (cel // cols) * ch
            lines.append('    <frame source-x="%d" source-y="%d" source-width="%d" source-height="%d" '
                         'width="%d" height="%d"/>' % (sx, sy, cw, ch, cw, ch))
        lines.append('  </piece>')
    lines.append('</image>')
    save(atlas, "%s/%s.png" % (ATLAS_FOLDER, ATLAS_NAME))
    return lines


# --- assets.xml ------------------------------------------------------------------------

def write_assets_xml():
    groups = {"intro": [], "persistent": [], "game": []}
    atlas = write_play_atlas()
    for group, folder, name, cols, rows in DECLS:
        if (folder, name) == (ATLAS_FOLDER, ATLAS_NAME):
            groups[group].append((folder, "\n    ".join(atlas)))
            continue
        attrs = 'path="%s" name="%s"' % (folder, name)
        if cols != 1:
            attrs += ' cols="%d"' % cols
        if rows != 1:
            attrs += ' rows="%d"' % rows
        groups[group].append((folder, '<image %s/>' % attrs))
    for name in audio_names.INTRO_SOUNDS:
        groups["intro"].append(("sounds", '<sound path="sounds" name="%s"/>' % name))
    for name in audio_names.GAME_SOUNDS:
        groups["game"].append(("sounds", '<sound path="sounds" name="%s"/>' % name))
    for name in audio_names.MUSIC:
        groups["game"].append(("music", '<music path="music" name="%s"/>' % name))
    # other names for the scripts: the generic click and hover sounds
    for alias, target in (("click", "Button"), ("hover", "Highlight")):
        groups["game"].append(("alias", '<alias name="%s" sound="%s"/>' % (alias, target)))
    dynamic = [line for folder, line in groups["game"] if folder.startswith("images/sets/")]
    aliases = [line for folder, line in groups["game"] if folder == "alias"]
    files = len(groups["game"]) - len(dynamic) - len(aliases)

    out = ['<?xml version="1.0" encoding="utf-8"?>',
           '<!-- Asset catalogue, written by tools/make_art.py: edit the generator, not this file. -->',
           '<!-- Buttons with state cels have four columns: normal, mouse over, pressed, disabled. -->',
           '<assets>',
           '  <!-- The company logo and the title screen; released when the board appears. -->',
           '  <intro>']
    out += ['    ' + line for _, line in groups["intro"]]
    out += ['  </intro>',
            '  <!-- Needed from start-up on: cursors and the title background. -->',
            '  <persistent>']
    out += ['    ' + line for _, line in groups["persistent"]]
    out += ['  </persistent>',
            '  <game files="%d">' % files,
            '    <!-- Set pictures load with their set. -->',
            '    <dynamic path="images/sets/"/>']
    out += ['    ' + line for _, line in groups["game"]]
    out += ['  </game>', '</assets>', '']
    path = os.path.join(out_dir(), "properties", "assets.xml")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(out))


def main():
    parse_out(sys.argv)
    pictures = read_puzzles()
    logo_assets()
    title_assets()
    cursor_assets()
    board_assets()
    art_tiles()
    hud_assets()
    menu_assets()
    front_assets()
    selection_assets(pictures)
    level_end_assets()
    write_assets_xml()
    print("%d images" % len(DECLS))


if __name__ == "__main__":
    main()
