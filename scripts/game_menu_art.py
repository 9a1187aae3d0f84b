"""The menus' vector art for scripts/generate-game-menu.py: the level
buttons' faces, lock and stars, the world panels' scenery, the results
screen's stars and the buttons' and panels' faces, drawn by the course's
art module (Tools/content/game-course/art.py) into SVG documents of
Content/game/ui/art, which norva-content imports. A document is a vector
asset of the file that shows it; panels and faces are nine-sliced, so
their corners keep their radius on any screen."""
import math
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'Tools', 'content', 'game-course'))
import art  # noqa: E402

# The folder of the documents in each file's content folder: the panels
# are a content folder of their own (Content/game/panels).
FOLDERS = {'panel-resources.assets': ('panels/', 'art')}
FOLDER = ('', 'ui/art')
# Documents to write, by path under Content/game, and the files whose
# assets were made.
DOCS = {}
MADE = set()

LEVEL_FACE, LEVEL_RIM = '#f2c14e', '#a8781c'
BUTTON_FACE, BUTTON_RIM = '#e8eef6', '#8fa3bf'
PANEL_FACE, PANEL_RIM = '#1c2a44', '#3a5478'
WORLD_NAMES = [art.THEMES[t]['name'].lower() for t in range(1, art.LOOKS + 1)]


def asset(f, name, make, sliced=False):
    """The vector asset of document name in file f (made once per file)."""
    content, folder = FOLDERS.get(f.name, FOLDER)
    path = '%s%s/%s.svg' % (content, folder, name)
    if path not in DOCS:
        DOCS[path] = make()
    key = 'Art' + name.replace('-', ' ').title().replace(' ', '')
    if (f.name, key) not in MADE:
        MADE.add((f.name, key))
        f.add('Mesh', key + 'Mesh', {'m_Name': name})
        fields = {'m_Name': name, 'm_Enabled': True, 'm_Script': {'ref': 'SVGAssetScript', 'file': 'globalgamemanagers.assets'},
                  'sharedMesh': {'ref': key + 'Mesh'}, 'scale': 0.01, 'vpm': art.VPM}
        if sliced:
            b = art.PANEL_BORDER
            fields.update({'border': {'x': b, 'y': b, 'z': b, 'w': b}, 'sliceMesh': True})
        f.add('ManagedBehaviour', key, fields, svg={'source': '%s/%s.svg' % (folder, name)})
    return {'ref': key}


def panel(f, name, face, rim, accent=None):
    return asset(f, 'panel-' + name, lambda: art.panel_doc('The %s panel' % name, face, rim, accent), sliced=True)


def icon(f, kind):
    return asset(f, 'icon-' + kind, lambda: art.icon_doc(kind))


def star(f, filled):
    return asset(f, 'star-' + ('filled' if filled else 'empty'), lambda: art.star_doc(filled))


def craft(f, index):
    """The craft of player type index (0..5), the drawing it flies in play."""
    return asset(f, 'craft-' + art.CRAFT_TYPES[index][0], lambda: art.craft(index))


def scenery(f, number):
    name = WORLD_NAMES[number - 1]
    return asset(f, 'world-' + name, lambda: art.world_backdrop_doc(number))


def vector_image(f, node, ref, colour, raycast=False, sliced=False, suffix='Image'):
    """A vector image on node (a sliced face, or a mark kept in its aspect)."""
    f.comp(node, 'CanvasRenderer', 'R')
    return f.script(node, 'VectorGraphics.SVGImage', {'m_Material': art.UI_PLAIN_MATERIAL, 'm_Color': colour, 'm_RaycastTarget': raycast, 'vectorGraphics': ref,
                                                      'imageType': 1 if sliced else 0, 'preserveAspect': not sliced}, suffix=suffix)


# The popups' faces: a message on the panels' navy with the clock's cyan
# accent, a notice on a warm brick with the score's gold.
MESSAGE_FACE = ('message', '#283856', '#4fd1ff', '#4fd1ff')
NOTICE_FACE = ('notice', '#5a2a20', '#c8743c', '#ffc93c')


def popup_face(f, node, face):
    """A popup's rounded panel (its touch target: a tap closes it)."""
    name, fill, rim, accent = face
    return vector_image(f, node, panel(f, name, fill, rim, accent), {"r": 1, "g": 1, "b": 1, "a": 1}, raycast=True, sliced=True)


def logo_doc():
    """The game's mark beside its title: the scout's arrowhead climbing out
    of a track's bend, on a navy disc in a gold ring."""
    s = art.Svg('The game\'s logo mark')
    s.circle(0.5, 0.5, 0.48, LEVEL_FACE, art.INK, 0.04)
    s.circle(0.5, 0.5, 0.38, PANEL_FACE)
    s.polyline(art.arc(0.5, 0.18, 0.34, 40, 140, 12), '#4fd1ff', 0.07)
    s.polygon([(0.5, 0.82), (0.7, 0.32), (0.58, 0.4), (0.5, 0.35), (0.42, 0.4), (0.3, 0.32)], art.CRAFT_TYPES[0][1], art.INK, 0.035)
    s.polygon([(0.5, 0.64), (0.55, 0.48), (0.5, 0.45), (0.45, 0.48)], '#ffffff')
    return s


