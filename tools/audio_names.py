"""Names of the sounds and music tracks, shared by the audio generator and
the asset catalogue writer."""

from art_common import grid_sizes, load_layout

# Played by the logo screen: loaded with the intro group, released with it.
INTRO_SOUNDS = ["whoosh", "bounce", "land"]

# Played by code (hint charged, options slider, buttons, solved puzzles) and
# a few more for the animation scripts (tiles, marks, mistakes, pop-ups).
GAME_SOUNDS = (["Glow", "Bell", "Highlight", "Button"]
               + ["reveal%d" % n for n in grid_sizes(load_layout())]
               + ["tile", "mark", "mistake", "hint", "explode", "chime", "pop", "page"])

# Set music as sets.xml names it: two Ogg Vorbis streams and one tracker
# module (see make_audio.py).
MUSIC = list(load_layout()["music"]["tracks"])
OGG_MUSIC = MUSIC[:2]
MODULE_MUSIC = MUSIC[2:]
