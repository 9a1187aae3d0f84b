#!/usr/bin/env python3
"""The game's music and sound effects, synthesised from notes and envelopes.

Every clip is written as a 16-bit mono WAV file at 44.1 kHz: the music
into Content/game/audio, the effects of a round into Content/game/course/audio,
where the content builder imports them. The music pieces
are loops of whole bars (a note that rings past the end of a loop comes back
in at its start, so the loop has no seam); the effects are one-shot.

    generate-game-sounds.py            write the clips
    generate-game-sounds.py --check    exit 1 when a written clip differs
"""
import io
import math
import os
import struct
import sys
import wave

RATE = 44100
GAME = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Content", "game")
TWO_PI = 2.0 * math.pi


def hertz(note):
    """The frequency of a note name such as "C4", "F#3" or "Bb5"."""
    names = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}
    step = names[note[0]]
    rest = note[1:]
    if rest.startswith("#"):
        step, rest = step + 1, rest[1:]
    elif rest.startswith("b"):
        step, rest = step - 1, rest[1:]
    midi = 12 * (int(rest) + 1) + step
    return 440.0 * 2.0 ** ((midi - 69) / 12.0)


class Noise:
    """A small deterministic generator: the same noise on every run."""

    def __init__(self, seed):
        self.state = seed & 0xffffffff

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xffffffff
        return self.state / 2147483648.0 - 1.0


# ---- instruments: each renders one note into a list of samples -----------------------

def adsr(i, count, attack, decay, sustain, release):
    """The envelope at sample i of a note held for count samples."""
    t = i / RATE
    held = count / RATE
    if t < attack:
        level = t / attack
    elif t < attack + decay:
        level = 1.0 - (1.0 - sustain) * (t - attack) / decay
    else:
        level = sustain
    if t > held:
        level *= max(0.0, 1.0 - (t - held) / release)
    return level


def tone(frequency, seconds, harmonics, attack, decay, sustain, release, vibrato=0.0):
    held = int(seconds * RATE)
    total = held + int(release * RATE)
    out = [0.0] * total
    for i in range(total):
        level = adsr(i, held, attack, decay, sustain, release)
        if level <= 0.0:
            continue
        wobble = 1.0 + vibrato * math.sin(TWO_PI * 5.0 * i / RATE)
        value = 0.0
        for multiple, weight in harmonics:
            value += weight * math.sin(TWO_PI * frequency * multiple * wobble * i / RATE)
        out[i] = value * level
    return out


def pluck(frequency, seconds):
    # A bright attack that dies away: a plucked string or a soft bell.
    total = int((seconds + 0.3) * RATE)
    out = [0.0] * total
    for i in range(total):
        t = i / RATE
        decay = math.exp(-t * 6.0)
        value = (math.sin(TWO_PI * frequency * t) + 0.35 * math.exp(-t * 12.0) * math.sin(TWO_PI * 2.0 * frequency * t)
                 + 0.12 * math.exp(-t * 20.0) * math.sin(TWO_PI * 3.0 * frequency * t))
        out[i] = value * decay * min(1.0, t / 0.004)
    return out


def pad(frequency, seconds):
    return tone(frequency, seconds, [(1.0, 0.6), (2.0, 0.25), (3.0, 0.12), (1.005, 0.3)], 0.25, 0.4, 0.7, 0.5, vibrato=0.002)


def bass(frequency, seconds):
    return tone(frequency, seconds, [(1.0, 1.0), (2.0, 0.3)], 0.01, 0.15, 0.6, 0.08)


def lead(frequency, seconds):
    return tone(frequency, seconds, [(1.0, 0.7), (2.0, 0.3), (3.0, 0.2), (4.0, 0.08)], 0.02, 0.1, 0.6, 0.12, vibrato=0.003)


def square(frequency, seconds):
    # Odd harmonics: the hollow tone of an arcade chime.
    return tone(frequency, seconds, [(1.0, 1.0), (3.0, 0.33), (5.0, 0.2), (7.0, 0.14)], 0.002, 0.05, 0.7, 0.05)


def kick(_frequency, _seconds):
    total = int(0.3 * RATE)
    out = [0.0] * total
    phase = 0.0
    for i in range(total):
        t = i / RATE
        phase += TWO_PI * (45.0 + 110.0 * math.exp(-t * 30.0)) / RATE
        out[i] = math.sin(phase) * math.exp(-t * 9.0)
    return out


