#!/usr/bin/python3
"""Synthesises every sound effect and music track of the game.

- Sound effects: 16-bit mono WAV files at 22050 Hz under data/sounds (the
  ones longer than a second as Ogg Vorbis, encoded by oggenc from
  vorbis-tools with a fixed stream serial). Every sound ends in a fade, so
  none stops with a click.
- Music: one tune per puzzle set, each a four-channel tracker module ("M.K."
  layout) whose bytes this script writes itself, under data/music. Each runs
  for more than two minutes before it starts over.

Same bytes on every run.

    /usr/bin/python3 tools/make_audio.py [--out DIR]
"""

import os
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import numpy as np  # noqa: E402

import audio_names  # noqa: E402
import texts  # noqa: E402
from art_common import out_dir, parse_out, seeded  # noqa: E402

SR = 22050          # sound effects


def note_hz(midi):
    return 440.0 * 2 ** ((midi - 69) / 12.0)


def env(n, attack, decay_rate, sr=SR):
    t = np.arange(n) / sr
    a = np.minimum(1.0, t / max(attack, 1e-4))
    return a * np.exp(-t * decay_rate)


def fade_edges(x, ms=4, sr=SR):
    k = int(sr * ms / 1000)
    if k and len(x) > 2 * k:
        ramp = np.linspace(0, 1, k)
        x[:k] *= ramp
        x[-k:] *= ramp[::-1]
    return x


def fade_tail(x, seconds, sr=SR):
    """A half-cosine fade over the last seconds: the sound dies away instead
    of stopping."""
    k = min(len(x), int(sr * seconds))
    if k > 1:
        x[-k:] *= 0.5 * (1 + np.cos(np.linspace(0, np.pi, k)))
    return x


def reveal_seconds(size):
    """How long the picture reveal of an N x N board runs: its last cell
    starts 20 x N + art_reveal_delay ticks in and takes art_reveal_speed
    ticks to appear (100 ticks a second)."""
    layout = audio_names.load_layout()
    constants = dict(pair for _, pairs in texts.constant_groups(layout) for pair in pairs)
    ticks = 20 * size + int(constants["art_reveal_delay"]) + int(constants["art_reveal_speed"])
    return ticks / 100.0


def reveal_sound(size, k):
    """A rising arpeggio that rings to the end of the reveal and a little past
    it; bigger boards get more notes, spread over the longer reveal."""
    chords = [60, 64, 67, 72, 76, 79, 84]
    notes = chords[:3 + k]
    total = reveal_seconds(size) + 0.4
    buf = np.zeros(int(total * SR))
    last_start = 0.5 * reveal_seconds(size)
    for i, m in enumerate(notes):
        start = last_start * i / (len(notes) - 1)
        ring = total - start
        # each note has fallen by about 30 dB when the sound ends
        mix_at(buf, tone(note_hz(m), ring, ((1, 1), (2, 0.35), (3, 0.12)), 0.006, 3.4 / ring),
               int(start * SR))
    mix_at(buf, 0.5 * tone(note_hz(48), total, ((1, 1), (2, 0.2)), 0.02, 2.5 / total), 0)
    return normalize(fade_tail(buf, 0.6), 0.75)


def write_wav(path, x, sr=SR, channels=1):
    x = np.clip(x, -1.0, 1.0)
    pcm = (x * 32000).astype("<i2")
    data = pcm.tobytes()
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<IHHIIHH", 16, 1, channels, sr, sr * 2 * channels, 2 * channels, 16))
        f.write(b"data" + struct.pack("<I", len(data)) + data)


def tone(freq, dur, partials=((1, 1.0),), attack=0.005, decay=6.0, sr=SR, glide=None):
    n = int(dur * sr)
    t = np.arange(n) / sr
    if glide is not None:
        f = freq * (glide / freq) ** (t / dur)
        phase = 2 * np.pi * np.cumsum(f) / sr
    else:
        phase = 2 * np.pi * freq * t
    x = np.zeros(n)
    for mult, amp in partials:
        x += amp * np.sin(phase * mult)
    return x * env(n, attack, decay, sr)


def noise(dur, rng, sr=SR):
    return np.array([rng.uniform(-1, 1) for _ in range(int(dur * sr))])


