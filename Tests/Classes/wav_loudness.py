#!/usr/bin/env python3
"""Checks the mix the audio kit's WAV writer wrote (32-bit float frames):
its sample rate, and that stretches of it are heard. Reading a mix (here or
in the cases that import read) fails on a sample of any channel past full
scale (1.0), which a device would clip.

    wav_loudness.py FILE RATE START:END [START:END ...]

START and END are seconds from the file's start, or from its end when
negative ("-2:0" is its last two seconds). Each stretch must hold a root
mean square level of at least 0.005 (about -46 dB) about its mean: a level
that stands still (a voice held at pitch 0) is no sound. Prints every level;
exit 0 when the rate and every stretch are as wanted."""
import math
import struct
import sys

LOUD = 0.005


def read_all(path):
    """The rate, every sample (frames in turn) and the channel count."""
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
    # Every mix the cases read is checked alike: a sample past full scale
    # is what a device would clip.
    over = [at for at, v in enumerate(values) if abs(v) > 1.0]
    if over:
        raise SystemExit("%s: %d samples past full scale, the first %.4f at %.3f s" % (path, len(over), values[over[0]], over[0] // channels / rate))
    return rate, values, channels


def read(path):
    """The rate and the first channel: enough for the levels, the game's
    sounds being mono."""
    rate, values, channels = read_all(path)
    return rate, values[::channels]


def main():
    if len(sys.argv) < 4:
        raise SystemExit(__doc__)
    rate, values, channels = read_all(sys.argv[1])
    left = values[::channels]
    ok = rate == int(sys.argv[2])
    seconds = len(left) / rate if rate else 0.0
    print("rate %d, %.2f s, peak %.4f" % (rate, seconds, max((abs(v) for v in values), default=0.0)))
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