def snare(_frequency, _seconds, seed=7):
    noise = Noise(seed)
    total = int(0.22 * RATE)
    out = [0.0] * total
    for i in range(total):
        t = i / RATE
        out[i] = (0.7 * noise.next() * math.exp(-t * 18.0) + 0.4 * math.sin(TWO_PI * 190.0 * t) * math.exp(-t * 25.0))
    return out


def hat(_frequency, _seconds, seed=11):
    noise = Noise(seed)
    total = int(0.06 * RATE)
    out = [0.0] * total
    previous = 0.0
    for i in range(total):
        t = i / RATE
        value = noise.next()
        # The difference of two noise samples keeps the high end only.
        out[i] = (value - previous) * 0.5 * math.exp(-t * 70.0)
        previous = value
    return out


def rasp(_frequency, seconds, seed=23):
    """Metal dragged along a wall: noise kept to its middle band (a low-pass
    less a slower one), in a grinding flutter of 25 beats a second, level
    from end to end so the clip loops while the contact lasts."""
    noise = Noise(seed)
    total = int(round(seconds * RATE))
    out = [0.0] * total
    fast = slow = 0.0
    for i in range(total):
        t = i / RATE
        value = noise.next()
        fast += 0.35 * (value - fast)
        slow += 0.04 * (value - slow)
        flutter = 0.55 + 0.45 * abs(math.sin(math.pi * 25.0 * t)) * (0.7 + 0.3 * math.sin(TWO_PI * 5.0 * t))
        out[i] = (fast - slow) * flutter
    return out


INSTRUMENTS = {"pluck": pluck, "pad": pad, "bass": bass, "lead": lead, "square": square, "kick": kick, "snare": snare, "hat": hat,
               "rasp": rasp}


# ---- pieces -----------------------------------------------------------------------------

def render(notes, seconds, loop, gains):
    """Mixes notes (start second, length seconds, note name, instrument,
    velocity) into a clip of that length."""
    count = int(round(seconds * RATE))
    mix = [0.0] * count
    cache = {}
    for start, length, note, instrument, velocity in notes:
        key = (length, note, instrument)
        if key not in cache:
            cache[key] = INSTRUMENTS[instrument](hertz(note) if note else 0.0, length)
        samples = cache[key]
        gain = velocity * gains.get(instrument, 1.0)
        at = int(round(start * RATE))
        for i, value in enumerate(samples):
            j = at + i
            if j >= count:
                if not loop:
                    break
                j %= count
            mix[j] += value * gain
    peak = max(1e-9, max(abs(v) for v in mix))
    scale = 0.7 / peak
    frames = bytearray()
    for i, value in enumerate(mix):
        if not loop:
            # One-shots fade their last milliseconds, so nothing clicks.
            value *= min(1.0, (count - 1 - i) / (0.004 * RATE))
        frames += struct.pack("<h", int(round(max(-1.0, min(1.0, value * scale)) * 32767)))
    out = io.BytesIO()
    with wave.open(out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(frames))
    return out.getvalue()


CHORDS = {
    "C": ["C", "E", "G"], "Am": ["A", "C", "E"], "F": ["F", "A", "C"], "G": ["G", "B", "D"],
    "Em": ["E", "G", "B"], "Dm": ["D", "F", "A"], "Bb": ["Bb", "D", "F"], "E": ["E", "G#", "B"],
}


def song(bpm, bars, chords, arpeggio=None, melody=None, drums=None, bass_line="roots", pad_octave=4, beats_per_bar=4):
    """Notes of a loop: a chord per bar as a pad, an arpeggio of its notes,
    a bass line, a melody (note name and beats) and a drum pattern."""
    beat = 60.0 / bpm
    notes = []
    for bar, name in enumerate(chords[:bars]):
        at = bar * beats_per_bar * beat
        chord = CHORDS[name]
        for n in chord:
            notes.append((at, beats_per_bar * beat * 0.95, "%s%d" % (n, pad_octave), "pad", 0.22))
        if arpeggio:
            for step, index in enumerate(arpeggio):
                if index is None:
                    continue
                octave = 5 + index // 3
                notes.append((at + step * beat / 2, beat / 2, "%s%d" % (chord[index % 3], octave), "pluck", 0.35))
        if bass_line == "roots":
            for b in range(beats_per_bar):
                notes.append((at + b * beat, beat * 0.8, "%s2" % chord[0], "bass", 0.5))
        elif bass_line == "eighths":
            for e in range(beats_per_bar * 2):
                n = chord[0] if e % 4 != 3 else chord[2]
                notes.append((at + e * beat / 2, beat * 0.4, "%s2" % n, "bass", 0.5))
        elif bass_line == "long":
            notes.append((at, beats_per_bar * beat * 0.9, "%s2" % chord[0], "bass", 0.45))
        if drums:
            for step, hits in enumerate(drums):
                for hit in hits:
                    velocity = {"kick": 0.9, "snare": 0.5, "hat": 0.35}[hit]
                    notes.append((at + step * beat / 2, beat / 2, "", hit, velocity))
    if melody:
        at = 0.0
        for name, beats in melody:
            if name:
                notes.append((at, beats * beat * 0.9, name, "lead", 0.4))
            at += beats * beat
    return notes, bars * beats_per_bar * beat