def lowpass(x, alpha):
    y = np.zeros_like(x)
    acc = 0.0
    for i, v in enumerate(x):
        acc += alpha * (v - acc)
        y[i] = acc
    return y


def mix_at(buf, x, start):
    end = min(len(buf), start + len(x))
    if end > start:
        buf[start:end] += x[:end - start]


def normalize(x, peak=0.85):
    m = np.max(np.abs(x))
    return x * (peak / m) if m > 0 else x


# --- sound effects -----------------------------------------------------------------

def sfx():
    rng = seeded("sfx")
    out = {}
    n = noise(0.55, rng)
    t = np.linspace(0, 1, len(n))
    sweep = np.array(lowpass(n, 0.08)) * np.sin(np.pi * t) ** 2
    out["whoosh"] = normalize(sweep, 0.6)
    out["bounce"] = normalize(tone(330, 0.42, ((1, 1), (2, 0.25)), 0.002, 9, glide=140)
                              + 0.5 * tone(90, 0.42, ((1, 1),), 0.001, 18), 0.8)
    out["land"] = normalize(tone(180, 0.6, ((1, 1), (2, 0.3)), 0.002, 7, glide=80)
                            + 0.6 * tone(60, 0.6, ((1, 1),), 0.001, 10), 0.8)
    glow = np.zeros(int(1.0 * SR))
    for i, m in enumerate((84, 88, 91, 96)):
        mix_at(glow, tone(note_hz(m), 0.7, ((1, 1), (2, 0.2), (3, 0.05)), 0.004, 5), int(i * 0.07 * SR))
    out["Glow"] = normalize(glow, 0.6)
    bell = tone(880, 1.4, ((1, 1), (2.76, 0.45), (5.4, 0.25), (8.9, 0.1)), 0.002, 3.5)
    out["Bell"] = normalize(bell, 0.6)
    out["Highlight"] = normalize(tone(1760, 0.06, ((1, 1), (2, 0.1)), 0.002, 60), 0.25)
    click = tone(900, 0.07, ((1, 1), (3, 0.3)), 0.001, 70) + 0.3 * lowpass(noise(0.07, rng), 0.5) * env(
        int(0.07 * SR), 0.001, 90)
    out["Button"] = normalize(click, 0.5)

    # solved puzzles: the sound lasts as long as the picture takes to appear
    for k, size in enumerate(audio_names.grid_sizes(audio_names.load_layout())):
        out["reveal%d" % size] = reveal_sound(size, k)

    out["tile"] = normalize(tone(660, 0.14, ((1, 1), (2, 0.4), (3, 0.15)), 0.002, 28), 0.45)
    out["mark"] = normalize(tone(300, 0.09, ((1, 1), (2, 0.2)), 0.001, 45)
                            + 0.3 * lowpass(noise(0.09, rng), 0.3) * env(int(0.09 * SR), 0.001, 50), 0.4)
    out["mistake"] = normalize(tone(110, 0.5, ((1, 1), (2, 0.6), (3, 0.4), (4, 0.3)), 0.005, 8, glide=88), 0.6)
    hint = np.zeros(int(0.7 * SR))
    for i, m in enumerate((79, 84, 88, 91, 96)):
        mix_at(hint, tone(note_hz(m), 0.35, ((1, 1), (2, 0.15)), 0.002, 10), int(i * 0.05 * SR))
    out["hint"] = normalize(hint, 0.5)
    boom = lowpass(noise(0.9, rng), 0.05) * env(int(0.9 * SR), 0.003, 5)
    out["explode"] = normalize(boom + 0.7 * tone(70, 0.9, ((1, 1),), 0.002, 6, glide=40), 0.8)
    out["chime"] = normalize(tone(1320, 1.0, ((1, 1), (2.4, 0.3), (4.1, 0.1)), 0.002, 4), 0.5)
    out["pop"] = normalize(tone(500, 0.08, ((1, 1),), 0.001, 40, glide=1100), 0.5)
    rustle = lowpass(noise(0.35, rng), 0.35) * np.abs(np.sin(np.linspace(0, 3 * np.pi, int(0.35 * SR))))
    out["page"] = normalize(rustle * env(int(0.35 * SR), 0.01, 4), 0.35)

    os.makedirs(os.path.join(out_dir(), "sounds"), exist_ok=True)
    for name in audio_names.INTRO_SOUNDS + audio_names.GAME_SOUNDS:
        x = np.array(out[name], dtype=float)
        x = fade_tail(fade_edges(x), min(0.25, 0.3 * len(x) / SR))
        for ext in ("wav", "ogg"):
            old = os.path.join(out_dir(), "sounds", name + "." + ext)
            if os.path.exists(old):
                os.remove(old)
        if len(x) > SR:
            # the longer sounds as Ogg Vorbis; short ones stay plain WAV
            with tempfile.TemporaryDirectory() as tmp:
                wav = os.path.join(tmp, name + ".wav")
                write_wav(wav, x)
                encode(wav, os.path.join(out_dir(), "sounds", name + ".ogg"), name, 3)
        else:
            write_wav(os.path.join(out_dir(), "sounds", name + ".wav"), x)


