"""Names of the sounds and music tracks, shared by the audio generator and
the asset catalogue writer."""

from art_common import all_sets, grid_sizes, load_layout

# Played by the logo screen: loaded with the intro group, released with it.
INTRO_SOUNDS = ["whoosh", "bounce", "land"]

# Played by code (hint charged, options slider, buttons, solved puzzles) and
# a few more for the animation scripts (tiles, marks, mistakes, pop-ups).
GAME_SOUNDS = (["Glow", "Bell", "Highlight", "Button"]
               + ["reveal%d" % n for n in grid_sizes(load_layout())]
               + ["tile", "mark", "mistake", "hint", "explode", "chime", "pop", "page"])


def set_music(set_name):
    """The music name sets.xml gives a set: every set has a tune of its own
    (a tracker module, see make_audio.py)."""
    return "tune_" + set_name


# Tunes of screens that belong to no set, played by their scripts.
SCREEN_MUSIC = ["tune_map"]

# Every set's tune, listed in sets.xml or not, in set order, then the
# screens' tunes.
MUSIC = [set_music(name) for _, _, name, _ in all_sets(load_layout())] + SCREEN_MUSIC
