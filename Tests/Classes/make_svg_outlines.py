#!/usr/bin/env python3
"""Copies a vector-art content folder and replaces its art/course.svg with a
grid of small discs (200 x 100 units, the size of the course it replaces):
   make_svg_outlines.py SOURCE_FOLDER OUT_FOLDER COUNT"""
import shutil
import sys


def main():
    source, out, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
    shutil.rmtree(out, ignore_errors=True)
    shutil.copytree(source, out)
    columns = 100
    discs = []
    for i in range(count):
        x, y = 1 + 2 * (i % columns), 1 + 2 * (i // columns)
        discs.append(f'  <circle cx="{x}" cy="{y}" r="0.8" fill="#00a000"/>')
    with open(f"{out}/art/course.svg", "w", encoding="utf-8") as svg:
        svg.write('<?xml version="1.0" encoding="UTF-8"?>\n')
        svg.write('<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100" viewBox="0 0 200 100">\n')
        svg.write("\n".join(discs) + "\n</svg>\n")


if __name__ == "__main__":
    main()
