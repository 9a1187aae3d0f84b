#!/usr/bin/env python3
"""Writes documents no viewer draws in full, each in a copy of a vector-art
content folder whose art/leftout.svg it replaces:
   make_svg_hostile.py SOURCE_FOLDER OUT_ROOT
makes OUT_ROOT/<name>-source for each name of DOCUMENTS. Each is drawn over
a white ground of 80 x 60 viewBox units (160 x 120 pixels), with a blue
square at (60, 40)-(75, 55) beside what it tests; what it tests lies about
(25, 25)."""
import math
import os
import shutil
import sys

HEADER = ('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
          'width="160" height="120" viewBox="0 0 80 60">\n<rect id="ground" width="80" height="60" fill="#ffffff"/>\n')
BESIDE = '\n<rect id="beside" x="60" y="40" width="15" height="15" fill="#0000ff"/>\n</svg>\n'


def ring(count, radius):
    """A ring about (25, 25) whose radius a fixed noise moves by 5 per cent:
    spikes finer than any simplification keeps whole."""
    points = []
    for i in range(count):
        a = 2 * math.pi * i / count
        r = radius * (1 + 0.05 * (((i * 7919) % 1000) / 1000.0 - 0.5))
        points.append(f"{25 + r * math.cos(a):.4f} {25 + r * math.sin(a):.4f}")
    return points


def spikes(count):
    """Alternately 15 and 25 from (25, 25): no simplification takes a point away."""
    points = []
    for i in range(count):
        a = 2 * math.pi * i / count
        r = 15 if i % 2 == 0 else 25
        points.append(f"{25 + r * math.cos(a):.4f},{25 + r * math.sin(a):.4f}")
    return " ".join(points)


def star(count, step):
    """A star polygon of count points, each step points on from the last:
    its edges cross each other millions of times."""
    return " ".join(f"{25 + 20 * math.cos(2 * math.pi * i * step / count):.4f},{25 + 20 * math.sin(2 * math.pi * i * step / count):.4f}"
                    for i in range(count))


def uses(ref, count, name):
    return f'<g id="{name}">' + "".join(f'<use xlink:href="#{ref}" x="{i * 0.01:.2f}"/>' for i in range(count)) + "</g>"


DOCUMENTS = {
    # A filled path of 100,000 points: drawn.
    "hugefill": '<path id="huge" d="M ' + " L ".join(ring(100000, 20)) + ' Z" fill="#ff0000"/>',
    # A filled polygon of 100,000 points that stay: more than clipping takes, left out.
    "hugepoints": f'<polygon id="huge" points="{spikes(100000)}" fill="#ff0000"/>',
    # A clip path of 80,000 points: drawn, the square cut to it.
    "hugeclip": '<clipPath id="cp"><path d="M ' + " L ".join(ring(80000, 20)) + ' Z"/></clipPath>'
                '<rect id="clipped" width="50" height="50" fill="#ff0000" clip-path="url(#cp)"/>',
    # One self-crossing star of 3,001 points: left out.
    "star": f'<polygon id="star" points="{star(3001, 1500)}" fill="#ff0000"/>',
    # One circle dashed too finely, reached by 8,000 uses through three
    # groups of twenty: left out at all of them at once (about 1 KB before
    # the uses are written out).
    "dashbomb": '<defs><circle id="c" cx="25" cy="25" r="10" fill="none" stroke="#ff0000" stroke-dasharray="0.002 0.002"/>'
                + uses("c", 20, "g1") + uses("g1", 20, "g2") + uses("g2", 20, "g3") + '</defs><use xlink:href="#g3"/>',
    # What the elements the conversion leaves out hold is not drawn.
    "kinds": '<marker id="m"><rect x="5" y="5" width="10" height="10" fill="#ff0000"/></marker>'
             '<text x="20" y="0"><rect x="20" y="5" width="10" height="10" fill="#ff0000"/></text>'
             '<image><rect x="35" y="5" width="10" height="10" fill="#ff0000"/></image>'
             '<foreignObject><rect x="50" y="5" width="10" height="10" fill="#ff0000"/></foreignObject>'
             '<filter id="f"><rect x="5" y="25" width="10" height="10" fill="#ff0000"/></filter>',
}


def main():
    source, root = sys.argv[1], sys.argv[2]
    for name, body in DOCUMENTS.items():
        out = os.path.join(root, name + "-source")
        shutil.rmtree(out, ignore_errors=True)
        shutil.copytree(source, out)
        with open(os.path.join(out, "art", "leftout.svg"), "w", encoding="utf-8") as svg:
            svg.write(HEADER + body + BESIDE)


if __name__ == "__main__":
    main()
