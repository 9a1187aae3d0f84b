#!/usr/bin/env python3
"""Runs the player with the mix written to a WAV file and checks that the coin
effect starts within 50 ms of the pickup: the course driver names the frame
after the pickup ("the coin was taken before frame N"); at a fixed frame time
DT frame k's sound fills [(k - 1) DT, k DT) of the mix, so the pickup's sound
starts at (N - 2) DT. The course's music plays on: the coin starts where the
mix first grows well above its loudest in the half second before.

    game_coin_sound.py DT DATA_DIR WAV PLAYER ARG...
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wav_loudness import read  # noqa: E402

WINDOW = 0.05
BLOCK = 0.01
LOUD = 0.005
RISE = 1.5


def rms(values):
    return (sum(v * v for v in values) / len(values)) ** 0.5 if values else 0.0


def main():
    if len(sys.argv) < 5:
        raise SystemExit(__doc__)
    dt, data, wav = float(sys.argv[1]), sys.argv[2], sys.argv[3]
    env = dict(os.environ, XDG_DATA_HOME=data, NORVA_AUDIO_WAV=wav)
    run = subprocess.run(sys.argv[4:], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=240)
    log = run.stdout.decode("utf-8", "replace")
    taken = re.search(r"the coin was taken before frame (\d+)", log)
    if run.returncode != 0 or taken is None:
        print(log[-3000:])
        raise SystemExit("the player exited %d%s" % (run.returncode, "" if taken else " and named no pickup frame"))
    rate, left = read(wav)
    if rate != 44100:
        raise SystemExit("the mix is at %d Hz, not 44100" % rate)
    pickup = (int(taken.group(1)) - 2) * dt
    step = int(BLOCK * rate)
    blocks = range(max(0, int((pickup - 0.5) * rate)), min(len(left), int((pickup + 0.5) * rate)), step)
    before = [rms(left[at:at + step]) for at in blocks if at / rate < pickup - 0.1]
    loud = RISE * max(before, default=0.0) + LOUD
    onset = next((at / rate for at in blocks if at / rate >= pickup - 0.1 and rms(left[at:at + step]) > loud), None)
    print("pickup at %.3f s (frame %s), first sound at %s" % (pickup, taken.group(1), "%.3f s" % onset if onset is not None else "none"))
    return 0 if onset is not None and abs(onset - pickup) <= WINDOW else 1


if __name__ == "__main__":
    sys.exit(main())