def encode(wav, ogg, title, quality):
    serial = sum(ord(c) for c in title) * 7919
    subprocess.run(["oggenc", "-Q", "-q", str(quality), "--serial", str(serial), "-t", title, "-a", "Tilvora 6",
                    "-o", ogg, wav], check=True)


# --- tracker modules ---------------------------------------------------------------------
#
# Every set has its own tune: a four-channel "M.K." module written byte by
# byte. Channel 0 bass, 1 chords (arpeggio effect or broken chords), 2 the
# melody, 3 drums. A tune is a song form of sections (A, B, C, intro, outro);
# each section is one or two 64-row patterns of four bars, and the melody of
# every repeat is composed anew, so that the whole tune runs for more than
# two minutes before the module starts over.

PERIODS = [856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
           428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
           214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113]

SCALES = {
    "major": [0, 2, 4, 5, 7, 9, 11],
    "minor": [0, 2, 3, 5, 7, 8, 10],
    "dorian": [0, 2, 3, 5, 7, 9, 10],
    "mixolydian": [0, 2, 4, 5, 7, 9, 10],
    "lydian": [0, 2, 4, 6, 7, 9, 11],
}

CYCLE = 32        # bytes of one cycle of the lead, chord and pluck samples
BASS_CYCLE = 128  # the bass sample: a longer cycle sounds two octaves lower
MIN_TUNE_SECONDS = 120


def period(note):
    """note 0 = C-1 ... 35 = B-3 (with a 32-byte cycle, note 12 sounds as C4)"""
    return PERIODS[max(0, min(35, note))]


def s8(x):
    return bytes(int(round(max(-1.0, min(1.0, v)) * 120)) & 0xFF for v in x)


def cycle(partials, n=CYCLE):
    t = np.arange(n) / n
    x = np.zeros(n)
    for k, a in partials:
        x += a * np.sin(2 * np.pi * k * t)
    return x / np.max(np.abs(x))


# name: partials of the looped lead and chord waves, the bass shape, the pluck's decay
TIMBRES = {
    "flute": ((1, 1.0), (2, 0.12), (3, 0.05)),
    "reed": ((1, 1.0), (2, 0.5), (3, 0.35), (4, 0.2), (5, 0.12)),
    "bright": ((1, 1.0), (2, 0.6), (3, 0.45), (4, 0.3), (5, 0.25), (6, 0.15), (7, 0.1)),
    "hollow": ((1, 1.0), (3, 0.33), (5, 0.2), (7, 0.14)),
    "soft": ((1, 1.0), (2, 0.25)),
    "organ": ((1, 1.0), (2, 0.7), (4, 0.35), (8, 0.15)),
}


def bass_cycle(shape):
    t = np.arange(BASS_CYCLE) / BASS_CYCLE
    if shape == "triangle":
        x = 2 * np.abs(2 * (t - np.floor(t + 0.5))) - 1
    elif shape == "round":
        x = np.sin(2 * np.pi * t) + 0.3 * np.sin(4 * np.pi * t) + 0.1 * np.sin(6 * np.pi * t)
    else:  # "saw", softened
        x = sum(((-1) ** (k + 1)) * np.sin(2 * np.pi * k * t) / k for k in range(1, 9))
    return x / np.max(np.abs(x))


