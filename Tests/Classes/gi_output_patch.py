#!/usr/bin/env python3
"""Sets the stored output height (or, given as width=N, the width) of a built
bundle's first GI system (in the order of its file names) to a value, so that
a player case can load a system whose output is empty or leaves its atlas:
the content builder refuses to write one.

    gi_output_patch.py HEIGHT BUNDLE
    gi_output_patch.py width=WIDTH BUNDLE
"""
import pathlib
import struct
import sys

# The system core's sizes follow its header: output width, output height.
WIDTH_AT = 0x40
HEIGHT_AT = 0x44


def main():
    field, bundle = sys.argv[1], pathlib.Path(sys.argv[2])
    at = HEIGHT_AT
    if field.startswith("width="):
        at, field = WIDTH_AT, field[len("width="):]
    value = int(field)
    cores = sorted(bundle.glob("Data/**/*.rsc.neo"))
    if not cores:
        sys.exit("no system core in " + str(bundle))
    data = bytearray(cores[0].read_bytes())
    data[at:at + 4] = struct.pack("<i", value)
    cores[0].write_bytes(bytes(data))
    print(cores[0].stem.split(".")[0])


if __name__ == "__main__":
    main()
