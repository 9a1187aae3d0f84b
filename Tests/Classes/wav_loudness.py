#!/usr/bin/env python3
"""Checks the mix the audio kit's WAV writer wrote (32-bit float frames):
its sample rate, that stretches of it are heard, and that no sample of any
channel passes full scale (1.0), as a device would clip it.

    wav_loudness.py FILE RATE START:END [START:END ...]

START and END are seconds from the file's start, or from its end when
negative ("-2:0" is its last two seconds). Each stretch must hold a root
mean square level of at least 0.005 (about -46 dB) about its mean: a level
that stands still (a voice held at pitch 0) is no sound. Prints every level;
exit 0 when the rate, every stretch and the peak are as wanted."""
import math
import struct
import sys

LOUD = 0.005


def read(path):
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise SystemExit("%s is not a WAV file" % path)
    at, rate, channels, bits, samples = 12, 0, 0, 0, b""
    while at + 8 <= len(data):
        kind, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        body = data[at + 8:at + 8 + size]
        if kind == b"fmt ":
            _, channels, rate, _, _, bits = struct.unpack("<HHIIHH", body[:16])
        elif kind == b"data":
            samples = body
        at += 8 + size + (size & 1)
    if bits != 32 or channels < 1:
        raise SystemExit("%s holds %d-bit samples in %d channels, not 32-bit floats" % (path, bits, channels))
    count = len(samples) // 4
    values = struct.unpack("<%df" % count, samples[:count * 4])
    return rate, values, channels


def main():
    if len(sys.argv) < 4:
        raise SystemExit(__doc__)
    rate, values, channels = read(sys.argv[1])
    # The first channel is enough for the levels: the game's sounds are mono.
    left = values[::channels]
    ok = rate == int(sys.argv[2])
    seconds = len(left) / rate if rate else 0.0
    peak = max((abs(v) for v in values), default=0.0)
    over = sum(1 for v in values if abs(v) > 1.0)
    print("rate %d, %.2f s, peak %.4f, %d samples past full scale" % (rate, seconds, peak, over))
    ok = ok and over == 0
    for stretch in sys.argv[3:]:
        start, end = (float(v) for v in stretch.split(":"))
        start = start if start >= 0 else seconds + start
        end = end if end > 0 else seconds + end
        window = left[max(0, int(start * rate)):max(0, int(end * rate))]
        mean = sum(window) / len(window) if window else 0.0
        level = math.sqrt(sum((v - mean) * (v - mean) for v in window) / len(window)) if window else 0.0
        print("%.2f to %.2f s: level %.4f" % (start, end, level))
        ok = ok and level >= LOUD
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
