"""The game's vector art, for generate.py and scripts/generate-game-menu.py:
SVG documents that norva-content imports into meshes. Everything is drawn
in world units (one unit is 100 document units, the vector assets' scale of
0.01) with y up, and written as documents with y down. Each document keeps
the box of what it draws: the imported mesh is centred on that box, so the
object that shows a document stands at the box's centre.

The style: flat fills in a few tones per world, a dark ink outline
(INK, 0.04 units on small things) where a shape must read against the
track, corners rounded with circles or arcs, nothing thinner than 0.06
units (two pixels at 1280x720)."""
import math
import random
import re

INK = '#1b2233'
# How finely the import cuts curves, in points a unit: enough for round
# corners and circles at the sizes the art is shown, few enough that a
# canvas, which writes its vertices whenever a label on it changes, stays
# cheap.
VPM = 100
# The world themes, preset 1..9 (Forest, Hills, Garden, Meadow, Canyon,
# Glacier, Shore, Dunes, Mesa): the track's surface and markings, its wall
# in three tones (inner highlight, face, outer edge) and the scenery's
# tones, chosen against the world colour the camera clears to.
THEMES = [
    None,
    {'name': 'Forest', 'track': '#2c3a33', 'mark': '#4f6a5a', 'wall': ('#f4efd8', '#d9cfa6', '#6b5a34'),
     'scenery': ('#1e5a2b', '#2b7a38', '#3f9a45', '#144020'), 'accent': '#e9d36a'},
    {'name': 'Hills', 'track': '#33403a', 'mark': '#5d7266', 'wall': ('#fbf4cf', '#e6d99a', '#7a6a30'),
     'scenery': ('#4c8c3c', '#6aa84f', '#8cc46a', '#2f6a2a'), 'accent': '#f6f1d0'},
    {'name': 'Garden', 'track': '#3a3346', 'mark': '#66597a', 'wall': ('#fde6f0', '#f2bcd4', '#8a4a66'),
     'scenery': ('#2f7a3a', '#e75a8c', '#f7c948', '#ffffff'), 'accent': '#f7c948'},
    {'name': 'Meadow', 'track': '#2f3b2b', 'mark': '#5a6e50', 'wall': ('#fff8d6', '#f1e08e', '#7b6a26'),
     'scenery': ('#5aa246', '#7cc05a', '#ffffff', '#f3d23c'), 'accent': '#f3d23c'},
    {'name': 'Canyon', 'track': '#3b2a22', 'mark': '#6e4a38', 'wall': ('#fbe0c4', '#eab48a', '#6e3a1c'),
     'scenery': ('#7a2e17', '#8f3d1f', '#c2673a', '#52200f'), 'accent': '#f2b45a'},
    {'name': 'Glacier', 'track': '#2e3f4f', 'mark': '#58708a', 'wall': ('#ffffff', '#d6eef8', '#5d8196'),
     'scenery': ('#e6f6fc', '#bfe3f0', '#8ec5da', '#6d8f9c'), 'accent': '#ffffff'},
    {'name': 'Shore', 'track': '#2c4f6b', 'mark': '#5a85a6', 'wall': ('#ffffff', '#f2f2ea', '#8a7a50'),
     'scenery': ('#3fa7d6', '#8fd3ee', '#2e8b57', '#f5d77a'), 'accent': '#ffffff'},
    {'name': 'Dunes', 'track': '#5a4630', 'mark': '#8a7050', 'wall': ('#fff6dc', '#f5dca0', '#8a6a30'),
     'scenery': ('#e8c268', '#d4a94e', '#f7dc8c', '#b98a3a'), 'accent': '#fff3c8'},
    {'name': 'Mesa', 'track': '#4a2f28', 'mark': '#7a5044', 'wall': ('#ffe6c8', '#f0bf8a', '#7a3e22'),
     'scenery': ('#c0603a', '#d9825a', '#a2472a', '#7a3320'), 'accent': '#ffd9a8'},
    # The last world's own look, drawn with the lessons' preset (its
    # scenery prefab and green ground): a slate track between walls of
    # ice-white stone, grey crags capped with snow and dark pines.
    {'name': 'Summit', 'track': '#3a4452', 'mark': '#6f7f94', 'wall': ('#ffffff', '#dfe6ee', '#56657a'),
     'scenery': ('#8a94a3', '#6c7686', '#ffffff', '#1d3b2a'), 'accent': '#ffffff'},
]
# Theme looks past the nine presets (the last world's).
LOOKS = len(THEMES) - 1


