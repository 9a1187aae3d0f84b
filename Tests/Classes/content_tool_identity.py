#!/usr/bin/env python3
"""Writes the identity of a content builder, run after it links.

The player cases keep the bundles they build in a cache outside the build
folder (ContentCache.cmake), so that a fresh clone of the same sources, as CI
makes, finds the bundles an earlier clone built. The cache is keyed on what
the builder is: the bytes of the program and of the engine libraries it loads
from the build folder (which find each other relative to themselves, so a
clone elsewhere links the same bytes), and the path and size of every other
library it loads. A rebuilt builder that differs in one byte gets a folder of
its own; the oldest folders beyond the newest few are removed.

  content_tool_identity.py TOOL BUILD_DIR CACHE_ROOT OUT
OUT gets the identity on its first line, CACHE_ROOT on its second and one
"path|size|mtime" line for each file read, which ContentCache.cmake checks
before trusting it; the bundles go to CACHE_ROOT/<identity>.
"""
import hashlib
import os
import shutil
import subprocess
import sys

KEEP = 6


def loaded_libraries(tool):
    try:
        listing = subprocess.run(["ldd", tool], capture_output=True, text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError) as error:
        sys.exit(f"content_tool_identity: cannot list the libraries of {tool}: {error}")
    paths = []
    for line in listing.splitlines():
        if "=>" in line:
            target = line.split("=>", 1)[1].split("(")[0].strip()
            if target.startswith("/"):
                paths.append(os.path.realpath(target))
    return sorted(set(paths))


def prune(root, current):
    try:
        entries = [os.path.join(root, name) for name in os.listdir(root)]
    except FileNotFoundError:
        return
    folders = [path for path in entries if os.path.isdir(path) and os.path.basename(path) != current]
    folders.sort(key=os.path.getmtime, reverse=True)
    for old in folders[KEEP - 1:]:
        shutil.rmtree(old, ignore_errors=True)


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    tool, build_dir, root, out = sys.argv[1:]
    build_dir = os.path.realpath(build_dir) + "/"
    digest = hashlib.sha1()
    stamps = []
    for path in [os.path.realpath(tool)] + loaded_libraries(tool):
        info = os.stat(path)
        stamps.append(f"{path}|{info.st_size}|{int(info.st_mtime)}")
        if path.startswith(build_dir):
            digest.update(os.path.relpath(path, build_dir).encode() + b"\0")
            with open(path, "rb") as file:
                for block in iter(lambda: file.read(1 << 20), b""):
                    digest.update(block)
        else:
            digest.update(f"{path}|{info.st_size}\0".encode())
    identity = digest.hexdigest()
    # The folder in use is the newest, so the pruning below keeps it. The
    # cases make the folders: a build that runs none leaves the cache alone.
    current = os.path.join(root, identity)
    if os.path.isdir(current):
        os.utime(current)
    prune(root, identity)
    with open(out + ".new", "w") as file:
        file.write(identity + "\n" + root + "\n" + "\n".join(stamps) + "\n")
    os.replace(out + ".new", out)


main()