def logo(f):
    return asset(f, 'logo', logo_doc)


def heading_doc():
    """The entry scene's arrow along the way the course runs: a gold shaft
    and head in the ink outline, pointing up."""
    s = art.Svg('The way the course runs')
    s.polygon([(0.5, 0.98), (0.95, 0.55), (0.66, 0.55), (0.66, 0.04), (0.34, 0.04), (0.34, 0.55), (0.05, 0.55)], LEVEL_FACE, art.INK, 0.06)
    return s


def heading(f):
    return asset(f, 'heading', heading_doc)


def button_face(f, node, colour, raycast=True):
    """A button's rounded white face in a grey rim, tinted in its colour."""
    return vector_image(f, node, panel(f, "button", "#ffffff", "#9aa9c0"), colour, raycast=raycast, sliced=True)


def card_face(f, node, colour, raycast=True):
    """A panel's rounded face in a darker rim, tinted in its colour (the
    face shows the colour itself)."""
    return vector_image(f, node, panel(f, "card", "#ffffff", "#7f8fa8"), colour, raycast=raycast, sliced=True)


def files():
    """The documents, as {path under Content/game: text}."""
    return {path: doc.text() for path, doc in DOCS.items()}


# ---- the menu's backdrop ----------------------------------------------------------------

# The menu's night behind its screens: the camera's navy, a lighter sky
# band with stars, and two ridges of the worlds' hills with their trees,
# each a tone of the navy so the panels over them stay the brightest
# things on screen. The sky rides with the camera and the ridges stay in
# the world, so a tilt slides the hills across a still sky.
NIGHT = ('#0f1a2e', '#14233c', '#1a2c4a', '#22385c', '#5b7296')
# The width the ridges span: a full tilt (12 units either way) still
# finds them under a wide screen's view (under 9 units either side).
RIDGE_HALF_WIDTH = 24.0


def backdrop_sky_doc():
    """The sky: a band of the lighter navy over the view's top and its stars."""
    s = art.Svg('The night sky behind the menu')
    s.rect(-10, -6, 10, 6, NIGHT[0])
    s.rect(-10, 1.5, 10, 6, NIGHT[1])
    rng = random.Random(77)
    for _ in range(46):
        x, y = rng.uniform(-9.6, 9.6), rng.uniform(-0.5, 5.6)
        s.circle(x, y, rng.choice((0.035, 0.05, 0.07)), NIGHT[4])
    return s


def ridge_points(rng, base, height, step):
    """A ridge's top from the left end to the right: round hills of random
    heights, a point every step units."""
    points = []
    x = -RIDGE_HALF_WIDTH
    phase, period = rng.uniform(0, 6.3), rng.uniform(3.0, 5.0)
    while x <= RIDGE_HALF_WIDTH + 1e-6:
        y = base + height * (0.55 + 0.3 * math.sin(x / period * 2 * math.pi + phase) + 0.15 * math.sin(x * 1.7 + phase))
        points.append((x, y))
        x += step
    return points


def backdrop_ridges_doc():
    """The two ridges: a far one in the sky's tone, a near one darker with
    round trees along its top (the forest's shapes in the night's tones)."""
    rng = random.Random(78)
    s = art.Svg('The hills behind the menu')
    bottom = -6.0
    far = ridge_points(rng, -1.2, 2.6, 0.4)
    s.polygon([(-RIDGE_HALF_WIDTH, bottom)] + far + [(RIDGE_HALF_WIDTH, bottom)], NIGHT[2])
    near = ridge_points(rng, -3.4, 2.2, 0.4)
    for x, y in near[1:-1:3]:
        r = rng.uniform(0.28, 0.5)
        s.circle(x + rng.uniform(-0.3, 0.3), y + r * 0.6, r, NIGHT[3])
    s.polygon([(-RIDGE_HALF_WIDTH, bottom)] + near + [(RIDGE_HALF_WIDTH, bottom)], NIGHT[1])
    return s


def backdrop_layer(f, node, parent, name, make, z):
    """A world-space layer showing document name, stood at its box's centre."""
    ref = asset(f, name, make)
    cx, cy = make().centre()
    f.node(node, parent)
    transform = next(o for o in f.objects if o["name"] == node + "T")
    transform["fields"]["m_LocalPosition"] = {"x": round(cx, 4), "y": round(cy, 4), "z": z}
    f.comp(node, "MeshFilter", "Filter")
    f.comp(node, "MeshRenderer", "Renderer", {"m_Enabled": True})
    f.script(node, "VectorGraphics.SVGRenderer", {"vectorGraphics": ref, "sortingOrder": -10, "transparentMaterial": art.PLAIN_VECTOR_MATERIAL}, suffix="Vector")


def menu_backdrop(f, camera):
    """The sky under the camera (it keeps its place on screen) and the
    ridges in the world, behind the screen-space panels."""
    backdrop_layer(f, "BackdropSky", camera, "backdrop-sky", backdrop_sky_doc, 30.0)
    backdrop_layer(f, "BackdropRidges", None, "backdrop-ridges", backdrop_ridges_doc, 10.0)