class Svg:
    """One document: shapes in world units (y up) and the box they cover."""

    def __init__(self, title):
        self.title = title
        self.parts = []
        self.box = [math.inf, math.inf, -math.inf, -math.inf]
        self.count = 0

    def _cover(self, points, pad=0.0):
        for x, y in points:
            self.box[0] = min(self.box[0], x - pad)
            self.box[1] = min(self.box[1], y - pad)
            self.box[2] = max(self.box[2], x + pad)
            self.box[3] = max(self.box[3], y + pad)

    def _id(self, kind):
        self.count += 1
        return '%s-%d' % (kind, self.count)

    @staticmethod
    def _p(x, y):
        return '%s,%s' % (_n(x * 100), _n(-y * 100))

    def _paint(self, fill, stroke, width):
        text = ' fill="%s"' % (fill or 'none')
        if stroke:
            text += ' stroke="%s" stroke-width="%s" stroke-linejoin="round" stroke-linecap="round"' % (stroke, _n(width * 100))
        return text

    def polygon(self, points, fill, stroke=None, width=0.0):
        self._cover(points, width / 2 if stroke else 0)
        self.parts.append('<polygon id="%s" points="%s"%s/>' % (self._id('polygon'), ' '.join(self._p(x, y) for x, y in points),
                                                               self._paint(fill, stroke, width)))

    def polyline(self, points, stroke, width):
        self._cover(points, width / 2)
        self.parts.append('<polyline id="%s" points="%s"%s/>' % (self._id('polyline'), ' '.join(self._p(x, y) for x, y in points),
                                                                self._paint(None, stroke, width)))

    def rect(self, x0, y0, x1, y1, fill, stroke=None, width=0.0, radius=0.0):
        self._cover([(x0, y0), (x1, y1)], width / 2 if stroke else 0)
        corner = ' rx="%s"' % _n(radius * 100) if radius else ''
        self.parts.append('<rect id="%s" x="%s" y="%s" width="%s" height="%s"%s%s/>' % (
            self._id('rect'), _n(x0 * 100), _n(-y1 * 100), _n((x1 - x0) * 100), _n((y1 - y0) * 100), corner,
            self._paint(fill, stroke, width)))

    def circle(self, x, y, r, fill, stroke=None, width=0.0):
        self._cover([(x - r, y - r), (x + r, y + r)], width / 2 if stroke else 0)
        self.parts.append('<circle id="%s" cx="%s" cy="%s" r="%s"%s/>' % (self._id('circle'), _n(x * 100), _n(-y * 100), _n(r * 100),
                                                                         self._paint(fill, stroke, width)))

    def ellipse(self, x, y, rx, ry, fill, stroke=None, width=0.0):
        self._cover([(x - rx, y - ry), (x + rx, y + ry)], width / 2 if stroke else 0)
        self.parts.append('<ellipse id="%s" cx="%s" cy="%s" rx="%s" ry="%s"%s/>' % (
            self._id('ellipse'), _n(x * 100), _n(-y * 100), _n(rx * 100), _n(ry * 100), self._paint(fill, stroke, width)))

    def centre(self):
        return ((self.box[0] + self.box[2]) / 2, (self.box[1] + self.box[3]) / 2)

    def text(self):
        for part in self.parts:
            if _NOT_PLAIN.search(part):
                raise SystemExit('%s: %s asks for a gradient, which the game\'s plain-colour materials do not draw'
                                 % (self.title, part))
        x0, y0, x1, y1 = self.box
        width, height = (x1 - x0) * 100, (y1 - y0) * 100
        head = '<svg xmlns="http://www.w3.org/2000/svg" width="%s" height="%s" viewBox="%s %s %s %s">' % (
            _n(width), _n(height), _n(x0 * 100), _n(-y1 * 100), _n(width), _n(height))
        return '\n'.join(['<?xml version="1.0" encoding="UTF-8"?>', '<!-- %s -->' % self.title, head] +
                         ['  ' + p for p in self.parts] + ['</svg>']) + '\n'


# The game draws its art with plain-colour materials, which never read the
# gradient atlas: a drawing that asks for a gradient (or any paint server)
# is refused when written.
_NOT_PLAIN = re.compile(r'url\(|[Gg]radient|[Pp]attern')
# The two, kept by the managers' assets: the interface images' (the vector
# art's plain fill with the interface's stencil states; it does not clip to
# a rectangle mask, and generate-game-menu.py keeps its images out from
# under one, since each value it would interpolate costs the rasteriser a
# share of each of the art's many small triangles), and the renderers' for
# the imported mesh's one see-through sub-mesh (the vector art's plain
# transparent shader). The atlas's default materials sample it every pixel.
UI_PLAIN_MATERIAL = {'ref': 'UIVectorPlainMaterial', 'file': 'globalgamemanagers.assets'}
PLAIN_VECTOR_MATERIAL = {'ref': 'VectorPlainMaterial', 'file': 'globalgamemanagers.assets'}