ROCK = [("kick", "hat"), ("hat",), ("snare", "hat"), ("hat",), ("kick", "hat"), ("kick", "hat"), ("snare", "hat"), ("hat",)]
LIGHT = [("kick",), ("hat",), ("hat",), ("hat",), ("snare",), ("hat",), ("hat",), ("hat",)]


def menu_a():
    return song(120, 4, ["C", "Am", "F", "G"], arpeggio=[0, 1, 2, 3, 2, 1, 0, 1], bass_line="long",
                melody=[("E5", 2), ("G5", 1), ("C6", 1), ("A5", 3), (None, 1), ("F5", 2), ("A5", 2), ("G5", 3), (None, 1)])


def menu_b():
    return song(120, 4, ["F", "G", "Em", "Am"], arpeggio=[0, 2, 1, 3, 0, 2, 1, 4], bass_line="long",
                melody=[("A5", 3), ("G5", 1), ("B5", 2), ("D6", 2), ("G5", 3), (None, 1), ("E5", 2), ("C5", 2)])


def drive_a():
    return song(120, 4, ["Am", "F", "C", "G"], arpeggio=[0, None, 1, 2, None, 1, 3, None], drums=ROCK, bass_line="eighths",
                melody=[("A5", 1), ("C6", 1), ("E6", 2), ("F5", 1), ("A5", 1), ("C6", 2), ("G5", 1), ("E5", 1), ("C5", 2),
                        ("D5", 1), ("G5", 1), ("B5", 2)])


def drive_b():
    return song(120, 4, ["C", "G", "Am", "F"], arpeggio=[0, 1, 2, 1, 0, 1, 2, 3], drums=ROCK, bass_line="eighths",
                melody=[("G5", 2), ("E5", 1), ("G5", 1), ("D6", 2), ("B5", 2), ("C6", 1), ("A5", 1), ("E5", 2),
                        ("F5", 1), ("A5", 1), ("C6", 1), ("A5", 1)])


def drive_c():
    return song(120, 4, ["Dm", "Bb", "F", "C"], arpeggio=[0, 2, 1, 2, 0, 2, 1, 3], drums=LIGHT, bass_line="eighths",
                melody=[("D5", 1), ("F5", 1), ("A5", 2), ("Bb5", 2), ("A5", 2), ("F5", 1), ("A5", 1), ("C6", 2),
                        ("E5", 2), ("G5", 2)])


def calm():
    return song(90, 3, ["C", "Em", "F"], arpeggio=[0, None, 2, None, 1, None, 3, None], bass_line="long", pad_octave=3,
                melody=[("G5", 4), ("B5", 4), ("A5", 4)])


def stun_a():
    # A diminished flutter: something is wrong, tap to recover.
    notes = []
    beat = 60.0 / 150
    pattern = ["B4", "D5", "F5", "Ab5"]
    for step in range(16):
        notes.append((step * beat / 2, beat / 2, pattern[step % 4], "square", 0.3))
    for bar in range(2):
        notes.append((bar * 4 * beat, 4 * beat * 0.9, "B2", "bass", 0.5))
        notes.append((bar * 4 * beat, 4 * beat * 0.9, "F3", "pad", 0.3))
    return notes, 8 * beat


def stun_b():
    notes = []
    beat = 60.0 / 150
    pattern = ["E4", "G4", "Bb4", "Db5", "E5", "Db5", "Bb4", "G4"]
    for step in range(16):
        notes.append((step * beat / 2, beat / 2, pattern[step % 8], "square", 0.3))
    for step in range(8):
        notes.append((step * beat, beat / 2, "", "kick" if step % 2 == 0 else "hat", 0.6))
    return notes, 8 * beat


def coin():
    return [(0.0, 0.06, "B5", "square", 0.8), (0.06, 0.14, "E6", "square", 0.8)], 0.25


