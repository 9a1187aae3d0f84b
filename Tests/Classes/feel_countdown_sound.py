#!/usr/bin/env python3
"""Runs the player with the mix written to a WAV file and checks that the
round's countdown beeps: a beep as each of the markers 3, 2 and 1 goes
(0.65 s apart from 0.65 s) and one as the craft is released (at 2.6 s, the
frame the log names "The round starts"). Over the round's music, the mix's
loudness in the tenth of a second from each beep is at least RISE times
its loudness in the tenth of a second that ends 0.05 s before it.

    feel_countdown_sound.py DATA_DIR WAV PLAYER ARG...
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wav_loudness import read  # noqa: E402

BEEPS = (0.65, 1.3, 1.95, 2.6)
RISE = 1.5


def rms(values):
    return (sum(v * v for v in values) / len(values)) ** 0.5 if values else 0.0


def main():
    if len(sys.argv) < 4:
        raise SystemExit(__doc__)
    data, wav = sys.argv[1], sys.argv[2]
    env = dict(os.environ, XDG_DATA_HOME=data, NORVA_AUDIO_WAV=wav)
    run = subprocess.run(sys.argv[3:], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=240)
    log = run.stdout.decode("utf-8", "replace")
    if run.returncode != 0 or "The round starts: the craft is released" not in log:
        print(log[-3000:])
        raise SystemExit("the player exited %d%s" % (run.returncode, "" if "The round starts" in log else " before the round started"))
    rate, left = read(wav)
    tenth = int(0.1 * rate)
    failed = False
    for at in BEEPS:
        start = int(at * rate)
        beep = rms(left[start:start + tenth])
        before = rms(left[start - int(0.15 * rate):start - int(0.05 * rate)])
        loud = beep >= RISE * before and beep > 0.01
        failed = failed or not loud
        print("beep at %.2f s: %.3f against %.3f before%s" % (at, beep, before, "" if loud else " (too quiet)"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