def _n(value):
    text = '%.2f' % value
    text = text.rstrip('0').rstrip('.')
    return '0' if text in ('-0', '') else text


def arc(cx, cy, r, a0, a1, steps=None):
    """Points on a circle from angle a0 to a1 (degrees), at most 6 degrees apart."""
    steps = steps or max(2, int(math.ceil(abs(a1 - a0) / 6.0)))
    return [(cx + r * math.cos(math.radians(a0 + (a1 - a0) * i / steps)), cy + r * math.sin(math.radians(a0 + (a1 - a0) * i / steps)))
            for i in range(steps + 1)]


def annulus(cx, cy, r0, r1, a0, a1):
    return arc(cx, cy, r1, a0, a1) + list(reversed(arc(cx, cy, r0, a0, a1)))


def sector(cx, cy, r, a0, a1):
    return [(cx, cy)] + arc(cx, cy, r, a0, a1)


def regular(cx, cy, r, n, turn=90.0):
    return [(cx + r * math.cos(math.radians(turn + 360.0 * i / n)), cy + r * math.sin(math.radians(turn + 360.0 * i / n))) for i in range(n)]


def star(cx, cy, r0, r1, n, turn=90.0):
    points = []
    for i in range(2 * n):
        r = r1 if i % 2 == 0 else r0
        a = math.radians(turn + 180.0 * i / n)
        points.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return points


def mirror(half):
    """A shape symmetric about x = 0 from its right half (top to bottom)."""
    return half + [(-x, y) for x, y in reversed(half) if x != 0]


# ---- the craft -----------------------------------------------------------------

# The six player types' colours (index order) and their silhouettes, each
# in a box of 1 x 1 unit, the nose up. Light and dark tones of the colour
# pick out the cockpit and the engines.
CRAFT_TYPES = [
    ('scout', '#f26722', '#ffd0b0', '#a83e0c'),
    ('glider', '#008853', '#9ff0c8', '#004d2e'),
    ('brute', '#ffeb04', '#fffbd0', '#a89800'),
    ('dart', '#00ffff', '#e0ffff', '#008b9a'),
    ('comet', '#ff0000', '#ffc8c0', '#8a0000'),
    ('titan', '#808080', '#e0e0e0', '#3a3a3a'),
]
CRAFT_LINE = 0.045


def craft(index):
    name, body, light, dark = CRAFT_TYPES[index]
    s = Svg('The %s craft (player type %d), nose up' % (name, index + 1))
    w = CRAFT_LINE
    if name == 'scout':
        # An arrowhead with a notched tail.
        s.polygon(mirror([(0, 0.5), (0.36, -0.36), (0.14, -0.2), (0, -0.28)]), body, INK, w)
        s.polygon(mirror([(0, 0.2), (0.09, -0.02), (0, -0.08)]), light, INK, w * 0.7)
        s.polygon(mirror([(0.14, -0.2), (0.2, -0.3), (0.1, -0.26)]), dark)
    elif name == 'glider':
        # Long thin wings across a slim body.
        s.polygon(mirror([(0, 0.45), (0.07, 0.3), (0.08, 0.08), (0.48, -0.02), (0.48, -0.12), (0.08, -0.14), (0.06, -0.34), (0.18, -0.42),
                          (0.18, -0.48), (0, -0.45)]), body, INK, w)
        s.ellipse(0, 0.2, 0.045, 0.11, light, INK, w * 0.7)
        s.rect(0.3, -0.1, 0.46, -0.03, dark)
        s.rect(-0.46, -0.1, -0.3, -0.03, dark)
    elif name == 'brute':
        # A wide, round-shouldered hull behind a heavy bumper.
        s.polygon(mirror([(0, 0.34), (0.28, 0.34), (0.4, 0.22), (0.42, -0.3), (0.3, -0.44), (0, -0.44)]), body, INK, w)
        s.rect(-0.44, 0.34, 0.44, 0.48, dark, INK, w, radius=0.06)
        s.circle(0, 0.02, 0.13, light, INK, w * 0.7)
        s.rect(-0.3, -0.4, -0.12, -0.3, dark)
        s.rect(0.12, -0.4, 0.3, -0.3, dark)
    elif name == 'dart':
        # A needle with small swept fins.
        s.polygon(mirror([(0, 0.5), (0.08, 0.2), (0.09, -0.12), (0.3, -0.38), (0.28, -0.48), (0.08, -0.38), (0, -0.42)]), body, INK, w)
        s.ellipse(0, 0.12, 0.04, 0.12, light, INK, w * 0.7)
        s.polygon(mirror([(0, -0.3), (0.05, -0.36), (0, -0.42)]), dark)
    elif name == 'comet':
        # A round head trailing three flames.
        s.polygon([(0, -0.5), (0.1, -0.12), (0.2, -0.44), (0.24, -0.02), (-0.24, -0.02), (-0.2, -0.44), (-0.1, -0.12)], dark, INK, w)
        s.circle(0, 0.16, 0.32, body, INK, w)
        s.circle(0.0, 0.24, 0.12, light, INK, w * 0.7)
    else:
        # An armoured hexagon between two tracks.
        s.rect(-0.48, -0.46, -0.3, 0.46, dark, INK, w, radius=0.06)
        s.rect(0.3, -0.46, 0.48, 0.46, dark, INK, w, radius=0.06)
        s.polygon(mirror([(0, 0.5), (0.34, 0.3), (0.34, -0.3), (0, -0.44)]), body, INK, w)
        s.polygon(regular(0, 0.04, 0.15, 6), light, INK, w * 0.7)
        for y in (-0.36, -0.18, 0, 0.18, 0.36):
            s.rect(-0.46, y - 0.03, -0.32, y + 0.03, INK)
            s.rect(0.32, y - 0.03, 0.46, y + 0.03, INK)
    return s