def pluck_sample(partials, decay):
    m = 4000
    tt = np.arange(m)
    x = np.zeros(m)
    for k, a in partials:
        x += a * np.sin(2 * np.pi * k * tt / CYCLE)
    x = x / np.max(np.abs(x)) * np.exp(-tt / decay)
    x[:2] = 0
    x[-64:] *= np.linspace(1, 0, 64)
    return x


def drum_samples(rng):
    n = 1400
    t = np.arange(n) / 16574.0  # the playback rate of note 24 (period 214)
    f = 140 * np.exp(-t * 18) + 45
    kick = np.sin(2 * np.pi * np.cumsum(f) / 16574.0) * np.exp(-t * 14)
    hat = np.array([rng.uniform(-1, 1) for _ in range(700)]) * np.exp(-np.arange(700) / 110.0)
    noise = np.array([rng.uniform(-1, 1) for _ in range(1600)])
    sn = (0.6 * noise * np.exp(-np.arange(1600) / 320.0)
          + 0.5 * np.sin(2 * np.pi * np.arange(1600) * 190 / 16574.0) * np.exp(-np.arange(1600) / 200.0))
    for x in (kick, hat, sn):
        x[:1] = 0
        x[-32:] *= np.linspace(1, 0, 32)
    return kick, hat, sn


def tune_samples(recipe, rng):
    """(name, bytes, volume, loop start, loop length); a loop length of 2 is no loop."""
    lead = cycle(TIMBRES[recipe["lead"]])
    chord = cycle(TIMBRES[recipe["chord"]])
    bass = bass_cycle(recipe["bass"])
    pl = pluck_sample(TIMBRES[recipe["pluck"]], recipe.get("decay", 900))
    kick, hat, snare = drum_samples(rng)
    return [
        ("lead", s8(lead * 0.9), 44, 0, CYCLE),
        ("chord", s8(chord * 0.8), 30, 0, CYCLE),
        ("bass", s8(bass * 0.9), 50, 0, BASS_CYCLE),  # the loop is the whole cycle
        ("pluck", s8(pl), 48, 0, 2),
        ("kick", s8(kick * 0.95), 52, 0, 2),
        ("hat", s8(hat * 0.5), 26, 0, 2),
        ("snare", s8(snare * 0.7), 36, 0, 2),
    ]


LEAD, CHORD, BASS, PLUCK, KICK, HAT, SNARE = 1, 2, 3, 4, 5, 6, 7