def hit():
    return [(0.0, 0.1, "", "kick", 1.0), (0.0, 0.1, "", "snare", 0.8), (0.0, 0.12, "E2", "bass", 0.7)], 0.32


def scrape():
    # The loop is a whole number of the rasp's flutters (0.6 s, 15 beats).
    return [(0.0, 0.6, "", "rasp", 1.0)], 0.6


def countdown():
    # On the round's countdown clock: a beep as each of the markers 3, 2
    # and 1 goes (0.65 s apart from 0.65 s), and a higher, longer one as the
    # craft is released at 2.6 s.
    notes = [(at, 0.12, "A5", "square", 0.7) for at in (0.65, 1.3, 1.95)]
    notes += [(2.6, 0.35, "A6", "square", 0.8), (2.6, 0.35, "E6", "square", 0.4)]
    return notes, 3.1


def finish():
    # A rising arpeggio into a held major chord.
    notes = [(0.1 * i, 0.12, n, "square", 0.6) for i, n in enumerate(["C5", "E5", "G5"])]
    notes += [(0.3, 0.6, n, "lead", 0.5) for n in ("C6", "E6", "G6")]
    notes += [(0.3, 0.6, "C3", "bass", 0.6), (0.3, 0.3, "", "snare", 0.4)]
    return notes, 1.2


# The menus' sounds: a bright click for a button, a rising tick for a
# toggle, a quick two-note chime over a breath of noise for a panel.
def ui_click():
    return [(0.0, 0.02, "E6", "square", 0.8), (0.0, 0.03, "", "hat", 1.0)], 0.09


def ui_toggle():
    return [(0.0, 0.025, "C6", "square", 0.8), (0.04, 0.03, "G6", "square", 0.8)], 0.12


def ui_panel():
    return [(0.0, 0.05, "G5", "pluck", 0.7), (0.05, 0.05, "D6", "pluck", 0.7), (0.0, 0.06, "", "hat", 0.6)], 0.22


def ui_unlock():
    # A new craft: a bright rising run into a ringing chord, over a roll.
    notes = [(0.07 * i, 0.1, n, "square", 0.7) for i, n in enumerate(["G5", "C6", "E6", "G6"])]
    notes += [(0.3, 0.7, n, "lead", 0.45) for n in ("C6", "E6", "G6", "C7")]
    notes += [(0.3, 0.5, "C4", "bass", 0.6), (0.0, 0.3, "", "hat", 0.4), (0.3, 0.2, "", "snare", 0.4)]
    return notes, 1.1


# Folder below Content/game, file name, piece, whether it loops.
CLIPS = [
    ("audio", "menu-a.wav", menu_a, True), ("audio", "menu-b.wav", menu_b, True),
    ("audio", "drive-a.wav", drive_a, True), ("audio", "drive-b.wav", drive_b, True), ("audio", "drive-c.wav", drive_c, True),
    ("audio", "calm.wav", calm, True), ("audio", "stun-a.wav", stun_a, True), ("audio", "stun-b.wav", stun_b, True),
    ("course/audio", "coin.wav", coin, False), ("course/audio", "hit.wav", hit, False),
    ("course/audio", "scrape.wav", scrape, True), ("course/audio", "countdown.wav", countdown, False),
    ("course/audio", "finish.wav", finish, False),
]
CLIPS += [("audio", "ui-click.wav", ui_click, False), ("audio", "ui-toggle.wav", ui_toggle, False), ("audio", "ui-panel.wav", ui_panel, False),
          ("panels/audio", "ui-click.wav", ui_click, False), ("panels/audio", "ui-unlock.wav", ui_unlock, False),
          ("course/audio", "ui-click.wav", ui_click, False)]
GAINS = {"kick": 0.9, "snare": 0.6, "hat": 0.5, "pad": 0.8, "pluck": 0.9, "bass": 0.9, "lead": 0.8, "square": 0.5, "rasp": 1.0}


def main():
    check = "--check" in sys.argv[1:]
    stale = []
    for folder, name, piece, loop in CLIPS:
        notes, seconds = piece()
        data = render(notes, seconds, loop, GAINS)
        path = os.path.normpath(os.path.join(GAME, folder, name))
        if check:
            try:
                with open(path, "rb") as existing:
                    if existing.read() == data:
                        continue
            except FileNotFoundError:
                pass
            stale.append(path)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(data)
    if stale:
        print("Not current (run Tools/sounds/generate-game-sounds.py): " + ", ".join(stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