# ---- the course ------------------------------------------------------------------

# The joints turn a piece by at most 15 degrees against the one before; the
# rounds at its ends reach a little past that.
JOINT_REACH = 18.0


def piece_docs(theme, half_length, half_width, wall):
    """The surface, the walls and the joint rounds of a piece of the theme's
    colours, about the track's centre. A piece turned against its
    neighbour leaves wedges at the outer side of the joint: the surface
    and the walls continue round each end as arcs about the joint, so the
    track and its walls close over the wedge whichever way the turn goes.
    The rounds lie under the surfaces (only the part outside every surface
    shows), the walls over them."""
    t = THEMES[theme]
    inner, face, outer = t['wall']
    r_in, r_out = half_width - wall / 2, half_width + wall / 2
    surface = Svg('The track of a %s piece' % t['name'])
    surface.rect(-half_width, -half_length, half_width, half_length, t['track'])
    # The next piece turns about the forward link: the wedge its turn
    # opens lies ahead of this piece's end on the outer side, so the
    # rounds go forward from each side of the end (the back of the course
    # stays square).
    for lateral, reach in ((0, JOINT_REACH), (180, -JOINT_REACH)):
        surface.polygon(sector(0, half_length, r_in, lateral, lateral + reach), t['track'])
    # Between the two rounds (inside the next piece, whichever way it
    # turns), so the course's last piece ends in one shallow point.
    reach = math.radians(JOINT_REACH)
    surface.polygon([(-r_in * math.cos(reach), half_length + r_in * math.sin(reach)), (0, half_length),
                     (r_in * math.cos(reach), half_length + r_in * math.sin(reach))], t['track'])
    # Dashes down the middle and faint chevrons pointing the way on.
    for y in (-half_length * 0.75, half_length * 0.25):
        surface.rect(-0.08, y, 0.08, y + half_length * 0.5, t['mark'])
    for x in (-half_width * 0.55, half_width * 0.55):
        surface.polyline([(x - 0.5, -0.35), (x, 0.15), (x + 0.5, -0.35)], t['mark'], 0.14)
    walls = Svg('The side walls of a %s piece' % t['name'])
    rounds = Svg('The joint rounds of a %s piece\'s walls' % t['name'])
    bands = ((r_in, r_in + wall * 0.25, inner), (r_in + wall * 0.25, r_out - wall * 0.2, face), (r_out - wall * 0.2, r_out, outer))
    # Under the rounds, a wall's width round the whole forward end: hidden
    # by the next piece, it closes the course's last piece and the ledge a
    # narrower next piece leaves (pieces are scaled by their layout).
    reach = math.radians(JOINT_REACH)
    top = half_length + r_in * math.sin(reach) + wall
    rounds.polygon([(0, half_length)] + arc(0, half_length, r_out, 0, JOINT_REACH) +
                   [(r_in * math.cos(reach), top), (-r_in * math.cos(reach), top)] + arc(0, half_length, r_out, 180 - JOINT_REACH, 180), outer)
    # And a wall's width behind the back end, for the ledge this piece
    # leaves where it is wider than the one before.
    rounds.rect(-r_out, -half_length - wall, r_out, -half_length + wall, outer)
    for side in (-1, 1):
        for b0, b1, colour in bands:
            x0, x1 = sorted((side * b0, side * b1))
            walls.rect(x0, -half_length, x1, half_length, colour)
        lateral, reach = (0, JOINT_REACH) if side > 0 else (180, -JOINT_REACH)
        for b0, b1, colour in bands:
            rounds.polygon(annulus(0, half_length, b0, b1, lateral, lateral + reach), colour)
    return surface, walls, rounds