def chord_notes(root, scale, degree, seventh=False):
    """Notes (C-1 = 0 scale, key root 0..11) of the triad on a scale degree."""
    steps = SCALES[scale]
    out = []
    for k in ((0, 2, 4, 6) if seventh else (0, 2, 4)):
        i = degree + k
        out.append(root + steps[i % 7] + 12 * (i // 7))
    return out


def scale_notes(root, scale, low, high):
    return [n for n in range(low, high + 1) if (n - root) % 12 in SCALES[scale]]


def melody_bar(rng, chord, pool, prev, beats, rows_per_beat, density, style):
    """(row, note, length in rows) of one bar's melody."""
    notes = []
    row = 0
    rows = beats * rows_per_beat
    chord_pcs = {n % 12 for n in chord}
    while row < rows:
        step = rows_per_beat // 2 if rng.random() < density else rows_per_beat
        if style == "long" and rng.random() < 0.5:
            step = rows_per_beat * 2
        step = min(step, rows - row)
        if rng.random() < 0.18 and row:
            row += step
            continue
        strong = row % rows_per_beat == 0
        near = [n for n in pool if abs(n - prev) <= (5 if strong else 3)] or pool
        if strong:
            near = [n for n in near if n % 12 in chord_pcs] or near
        n = rng.choice(near)
        notes.append((row, n, step))
        prev = n
        row += step
    return notes, prev


def tune_pattern(recipe, chords, rng, variant):
    """One pattern of four bars; chords is four chords (lists of notes)."""
    beats = recipe["beats"]
    rpb = recipe["rows_per_beat"]
    bar_rows = beats * rpb
    rows = [[None] * 4 for _ in range(64)]
    root = recipe["root"]
    pool = scale_notes(root, recipe["scale"], 14 + root % 12 // 6, 30)
    prev = pool[len(pool) // 2]
    calm = variant in ("intro", "outro")
    for b, chord in enumerate(chords):
        r0 = b * bar_rows
        # bass: root on the first beat, fifth or octave on the others
        bass_root = 12 + chord[0] % 12
        for beat in range(beats):
            if calm and beat % 2:
                continue
            note = bass_root if beat % 2 == 0 else bass_root + (7 if recipe["bass_walk"] and beat == 1 else 12)
            if note > 23:
                note -= 12
            rows[r0 + beat * rpb][0] = (BASS, note, None)
        # chords: a held arpeggio, or broken chords on the pluck
        if recipe["chords"] == "arpeggio":
            lo = chord[0] + 12 if chord[0] + 12 <= 24 else chord[0]
            arp = ((chord[1] - chord[0]) % 12 << 4) | ((chord[2] - chord[0]) % 12)
            for beat in range(0, beats, 2):
                rows[r0 + beat * rpb][1] = (CHORD, lo, (0x0, arp))
        else:
            order = [0, 1, 2, 1] if recipe["chords"] == "broken" else [0, 2, 1, 2]
            every = rpb if calm else max(1, rpb // 2)
            for k, r in enumerate(range(0, bar_rows, every)):
                rows[r0 + r][1] = (PLUCK, 12 + chord[order[k % 4]] % 12 + 12 * (k % 2 == 0 and 1 or 0), None)
        # melody (rests in the intro's first bars)
        if not (variant == "intro" and b < 2):
            notes, prev = melody_bar(rng, chord, pool, prev, beats, rpb, recipe["density"],
                                     "long" if calm else recipe["melody"])
            for r, n, length in notes:
                vol = 0x30 if r % rpb == 0 else 0x28
                rows[r0 + r][2] = (LEAD, n, (0xC, vol if not calm else vol - 8))
                end = r0 + r + length - 1
                if length > 2 and end < 64 and rows[end][2] is None:
                    rows[end][2] = (0, None, (0xC, 0x10))
        # drums
        if recipe["drums"] != "none" and not (variant == "intro" and b == 0):
            for beat in range(beats):
                rr = r0 + beat * rpb
                if beat == 0 or (beats == 4 and beat == 2 and recipe["drums"] == "beat"):
                    rows[rr][3] = (KICK, 24, None)
                elif recipe["drums"] == "beat" and beat in (1, 3):
                    rows[rr][3] = (SNARE, 24, None)
                elif not calm:
                    rows[rr][3] = (HAT, 26, (0xC, 0x18))
                if not calm and rpb >= 2 and recipe["drums"] in ("beat", "ticks"):
                    if rows[rr + rpb // 2][3] is None:
                        rows[rr + rpb // 2][3] = (HAT, 28, (0xC, 0x0C))
    if bar_rows * 4 < 64:
        # shorter bars (three beats): the pattern breaks after its four bars
        last = bar_rows * 4 - 1
        cell = rows[last][0]
        rows[last][0] = (cell[0], cell[1], (0xD, 0)) if cell else (0, None, (0xD, 0))
    return rows


def song_form(recipe):
    """Order of sections; each entry (section letter, repeat number)."""
    return recipe["form"]


def tune(recipe):
    rng = seeded("tune " + recipe["name"])
    root, scale = recipe["root"], recipe["scale"]
    sections = {}
    for letter, degrees in recipe["sections"].items():
        sections[letter] = [[chord_notes(root, scale, d, recipe.get("sevenths", False)) for d in bar]
                            for bar in degrees]
    patterns = []
    order = []
    for letter, repeat in recipe["form"]:
        variant = "intro" if letter == "I" else "outro" if letter == "O" else "main"
        for half in sections[letter]:
            patterns.append(tune_pattern(recipe, half, rng, variant))
            order.append(len(patterns) - 1)
    # tempo on the first row of every pattern: speed on channel 2, beats per
    # minute on channel 3 (their notes keep the sample's own volume)
    for rows in patterns:
        for ch, value in ((2, recipe["speed"]), (3, recipe["bpm"])):
            cell = rows[0][ch]
            rows[0][ch] = (cell[0], cell[1], (0xF, value)) if cell else (0, None, (0xF, value))
    return patterns, order


def tune_seconds(recipe, patterns, order):
    rows = 0
    for p in order:
        rows += next((r + 1 for r in range(64) if patterns[p][r][0] and patterns[p][r][0][2] == (0xD, 0)), 64)
    return rows * recipe["speed"] * 2.5 / recipe["bpm"]


def write_tune(recipe):
    rng = seeded("samples " + recipe["name"])
    samples = tune_samples(recipe, rng)
    patterns, order = tune(recipe)
    seconds = tune_seconds(recipe, patterns, order)
    assert seconds >= MIN_TUNE_SECONDS, (recipe["name"], seconds)
    assert len(order) <= 128 and len(patterns) <= 64
    out = bytearray()
    out += recipe["title"].encode("ascii")[:20].ljust(20, b"\0")
    for i in range(31):
        if i < len(samples):
            sname, data, vol, ls, ll = samples[i]
            out += sname.encode("ascii").ljust(22, b"\0")
            out += struct.pack(">HBBHH", len(data) // 2, 0, vol, ls // 2, max(1, ll // 2))
        else:
            out += b"\0" * 22 + struct.pack(">HBBHH", 0, 0, 0, 0, 1)
    out += bytes([len(order), 127])
    out += bytes(order + [0] * (128 - len(order)))
    out += b"M.K."
    for rows in patterns:
        for row in rows:
            for cell in row:
                if cell is None:
                    out += b"\0\0\0\0"
                    continue
                smp, note, effect = cell
                per = period(note) if note is not None else 0
                eff, param = effect if effect is not None else (0, 0)
                out += bytes([(smp & 0xF0) | (per >> 8), per & 0xFF, ((smp & 0x0F) << 4) | eff, param])
    for _, data, _, _, _ in samples:
        out += data
    os.makedirs(os.path.join(out_dir(), "music"), exist_ok=True)
    with open(os.path.join(out_dir(), "music", recipe["name"] + ".mod"), "wb") as f:
        f.write(bytes(out))
    return seconds


def _form(*letters):
    return [(l, i) for i, l in enumerate(letters)]


# Every set's own tune. root: key (0 = C); sections: per half of a section,
# the scale degrees (0 = I) of its four bars.
TUNES = [
    dict(name="tune_introduction", title="First Steps", root=0, scale="major", bpm=92, speed=6, beats=4,
         rows_per_beat=4, lead="flute", chord="soft", bass="round", pluck="soft", chords="broken",
         drums="ticks", density=0.25, melody="short", bass_walk=False,
         sections={"I": [[0, 3, 4, 0]], "A": [[0, 5, 3, 4], [0, 5, 1, 4]], "B": [[3, 0, 3, 4], [5, 3, 1, 4]],
                   "C": [[5, 2, 3, 0], [1, 4, 0, 0]], "O": [[3, 4, 0, 0]]},
         form=_form("I", "A", "B", "A", "C", "B", "A", "O")),
    dict(name="tune_garden", title="The Garden", root=7, scale="major", bpm=100, speed=6, beats=4,
         rows_per_beat=4, lead="flute", chord="soft", bass="round", pluck="hollow", chords="broken",
         drums="ticks", density=0.35, melody="short", bass_walk=True,
         sections={"I": [[0, 3, 0, 4]], "A": [[0, 3, 4, 0], [5, 3, 1, 4]], "B": [[3, 4, 2, 5], [1, 4, 0, 4]],
                   "C": [[5, 5, 3, 3], [1, 1, 4, 4]], "O": [[3, 4, 0, 0]]},
         form=_form("I", "A", "A", "B", "A", "C", "B", "A", "O")),
    dict(name="tune_farmyard", title="The Farmyard", root=2, scale="mixolydian", bpm=116, speed=6, beats=4,
         rows_per_beat=4, lead="reed", chord="reed", bass="saw", pluck="reed", chords="broken",
         drums="beat", density=0.5, melody="short", bass_walk=True,
         sections={"I": [[0, 6, 3, 0]], "A": [[0, 0, 6, 3], [0, 3, 4, 0]], "B": [[3, 3, 0, 0], [6, 3, 4, 4]],
                   "C": [[4, 3, 0, 6], [4, 3, 4, 0]], "O": [[6, 3, 0, 0]]},
         form=_form("I", "A", "A", "B", "A", "C", "A", "B", "A", "O")),
    dict(name="tune_kitchen", title="The Kitchen", root=5, scale="major", bpm=120, speed=6, beats=3,
         rows_per_beat=4, lead="soft", chord="soft", bass="round", pluck="soft", chords="waltz",
         drums="ticks", density=0.3, melody="short", bass_walk=False,
         sections={"I": [[0, 4, 0, 4]], "A": [[0, 3, 4, 0], [0, 3, 1, 4]], "B": [[5, 1, 4, 0], [5, 2, 3, 4]],
                   "C": [[3, 3, 0, 5], [1, 4, 0, 0]], "O": [[3, 4, 0, 0]]},
         form=_form("I", "A", "A", "B", "A", "C", "C", "B", "B", "A", "A", "O")),
    dict(name="tune_harbour", title="The Harbour", root=9, scale="dorian", bpm=96, speed=6, beats=3,
         rows_per_beat=4, lead="hollow", chord="hollow", bass="triangle", pluck="hollow", chords="waltz",
         drums="pulse", density=0.25, melody="long", bass_walk=False, decay=1400,
         sections={"I": [[0, 0, 6, 6]], "A": [[0, 6, 3, 0], [0, 2, 6, 4]], "B": [[2, 6, 3, 0], [5, 6, 4, 4]],
                   "C": [[3, 3, 0, 0], [6, 6, 4, 0]], "O": [[6, 3, 0, 0]]},
         form=_form("I", "A", "B", "A", "C", "B", "C", "A", "A", "O")),
    dict(name="tune_carnival", title="The Carnival", root=0, scale="major", bpm=126, speed=6, beats=4,
         rows_per_beat=4, lead="bright", chord="organ", bass="saw", pluck="bright", chords="arpeggio",
         drums="beat", density=0.55, melody="short", bass_walk=True,
         sections={"I": [[0, 4, 0, 4]], "A": [[0, 0, 4, 4], [4, 4, 0, 0]], "B": [[3, 0, 4, 0], [3, 0, 1, 4]],
                   "C": [[5, 3, 1, 4], [5, 3, 4, 0]], "O": [[3, 4, 0, 0]]},
         form=_form("I", "A", "A", "B", "A", "C", "C", "A", "B", "A", "A", "O")),
    dict(name="tune_observatory", title="The Observatory", root=4, scale="lydian", bpm=72, speed=6, beats=4,
         rows_per_beat=4, lead="soft", chord="flute", bass="round", pluck="soft", chords="arpeggio",
         drums="none", density=0.1, melody="long", bass_walk=False, sevenths=False,
         sections={"I": [[0, 1, 0, 1]], "A": [[0, 1, 0, 4], [0, 1, 5, 4]], "B": [[5, 1, 3, 4], [5, 2, 3, 4]],
                   "C": [[2, 5, 1, 0], [3, 1, 4, 0]], "O": [[1, 0, 0, 0]]},
         form=_form("I", "A", "B", "A", "C", "A", "O")),
    dict(name="tune_sketchbook", title="The Sketchbook", root=10, scale="major", bpm=96, speed=6, beats=4,
         rows_per_beat=4, lead="hollow", chord="soft", bass="triangle", pluck="soft", chords="broken",
         drums="ticks", density=0.4, melody="short", bass_walk=False,
         sections={"I": [[0, 5, 3, 4]], "A": [[0, 5, 3, 4], [0, 5, 1, 4]], "B": [[3, 4, 0, 5], [3, 4, 0, 0]],
                   "C": [[1, 4, 2, 5], [1, 4, 0, 0]], "O": [[3, 4, 0, 0]]},
         form=_form("I", "A", "B", "A", "C", "B", "A", "O")),
    dict(name="tune_toybox", title="The Toy Box", root=7, scale="major", bpm=120, speed=6, beats=4,
         rows_per_beat=4, lead="bright", chord="bright", bass="saw", pluck="bright", chords="arpeggio",
         drums="beat", density=0.6, melody="short", bass_walk=True,
         sections={"I": [[0, 3, 4, 0]], "A": [[0, 3, 4, 0], [0, 3, 4, 4]], "B": [[5, 3, 0, 4], [5, 3, 1, 4]],
                   "C": [[3, 4, 2, 5], [1, 4, 0, 0]], "O": [[3, 4, 0, 0]]},
         form=_form("I", "A", "A", "B", "A", "C", "A", "B", "C", "A", "O")),
    dict(name="tune_wildlife", title="Into the Wild", root=2, scale="dorian", bpm=104, speed=6, beats=4,
         rows_per_beat=4, lead="reed", chord="hollow", bass="triangle", pluck="reed", chords="broken",
         drums="beat", density=0.45, melody="short", bass_walk=True,
         sections={"I": [[0, 0, 3, 3]], "A": [[0, 3, 0, 3], [0, 6, 4, 0]], "B": [[2, 3, 6, 0], [2, 3, 4, 4]],
                   "C": [[5, 4, 3, 0], [6, 3, 4, 0]], "O": [[3, 6, 0, 0]]},
         form=_form("I", "A", "A", "B", "A", "C", "B", "A", "O")),
    dict(name="tune_wonders", title="Wonders of the World", root=4, scale="minor", bpm=84, speed=6, beats=4,
         rows_per_beat=4, lead="hollow", chord="organ", bass="round", pluck="hollow", chords="arpeggio",
         drums="pulse", density=0.2, melody="long", bass_walk=False,
         sections={"I": [[0, 5, 0, 5]], "A": [[0, 5, 2, 6], [0, 3, 4, 0]], "B": [[5, 6, 0, 0], [3, 6, 4, 4]],
                   "C": [[2, 6, 5, 3], [3, 4, 0, 0]], "O": [[5, 4, 0, 0]]},
         form=_form("I", "A", "B", "A", "C", "B", "A", "O")),
    # the world map and the bonus list: an unhurried walk between the halls
    dict(name="tune_map", title="The Museum Island", root=5, scale="major", bpm=88, speed=6, beats=4,
         rows_per_beat=4, lead="flute", chord="hollow", bass="round", pluck="soft", chords="broken",
         drums="ticks", density=0.2, melody="long", bass_walk=True,
         sections={"I": [[0, 4, 3, 0]], "A": [[0, 3, 4, 0], [5, 3, 1, 4]], "B": [[3, 4, 5, 0], [1, 3, 4, 4]],
                   "C": [[5, 4, 3, 0], [1, 5, 4, 0]], "O": [[3, 4, 0, 0]]},
         form=_form("I", "A", "B", "A", "C", "B", "A", "O")),
    dict(name="tune_attic", title="The Attic", root=9, scale="minor", bpm=84, speed=6, beats=3,
         rows_per_beat=4, lead="soft", chord="soft", bass="round", pluck="hollow", chords="waltz",
         drums="none", density=0.2, melody="long", bass_walk=False, decay=1600,
         sections={"I": [[0, 3, 0, 4]], "A": [[0, 3, 4, 0], [5, 3, 1, 4]], "B": [[2, 5, 3, 0], [5, 1, 4, 4]],
                   "C": [[3, 0, 4, 0], [3, 1, 4, 0]], "O": [[3, 4, 0, 0]]},
         form=_form("I", "A", "B", "A", "C", "B", "A", "A", "O")),
]


def main():
    parse_out(sys.argv)
    sfx()
    tunes = {recipe["name"]: recipe for recipe in TUNES}
    assert sorted(tunes) == sorted(audio_names.MUSIC), "every set needs its tune"
    music = os.path.join(out_dir(), "music")
    if os.path.isdir(music):
        for old in os.listdir(music):
            os.remove(os.path.join(music, old))
    for name in audio_names.MUSIC:
        write_tune(tunes[name])
    print("%d sounds, %d music tracks" % (len(audio_names.INTRO_SOUNDS + audio_names.GAME_SOUNDS),
                                          len(audio_names.MUSIC)))


if __name__ == "__main__":
    main()
