#!/usr/bin/env python3
"""Checks that the mix a player run wrote holds a sound at each press of a
tape: at a fixed frame time DT a press released at frame k is handled in
that frame, whose sound starts at (k - 1) DT in the mix; the presses
after "silent" make none (the sound option is off by then). Over the menu's
music a press's sound starts where the mix's treble (the difference of
neighbouring samples, which the music's pads and bass hardly reach) first
grows well above its loudest in the quarter second before.

    game_menu_clicks.py WAV DT FRAME... [silent FRAME...]
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wav_loudness import read  # noqa: E402

BLOCK = 0.005
BEFORE = 0.25
EARLY, LATE = 0.03, 0.08
RISE = 2.0
LOUD = 0.002


def treble(left, at, count):
    values = [left[i] - left[i - 1] for i in range(max(1, at), min(len(left), at + count))]
    return (sum(v * v for v in values) / len(values)) ** 0.5 if values else 0.0


def main():
    if len(sys.argv) < 4:
        raise SystemExit(__doc__)
    rate, left = read(sys.argv[1])
    dt = float(sys.argv[2])
    step = int(BLOCK * rate)
    frames = sys.argv[3:]
    silent = frames[frames.index("silent") + 1:] if "silent" in frames else []
    wrong = []
    for frame in (int(a) for a in frames if a != "silent"):
        press = (frame - 1) * dt
        quiet = [treble(left, int(t * rate), step) for t in [press - BEFORE + i * BLOCK for i in range(int((BEFORE - EARLY) / BLOCK))]]
        loud = RISE * max(quiet, default=0.0) + LOUD
        window = [press - EARLY + i * BLOCK for i in range(int((EARLY + LATE) / BLOCK))]
        onset = next((t for t in window if treble(left, int(t * rate), step) > loud), None)
        print("press at frame %d (%.3f s): %s" % (frame, press, "sound at %.3f s" % onset if onset is not None else "no sound"))
        if (onset is None) != (str(frame) in silent):
            wrong.append(frame)
    if wrong:
        print("the presses of frames %s sound wrong" % ", ".join(map(str, wrong)))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