def back_wall_doc(theme, half_width, wall):
    t = THEMES[theme]
    inner, face, outer = t['wall']
    s = Svg('The wall behind a %s course\'s first piece' % t['name'])
    s.rect(-half_width, -wall / 2, half_width, wall / 2, face, outer, 0.06)
    for x in range(-4, 5, 2):
        s.rect(x * half_width / 5 - 0.2, -wall / 2, x * half_width / 5 + 0.2, wall / 2, outer)
    return s


def scenery_doc(theme, half_length, near, far):
    """The scenery of a theme beside one piece: things on both sides of the
    track from near to far (units from its centre), no ground of their own
    (the world's colour is the ground), so the pieces' scenery overlaps
    freely where the course turns."""
    t = THEMES[theme]
    a, b, c, d = t['scenery']
    rng = random.Random(1000 + theme)
    s = Svg('The %s scenery beside a piece' % t['name'])
    spots = []
    for side in (-1, 1):
        for i in range(14):
            x = side * (near + 0.8 + rng.random() * (far - near - 1.6))
            y = -half_length + rng.random() * 2 * half_length
            spots.append((x, y, 0.5 + rng.random() * 0.9, rng.random()))
    spots.sort(key=lambda p: -p[1])
    name = t['name']
    for x, y, size, pick in spots:
        if name == 'Forest':
            s.circle(x + 0.12, y - 0.12, size, d)
            s.circle(x, y, size, a if pick < 0.5 else b)
            s.circle(x - size * 0.3, y + size * 0.3, size * 0.4, c)
        elif name == 'Hills':
            s.ellipse(x, y, size * 1.6, size, b if pick < 0.6 else a)
            s.ellipse(x - size * 0.4, y + size * 0.3, size * 0.8, size * 0.45, c)
        elif name == 'Garden':
            if pick < 0.4:
                s.rect(x - size, y - size * 0.4, x + size, y + size * 0.4, a, radius=size * 0.35)
            else:
                petal = b if pick < 0.7 else d
                for k in range(5):
                    ang = math.radians(90 + 72 * k)
                    s.circle(x + math.cos(ang) * size * 0.4, y + math.sin(ang) * size * 0.4, size * 0.3, petal)
                s.circle(x, y, size * 0.22, c)
        elif name == 'Meadow':
            if pick < 0.7:
                s.polyline([(x - size * 0.4, y), (x - size * 0.15, y + size * 0.6), (x, y), (x + size * 0.15, y + size * 0.7), (x + size * 0.4, y)],
                           a if pick < 0.35 else b, 0.1)
            else:
                for k in range(4):
                    ang = math.radians(45 + 90 * k)
                    s.circle(x + math.cos(ang) * 0.14, y + math.sin(ang) * 0.14, 0.12, c)
                s.circle(x, y, 0.09, d)
        elif name == 'Canyon':
            points = regular(x, y, size * 1.2, 6 + int(pick * 3), turn=pick * 60)
            s.polygon([(px + 0.15, py - 0.15) for px, py in points], d)
            s.polygon(points, a if pick < 0.5 else b)
            s.polygon(regular(x - size * 0.2, y + size * 0.2, size * 0.5, 5, turn=pick * 90), c)
        elif name == 'Glacier':
            points = regular(x, y, size * 1.3, 5 + int(pick * 3), turn=pick * 70)
            s.polygon(points, a if pick < 0.5 else b, d, 0.06)
            s.polyline([(x - size * 0.5, y), (x + size * 0.2, y + size * 0.3)], c, 0.06)
        elif name == 'Shore':
            if pick < 0.5:
                s.ellipse(x, y, size * 1.8, size * 0.9, a)
                s.polyline([(x - size, y), (x - size * 0.5, y + 0.15), (x, y), (x + size * 0.5, y + 0.15), (x + size, y)], b, 0.08)
            else:
                s.polygon(star(x, y, size * 0.25, size * 0.9, 6, turn=pick * 60), c)
                s.circle(x, y, size * 0.18, '#7a5a2a')
        elif name == 'Summit':
            if pick < 0.6:
                # A crag: a grey peak, its shaded side, a cap of snow.
                peak = (x + size * 0.1, y + size * 1.1)
                s.polygon([(x - size * 1.3, y - size * 0.7), (x + size * 1.3, y - size * 0.7), peak], a if pick < 0.3 else b)
                s.polygon([(x + size * 0.1, y - size * 0.7), (x + size * 1.3, y - size * 0.7), peak], b if pick < 0.3 else a)
                s.polygon([(peak[0] - size * 0.45, peak[1] - size * 0.65), (peak[0] + size * 0.4, peak[1] - size * 0.62), peak], c)
            else:
                # A pine: three dark tiers on a stub of trunk.
                s.rect(x - 0.06, y - size * 0.9, x + 0.06, y - size * 0.5, '#4a3424')
                for k in range(3):
                    w, y0 = size * (0.7 - 0.17 * k), y - size * 0.6 + k * size * 0.45
                    s.polygon([(x - w, y0), (x + w, y0), (x, y0 + size * 0.7)], d)
        elif name == 'Dunes':
            s.polygon(arc(x, y, size * 1.5, 20, 160) + list(reversed(arc(x, y - size * 0.35, size * 1.3, 30, 150))), b if pick < 0.5 else a)
            s.polyline(arc(x, y + 0.05, size * 1.45, 40, 140), c, 0.08)
        else:
            points = [(x - size * 1.4, y - size), (x + size * 1.2, y - size * 1.1), (x + size * 1.5, y + size * 0.6), (x - size * 0.6, y + size * 1.1)]
            s.polygon([(px + 0.2, py - 0.2) for px, py in points], d)
            s.polygon(points, a if pick < 0.5 else b)
            s.polygon([(x - size * 0.8, y - size * 0.4), (x + size * 0.6, y - size * 0.5), (x + size * 0.8, y + size * 0.3),
                       (x - size * 0.3, y + size * 0.6)], c)
    return s


