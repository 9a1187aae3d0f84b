#!/usr/bin/env python3
"""Sets the stored output height (or, given as width=N, the width) of a built
bundle's first GI system (in the order of its file names) to a value, so that
a player case can load a system whose output is empty or leaves its atlas:
the content builder refuses to write one. Given as atlas=N, it sets the size
of the scene's one GI atlas (Content/realtime-gi's, 32 texels) in its
lightmap settings instead.

    gi_output_patch.py HEIGHT BUNDLE
    gi_output_patch.py width=WIDTH BUNDLE
    gi_output_patch.py atlas=SIZE BUNDLE
"""
import pathlib
import re
import struct
import sys

# The system core's sizes follow its header: output width, output height.
WIDTH_AT = 0x40
HEIGHT_AT = 0x44
# The lightmap settings' atlas array of one atlas: its count, its size (32),
# its hash, its first system (0), then the empty terrain array's count.
ATLASES = re.compile(rb"\x01\x00\x00\x00\x20\x00\x00\x00.{16}\x00\x00\x00\x00\x00\x00\x00\x00", re.S)


def patch_atlas(bundle, value):
    scene = bundle / "Data" / "level0"
    data = bytearray(scene.read_bytes())
    found = [match.start() for match in ATLASES.finditer(data)]
    if len(found) != 1:
        sys.exit("%d atlas arrays of one 32-texel atlas in %s, expected one" % (len(found), scene))
    data[found[0] + 4:found[0] + 8] = struct.pack("<i", value)
    scene.write_bytes(bytes(data))
    print(bytes(data[found[0] + 8:found[0] + 24]).hex())


def main():
    field, bundle = sys.argv[1], pathlib.Path(sys.argv[2])
    if field.startswith("atlas="):
        patch_atlas(bundle, int(field[len("atlas="):]))
        return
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
