#!/usr/bin/env python3
"""Copies a vector-art content folder and replaces its art/course.svg with
outlines over the area of the course it replaces (200 x 100 units), their
top at y 1:
   make_svg_outlines.py SOURCE_FOLDER OUT_FOLDER COUNT [discs|chain|terrain]
discs: COUNT small discs apart from each other, in rows of a hundred;
chain: COUNT discs that overlap their neighbours, in rows of two hundred;
densechain: COUNT discs in one wavy row across the course, each overlapping
the dozens beside it (their edges cross hundreds of thousands of times);
terrain: one filled outline whose noisy top holds COUNT points."""
import shutil
import sys


def discs(count, spacing, columns):
    shapes = []
    for i in range(count):
        x, y = 1 + spacing * (i % columns), 1 + spacing * (i // columns)
        shapes.append(f'  <circle cx="{x}" cy="{y}" r="0.8" fill="#00a000"/>')
    return shapes


def dense_chain(count):
    shapes = []
    for i in range(count):
        x = 1 + 198.0 * i / (count - 1)
        y = 1.5 + 0.5 * ((i * 37) % 100) / 100.0
        shapes.append(f'  <circle cx="{x:.4f}" cy="{y:.4f}" r="0.8" fill="#00a000"/>')
    return shapes


def terrain(count):
    # A fixed noise (no random source, so the case is the same each run)
    # larger than the conversion's simplification keeps.
    points = ["M 0 100"]
    for k in range(count):
        x = 200.0 * k / (count - 1)
        y = 2.0 + 0.6 * (((k * 7919) % 101) / 101.0) + 0.5 * ((k * 31) % 7) / 7.0
        points.append(f"L {x:.4f} {y:.4f}")
    points.append("L 200 100 Z")
    return [f'  <path d="{" ".join(points)}" fill="#00a000"/>']


def main():
    source, out, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
    mode = sys.argv[4] if len(sys.argv) > 4 else "discs"
    shutil.rmtree(out, ignore_errors=True)
    shutil.copytree(source, out)
    if mode == "discs":
        shapes = discs(count, 2, 100)
    elif mode == "chain":
        shapes = discs(count, 1, 200)
    elif mode == "densechain":
        shapes = dense_chain(count)
    else:
        shapes = terrain(count)
    with open(f"{out}/art/course.svg", "w", encoding="utf-8") as svg:
        svg.write('<?xml version="1.0" encoding="UTF-8"?>\n')
        svg.write('<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100" viewBox="0 0 200 100">\n')
        svg.write("\n".join(shapes) + "\n</svg>\n")


if __name__ == "__main__":
    main()
