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


def uses(ref, count, name, turn=0):
    """count uses of ref in a group; with turn, each turned by turn degrees
    more than the last about (25, 25)."""
    def placed(i):
        return f' transform="rotate({i * turn} 25 25)"' if turn else f' x="{i * 0.01:.2f}"'
    return f'<g id="{name}">' + "".join(f'<use xlink:href="#{ref}"{placed(i)}/>' for i in range(count)) + "</g>"


def nested_uses(ref, turn=0):
    """8,000 uses of ref through three levels of twenty (a few KB)."""
    return uses(ref, 20, "g1", turn) + uses("g1", 20, "g2", turn) + uses("g2", 20, "g3", turn)


DASHED_CIRCLE = '<circle id="c" cx="25" cy="25" r="10" fill="none" stroke="#ff0000" stroke-dasharray="0.002 0.002"/>'


def gradients(count):
    """count squares of 0.2 units in rows of 200 from (5, 5), each painted by a
    gradient of its own."""
    shapes = []
    for i in range(count):
        shapes.append(f'<linearGradient id="l{i}"><stop offset="0" stop-color="#ff0000"/><stop offset="1" stop-color="#ff0000"/></linearGradient>'
                      f'<rect x="{5 + 0.2 * (i % 200):.1f}" y="{5 + 0.2 * (i // 200):.1f}" width="0.2" height="0.2" fill="url(#l{i})"/>')
    return "".join(shapes)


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
    "dashbomb": '<defs>' + DASHED_CIRCLE + nested_uses("c") + '</defs><use xlink:href="#g3"/>',
    # The same circle inside a group of its own opacity: left out at all of
    # them at once too.
    "dashopacity": '<defs>' + DASHED_CIRCLE + nested_uses("c") + '</defs><g opacity="0.5"><use xlink:href="#g3"/></g>',
    # 10,000 small squares inside 250 nested groups that each move them:
    # every square drawn (each element shares what it inherits).
    "deep": '<g transform="translate(0.001 0)">' * 250
            + "".join(f'<rect x="{5 + 0.2 * (i % 100):.1f}" y="{5 + 0.2 * (i // 100):.1f}" width="0.2" height="0.2" fill="#ff0000"/>'
                      for i in range(10000)) + "</g>" * 250,
    # What the elements the conversion leaves out hold is not drawn.
    "kinds": '<marker id="m"><rect x="5" y="5" width="10" height="10" fill="#ff0000"/></marker>'
             '<text x="20" y="0"><rect x="20" y="5" width="10" height="10" fill="#ff0000"/></text>'
             '<image><rect x="35" y="5" width="10" height="10" fill="#ff0000"/></image>'
             '<foreignObject><rect x="50" y="5" width="10" height="10" fill="#ff0000"/></foreignObject>'
             '<filter id="f"><rect x="5" y="25" width="10" height="10" fill="#ff0000"/></filter>',
}

# Documents whose shapes together pass what one document may take (one
# mesh's vertices, or the work of the kernels): the blue square is drawn
# before them, the shapes from the first one past on are left out, said in
# one line.
AFTER_BESIDE = {
    # 8,000 uses of a polygon of 2,000 points.
    "polyuses": '<defs><polygon id="p" points="' + " ".join(p.replace(" ", ",") for p in ring(2000, 10)) + '" fill="#ff0000"/>'
                + nested_uses("p") + '</defs><use xlink:href="#g3"/>',
    # 8,000 uses of a small square cut by a clip path of 4,000 points.
    "clipuses": '<defs><clipPath id="cp"><path d="M ' + " L ".join(ring(4000, 10)) + ' Z"/></clipPath>'
                '<rect id="r" x="24" y="24" width="2" height="2" fill="#ff0000" clip-path="url(#cp)"/>'
                + nested_uses("r") + '</defs><use xlink:href="#g3"/>',
    # 20,000 squares, each with a gradient of its own.
    "gradients": gradients(20000),
    # 2,560,000 uses of a square through four levels of forty: the uses past
    # what the document may grow to are left out, from the first that does
    # not fit on, and the thousands before it drawn.
    "usebomb": '<defs><rect id="q" x="20" y="20" width="10" height="10" fill="#ff0000"/>' + uses("q", 40, "h1") + uses("h1", 40, "h2")
               + uses("h2", 40, "h3") + uses("h3", 40, "h4") + '</defs><use xlink:href="#h4"/>',
    # The dashed circle of dashbomb with each use turned at every level:
    # each turn is tried anew, until the work passes the budget.
    "dashturned": '<defs>' + DASHED_CIRCLE + nested_uses("c", 7) + '</defs><use xlink:href="#g3"/>',
}


def main():
    source, root = sys.argv[1], sys.argv[2]
    for name, body in DOCUMENTS.items():
        out = os.path.join(root, name + "-source")
        shutil.rmtree(out, ignore_errors=True)
        shutil.copytree(source, out)
        with open(os.path.join(out, "art", "leftout.svg"), "w", encoding="utf-8") as svg:
            svg.write(HEADER + body + BESIDE)
    for name, body in AFTER_BESIDE.items():
        out = os.path.join(root, name + "-source")
        shutil.rmtree(out, ignore_errors=True)
        shutil.copytree(source, out)
        with open(os.path.join(out, "art", "leftout.svg"), "w", encoding="utf-8") as svg:
            svg.write(HEADER + BESIDE.replace("</svg>\n", "") + body + "\n</svg>\n")


if __name__ == "__main__":
    main()
