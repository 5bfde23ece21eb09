#!/usr/bin/python3
"""Synthesises every sound effect and music track of the game.

- Sound effects: 16-bit mono WAV files at 22050 Hz under data/sounds.
- Two music tracks as Ogg Vorbis streams (rendered here, encoded by oggenc
  from vorbis-tools with a fixed stream serial) under data/music.
- One music track as a four-channel tracker module ("M.K." layout), whose
  bytes this script writes itself, under data/music.

Every track is a seamless loop: notes that ring past the end of the loop are
folded back onto its start. Same bytes on every run.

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
from art_common import out_dir, parse_out, seeded  # noqa: E402

SR = 22050          # sound effects
MSR = 44100         # music streams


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
    out["bounce"] = normalize(tone(330, 0.3, ((1, 1), (2, 0.25)), 0.002, 9, glide=150)
                              + 0.5 * tone(90, 0.3, ((1, 1),), 0.001, 18), 0.8)
    out["land"] = normalize(tone(180, 0.45, ((1, 1), (2, 0.3)), 0.002, 7, glide=90)
                            + 0.6 * tone(60, 0.45, ((1, 1),), 0.001, 10), 0.8)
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

    # solved puzzles: a rising arpeggio, longer and fuller for bigger boards
    chords = [60, 64, 67, 72, 76, 79, 84]
    for k, size in enumerate(audio_names.grid_sizes(audio_names.load_layout())):
        notes = chords[:3 + k]
        dur = 1.2 + 0.3 * k
        buf = np.zeros(int((dur + 0.2 * len(notes)) * SR))
        for i, m in enumerate(notes):
            mix_at(buf, tone(note_hz(m), dur, ((1, 1), (2, 0.35), (3, 0.12)), 0.006, 2.6),
                   int(i * 0.11 * SR))
        mix_at(buf, 0.5 * tone(note_hz(48), dur + 0.4, ((1, 1), (2, 0.2)), 0.02, 1.8), 0)
        out["reveal%d" % size] = normalize(fade_edges(buf, 20), 0.75)

    out["tile"] = normalize(tone(660, 0.14, ((1, 1), (2, 0.4), (3, 0.15)), 0.002, 28), 0.45)
    out["mark"] = normalize(tone(300, 0.09, ((1, 1), (2, 0.2)), 0.001, 45)
                            + 0.3 * lowpass(noise(0.09, rng), 0.3) * env(int(0.09 * SR), 0.001, 50), 0.4)
    out["mistake"] = normalize(tone(110, 0.35, ((1, 1), (2, 0.6), (3, 0.4), (4, 0.3)), 0.005, 8, glide=92), 0.6)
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
        x = fade_edges(np.array(out[name], dtype=float))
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


# --- music streams -------------------------------------------------------------------

def pluck(freq, dur, bright=0.5):
    n = int(dur * MSR)
    t = np.arange(n) / MSR
    x = (np.sin(2 * np.pi * freq * t) + bright * 0.5 * np.sin(4 * np.pi * freq * t)
         + bright * 0.2 * np.sin(6 * np.pi * freq * t))
    return x * env(n, 0.004, 3.2, MSR)


def pad(freqs, dur):
    n = int(dur * MSR)
    t = np.arange(n) / MSR
    x = np.zeros(n)
    for i, f in enumerate(freqs):
        for det in (-0.15, 0.15):
            x += np.sin(2 * np.pi * (f + det) * t + i) + 0.25 * np.sin(4 * np.pi * (f + det) * t)
    a = np.minimum(1.0, t / 0.6) * np.minimum(1.0, (dur - t) / 0.8)
    return x * np.clip(a, 0, 1) / len(freqs)


def render_loop(length_s, events):
    """events: (start seconds, mono samples, pan -1..1). Wraps around."""
    n = int(round(length_s * MSR))
    buf = np.zeros((n, 2))
    for start, x, pan in events:
        s = int(round(start * MSR))
        left = np.sqrt((1 - pan) / 2)
        right = np.sqrt((1 + pan) / 2)
        idx = (np.arange(len(x)) + s) % n
        np.add.at(buf[:, 0], idx, x * left)
        np.add.at(buf[:, 1], idx, x * right)
    return buf


def song(name, bpm, beats_per_bar, progression, scale, seed, melody_oct=72):
    rng = seeded(seed)
    beat = 60.0 / bpm
    bar = beat * beats_per_bar
    events = []
    for bi, chord in enumerate(progression):
        t0 = bi * bar
        events.append((t0, 0.22 * pad([note_hz(m) for m in chord], bar + 0.8), 0.0))
        events.append((t0, 0.30 * pluck(note_hz(chord[0] - 12), bar * 0.9, 0.2), -0.1))
        if beats_per_bar == 4:
            events.append((t0 + 2 * beat, 0.22 * pluck(note_hz(chord[0] - 12), bar * 0.45, 0.2), -0.1))
        # the melody: chord tones and scale steps, half a beat at a time
        steps = beats_per_bar * 2
        prev = chord[-1] + 12
        for k in range(steps):
            if rng.random() < 0.35:
                continue
            pool = [m + 12 for m in chord] + [m for m in scale if abs(m - prev) <= 4]
            m = rng.choice(pool)
            while m < melody_oct - 5:
                m += 12
            while m > melody_oct + 9:
                m -= 12
            prev = m
            dur = beat * (1.5 if rng.random() < 0.3 else 0.9)
            events.append((t0 + k * beat / 2, 0.20 * pluck(note_hz(m), dur, 0.6), 0.25 if k % 2 else -0.25))
        # a soft tick on every beat
        for k in range(beats_per_bar):
            tick = np.array([rng.uniform(-1, 1) for _ in range(int(0.03 * MSR))])
            tick = tick * env(len(tick), 0.001, 120, MSR) * (0.05 if k else 0.08)
            events.append((t0 + k * beat, tick, 0.4))
    length = bar * len(progression)
    buf = render_loop(length, events)
    buf = buf / np.max(np.abs(buf)) * 0.7
    return buf


def write_ogg(name, buf):
    os.makedirs(os.path.join(out_dir(), "music"), exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, name + ".wav")
        pcm = (np.clip(buf, -1, 1) * 32000).astype("<i2")
        data = pcm.tobytes()
        with open(wav, "wb") as f:
            f.write(b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE")
            f.write(b"fmt " + struct.pack("<IHHIIHH", 16, 1, 2, MSR, MSR * 4, 4, 16))
            f.write(b"data" + struct.pack("<I", len(data)) + data)
        encode(wav, os.path.join(out_dir(), "music", name + ".ogg"), name, 0)


def streams():
    C, Am, F, G = [60, 64, 67], [57, 60, 64], [53, 57, 60], [55, 59, 62]
    Dm = [50, 53, 57]
    major = [60, 62, 64, 67, 69, 72, 74, 76, 79, 81]
    morning = song("morning", 96, 4, [C, Am, F, G, C, Am, Dm, G], major, "morning")
    Fm7, Em7, Dm7, Cm7 = [53, 57, 60, 64], [52, 55, 59, 62], [50, 53, 57, 60], [48, 52, 55, 59]
    evening = song("evening", 76, 3, [Fm7, Em7, Dm7, Cm7, Fm7, Em7, Dm7, G + [65]], major, "evening", 69)
    names = audio_names.OGG_MUSIC
    write_ogg(names[0], morning)
    write_ogg(names[1], evening)


# --- tracker module --------------------------------------------------------------------

PERIODS = [856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
           428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
           214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113]


def period(note):
    """note 0 = C-1 ... 35 = B-3"""
    return PERIODS[max(0, min(35, note))]


def s8(x):
    return bytes(int(round(max(-1.0, min(1.0, v)) * 120)) & 0xFF for v in x)


def module_samples():
    rng = seeded("clockwork")
    n = 32
    t = np.arange(n) / n
    lead = np.sin(2 * np.pi * t) * 0.7 + np.sin(4 * np.pi * t) * 0.25 + np.sin(6 * np.pi * t) * 0.1
    tb = np.arange(128) / 128
    bass = 2 * np.abs(2 * (tb - np.floor(tb + 0.5))) - 1
    # a plucked tone: a decaying cycle, not looped
    m = 3200
    tt = np.arange(m)
    pl = (np.sin(2 * np.pi * tt / 32) + 0.3 * np.sin(4 * np.pi * tt / 32)) * np.exp(-tt / 900.0)
    pl[:2] = 0
    hat = np.array([rng.uniform(-1, 1) for _ in range(900)]) * np.exp(-np.arange(900) / 150.0)
    hat[:2] = 0
    # name, data, volume, loop start, loop length (bytes; 2 = no loop)
    return [
        ("lead", s8(lead), 40, 0, n),
        ("bass", s8(bass), 48, 0, n),
        ("pluck", s8(pl), 52, 0, 2),
        ("tick", s8(hat * 0.6), 30, 0, 2),
    ]


def module_patterns():
    # notes as C-1 = 0; the tune is in C, two bars per chord at speed 6
    prog = [(12, 16, 19), (9, 12, 16), (5, 9, 12), (7, 11, 14)]
    rng = seeded("clockwork tune")
    patterns = []
    for p in range(4):
        rows = [[None] * 4 for _ in range(64)]
        for r in range(64):
            chord = prog[(r // 16 + p) % 4]
            # channel 0: bass on every quarter, on the root and fifth
            if r % 8 == 0:
                rows[r][0] = (2, chord[0], None)
            elif r % 8 == 4:
                rows[r][0] = (2, chord[0] + 7, None)
            # channel 1: arpeggio of the chord an octave up, every two rows
            if r % 2 == 0:
                rows[r][1] = (3, chord[(r // 2) % 3] + 12, 0x20 if r % 4 else 0x28)
            # channel 2: the lead line, chord tones with a few passing notes
            if r % 4 == 0 and rng.random() < 0.8:
                step = rng.choice([0, 2, 4, 7, 9]) if p % 2 else rng.choice([0, 4, 7])
                rows[r][2] = (1, 12 + (chord[0] % 12) + step, 0x24)
            # channel 3: ticks
            if r % 4 == 2:
                rows[r][3] = (4, 24, None)
            elif r % 8 == 0:
                rows[r][3] = (4, 30, 0x30)
        patterns.append(rows)
    return patterns


def write_module(name):
    samples = module_samples()
    out = bytearray()
    out += name.encode("ascii")[:20].ljust(20, b"\0")
    for i in range(31):
        if i < len(samples):
            sname, data, vol, ls, ll = samples[i]
            out += sname.encode("ascii").ljust(22, b"\0")
            out += struct.pack(">HBBHH", len(data) // 2, 0, vol, ls // 2, max(1, ll // 2))
        else:
            out += b"\0" * 22 + struct.pack(">HBBHH", 0, 0, 0, 0, 1)
    patterns = module_patterns()
    order = [0, 1, 2, 3, 0, 1, 2, 3]
    out += bytes([len(order), 127])
    out += bytes(order + [0] * (128 - len(order)))
    out += b"M.K."
    for rows in patterns:
        for row in rows:
            for cell in row:
                if cell is None:
                    out += b"\0\0\0\0"
                    continue
                smp, note, vol = cell
                per = period(note)
                eff, param = (0xC, vol) if vol is not None else (0, 0)
                out += bytes([(smp & 0xF0) | (per >> 8), per & 0xFF, ((smp & 0x0F) << 4) | eff, param])
    for _, data, _, _, _ in samples:
        out += data
    os.makedirs(os.path.join(out_dir(), "music"), exist_ok=True)
    with open(os.path.join(out_dir(), "music", name + ".mod"), "wb") as f:
        f.write(bytes(out))


def main():
    parse_out(sys.argv)
    sfx()
    streams()
    for name in audio_names.MODULE_MUSIC:
        write_module(name)
    print("%d sounds, %d music tracks" % (len(audio_names.INTRO_SOUNDS + audio_names.GAME_SOUNDS),
                                          len(audio_names.MUSIC)))


if __name__ == "__main__":
    main()