# ---- the course's things -------------------------------------------------------------

def element_doc(kind, name, hazard):
    """The course element of a kind in a box of 1 x 1 unit (its object's
    scale makes it the size of its collider)."""
    s = Svg('The course element %s (kind %d)' % (name, kind))
    w = 0.06
    if kind == 0:
        s.polygon(star(0, 0, 0.2, 0.48, 4, 90), '#ffd93b', INK, w)
        s.polygon(star(0, 0, 0.08, 0.2, 4, 45), '#fff6c8')
    elif kind == 1:
        s.polygon([(0, 0.48), (0.4, 0.12), (0, -0.48), (-0.4, 0.12)], '#31d7ff', INK, w)
        s.polygon([(0, 0.48), (0.18, 0.12), (0, -0.48), (-0.18, 0.12)], '#a8f0ff')
        s.polygon([(-0.4, 0.12), (0.4, 0.12), (0, 0.0)], '#1a9cc4')
    elif kind == 2:
        s.polygon(star(0, 0, 0.2, 0.5, 5), '#fff176', INK, w)
        s.polygon(star(0, 0.02, 0.09, 0.22, 5), '#ffffff')
    elif kind in (3, 4):
        ring = '#ff5a5a' if kind == 3 else '#b56bff'
        s.circle(0, 0, 0.46, ring, INK, w)
        s.circle(0, 0, 0.32, '#ffffff')
        s.circle(0, 0, 0.2, ring)
        s.circle(0, 0, 0.08, '#ffffff')
        if kind == 4:
            s.polygon([(-0.1, 0.3), (0.1, 0.3), (0, 0.44)], '#ffffff')
    elif kind == 6:
        s.circle(0, 0, 0.46, '#f2a900', INK, w)
        s.circle(0, 0, 0.34, '#ffd54a')
        s.rect(-0.07, -0.22, 0.07, 0.22, '#f2a900', radius=0.05)
    elif kind == 12:
        s.rect(-0.5, -0.5, 0.5, 0.5, '#d9d4c6', INK, w, radius=0.08)
        for y in (-0.25, 0.0, 0.25):
            s.rect(-0.42, y - 0.05, 0.42, y + 0.05, '#9a9280')
    elif hazard:
        core = {5: '#d93a2b', 10: '#7a6a5a', 13: '#c0c8d0', 14: '#2b2b33', 23: '#ff7a1a'}[kind]
        if kind == 10:
            s.polygon(regular(0, 0, 0.46, 7, 10), core, INK, w)
            s.polygon(regular(-0.1, 0.1, 0.2, 6, 30), '#a8988a')
        elif kind == 23:
            s.polygon([(0, 0.5), (0.28, 0.05), (0.3, -0.22), (0.14, -0.44), (-0.14, -0.44), (-0.3, -0.22), (-0.28, 0.05)], core, INK, w)
            s.polygon([(0, 0.2), (0.14, -0.12), (0, -0.36), (-0.14, -0.12)], '#ffe14a')
        else:
            s.polygon(star(0, 0, 0.3, 0.5, 8 if kind != 13 else 12), core, INK, w)
            s.circle(0, 0, 0.2, '#ffcf3a' if kind == 14 else '#ffffff', INK, w * 0.7)
    else:
        # The course's other things: a rounded pad in a colour of its own
        # with a mark of its kind.
        hue = (kind * 0.137) % 1.0
        fill = '#%02x%02x%02x' % (int(255 * (0.4 + 0.5 * hue)), int(255 * (0.9 - 0.5 * hue)), 153)
        s.polygon(regular(0, 0, 0.48, 6, 0), fill, INK, w)
        if kind == 8:
            s.polygon([(0, 0.32), (0.24, 0.02), (0.1, 0.02), (0.1, -0.3), (-0.1, -0.3), (-0.1, 0.02), (-0.24, 0.02)], '#ffffff')
        elif kind in (15, 21):
            s.circle(0, 0, 0.3, None, '#ffffff', 0.08)
            s.circle(0, 0, 0.1, '#ffffff')
        elif kind == 16:
            s.polyline(arc(0, 0, 0.28, 0, 270), '#ffffff', 0.08)
        elif kind == 22:
            s.polygon([(-0.22, -0.2), (-0.16, 0.16), (0, 0.28), (0.16, 0.16), (0.22, -0.2)], '#ffe14a', INK, 0.04)
            s.circle(0, -0.26, 0.07, '#ffe14a')
        else:
            s.polygon(regular(0, 0, 0.2, 3 + kind % 4, 90), '#ffffff')
    return s


