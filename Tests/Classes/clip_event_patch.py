#!/usr/bin/env python3
"""Sets the stored time of a clip's animation event in a built bundle, to a
value the content builder would not write or to one no marker float can
reach (an event's time is often a common number):

    clip_event_patch.py FILE FUNCTION=TIME... BUNDLE

FILE is relative to BUNDLE; each FUNCTION names the event's method, whose
stored record (time, then the name's length and bytes) must occur exactly
once in the file. TIME is a number, "nan", "inf" or "-inf"."""
import struct
import sys


def main():
    *pairs, bundle = sys.argv[2:]
    path = bundle + "/" + sys.argv[1]
    with open(path, "rb") as f:
        data = bytearray(f.read())
    for pair in pairs:
        name, value = pair.split("=", 1)
        key = struct.pack("<I", len(name)) + name.encode()
        at = []
        found = data.find(key, 4)
        while found >= 0:
            at.append(found - 4)
            found = data.find(key, found + 1)
        if len(at) != 1:
            sys.exit("%s: the event '%s' is stored %d times, not once" % (path, name, len(at)))
        data[at[0]:at[0] + 4] = struct.pack("<f", float(value))
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
