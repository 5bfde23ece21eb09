#!/usr/bin/python3
"""Writes the game's definition files from tools/layout.json and
tools/puzzle_sources.py:

  data/properties/puzzles.xml, sets.xml, game.xml   the puzzle catalogue
  data/properties/constants.xml                     script constants
  data/properties/localization.xml, config.xml      texts and configuration
  data/CREDITS                                      (the puzzle section)

Needs a built tilvora-tool for its line solver:
  tools/make_properties.py [--tool build/tools/tilvora-tool] [--out DIR]
The same inputs always give the same bytes.
"""

import argparse
import json
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import audio_names  # noqa: E402
import picture_to_puzzle as convert  # noqa: E402
import puzzle_sources  # noqa: E402
import texts  # noqa: E402

ROOT = os.path.dirname(HERE)
DATA_VERSION = 1


def load_layout():
    with open(os.path.join(HERE, "layout.json"), encoding="utf-8") as f:
        return json.load(f)


def all_sets(layout):
    """[(mode, set entry)] in file order."""
    return [(mode, entry) for mode, key in enumerate(("mode0", "mode1")) for entry in layout["sets"][key]]


def letters(value):
    if value < 0:
        return "00"
    return chr(ord("A") + value // 26) + chr(ord("A") + value % 26)


def drawn_puzzle(rows, legend, palette_index, shades):
    size = len(rows)
    solution = np.zeros((size, size), dtype=np.int64)
    picture = np.full((size, size), -1, dtype=np.int64)
    for y, row in enumerate(rows):
        for x, ch in enumerate(row):
            if ch == ".":
                continue
            solution[y, x] = 1
            shade = 2 if ch.isupper() else 0
            picture[y, x] = palette_index[legend[ch.lower()]] * shades + shade
    return solution, picture


MAX_LIKENESS = 0.85  # as puzzles check: no solution more alike an earlier one


def build_set(name, size, layout, solver, colours, earlier, above):
    """The set's `wanted` easiest puzzles in rising difficulty. earlier: the puzzles of the sets
    built so far (a candidate too alike any of them, or of this set, is
    skipped); above: the difficulty figure every puzzle must exceed (the
    median of the set before it on the curve), or None."""
    candidates, wanted = puzzle_sources.SETS[name]
    shades = layout["art_tiles"]["shades"]
    max_clues = layout["grid_numbers"]["max_number_count"]
    palette_index = {colour: i for i, (colour, _) in enumerate(layout["art_tiles"]["colors"])}
    puzzles = []
    skipped = []
    for entry in candidates:
        if len(entry) == 5:
            key, title, text, rows, legend = entry
            solution, picture = drawn_puzzle(rows, legend, palette_index, shades)
            solved, sweeps, _ = solver.ask(solution)
            if not solved:
                sys.exit("drawn picture %s_%s is not solvable by line logic" % (name, key))
            source = "drawn"
        else:
            codepoints, key, title, text = entry
            image = convert.render_emoji(codepoints)
            if image is None:
                continue
            made = convert.make_puzzle(image, size, solver, colours, max_clues)
            if not isinstance(made, str) and above is not None and solver.difficulty(made["solution"]) <= above:
                # another scale or threshold of the same picture may need more steps
                made = convert.make_puzzle(image, size, solver, colours, max_clues, harder_than=above)
            if isinstance(made, str):
                continue
            solution, picture, sweeps = made["solution"], made["picture"], made["sweeps"]
            source = "emoji " + " ".join("U+%04X" % ord(c) for c in codepoints)
        figure = solver.difficulty(solution)
        alike = [p["name"] for p in earlier + puzzles if convert.likeness(solution, p["solution"]) > MAX_LIKENESS]
        if alike:
            skipped.append("%s (alike %s)" % (key, alike[0]))
            continue
        if above is not None and figure <= above:
            skipped.append("%s (difficulty %d, not above %d)" % (key, figure, above))
            continue
        puzzles.append({
            "name": "%s_%s" % (name, key), "title": title, "text": text, "sweeps": sweeps, "figure": figure,
            "solution": solution, "picture": picture, "source": source,
        })
    if len(puzzles) < wanted:
        sys.exit("set %s: only %d of %d pictures make puzzles; skipped: %s"
                 % (name, len(puzzles), wanted, ", ".join(skipped)))
    # The easiest that qualify: the set after this one has to start above
    # this one's median, so the curve keeps room to rise.
    puzzles.sort(key=lambda p: p["figure"])
    return puzzles[:wanted]


def median_figure(puzzles):
    """The median as puzzles check takes it: the upper middle one."""
    figures = sorted(p["figure"] for p in puzzles)
    return figures[len(figures) // 2]


def difficulty(size):
    """The "difficulty" rating 1 .. 5: one per board size, so that boards of
    different sizes never share it; within a size the puzzles are ordered by
    the line solver's difficulty figure."""
    return {5: 1, 10: 2, 15: 3, 20: 4}.get(size, 5)


OUTPUT = ROOT  # the folder that receives data/...; --out changes it


def write(path, text):
    full = os.path.join(OUTPUT, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    # the XML reader takes a file without a byte-order mark as single bytes:
    # a text beyond ASCII is written as UTF-8 with the mark
    encoding = "utf-8" if text.isascii() else "utf-8-sig"
    with open(full, "w", encoding=encoding, newline="\n") as f:
        f.write(text)


def xml_escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def puzzles_xml(layout, catalogue):
    out = ['<?xml version="1.0" encoding="utf-8"?>', "<game>"]
    for mode in (0, 1):
        out.append("  <mode>")
        for (m, entry) in all_sets(layout):
            if m != mode:
                continue
            out.append('    <set name="%s">' % entry["name"])
            for p in catalogue[entry["name"]]:
                size = p["solution"].shape[0]
                grid = " ".join("".join(str(int(v)) for v in row) for row in p["solution"])
                picture = " ".join("".join(letters(int(v)) for v in row) for row in p["picture"])
                out.append('      <puzzle name="%s" difficulty="%d" steps="%d">'
                           % (p["name"], difficulty(size), p["sweeps"]))
                out.append("        <grid>%s</grid>" % grid)
                out.append("        <picture>%s</picture>" % picture)
                out.append("      </puzzle>")
            out.append("    </set>")
        out.append("  </mode>")
    out.append("</game>")
    return "\n".join(out) + "\n"


def sets_xml(layout):
    out = ['<?xml version="1.0" encoding="utf-8"?>', "<sets>"]
    for mode in (0, 1):
        out.append("  <mode>")
        for (m, entry) in all_sets(layout):
            if m != mode or entry.get("unlisted"):
                continue
            x, y = entry.get("map", [0, 0])
            wing = "museum" if mode == 0 else "desk"
            out.append('    <set name="%s" wing="%s" x="%d" y="%d" unlock="%d">'
                       % (entry["name"], wing, x, y, entry.get("unlock", 0)))
            out.append('      <music name="%s"/>' % audio_names.set_music(entry["name"]))
            out.append("    </set>")
        out.append("  </mode>")
    out.append("</sets>")
    return "\n".join(out) + "\n"


def game_xml(layout, sizes_used):
    out = ['<?xml version="1.0" encoding="utf-8"?>', "<game>"]
    for size in sorted(sizes_used):
        g = layout["grids"][str(size)]
        out.append('  <grid size="%d" offset-x="%d" offset-y="%d" hints="%d" hint-reward="%d" mistakes="%d"/>'
                   % (size, g["offset_x"], g["offset_y"], g["hints"], g["hint_reward"], g["mistakes"]))
    out.append("</game>")
    return "\n".join(out) + "\n"


def constants_xml(layout, sizes_used):
    out = ['<?xml version="1.0" encoding="utf-8"?>', "<constants>"]
    groups = texts.constant_groups(layout)
    for comment, pairs in groups:
        out.append("  <!-- %s -->" % comment)
        out.append("  <define " + " ".join('%s="%s"' % (k, v) for k, v in pairs) + "/>")
    out.append("  <!-- clue anchors per grid size: row clues end left of the board, column clues above it -->")
    for size in sorted(sizes_used):
        out.append('  <define grid_number_col_offset_x_G{0}="-6" grid_number_col_offset_y_G{0}="-6" '
                   'grid_number_row_offset_x_G{0}="0" grid_number_row_offset_y_G{0}="0"/>'.format(size))
    out.append("</constants>")
    return "\n".join(out) + "\n"


def localization_xml(layout, catalogue):
    out = ['<?xml version="1.0" encoding="utf-8"?>', "<texts>"]
    for key, value in texts.SCREEN_TEXTS:
        out.append('  <id tag="%s" value="%s"/>' % (key, xml_escape(value)))
    for key, title, body in texts.NOTICES:
        out.append('  <pair tag="%s" title="%s" text="%s"/>' % (key, xml_escape(title), xml_escape(body)))
    for key, value in texts.SELECT_TEXTS + texts.TUTORIAL_TEXTS:
        out.append('  <id tag="%s" value="%s"/>' % (key, xml_escape(value)))
    for (s, p), value in texts.INTRO_TIPS:
        out.append('  <id tag="intro_%d_%d_text" value="%s"/>' % (s, p, xml_escape(value)))
    for key, value in texts.FRONT_TEXTS:
        out.append('  <id tag="%s" value="%s"/>' % (key, xml_escape(value)))
    for (mode, entry) in all_sets(layout):
        name = entry["name"]
        title, short = texts.SET_TITLES[name]
        out.append('  <id tag="%s" value="%s"/>' % (name, xml_escape(title)))
        out.append('  <id tag="%s_short" value="%s"/>' % (name, xml_escape(short)))
        for p in catalogue[name]:
            out.append('  <id tag="%s" value="%s"/>' % (p["name"], xml_escape(p["title"])))
    for (mode, entry) in all_sets(layout):
        out.append('  <set name="%s">' % entry["name"])
        for p in catalogue[entry["name"]]:
            out.append("    <puzzle>%s</puzzle>" % xml_escape(p["text"]))
        out.append("  </set>")
    out.append("</texts>")
    return "\n".join(out) + "\n"


def config_xml():
    return "\n".join([
        '<?xml version="1.0" encoding="utf-8"?>',
        '<config version="%d">' % DATA_VERSION,
        '  <title name="Tilvora 6"/>',
        '  <cursor name="custom_pointer" x="2" y="2"/>',
        '  <cursor name="custom_hand" x="9" y="2"/>',
        '  <cursor name="custom_dragging" x="12" y="10"/>',
        '  <cursor name="custom_text" x="8" y="12"/>',
        "</config>",
    ]) + "\n"


def credits_section(layout, catalogue):
    lines = [
        "== Puzzles ==",
        "",
        "The pictures of the introduction, the farmyard and the garden, and every other one",
        "listed as drawn below, were drawn for this game. The rest are scaled down from emoji of the Noto Color Emoji",
        "font (Debian package fonts-noto-color-emoji), Copyright 2013-2017 Google Inc. (see the package's copyright file),",
        "licensed under the Apache License, Version 2.0, and the font under the",
        "SIL Open Font License 1.1. Used per puzzle:",
        "",
    ]
    for (mode, entry) in all_sets(layout):
        for p in catalogue[entry["name"]]:
            lines.append("  %-32s %s" % (p["name"], p["source"]))
    lines.append("")
    return "\n".join(lines) + "\n"


def update_credits(section):
    """Replaces the puzzle section of data/CREDITS, keeping every other section."""
    path = os.path.join(OUTPUT, "data", "CREDITS")
    existing = open(path, encoding="utf-8").read() if os.path.exists(path) else ""
    start = existing.find("== Puzzles ==")
    if start < 0:
        merged = section + ("\n" + existing if existing else "")
    else:
        end = existing.find("\n== ", start + 1)
        rest = existing[end + 1:] if end >= 0 else ""
        merged = existing[:start] + section + ("\n" + rest if rest else "")
    write("data/CREDITS", merged)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", default=os.path.join(ROOT, "build", "tools", "tilvora-tool"))
    parser.add_argument("--out", default=ROOT, help="write DIR/data/... instead of the source tree")
    args = parser.parse_args()
    global OUTPUT
    OUTPUT = args.out
    if not os.access(args.tool, os.X_OK):
        sys.exit("no line solver at %s: build it first (ninja -C build tilvora-tool) or pass --tool" % args.tool)
    layout = load_layout()
    art = layout["art_tiles"]
    colours = convert.picture_colours(art["colors"], art["shades"])
    solver = convert.Solver(args.tool)
    catalogue = {}
    earlier = []
    median = {}  # mode -> median figure of the last listed set built
    for (mode, entry) in all_sets(layout):
        listed = not entry.get("unlisted")
        puzzles = build_set(entry["name"], entry["size"], layout, solver, colours, earlier,
                            median.get(mode) if listed else None)
        catalogue[entry["name"]] = puzzles
        earlier += puzzles
        if listed:
            median[mode] = median_figure(puzzles)
        print("%-14s %d puzzles of %d x %d, difficulty %d to %d, median %d: %s" % (
            entry["name"], len(puzzles), entry["size"], entry["size"], puzzles[0]["figure"], puzzles[-1]["figure"],
            median_figure(puzzles), " ".join(p["name"].split("_", 1)[1] for p in puzzles)))
    solver.close()
    sizes_used = {entry["size"] for (_, entry) in all_sets(layout)}
    write("data/properties/puzzles.xml", puzzles_xml(layout, catalogue))
    write("data/properties/sets.xml", sets_xml(layout))
    write("data/properties/game.xml", game_xml(layout, sizes_used))
    write("data/properties/constants.xml", constants_xml(layout, sizes_used))
    write("data/properties/localization.xml", localization_xml(layout, catalogue))
    write("data/properties/config.xml", config_xml())
    update_credits(credits_section(layout, catalogue))


if __name__ == "__main__":
    main()
