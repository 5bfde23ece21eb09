#!/usr/bin/python3
"""Bakes the game's image fonts from Debian's free fonts (DejaVu, Liberation)
with FreeType, and writes properties/fonts.xml.

Every font gets one glyph sheet (data/fonts/NAME.png) and one descriptor
(data/fonts/NAME.txt) in the font descriptor language:
- the upper half of the sheet holds the fill glyphs, the lower half the same
  glyphs as a soft shadow (or, for dark text on paper, a light highlight);
- the fill layer "Main" draws over the layer "Shadow" (base order -1), which is
  made from it with CreateLayerFrom and moved by LayerSetOffset;
- each row of glyph cells is one CreateHorzSpanRectList; widths, offsets and
  kerning pairs come from FreeType (through PIL with its text layout engine).

Colours are baked into the sheets, so the fonts need no colour in fonts.xml.
Same bytes on every run.

    /usr/bin/python3 tools/make_fonts.py [--out DIR]
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from PIL import Image, ImageDraw, ImageFilter  # noqa: E402

from art_common import (  # noqa: E402
    FONTS, GOLD, INK, PAPER, TEAL_DARK, WHITE, font, mix, out_dir, parse_out)

# Printable ASCII and every printable character of Latin-1 (U+00A0-U+00FF):
# the game's text is 8-bit, one byte per code point, and names and texts may
# use any of these letters.
CHARS = [chr(c) for c in range(32, 127)] + [chr(c) for c in range(0xA0, 0x100)]
SHEET_WIDTH = 512

LIGHT = "light"   # light text: dark blurred shadow below and right
ENGRAVED = "engraved"  # dark text on paper: a light line under each glyph

# name, font file, pixel size, fill colour, shadow style, role
SPECS = [
    ("menu", "lib_bold", 20, INK, ENGRAVED, "notices, option labels, profile names, name prompt"),
    ("menu_title", "sans_bold", 38, PAPER, LIGHT, "player selection title"),
    ("popup_title", "sans_bold", 30, TEAL_DARK, ENGRAVED, "options dialog title"),
    ("large", "sans_bold", 56, WHITE, LIGHT, "pause overlay"),
    ("hud_text", "sans_bold", 22, INK, ENGRAVED, "set name and timer on the notepad"),
    ("hud_text2", "lib_bold", 16, mix(INK, WHITE, 0.15), ENGRAVED, "tool labels"),
    ("hud_title", "sans_bold", 20, INK, ENGRAVED, "mistake meter title, name field"),
    ("hud_title2", "sans_bold", 20, mix(INK, GOLD, 0.2), ENGRAVED, "hint meter title"),
    ("tiny", "lib_bold", 15, INK, ENGRAVED, "puzzle name, preview time, bonus sets"),
    ("tiny3", "sans_bold", 17, INK, ENGRAVED, "preview puzzle name"),
    ("text", "lib_sans", 18, INK, ENGRAVED, "text buttons, script texts"),
    ("button", "sans_bold", 20, WHITE, LIGHT, "captions on coloured plates"),
]

# System fonts the code or scripts may name; faces resolve through fontconfig.
SYSTEM_FONTS = [
    ("system", "Arial Unicode MS", 10, False),
    ("debug", "Tahoma", 9, False),
    ("fixed", "Courier New", 8, False),
    ("system_bold", "Arial", 9, True),
]

ALIASES = [("tiny", "tiny2"), ("menu", "dialog"), ("hud_text", "hud")]


def quote(text):
    """A text value of the descriptor language."""
    if "'" in text and '"' in text:
        return None
    if text == "\\":
        return "'\\\\'"
    if "\\" in text:
        text = text.replace("\\", "\\\\")
    return '"%s"' % text if "'" in text else "'%s'" % text


def kerning_pairs(fnt):
    base = {c: fnt.getlength(c) for c in CHARS}
    letters = [c for c in CHARS if c.isalnum() or c in ".,'\"-:;!?"]
    pairs = []
    for a in letters:
        for b in letters:
            k = fnt.getlength(a + b) - base[a] - base[b]
            k = int(round(k))
            # pairs with quote characters are left out: a doubled quote
            # inside a text value would read as one character
            if k != 0 and "'" not in a + b and '"' not in a + b:
                pairs.append((a + b, k))
    return pairs


def bake(entry):
    name, face, size, color, style, role = entry
    fnt = font(face, size)
    ascent, descent = fnt.getmetrics()
    pad = 3
    # accents of capitals (Å, Ê) may reach above the face's ascent; the cells
    # grow upwards so that none is cut
    top = max(0, max(-fnt.getbbox(c, anchor="ls")[1] for c in CHARS) - ascent)
    bottom = max(0, max(fnt.getbbox(c, anchor="ls")[3] for c in CHARS) - descent)
    cell_h = top + ascent + descent + bottom + 2 * pad

    cells = []  # (char, cell width, x offset of the cell from the pen)
    for c in CHARS:
        l, t, r, b = fnt.getbbox(c, anchor="ls")
        if c == " " or r <= l:
            cells.append((c, 1, 0, None))
            continue
        cells.append((c, (r - l) + 2 * pad, l - pad, (l, t, r, b)))

    rows, row, x = [], [], 0
    for cell in cells:
        if x + cell[1] > SHEET_WIDTH and row:
            rows.append(row)
            row, x = [], 0
        row.append(cell)
        x += cell[1]
    rows.append(row)

    half = len(rows) * cell_h
    sheet = Image.new("RGBA", (SHEET_WIDTH, 2 * half), (0, 0, 0, 0))
    fill = Image.new("RGBA", (SHEET_WIDTH, half), (0, 0, 0, 0))
    d = ImageDraw.Draw(fill)
    for ri, row in enumerate(rows):
        x = 0
        for c, w, off, box in row:
            if box is not None:
                # pen position inside the cell: the glyph's left bearing lands at pad
                d.text((x - off, ri * cell_h + pad + top + ascent), c, font=fnt, fill=tuple(color) + (255,),
                       anchor="ls")
            x += w
    sheet.alpha_composite(fill, (0, 0))

    alpha = fill.getchannel("A")
    if style == LIGHT:
        shade = Image.new("RGBA", fill.size, (0, 0, 0, 0))
        shade.putalpha(alpha.filter(ImageFilter.MaxFilter(3)).point(lambda v: v * 150 // 255))
        shade = shade.filter(ImageFilter.GaussianBlur(1.2))
        offset = (1, 2) if size < 40 else (2, 3)
    else:
        shade = Image.new("RGBA", fill.size, (255, 255, 255, 0))
        shade.putalpha(alpha.point(lambda v: v * 170 // 255))
        offset = (0, 1)
    # keep every shadow glyph inside its own cell
    mask = Image.new("L", fill.size, 0)
    md = ImageDraw.Draw(mask)
    for ri, row in enumerate(rows):
        x = 0
        for c, w, off, box in row:
            md.rectangle((x, ri * cell_h, x + w - 1, (ri + 1) * cell_h - 1), fill=255)
            x += w
    clean = Image.new("RGBA", fill.size, (0, 0, 0, 0))
    clean.paste(shade, (0, 0), mask)
    sheet.alpha_composite(clean, (0, half))
    sheet.save(os.path.join(out_dir(), "fonts", name + ".png"), "PNG", optimize=True)

    # descriptor
    out = []
    out.append("# %s: %s %d pixels, %s." % (name, os.path.basename(FONTS[face]), size, role))
    out.append("# Made by tools/make_fonts.py from the glyph outlines with FreeType; do not edit.")
    out.append("# Upper half of %s.png: fill glyphs; lower half: the shadow layer." % name)
    out.append("SetDefaultPointSize %d;" % size)
    out.append("CreateLayer Main;")
    out.append("LayerSetImage Main '%s.png';" % name)
    out.append("LayerSetPointSize Main %d;" % size)
    out.append("LayerSetAscent Main %d;" % ascent)
    out.append("LayerSetHeight Main %d;" % (ascent + descent))
    out.append("LayerSetAscentPadding Main %d;" % max(0, ascent - int(round(fnt.getbbox("H", anchor="ls")[1] * -1))))
    out.append("LayerSetLineSpacingOffset Main 0;")
    for ri, row in enumerate(rows):
        chars = " ".join(quote(c) for c, _, _, _ in row)
        widths = " ".join(str(w) for _, w, _, _ in row)
        out.append("")
        out.append("Define Row%dChars (%s);" % (ri, chars))
        out.append("Define Row%dCells (%s);" % (ri, widths))
        out.append("CreateHorzSpanRectList Row%dRects (0, %d, %d, %d) Row%dCells;"
                   % (ri, ri * cell_h, sum(w for _, w, _, _ in row), cell_h, ri))
        out.append("CreateHorzSpanRectList Row%dShadowRects (0, %d, %d, %d) Row%dCells;"
                   % (ri, half + ri * cell_h, sum(w for _, w, _, _ in row), cell_h, ri))
        out.append("LayerSetImageMap Main Row%dChars Row%dRects;" % (ri, ri))
        advances = " ".join(str(int(round(fnt.getlength(c)))) for c, _, _, _ in row)
        out.append("LayerSetCharWidths Main Row%dChars (%s);" % (ri, advances))
        offsets = " ".join("(%d, %d)" % (off, -pad - top) for _, _, off, _ in row)
        out.append("LayerSetCharOffsets Main Row%dChars (%s);" % (ri, offsets))
    pairs = kerning_pairs(fnt)
    if pairs:
        out.append("")
        out.append("# Kerning: the first character's advance changes when the second follows.")
        out.append("Define KernPairs (%s);" % " ".join(quote(p) for p, _ in pairs))
        out.append("Define KernValues (%s);" % " ".join(str(k) for _, k in pairs))
        out.append("LayerSetKerningPairs Main KernPairs KernValues;")
    out.append("")
    out.append("# The shadow: a copy of Main drawn first, from the lower half of the sheet.")
    out.append("CreateLayerFrom Shadow Main;")
    out.append("LayerSetBaseOrder Shadow -1;")
    out.append("LayerSetOffset Shadow (%d, %d);" % offset)
    for ri in range(len(rows)):
        out.append("LayerSetImageMap Shadow Row%dChars Row%dShadowRects;" % (ri, ri))
    out.append("")
    # UTF-8 with a byte-order mark: the descriptor reader then decodes the
    # Latin-1 letters of the character lists to their 8-bit codes
    with open(os.path.join(out_dir(), "fonts", name + ".txt"), "w", encoding="utf-8-sig", newline="\n") as f:
        f.write("\n".join(out))
    return name


def write_fonts_xml(names):
    out = ['<?xml version="1.0" encoding="utf-8"?>',
           '<!-- Font catalogue, written by tools/make_fonts.py. The first font is also the default font. -->',
           '<fonts>']
    for name in names:
        out.append('  <font name="%s" path="%s.txt"/>' % (name, name))
    out.append('  <!-- System fonts, found through fontconfig. -->')
    for name, face, size, bold in SYSTEM_FONTS:
        out.append('  <font name="%s" face="%s" size="%d"%s/>' % (name, face, size, ' bold="true"' if bold else ''))
    for target, alias in ALIASES:
        out.append('  <alias font="%s" name="%s"/>' % (target, alias))
    out.append('</fonts>')
    out.append('')
    with open(os.path.join(out_dir(), "properties", "fonts.xml"), "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(out))


def main():
    parse_out(sys.argv)
    os.makedirs(os.path.join(out_dir(), "fonts"), exist_ok=True)
    os.makedirs(os.path.join(out_dir(), "properties"), exist_ok=True)
    names = [bake(s) for s in SPECS]
    write_fonts_xml(names)
    print("%d fonts" % len(names))


if __name__ == "__main__":
    main()
