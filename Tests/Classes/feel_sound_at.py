#!/usr/bin/env python3
"""Checks that a sound starts at each given frame of a player run: the mix
WITH the sound and the mix of the same run WITHOUT it (the Sound option
off, or no reason for the sound) agree in the quarter second before the
frame's time and part within 80 ms after it. At a fixed frame time DT a
sound made in frame k starts at (k - 1) DT in the mix.

    feel_sound_at.py WITH.wav WITHOUT.wav DT FRAME...

    feel_sound_at.py --muted-prefs FILE  writes a preferences file with the
    Sound option off (a binary property list, as the player stores it).
"""
import os
import plistlib
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wav_loudness import read  # noqa: E402

BEFORE, AFTER = 0.25, 0.08
SAME, APART = 1e-4, 0.01


def rms(a, b, start, end):
    values = [a[i] - b[i] for i in range(max(0, start), min(len(a), len(b), end))]
    return (sum(v * v for v in values) / len(values)) ** 0.5 if values else 0.0


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--muted-prefs":
        os.makedirs(os.path.dirname(sys.argv[2]), exist_ok=True)
        with open(sys.argv[2], "wb") as out:
            plistlib.dump({"opt.sound": 0}, out, fmt=plistlib.FMT_BINARY)
        return 0
    if len(sys.argv) < 5:
        raise SystemExit(__doc__)
    rate, with_sound = read(sys.argv[1])
    _, without = read(sys.argv[2])
    dt = float(sys.argv[3])
    wrong = []
    for frame in (int(a) for a in sys.argv[4:]):
        at = int((frame - 1) * dt * rate)
        before = rms(with_sound, without, at - int(BEFORE * rate), at - int(0.005 * rate))
        after = rms(with_sound, without, at, at + int(AFTER * rate))
        print("frame %d (%.3f s): the mixes part by %.5f before, %.5f after" % (frame, at / rate, before, after))
        if before > SAME or after < APART:
            wrong.append(frame)
    if wrong:
        print("no sound of its own starts at frames %s" % ", ".join(map(str, wrong)))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