def line_doc(finish, half_width, depth):
    """The start line (white with a dark edge) and the finish line (a
    checker board), as wide as the track."""
    s = Svg('The %s line' % ('finish' if finish else 'start'))
    if finish:
        cells = 16
        size = 2 * half_width / cells
        s.rect(-half_width, -depth / 2, half_width, depth / 2, '#ffffff')
        for row in range(2):
            for i in range(cells):
                if (i + row) % 2 == 0:
                    y0 = -depth / 2 + row * depth / 2
                    s.rect(-half_width + i * size, y0, -half_width + (i + 1) * size, y0 + depth / 2, '#14161f')
    else:
        s.rect(-half_width, -depth / 2, half_width, depth / 2, '#ffffff')
        for i in range(12):
            x0 = -half_width + (i + 0.25) * (2 * half_width / 12)
            s.rect(x0, -depth / 4, x0 + half_width / 12, depth / 4, '#c8d0dc')
    return s


# Seven strokes of a numeral: the countdown's 1, 2 and 3 on a round badge.
NUMERALS = {
    1: [[(-0.1, 0.22), (0.04, 0.32), (0.04, -0.3)], [(-0.12, -0.3), (0.18, -0.3)]],
    2: [[(-0.17, 0.18), (-0.1, 0.3), (0.06, 0.32), (0.17, 0.22), (0.16, 0.08), (-0.17, -0.3), (0.19, -0.3)]],
    3: [[(-0.16, 0.26), (-0.02, 0.32), (0.14, 0.28), (0.17, 0.15), (0.04, 0.02), (0.18, -0.1), (0.16, -0.24), (0.0, -0.32), (-0.17, -0.26)]],
}
COUNTDOWN_COLOURS = {1: '#3ddc84', 2: '#ffc93c', 3: '#ff6b4a'}


def numeral_doc(number):
    s = Svg('The countdown\'s %d' % number)
    s.circle(0, 0, 0.5, INK)
    s.circle(0, 0, 0.44, COUNTDOWN_COLOURS[number])
    for stroke in NUMERALS[number]:
        s.polyline(stroke, '#ffffff', 0.11)
    return s


def disc_doc(title, colour, ring=None):
    s = Svg(title)
    s.circle(0, 0, 0.5, colour)
    if ring:
        s.circle(0, 0, 0.36, ring)
    return s


# ---- the screens' pieces -------------------------------------------------------------
# UI documents are one unit (100 canvas pixels) square. Panels are nine-sliced
# by PANEL_BORDER of their size, so their corners keep their radius on any
# rectangle; icons keep their aspect.

PANEL_BORDER = 0.24
PANEL_RADIUS = 0.2
# The rim: three canvas pixels on any panel.
PANEL_RIM = 0.03


def panel_doc(title, fill, rim, accent=None):
    """A rounded panel: a rim, its face and, when given, an accent band
    along its top edge."""
    s = Svg(title)
    s.rect(0, 0, 1, 1, rim, radius=PANEL_RADIUS)
    s.rect(PANEL_RIM, PANEL_RIM, 1 - PANEL_RIM, 1 - PANEL_RIM, fill, radius=PANEL_RADIUS - PANEL_RIM)
    if accent:
        s.rect(0.24, 0.86, 0.76, 0.93, accent, radius=0.03)
    return s


def icon_doc(kind, colour='#ffffff'):
    """The HUD's and the switches' marks, white on nothing."""
    s = Svg('The %s mark' % kind)
    if kind == 'clock':
        s.circle(0.5, 0.5, 0.42, None, colour, 0.1)
        s.polyline([(0.5, 0.75), (0.5, 0.5), (0.68, 0.4)], colour, 0.1)
    elif kind == 'star':
        s.polygon(star(0.5, 0.5, 0.2, 0.48, 5), colour)
    elif kind == 'note':
        s.circle(0.34, 0.24, 0.16, colour)
        s.rect(0.44, 0.24, 0.54, 0.9, colour)
        s.polygon([(0.54, 0.9), (0.86, 0.74), (0.86, 0.6), (0.54, 0.74)], colour)
    elif kind == 'pause':
        s.rect(0.22, 0.14, 0.42, 0.86, colour, radius=0.06)
        s.rect(0.58, 0.14, 0.78, 0.86, colour, radius=0.06)
    elif kind == 'restart':
        s.polyline(arc(0.5, 0.5, 0.32, 110, 400, 16), colour, 0.13)
        s.polygon([(0.38, 0.98), (0.38, 0.62), (0.06, 0.8)], colour)
    elif kind in ('right', 'left'):
        # A turn: a curved arrow round to the side the switch turns to.
        sign = 1 if kind == 'right' else -1
        points = arc(0.5 - sign * 0.05, 0.28, 0.36, 180 if sign > 0 else 0, 90, 10)
        s.polyline(points, colour, 0.14)
        tip = points[-1]
        s.polygon([(tip[0] + sign * 0.24, tip[1]), (tip[0] - sign * 0.02, tip[1] + 0.2), (tip[0] - sign * 0.02, tip[1] - 0.2)], colour)
    elif kind in ('up', 'down'):
        sign = 1 if kind == 'up' else -1
        y = 0.5 + sign * 0.12
        s.polyline([(0.22, y - sign * 0.22), (0.5, y + sign * 0.1), (0.78, y - sign * 0.22)], colour, 0.14)
    elif kind == 'lock':
        s.rect(0.18, 0.06, 0.82, 0.58, colour, radius=0.1)
        s.polyline(arc(0.5, 0.58, 0.22, 0, 180, 12), colour, 0.12)
        s.circle(0.5, 0.34, 0.08, INK)
        s.rect(0.46, 0.14, 0.54, 0.32, INK)
    elif kind == 'flag':
        s.rect(0.2, 0.04, 0.28, 0.96, colour)
        s.polygon([(0.28, 0.96), (0.84, 0.8), (0.28, 0.6)], colour)
    return s


def star_doc(filled):
    """A level's or the results' star: gold when earned, a dark hollow
    otherwise, both with the ink rim so the two read alike."""
    s = Svg('A %s star' % ('filled' if filled else 'empty'))
    points = star(0.5, 0.48, 0.21, 0.5, 5)
    s.polygon(points, '#ffc93c' if filled else '#2a3346', INK, 0.06)
    if filled:
        s.polygon(star(0.5, 0.52, 0.1, 0.22, 5), '#fff1b0')
    return s


def world_backdrop_doc(theme):
    """The menu's picture of a world behind its level buttons: its ground
    in the world's colour, a strip of its track and its scenery, in a
    16:9 box."""
    t = THEMES[theme]
    colour = WORLD_GROUND[theme]
    s = Svg('The %s world behind the menu\'s level buttons' % t['name'])
    s.rect(-8, -4.5, 8, 4.5, colour)
    inner, face, outer = t['wall']
    s.polygon([(-1.6, -4.5), (1.6, -4.5), (2.4, 4.5), (-0.8, 4.5)], t['track'])
    s.polygon([(-1.6, -4.5), (-1.35, -4.5), (-0.55, 4.5), (-0.8, 4.5)], face)
    s.polygon([(1.35, -4.5), (1.6, -4.5), (2.4, 4.5), (2.15, 4.5)], face)
    rng = random.Random(2000 + theme)
    a, b, c, d = t['scenery']
    for _ in range(26):
        x = rng.uniform(-7.6, 7.6)
        if -2.5 < x < 3.2:
            continue
        y = rng.uniform(-4.0, 4.0)
        r = rng.uniform(0.3, 0.8)
        s.circle(x + 0.08, y - 0.08, r, d)
        s.circle(x, y, r, a if rng.random() < 0.5 else b)
        s.circle(x - r * 0.3, y + r * 0.3, r * 0.35, c)
    return s


# The worlds' ground colours: the camera's clear colour of each theme
# (51,119,51 green; 162,62,33 rust; 155,169,168 grey; 255,233,131 sand).
WORLD_GROUND = [None, '#337733', '#337733', '#337733', '#337733', '#a23e21', '#9ba9a8', '#ffe983', '#ffe983', '#ffe983', '#337733']
