#!/usr/bin/env python3
"""Writes the course content of the game: the play scene (Content/game/course/level3.json),
its shared assets with the course resources (Content/game/course/sharedassets3.json: the
piece prefab, the 26 element prefabs, the 9 theme decor prefabs, the start and
finish lines, the follow target, ghost, tap prompt and score popup, the two level
files) and the managers a course test bundle builds with
(Tests/fixtures/game-course/). The names come from Libraries/Game/GameLiterals.h,
read here, so the content and the game name the same things.

  generate.py          rewrites the files
  generate.py --check  exits 1 (naming the file) when a file differs from what
                       it would write
  generate.py --container
                       prints the resource entries of the course, one a line, in
                       the shape of a ResourceManager's m_Container
"""
import json
import math
import os
import struct
import sys
import zlib

import art
from game_literals import literals
import particle_systems
import placements
import visuals

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..'))
GAME = os.path.join(ROOT, 'Content', 'game', 'course')
FIXTURE = os.path.join(ROOT, 'Tests', 'fixtures', 'game-course')
# The same test bundle with a damaged second level file in a file of its own.
DAMAGED = os.path.join(ROOT, 'Tests', 'fixtures', 'game-course-damaged')
DAMAGED_ASSETS = 'sharedassets4.assets'
ASSETS = 'sharedassets3.assets'
DEFAULTS = 'Library/norva default resources'
SPRITE_SHADER = 10750


L = literals()


def v3(x=0, y=0, z=0):
    return {'x': x, 'y': y, 'z': z}


def rgba(r, g, b, a=1.0):
    return {'r': r, 'g': g, 'b': b, 'a': a}


class SerializedFile:
    def __init__(self, name, externals=()):
        self.name = name
        self.externals = list(externals)
        self.objects = []
        self.names = set()

    def add(self, cls, name, fields=None, **extra):
        assert name not in self.names, name
        self.names.add(name)
        entry = {'class': cls, 'pathID': len(self.objects) + 1, 'name': name}
        entry.update(extra)
        if fields is not None:
            entry['fields'] = fields
        self.objects.append(entry)
        return name

    def ref(self, name):
        return {'ref': name}

    def node(self, name, position=None, scale=None, components=(), children=(), layer=0, tag=0, euler_z=None, father=None, rect=None, active=True):
        """A game object with its transform (a rectangle on the UI layer when
        rect is given), components (class, fields) and children (nodes made
        first by calling node with father=name)."""
        key = self.unique(name)
        transform = key + '/Transform'
        component_keys = [transform]
        for index, (cls, fields) in enumerate(components):
            component_keys.append('%s/%s%d' % (key, cls.split('.')[-1], index))
        if rect is not None:
            layer = UI_LAYER
        fields = {'m_Name': name, 'm_IsActive': active, 'm_Layer': layer, 'm_Component': [{'component': {'ref': k}} for k in component_keys]}
        if tag:
            fields['m_Tag'] = tag
        self.add('GameObject', key, fields)
        tfields = {'m_GameObject': {'ref': key}, 'm_LocalPosition': position or v3(), 'm_LocalScale': scale or v3(1, 1, 1)}
        if rect is not None:
            tfields.update(rect)
        if euler_z is not None:
            import math
            half = math.radians(euler_z) / 2
            tfields['m_LocalRotation'] = {'x': 0, 'y': 0, 'z': round(math.sin(half), 7), 'w': round(math.cos(half), 7)}
        if father:
            tfields['m_Father'] = {'ref': father + '/Transform'}
        child_keys = []
        self.add('RectTransform' if rect is not None else 'Transform', transform, tfields)
        for (cls, cfields), ckey in zip(components, component_keys[1:]):
            body = {'m_GameObject': {'ref': key}}
            if '.' in cls:
                body.update({'m_Enabled': True, 'm_Script': {'class': cls}})
                body.update(cfields)
                self.add('ManagedBehaviour', ckey, body)
            else:
                body.update(cfields)
                self.add(cls, ckey, body)
        for child in children:
            child_keys.append(child(key))
        if child_keys:
            self.obj(transform)['fields']['m_Children'] = [{'ref': c + '/Transform'} for c in child_keys]
        return key

    def unique(self, name):
        key, n = name, 1
        while key in self.names:
            n += 1
            key = '%s#%d' % (name, n)
        return key

    def obj(self, name):
        return next(o for o in self.objects if o['name'] == name)

    def text(self):
        out = {'file': self.name}
        if self.externals:
            out['externals'] = self.externals
        lines = ['{', '  "file": %s,' % json.dumps(self.name)]
        if self.externals:
            lines.append('  "externals": %s,' % json.dumps(self.externals))
        lines.append('  "objects": [')
        lines.append(',\n'.join('    ' + json.dumps(o) for o in self.objects))
        lines.append('  ]')
        lines.append('}')
        return '\n'.join(lines) + '\n'


def child(file, name, **kwargs):
    return lambda father: file.node(name, father=father, **kwargs)


# ---- art -----------------------------------------------------------------------

def white_png():
    raw = b''.join(b'\x00' + b'\xff' * 16 for _ in range(4))
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
    return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 4, 4, 8, 6, 0, 0, 0)) + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')


def sprite(file, colour, order=0):
    fields = {'m_Sprite': {'ref': 'WhiteSprite', 'file': ASSETS} if file.name != ASSETS else {'ref': 'WhiteSprite'},
              'm_Materials': [{'ref': 'SpriteMaterial', 'file': ASSETS} if file.name != ASSETS else {'ref': 'SpriteMaterial'}],
              'm_Color': colour, 'm_SortingOrder': order}
    return ('SpriteRenderer', fields)


# Track geometry: the course runs along the piece's local y; the element
# grid's x 0..10 spans local x -4.244..1.756, so the track is centred on x -1.244.
TRACK_X = -1.244
PIECE_LENGTH = 8.0
PIECE_WIDTH = 9.6
ANCHOR_Y = 0.5
PIECE_LAYER = 8
UI_LAYER = 5


WALL = 0.36
# Depths under the camera (at z -10): the vector art is opaque and drawn
# with depth, so nearer things cover farther ones whatever their order.
Z_SCENERY, Z_ROUNDS, Z_SURFACE, Z_WALLS, Z_THINGS, Z_CRAFT = 2.0, 1.4, 1.0, 0.6, 0.3, -0.5
ART = 'art'
ART_DOCS = {}
# Per document, fields of its vector asset beyond the defaults (a panel's
# nine-slice border).
ART_OPTIONS = {}


def art_doc(name, doc):
    """Keeps a document to be written under Content/game/course/art and
    answers the vector asset made from it (with its centre)."""
    ART_DOCS[name] = doc
    return name, doc.centre()


def vector_asset(file, name):
    if file.name != ASSETS:
        return {'ref': 'Art' + name, 'file': ASSETS}
    return {'ref': 'Art' + name}


def add_vector_assets(file):
    for name in sorted(ART_DOCS):
        file.add('Mesh', 'Art%sMesh' % name, {'m_Name': name})
        fields = {'m_Name': name, 'm_Enabled': True, 'm_Script': {'ref': 'SVGAssetScript', 'file': 'globalgamemanagers.assets'},
                  'sharedMesh': {'ref': 'Art%sMesh' % name}, 'scale': 0.01, 'vpm': art.VPM}
        fields.update(ART_OPTIONS.get(name, {}))
        file.add('ManagedBehaviour', 'Art' + name, fields, svg={'source': '%s/%s.svg' % (ART, name)})


def vector_components(file, name, order=0, looks=None, look_class='Game.ThemeLook'):
    """A vector renderer showing an asset (with a look that picks another
    of the list where the player's choices decide)."""
    components = [('MeshFilter', {}), ('MeshRenderer', {'m_Enabled': True}),
                  ('VectorGraphics.SVGRenderer', {'vectorGraphics': vector_asset(file, name), 'sortingOrder': order,
                                                  'transparentMaterial': art.PLAIN_VECTOR_MATERIAL})]
    if looks:
        components.append((look_class, {'looks': [vector_asset(file, n) for n in looks]}))
    return components


def vector_child(file, node, docs, z, order=0, scale=None, look_class='Game.ThemeLook'):
    """A child showing the first of docs [(name, centre)], placed at its
    centre; more than one make a list the look chooses from."""
    name, (cx, cy) = docs[0]
    looks = [n for n, _ in docs] if len(docs) > 1 else None
    k = scale or 1.0
    return child(file, node, position=v3(round(cx * k, 4), round(cy * k, 4), z), scale=v3(k, k, 1) if scale else None,
                 components=vector_components(file, name, order, looks, look_class))


def theme_docs(kind, make):
    return [art_doc('%s-%s' % (kind, art.THEMES[t]['name'].lower()), make(t)) for t in range(1, art.LOOKS + 1)]


def piece_art():
    if 'surface' not in PIECE_ART:
        docs = [art.piece_docs(t, PIECE_LENGTH / 2, PIECE_WIDTH / 2, WALL) for t in range(1, art.LOOKS + 1)]
        for index, part in enumerate(('surface', 'walls', 'rounds')):
            PIECE_ART[part] = [art_doc('piece-%s-%s' % (part, art.THEMES[t + 1]['name'].lower()), d[index]) for t, d in enumerate(docs)]
        PIECE_ART['back'] = theme_docs('backwall', lambda t: art.back_wall_doc(t, PIECE_WIDTH / 2, 0.3))
    return PIECE_ART


PIECE_ART = {}


def shifted(docs, dx):
    return [(n, (cx + dx, cy)) for n, (cx, cy) in docs]


# The walls give: a craft that hits one bounces off a little and slides
# along it (little friction), where the default would hold it.
WALL_MATERIAL = ('WallMaterial', {'m_Name': 'Wall', 'friction': 0.05, 'bounciness': 0.35})
CRAFT_MATERIAL = ('CraftMaterial', {'m_Name': 'Craft', 'friction': 0.05, 'bounciness': 0.35})


def asset_ref(file, name):
    return {'ref': name} if file.name == ASSETS else {'ref': name, 'file': ASSETS}


def wall_collider(file, size, enabled=True):
    return ('BoxCollider2D', {'m_Enabled': enabled, 'm_Size': size, 'm_Material': asset_ref(file, WALL_MATERIAL[0])})


def piece(file, name, father=None, closed=False):
    half = PIECE_LENGTH / 2
    looks = piece_art()
    # The course's first piece is closed behind the craft: a craft pushed
    # backwards meets a wall, not the void. The wall stands an apron of
    # straight track behind the start, so the lessons' backward push (four
    # held seconds) never reaches it.
    back_y = -half - APRON_PIECES * PIECE_LENGTH
    back = [child(file, 'Apron%d' % k, position=v3(0, -k * PIECE_LENGTH, 0), children=track(file))
            for k in range(1, APRON_PIECES + 1)] + [child(file, 'WallBack', position=v3(TRACK_X, back_y, 0), components=[
                wall_collider(file, {'x': PIECE_WIDTH, 'y': 0.3})], children=[
                vector_child(file, 'WallBackArt', looks['back'], Z_WALLS)])] if closed else []
    return file.node(name, father=father, layer=PIECE_LAYER, components=[
        ('Game.CoursePiece', {}),
        ('BoxCollider2D', {'m_Enabled': True, 'm_IsTrigger': True, 'm_Size': {'x': PIECE_WIDTH, 'y': PIECE_LENGTH}, 'm_Offset': {'x': TRACK_X, 'y': 0}}),
        ('Game.PieceMarker', {}),
    ], children=track(file)[:3] + [
        child(file, 'ForwardLink', position=v3(TRACK_X, half, 0), components=[('Game.PieceLink', {})]),
        child(file, 'BackLink', position=v3(TRACK_X, -half, 0), components=[('Game.PieceBackLink', {})]),
        child(file, 'ElementAnchor', position=v3(0, ANCHOR_Y, 0), components=[('Game.ElementAnchor', {})]),
    ] + track(file)[3:] + joint_walls(file, half) + back)


# Straight pieces of track behind the first piece's start.
APRON_PIECES = 3


def track(file):
    """A piece's surface, its walls' art and its side walls."""
    looks = piece_art()
    return [
        vector_child(file, 'Surface', shifted(looks['surface'], TRACK_X), Z_SURFACE),
        vector_child(file, 'Walls', shifted(looks['walls'], TRACK_X), Z_WALLS),
        vector_child(file, 'WallRounds', shifted(looks['rounds'], TRACK_X), Z_ROUNDS),
        child(file, L['kWallLeftName'], position=v3(TRACK_X - PIECE_WIDTH / 2, 0, 0),
              components=[wall_collider(file, {'x': 0.3, 'y': PIECE_LENGTH})]),
        child(file, L['kWallRightName'], position=v3(TRACK_X + PIECE_WIDTH / 2, 0, 0),
              components=[wall_collider(file, {'x': 0.3, 'y': PIECE_LENGTH})]),
    ]


def joint_walls(file, half):
    """The walls that close a gap at the piece's back joint, one per side,
    off until the piece is joined: the join lays the wall of a side with a
    gap (the outer side of a turn, both sides where the course's width
    changes) from the previous piece's wall end to this piece's wall start
    and turns it on. Here each is the chord a turn of 15 degrees opens,
    overlapping both wall ends."""
    turn = math.radians(15)
    radius = PIECE_WIDTH / 2
    chord = 2 * radius * math.sin(turn / 2)
    along = radius * math.cos(turn / 2)
    walls = []
    for name, side in ((L['kJointWallRight'], 1), (L['kJointWallLeft'], -1)):
        hx, hy = 0.15, round((chord + 0.3) / 2, 4)
        walls.append(child(file, name, position=v3(round(TRACK_X + side * along * math.cos(turn / 2), 4), round(-half - along * math.sin(turn / 2), 4), 0),
                           euler_z=-side * round(math.degrees(turn / 2), 4), components=[
                               ('PolygonCollider2D', {'m_Enabled': False, 'm_Material': asset_ref(file, WALL_MATERIAL[0]),
                                                      'm_Points': {'m_Paths': [[{'x': -hx, 'y': -hy}, {'x': hx, 'y': -hy}, {'x': hx, 'y': hy}, {'x': -hx, 'y': hy}]]}})]))
    return walls


# Element kinds by role: collectibles, the staged and doubling targets,
# hazards that keep their distance, the coin, the side wall and the rest.
COLLECTIBLE = {0: rgba(1, 0.85, 0.2), 1: rgba(0.3, 0.9, 1), 2: rgba(1, 1, 0.6)}
HAZARD = {5, 10, 13, 14, 23}


def element_colour(kind):
    if kind in COLLECTIBLE:
        return COLLECTIBLE[kind]
    if kind == 6:
        return rgba(1, 0.7, 0.1)
    if kind == 12:
        return rgba(0.8, 0.8, 0.9)
    if kind in HAZARD:
        return rgba(0.95, 0.25, 0.2)
    hue = (kind * 0.137) % 1.0
    return rgba(round(0.4 + 0.5 * hue, 3), round(0.9 - 0.5 * hue, 3), 0.6)


def element(file, kind):
    # One object each (its sprite, collider and role together), so a piece's
    # many elements cost one object apiece when they are placed.
    name = L['kElementNames'][kind]
    children = []
    if kind == 12:
        components = [wall_collider(file, {'x': 1, 'y': 1})]
        scale = v3(0.6, 1.4, 1)
    elif kind in COLLECTIBLE:
        # The item adds its own trigger when it starts.
        components = [('Game.Collectible', {'amount': 10, 'kind': kind, 'destroyOnCollect': True})]
        scale = v3(0.5, 0.5, 1)
    elif kind == COIN:
        components = coin_components()
        scale = COIN_SCALE
    elif kind in (3, 4):
        # Three zones the craft passes from the target's near side to its far side;
        # kind 4's worth doubles each time it is reset.
        script = 'Game.StagedCollectible' if kind == 3 else 'Game.DoublingStagedTarget'
        components = [(script, {'stage': 0, 'completed': False, 'points': 75})]
        scale = v3(0.5, 0.5, 1)
        children = [child(file, '%sZone%d' % (name, stage), position=v3(0, stage - 2, 0), components=[
            ('CircleCollider2D', {'m_Enabled': True, 'm_IsTrigger': True, 'm_Radius': 0.5}), ('Game.StageTrigger', {'stage': stage})]
            + visuals.zone_hit_look(name))
            for stage in (1, 2, 3)]
    else:
        components = placements.element_components(kind, [('CircleCollider2D', {'m_Enabled': True, 'm_IsTrigger': True, 'm_Radius': 0.5})])
        scale = v3(0.5, 0.5, 1)
    if kind in HAZARD:
        components.append(('Game.ObstacleClearance', {'radius': 0.3}))
        components.append(('Game.HazardMarker', {}))
        components += visuals.hazard_components()
        components += particle_systems.hazard_components()
    extra_components, extra_children = element_looks(file, kind)
    key = file.node(name, scale=scale, components=components + extra_components, children=children + extra_children)
    assert key == name, 'the zones\' hit looks name their element %s' % name
    return key


COIN = 6
COIN_SCALE = v3(0.5, 0.5, 1)


def coin_components():
    return [('CircleCollider2D', {'m_Enabled': True, 'm_IsTrigger': True, 'm_Radius': 0.5}), ('Game.CoinPickup', {})]


def element_looks(file, kind):
    """(components, children) that show an element of a kind: its art,
    its look when touched, a pickup's glint and a zone's or an air's
    particles."""
    name = L['kElementNames'][kind]
    components, children = particle_systems.element_parts(file, child, kind, placements.EFFECTOR_KINDS, placements.SCORE_ZONE_KIND)
    pickup = kind in COLLECTIBLE or kind == COIN
    if pickup:
        children = children + particle_systems.pickup_children(file, child, kind)
    # Drawn by the element's own object (each document centred on it).
    doc = art_doc('element-%s' % name.lower(), art.element_doc(kind, name, kind in HAZARD))
    components = components + vector_components(file, doc[0], 3) + visuals.element_hit_look(pickup, kind in HAZARD)
    return components, children


# The coins down the middle of the opening straight, every course's first
# stretch of plain flight (the craft starts at 0; the first piece ends at
# 4, the start pieces run to 60): a beginner flying straight on takes
# them all, and Meadow's first star (450) asks for the lot on top of a
# 35-second round.
OPENING_COINS_Y = (12.0, 24.0, 36.0, 48.0)


def opening_coins(f):
    # Not the pieces' children: the first pieces are trimmed while the
    # later coins still lie ahead. Drawn as the course's coins, without
    # their glint: four systems looping in view from the countdown on.
    looks, _ = element_looks(f, COIN)
    f.node('OpeningCoins', children=[
        child(f, 'OpeningCoin%d' % index, position=v3(TRACK_X, y, 0), scale=COIN_SCALE, components=coin_components() + looks)
        for index, y in enumerate(OPENING_COINS_Y)])


SCENERY_NEAR = PIECE_WIDTH / 2 + WALL
SCENERY_FAR = 21.0


def scenery_docs():
    if 'scenery' not in PIECE_ART:
        PIECE_ART['scenery'] = theme_docs('scenery', lambda t: art.scenery_doc(t, PIECE_LENGTH / 2, SCENERY_NEAR, SCENERY_FAR))
    return PIECE_ART['scenery']


def decor(file, number):
    # A preset's scenery; the lessons' also holds the last world's, which
    # shares their preset and shows its own instead.
    name = L['kThemePresetNames'][number]
    docs = scenery_docs()
    art_child = vector_child(file, name + 'Art', shifted([docs[number - 1]], TRACK_X), Z_SCENERY, order=-2)
    children = [art_child] + placements.decor_extras(file, number, sys.modules[__name__])
    if number != SUMMIT_PRESET:
        return file.node(name, children=children)
    summit = 'SummitArt'
    (cx, cy) = docs[-1][1]
    children.append(child(file, summit, position=v3(round(cx + TRACK_X, 4), round(cy, 4), Z_SCENERY), components=vector_components(file, docs[-1][0], -2),
                          active=False))
    return file.node(name, children=children, components=[
        ('Game.ThemeLookSwitch', {'look': art.LOOKS, 'shown': {'ref': summit}, 'hidden': {'ref': name + 'Art'}})])


# The preset whose scenery the last world shares.
SUMMIT_PRESET = 3


def line(file, name, script, finish):
    doc = art_doc('line-%s' % ('finish' if finish else 'start'), art.line_doc(finish, PIECE_WIDTH / 2 - WALL / 2, 0.6))
    # The finish throws confetti from its ends and sounds its fanfare as
    # the craft crosses it.
    cheer = [('Game.ParticleToggle', {}), ('Game.TouchSound', {}), effect_source({'ref': 'FinishSound'}, False)] if finish else []
    confetti = particle_systems.finish_children(file, child, PIECE_WIDTH / 2 - WALL, TRACK_X) if finish else []
    return file.node(name, components=[
        (script, {}),
        ('BoxCollider2D', {'m_Enabled': True, 'm_IsTrigger': True, 'm_Size': {'x': PIECE_WIDTH, 'y': 0.4}, 'm_Offset': {'x': TRACK_X, 'y': 0}}),
    ] + cheer, children=[child(file, name + 'Stripe', position=v3(TRACK_X, 0, Z_THINGS),
                               components=vector_components(file, doc[0], 2) + (visuals.finish_stripe_components() if finish else []))] + confetti)


def hud_font(f):
    # The HUD's labels draw in a dynamic font of the system's DejaVu Sans.
    f.add('Font', 'HudFont', {'m_Name': 'HudFont', 'm_FontSize': 16, 'm_LineSpacing': 0, 'm_CharacterPadding': 1,
                              'm_FontNames': ['DejaVu Sans'], 'm_PixelScale': 0.1,
                              'm_DefaultMaterial': {'ref': 'HudFontMaterial'}, 'm_Texture': {'ref': 'HudFontTexture'}},
          font={'family': 'DejaVu Sans'})
    # Stored as a 2D texture although the font fills it only when it wakes:
    # the material, woken first on a reload, takes it as its 2D main texture.
    f.add('Texture2D', 'HudFontTexture', {'m_Name': 'Font Texture', 'm_TextureDimension': 2, 'm_TextureSettings': {'m_FilterMode': 1, 'm_Aniso': 1, 'm_MipBias': 0, 'm_WrapMode': 1}})
    f.add('Material', 'HudFontMaterial', {
        'm_Name': 'Font Material', 'm_Shader': {'m_FileID': 1, 'm_PathID': 10101},
        'm_SavedProperties': {
            'm_TexEnvs': [{'first': {'name': '_MainTex'}, 'second': {'m_Texture': {'ref': 'HudFontTexture'}, 'm_Scale': {'x': 1, 'y': 1}, 'm_Offset': {'x': 0, 'y': 0}}}],
            'm_Floats': [], 'm_Colors': [{'first': {'name': '_Color'}, 'second': rgba(1, 1, 1)}]}})


# ---- the HUD -------------------------------------------------------------------

def ui_rect(x0, y0, x1, y1):
    return {'m_AnchorMin': {'x': x0, 'y': y0}, 'm_AnchorMax': {'x': x1, 'y': y1}, 'm_AnchoredPosition': {'x': 0, 'y': 0},
            'm_SizeDelta': {'x': 0, 'y': 0}, 'm_Pivot': {'x': 0.5, 'y': 0.5}}


# The HUD on a portrait screen: a layout in proportion to a landscape
# screen would squeeze the top bar's panels and buttons into tall, narrow
# boxes, so there the panels stand in one row along the top, the buttons in
# a row below them, and the switches keep to the bottom sixth.
PORTRAIT_PANELS = {'HudPanelA': (0.02, 0.935, 0.40, 0.985), 'HudPanelB': (0.42, 0.935, 0.80, 0.985), 'HudPanelC': (0.82, 0.935, 0.98, 0.985)}
LANDSCAPE_PANELS = {'HudPanelA': (0.02, 0.885, 0.3, 0.975), 'HudPanelB': (0.38, 0.885, 0.62, 0.975), 'HudPanelC': (0.64, 0.885, 0.755, 0.975)}
PORTRAIT_SWITCH_TOP = 0.17


def portrait(x0, y0, x1, y1):
    """The component that moves a rect to these anchors on a portrait screen."""
    return ('Game.PortraitAnchors', {'portraitMin': {'x': round(x0, 4), 'y': round(y0, 4)}, 'portraitMax': {'x': round(x1, 4), 'y': round(y1, 4)}})


def portrait_within(panel, x0, y0, x1, y1):
    """A rect laid over a top-bar panel (landscape anchors), moved with the
    panel on a portrait screen: the same place within it."""
    (a0, b0, a1, b1), (p0, q0, p1, q1) = LANDSCAPE_PANELS[panel], PORTRAIT_PANELS[panel]
    fx = lambda x: p0 + (x - a0) / (a1 - a0) * (p1 - p0)
    fy = lambda y: q0 + (y - b0) / (b1 - b0) * (q1 - q0)
    return portrait(fx(x0), fy(y0), fx(x1), fy(y1))


def ui_image(colour, raycast=False):
    return [('CanvasRenderer', {}), ('NorvaEngine.UI.Image', {'m_Color': colour, 'm_RaycastTarget': raycast})]


def ui_panel(name, fill, rim, accent=None):
    """A nine-sliced panel document of the HUD (made once per name)."""
    if name not in ART_DOCS:
        art_doc(name, art.panel_doc('The HUD panel ' + name, fill, rim, accent))
        b = art.PANEL_BORDER
        ART_OPTIONS[name] = {'border': {'x': b, 'y': b, 'z': b, 'w': b}, 'sliceMesh': True}
    return name


def ui_vector(name, raycast=False, sliced=False, colour=None):
    """A vector image of the HUD: a sliced panel or an icon kept in its
    aspect."""
    if name not in ART_DOCS:
        art_doc(name, art.icon_doc(name[len('icon-'):]))
    return [('CanvasRenderer', {}), ('VectorGraphics.SVGImage', {
        'm_Material': art.UI_PLAIN_MATERIAL,
        'm_Color': colour or rgba(1, 1, 1), 'm_RaycastTarget': raycast, 'vectorGraphics': {'ref': 'Art' + name, 'file': ASSETS},
        'imageType': 1 if sliced else 0, 'preserveAspect': not sliced})]


# The HUD's panels: a dark face in a lighter rim, each with the accent of
# what it shows (score gold, clock cyan, music green); the buttons light.
HUD_FACE, HUD_RIM = '#142033', '#3a5478'
BUTTON_FACE, BUTTON_RIM = '#e8eef6', '#8fa3bf'


def hud_panel(f, name, rect, accent, icon, components=(), icon_alpha=1.0):
    panel = ui_panel('panel-' + accent.lstrip('#'), HUD_FACE, HUD_RIM, accent)
    return child(f, name, rect=rect, components=ui_vector(panel, sliced=True, colour=rgba(1, 1, 1, 0.92)) + list(components), children=[
        child(f, name + 'Icon', rect=ui_rect(0.03, 0.18, 0.2, 0.78), components=ui_vector('icon-' + icon, colour=hex_rgba(accent, icon_alpha)))])


def hex_rgba(text, a=1.0):
    return rgba(*(round(int(text[i:i + 2], 16) / 255.0, 4) for i in (1, 3, 5)), a)


def ui_text(value, size=14, colour=None, local=False):
    font = {'ref': 'HudFont'} if local else {'ref': 'HudFont', 'file': ASSETS}
    return [('CanvasRenderer', {}), ('NorvaEngine.UI.Text', {
        'm_Color': colour or rgba(1, 1, 1), 'm_RaycastTarget': False, 'm_Text': value,
        'm_FontData': {'m_Font': font, 'm_FontSize': size, 'm_FontStyle': 0, 'm_BestFit': False, 'm_MinSize': 8,
                       'm_MaxSize': 40, 'm_Alignment': 4, 'm_AlignByGeometry': False, 'm_RichText': False,
                       'm_HorizontalOverflow': 1, 'm_VerticalOverflow': 1, 'm_LineSpacing': 1}})]


def ui_caption(value, size=14):
    # A button's caption in the ink of the menus' buttons, shrunk to fit
    # the button where the screen is small (the HUD keeps pixel sizes).
    components = ui_text(value, size, rgba(0.08, 0.12, 0.2))
    font = components[1][1]['m_FontData']
    font.update({'m_BestFit': True, 'm_MinSize': 6, 'm_MaxSize': size, 'm_HorizontalOverflow': 0, 'm_VerticalOverflow': 0})
    return components


def listener(target, method):
    return {'instance': {'ref': target}, 'methodName': method, 'mode': 1, 'm_CallState': 2}


def key_of(node, cls, index):
    return '%s/%s%d' % (node, cls.split('.')[-1], index)


SWITCH_RECTS = [(0.02, 0.03, 0.2, 0.3), (0.22, 0.03, 0.4, 0.3), (0.6, 0.03, 0.78, 0.3), (0.8, 0.03, 0.98, 0.3)]
# The keys that hold switches A to D in a window.
SWITCH_KEYS = ['A', 'S', 'K', 'L']
# The controller's buttons that hold them (the shoulders and triggers).
SWITCH_PAD_BUTTONS = ['LB', 'LT', 'RT', 'RB']
INDICATOR_ON = rgba(1, 1, 1, 1)
INDICATOR_OFF = rgba(0.25, 0.25, 0.25, 1)
# Each switch's face and rim, and its marks: the way it turns the craft
# alone, and the way its pair pushes it (the left pair back, the right
# pair on).
SWITCH_ART = [('#2f8fe0', '#9fd0ff', 'right', 'down'), ('#22b36a', '#a0f0c4', 'left', 'down'),
              ('#f08a24', '#ffd09a', 'right', 'up'), ('#e0447a', '#ffb0cc', 'left', 'up')]
SWITCH_TINT = rgba(1, 1, 1, 0.82)


def control_switch(f, father, index):
    name = L['kSwitchNames'][index]
    pad = key_of(L['kControlPadName'], 'Game.ControlPad', 0)
    own = key_of(name, 'Game.' + name, 2)
    pair = 'ReleaseLeftIfIdle' if index < 2 else 'ReleaseRightIfIdle'
    trigger = {'m_Delegates': [
        {'eventID': 2, 'callback': {'m_PersistentListeners': {'m_Listeners': [listener(own, 'Select')]}}},
        {'eventID': 3, 'callback': {'m_PersistentListeners': {'m_Listeners': [listener(own, 'Release'), listener(own, 'Deselect'), listener(pad, pair)]}}}]}
    face, rim, turn, push = SWITCH_ART[index]
    panel = ui_panel('switch-' + name.lower(), face, rim)
    # The switch's own image takes the touches (a soft shadow under the
    # face); its child is the face that blinks, with the switch's marks.
    x0, y0, x1, y1 = SWITCH_RECTS[index]
    return f.node(name, father=father, rect=ui_rect(x0, y0, x1, y1), components=ui_image(rgba(0.02, 0.04, 0.08, 0.3), True) + [
        ('Game.' + name, {}), ('NorvaEngine.UI.EventTrigger', trigger), portrait(x0, 0.02, x1, PORTRAIT_SWITCH_TOP)], children=[
        child(f, name + L['kSwitchFaceSuffix'], rect=ui_rect(0.06, 0.06, 0.94, 0.88), components=ui_vector(panel, sliced=True, colour=SWITCH_TINT), children=[
            child(f, name + 'Turn', rect=ui_rect(0.22, 0.4, 0.78, 0.9), components=ui_vector('icon-' + turn)),
            child(f, name + 'Push', rect=ui_rect(0.36, 0.08, 0.64, 0.32), components=ui_vector('icon-' + push, colour=rgba(1, 1, 1, 0.7))),
            # On a desktop, the key that holds the switch, on a badge in its
            # lower corner (gone on a touch screen).
            # The key that holds the switch, or the controller's button once
            # a controller is used.
            child(f, name + 'Key', rect=ui_rect(0.05, 0.05, 0.33, 0.27),
                  components=ui_vector(ui_panel('panel-key', HUD_FACE, HUD_RIM), sliced=True) + [('Game.DesktopOnlyObject', {})], children=[
                child(f, name + 'KeyName', rect=ui_rect(0, 0, 1, 1), components=ui_text(SWITCH_KEYS[index], 12) + [
                    ('Game.InputHint', {'keyText': SWITCH_KEYS[index], 'padText': SWITCH_PAD_BUTTONS[index]})])])]),
        child(f, name + 'Indicator', rect=ui_rect(0.2, 0.91, 0.8, 0.97), components=ui_image(INDICATOR_OFF) + [
            ('Game.SwitchIndicator', {'value': 0, 'onColor': INDICATOR_ON, 'offColor': INDICATOR_OFF})]),
    ])


def hud(f):
    canvas = L['kHudCanvasName']
    pause_panel = 'PausePanel'
    # The axes that move the keyboard's and the controller's selection.
    f.node('EventSystem', components=[('NorvaEngine.UI.EventSystem', {}), ('NorvaEngine.UI.StandaloneInputModule', {
        'm_HorizontalAxis': 'Horizontal', 'm_VerticalAxis': 'Vertical', 'm_SubmitButton': 'Submit', 'm_CancelButton': 'Cancel'})])
    f.node(canvas, rect=ui_rect(0, 0, 0, 0), components=[
        ('Canvas', {'m_Enabled': True, 'm_RenderMode': 0}), ('NorvaEngine.UI.GraphicRaycaster', {}),
        ('NorvaEngine.UI.CanvasScaler', {'m_UiScaleMode': 0, 'm_ScaleFactor': 1})], children=[
        # The panels under the score, the clock and the music's equaliser.
        hud_panel(f, 'HudPanelA', ui_rect(*LANDSCAPE_PANELS['HudPanelA']), '#ffc93c', 'star',
                  [('Game.HudPanelA', {}), ('Game.SlideInAfterDelay', {'delay': 0.5, 'duration': 0.5, 'direction': 2}), portrait(*PORTRAIT_PANELS['HudPanelA'])]),
        hud_panel(f, 'HudPanelB', ui_rect(*LANDSCAPE_PANELS['HudPanelB']), '#4fd1ff', 'clock',
                  [('Game.HudPanelB', {}), ('Game.SlideInAfterDelay', {'delay': 0.5, 'duration': 0.5, 'direction': 2}), portrait(*PORTRAIT_PANELS['HudPanelB'])]),
        hud_panel(f, 'HudPanelC', ui_rect(*LANDSCAPE_PANELS['HudPanelC']), '#3ddc84', 'note',
                  [('Game.HudPanelC', {}), ('Game.SlideInAfterDelay', {'delay': 0.5, 'duration': 0.5, 'direction': 2}), portrait(*PORTRAIT_PANELS['HudPanelC'])],
                  icon_alpha=0.35),
        child(f, L['kTimeLabelName'], rect=ui_rect(0.4, 0.88, 0.64, 0.98),
              components=ui_text('0.00', 18) + [('Game.GameClock', {}), portrait_within('HudPanelB', 0.4, 0.88, 0.62, 0.98)]),
        child(f, L['kScoreLabelName'], rect=ui_rect(0.06, 0.88, 0.3, 0.98),
              components=ui_text('0', 18, rgba(1, 0.85, 0.3)) + [('Game.ScoreLabel', {}), portrait_within('HudPanelA', 0.06, 0.88, 0.3, 0.98)]),
        placements.key_hint(f, sys.modules[__name__]),
        lesson_popup_host(f),
        child(f, pause_panel, rect=ui_rect(0.25, 0.35, 0.75, 0.75), components=ui_vector(ui_panel('panel-pause', HUD_FACE, HUD_RIM, '#4fd1ff'), sliced=True) + [
            ('Game.PausePanel', {}), portrait(0.04, 0.4, 0.96, 0.6)],
              children=[child(f, 'PauseTitle', rect=ui_rect(0, 0.55, 1, 1), components=ui_text('Paused', 18) + [('Game.FontSizeByKind', {'kind': 2})]),
                        # The ways out of the pause: on with the round, the round again, or
                        # back to the menu. Resume takes the keys' selection while the panel shows.
                        pause_button(f, 'PauseResume', ui_rect(0.04, 0.12, 0.34, 0.42), 'Resume', key_of('PauseButton', 'Game.PauseButton', 2), 'Toggle',
                                     [('Game.SelectOnShow', {'m_Enabled': False})]),
                        pause_button(f, 'PauseRestart', ui_rect(0.35, 0.12, 0.65, 0.42), 'Restart', key_of('RestartButton', 'Game.RestartButton', 2), 'Restart'),
                        pause_button(f, 'PauseQuit', ui_rect(0.66, 0.12, 0.96, 0.42), 'Menu', key_of(pause_panel, 'Game.PausePanel', 2), 'Quit')]),
        child(f, 'PauseButton', rect=ui_rect(0.88, 0.88, 0.98, 0.98), components=ui_vector(ui_panel('panel-button', BUTTON_FACE, BUTTON_RIM), True, True) + [
            # While paused its face takes the HUD's cyan accent, under which
            # its ink caption still reads.
            ('Game.PauseButton', {'pauseColour': hex_rgba('#4fd1ff')}),
            ('NorvaEngine.UI.Button', {'m_TargetGraphic': {'ref': key_of('PauseButton', 'VectorGraphics.SVGImage', 1)},
                                       'm_OnClick': {'m_PersistentListeners': {'m_Listeners': [listener(key_of('PauseButton', 'Game.PauseButton', 2), 'Toggle')]}}}),
            portrait(0.76, 0.885, 0.98, 0.928)],
              children=[hud_button_mark(f, 'PauseMark', 'pause'), child(f, 'PauseCaption', rect=HUD_CAPTION_RECT, components=ui_caption('Pause'))]),
        child(f, 'RestartButton', rect=ui_rect(0.76, 0.88, 0.86, 0.98), components=ui_vector(ui_panel('panel-button', BUTTON_FACE, BUTTON_RIM), True, True) + [
            ('Game.RestartButton', {}),
            ('NorvaEngine.UI.Button', {'m_Enabled': False, 'm_TargetGraphic': {'ref': key_of('RestartButton', 'VectorGraphics.SVGImage', 1)},
                                       'm_OnClick': {'m_PersistentListeners': {'m_Listeners': [listener(key_of('RestartButton', 'Game.RestartButton', 2), 'Restart')]}}}),
            portrait(0.52, 0.885, 0.74, 0.928)],
              children=[hud_button_mark(f, 'RestartMark', 'restart'), child(f, 'RestartCaption', rect=HUD_CAPTION_RECT, components=ui_caption('Restart'))]),
        child(f, L['kControlPadName'], rect=ui_rect(0, 0, 1, 1), components=[('Game.ControlPad', {}), ('Game.SwitchIndicatorUpdater', {})],
              children=[(lambda i: lambda father: control_switch(f, father, i))(i) for i in range(4)]),
        goal_progress_label(f),
    ] + placements.equaliser(f, sys.modules[__name__]) + [placements.level_banner(f, sys.modules[__name__])])


# The selected button of the pause is warmed to gold, as the menus' are.
PAUSE_TINT = {'m_NormalColor': rgba(1, 1, 1), 'm_HighlightedColor': rgba(1, 0.86, 0.45), 'm_PressedColor': rgba(0.78, 0.78, 0.78),
              'm_DisabledColor': rgba(0.78, 0.78, 0.78, 0.5), 'm_ColorMultiplier': 1, 'm_FadeDuration': 0.1}


# The HUD buttons' captions, right of their marks and clear of the rim: on
# a small screen the type shrinks to fit inside.
HUD_CAPTION_RECT = ui_rect(0.32, 0.14, 0.9, 0.86)


def hud_button_mark(f, name, icon):
    return child(f, name, rect=ui_rect(0.08, 0.28, 0.28, 0.72), components=ui_vector('icon-' + icon, colour=hex_rgba(HUD_FACE)))


def pause_button(f, name, rect, caption, target, method, more=()):
    # The button's animator plays its states (the tint block's colours, and
    # a swell and a press) on unscaled time: the pause stops the clock. It
    # clicks (under the Sound option) before it acts.
    click = key_of(name, 'Game.UiSound', 5 + len(more))
    return child(f, name, rect=rect, components=ui_vector(ui_panel('panel-button', BUTTON_FACE, BUTTON_RIM), True, True) + [
        ANIMATOR('MenuButtonController', 2),
        ('NorvaEngine.UI.Button', {'m_TargetGraphic': {'ref': key_of(name, 'VectorGraphics.SVGImage', 1)}, 'm_Colors': PAUSE_TINT, 'm_Transition': 3,
                                   'm_AnimationTriggers': dict(zip(['m_NormalTrigger', 'm_HighlightedTrigger', 'm_PressedTrigger', 'm_DisabledTrigger'],
                                                                   L['kButtonTriggerNames'])),
                                   'm_OnClick': {'m_PersistentListeners': {'m_Listeners': [listener(click, 'Play'), listener(target, method)]}}})]
        + list(more) + [effect_source({'ref': 'ClickSound', 'file': ASSETS}, False), ('Game.UiSound', {})],
        children=[child(f, name + 'Caption', rect=ui_rect(0.05, 0.05, 0.95, 0.95), components=ui_caption(caption))])


def goal_progress_label(f):
    # The daily course's goal progress, right of the HUD panels; the label
    # removes itself in every other mode.
    return child(f, 'GoalProgress', rect=ui_rect(0.4, 0.78, 0.98, 0.86),
                 components=ui_text('', 12, rgba(0.6, 1, 0.7)) + [('Game.GoalProgressLabel', {})])


def lesson_popup_host(f):
    # Over the HUD's labels and panels, under the pause panel and the
    # buttons, so a paused lesson shows its pause.
    return child(f, 'LessonPopups', rect=ui_rect(0, 0, 1, 1), components=[('Game.LessonPopupHost', {})])


# The score popup's text: large enough to read over the track, in the
# white of the HUD's labels.
POPUP_CHARACTER_SIZE = 1.0
POPUP_COLOUR = {'r': 255, 'g': 255, 'b': 255, 'a': 255}


def toast(f, slot):
    # A praise toast: a canvas of its own, so it shows wherever it is made,
    # with its text in a band below the HUD's top row (slot 0 highest).
    top = 0.74 - 0.08 * slot
    return f.node('Toast%d' % slot, rect=ui_rect(0, 0, 0, 0), components=[
        ('Canvas', {'m_Enabled': True, 'm_RenderMode': 0, 'm_SortingOrder': 5}),
        ('NorvaEngine.UI.CanvasScaler', {'m_UiScaleMode': 0, 'm_ScaleFactor': 1}),
        ('Game.ToastSlot', {'slot': slot}), ('Game.TimedDestroy', {'delay': 2.0})], children=[toast_panel(f, slot, top)])


def toast_panel(f, slot, top):
    """The toast's text on a navy pill with the score's gold accent, sized
    to its band (nine-sliced, so its ends stay round at any width)."""
    name = ui_panel('panel-toast', HUD_FACE, HUD_RIM, '#ffc93c')
    face = ui_vector(name, sliced=True)
    # The toast is a prefab of the assets file: its art is its own file's.
    face[1][1]['vectorGraphics'] = vector_asset(f, name)
    return child(f, 'Toast%dPanel' % slot, rect=ui_rect(0.25, top - 0.075, 0.75, top), components=face, children=[
        child(f, 'Toast%dText' % slot, rect=ui_rect(0.04, 0, 0.96, 0.9), components=ui_text('', 16, rgba(1, 1, 0.7), local=True))])


def level_file_text(name):
    return open(os.path.join(GAME, 'levels', name + '.level')).read()


def resource_path(path):
    return path.lower()


def effect_source(clip, on_awake):
    return ('AudioSource', {'m_Enabled': True, 'm_audioClip': clip, 'm_PlayOnAwake': on_awake, 'm_Volume': 0.8, 'm_Pitch': 1, 'Loop': False})


# The craft's drawing is a unit across (its body, the collider, 0.8): some
# 50 pixels on a 720-line screen through the play camera's lens.
CRAFT_SIZE = 1.0
CRAFT_DOCS = [art_doc('craft-%s' % art.CRAFT_TYPES[i][0], art.craft(i)) for i in range(6)]
COUNTDOWN_DOCS = [art_doc('countdown-%d' % n, art.numeral_doc(n)) for n in (1, 2, 3)]
GLOW_DOC = art_doc('craft-glow', placements.glow_doc(art))


def shared_assets():
    f = SerializedFile(ASSETS, [DEFAULTS])
    f.add('Texture2D', 'White', {'m_Name': 'White', 'm_IsReadable': True,
                                 'm_TextureSettings': {'m_FilterMode': 0, 'm_Aniso': 1, 'm_MipBias': 0, 'm_WrapMode': 1}},
          image={'source': 'white.png', 'format': 4, 'mipmaps': False})
    f.add('Sprite', 'WhiteSprite', {'m_Name': 'White', 'm_Rect': {'x': 0, 'y': 0, 'width': 4, 'height': 4},
                                    'm_Pivot': {'x': 0.5, 'y': 0.5}, 'm_PixelsToUnits': 4, 'm_RD': {'texture': {'ref': 'White'}}})
    f.add('Material', 'SpriteMaterial', {'m_Name': 'Sprite', 'm_Shader': {'m_FileID': 1, 'm_PathID': SPRITE_SHADER}})
    hud_font(f)
    container = []
    container.append((L['kPiecePrefab'], piece(f, 'Piece')))
    for kind in range(26):
        container.append((L['kElementFolder'] + L['kElementNames'][kind], element(f, kind)))
    for number in range(1, 10):
        container.append((L['kThemeResourcePrefix'] + L['kThemePresetNames'][number], decor(f, number)))
    container.append((L['kStartLinePrefab'], line(f, 'StartLine', 'Game.StartLine', False)))
    container.append((L['kFinishLinePrefab'], line(f, 'FinishLine', 'Game.FinishLine', True)))
    container.append((L['kFollowTargetPrefab'], f.node('FollowTarget', components=[('Game.FollowTargetMarker', {})])))
    # The best run's ghost: the player's craft, see-through.
    ghost = vector_components(f, CRAFT_DOCS[0][0], 4, [n for n, _ in CRAFT_DOCS], 'Game.PlayerTypeLook')
    ghost[2][1]['color'] = rgba(1, 1, 1, 0.4)
    container.append((L['kGhostPrefab'], f.node('Ghost', components=[('Game.GhostBody', {})], children=[
        child(f, 'GhostVisual', position=v3(0, 0, Z_CRAFT + 0.1), scale=v3(CRAFT_SIZE, CRAFT_SIZE, 1), components=ghost)])))
    prompt = art_doc('tap-prompt', art.disc_doc('The tap prompt round a stunned craft', '#ffffff', '#ff5a5a'))
    container.append((L['kTapPromptPrefab'], f.node('TapPrompt', components=[('Game.TapInput', {})], children=[
        child(f, 'TapPromptVisual', position=v3(0, 0, Z_CRAFT + 0.2), scale=v3(1.2, 1.2, 1), components=vector_components(f, prompt[0], 6))]
        + particle_systems.stun_children(f, child))))
    # Every score rings as its number rises.
    container.append((L['kScorePopupPrefab'], f.node('ScorePopup', components=[('Game.ScorePopup', {}), effect_source({'ref': 'CoinSound'}, False)], children=[child(f, 'ScorePopupText', components=[
        ('MeshRenderer', {'m_Materials': [{'m_FileID': 0, 'm_PathID': 0}]}),
        ('TextMesh', {'m_Text': '0', 'm_Anchor': 4, 'm_Alignment': 1, 'm_CharacterSize': POPUP_CHARACTER_SIZE, 'm_FontSize': 0,
                      'm_Color': POPUP_COLOUR})] + visuals.popup_text_components(f))] + particle_systems.popup_children(f, child))))
    for slot in range(3):
        container.append((L['kToastPrefabPrefix'] + str(slot), toast(f, slot)))
    for name in L['kLevelFileNames']:
        f.add('TextAsset', 'Level' + name, {'m_Name': name, 'm_Script': level_file_text(name)})
        container.append((L['kLevelFileFolder'] + L['kLevelFileSeparator'] + name, 'Level' + name))
    # The round's sound effects (Tools/sounds/generate-game-sounds.py).
    for name, source in (('CoinSound', 'audio/coin.wav'), ('HitSound', 'audio/hit.wav'), ('ScrapeSound', 'audio/scrape.wav'),
                         ('FinishSound', 'audio/finish.wav'), ('CountdownSound', 'audio/countdown.wav'), ('ClickSound', 'audio/ui-click.wav')):
        f.add('AudioClip', name, {'m_Name': name}, audio={'source': source})
    for name, fields in (WALL_MATERIAL, CRAFT_MATERIAL):
        f.add('PhysicsMaterial2D', name, fields)
    particle_systems.trail_material(f, 'White')
    # The play camera's glow; the shaders are the image effects' own (the
    # course folder's "shaders" links to Content/imagefx/shaders).
    f.add('Shader', 'BloomOptimizedShader', shader='shaders/BloomOptimized.json')
    play_scene()
    add_vector_assets(f)
    preload = [{'ref': o['name']} for o in f.objects]
    f.objects.insert(0, None)
    f.objects[0] = {'class': 'PreloadData', 'pathID': 0, 'name': 'Preload', 'fields': {'m_Assets': preload}}
    for index, o in enumerate(f.objects):
        o['pathID'] = index + 1
    return f, container


# The play scene's camera effect: a soft glow round the near-white parts of
# the art at a quarter of the screen with one blur pass, the cheapest bloom.
# The threshold lies above the light grounds' channels (Reef's sand has 233
# green), which a lower one washes out. The menu's cameras carry no effect.
PLAY_CAMERA_GLOW = ('ImageEffects.BloomOptimized', {
    'brightThreshold': 0.92, 'glowStrength': 3.0, 'blurStep': 1.0, 'resolutionMode': 0, 'blurPassCount': 1, 'blurVariant': 0,
    'bloomShader': {'ref': 'BloomOptimizedShader', 'file': ASSETS}})


def ANIMATOR(controller, update_mode=0):
    """An animator playing one of the game's controllers (their file is the
    panels folder's, built into every bundle that holds the play scene);
    update mode 2 plays on unscaled time, through a pause."""
    return ('Animator', {'m_Enabled': True, 'm_Controller': {'ref': controller, 'file': 'animation-resources.assets'}, 'm_UpdateMode': update_mode})


# The play camera's lens: 14 units across the screen's short side (the
# track's 9.6 and its walls with grass beside them), so the craft is some
# 40 pixels on a 720-line screen and half that on a 360-line one; its zooms
# (in at a stun, out with speed) at four times what they would move a
# perspective camera at its distance, a tenth at full speed; the view a
# third of a second ahead of the craft, at most a unit. A hit
# throws the camera up to 0.6 units each way (some 15 pixels at 360 lines,
# 30 at 720): at a third of that the jump was a few pixels on a small
# screen, lost in the follow's own movement.
CAMERA_LENS = {'shortSide': 14.0, 'zoomGain': 4.0, 'leadTime': 0.3, 'leadReach': 1.0}
CAMERA_SHAKE = 0.6


def play_scene():
    f = SerializedFile('level3', [ASSETS])
    camera_fields = {'m_Enabled': True, 'm_ClearFlags': 2, 'm_BackGroundColor': rgba(0.05, 0.06, 0.1),
                     'orthographic': True, 'orthographic size': 12, 'near clip plane': 0.3, 'far clip plane': 40}
    f.node('CameraHolder', position=v3(TRACK_X, 6, 0), components=[('Game.CameraFollow', {})], children=[
        child(f, 'ZoomTarget', components=[('Game.CameraZoomTarget', {})], children=[
            child(f, L['kCameraObjectName'], position=v3(0, 0, -10), tag=5, components=[
                ('Camera', camera_fields), ('AudioListener', {'m_Enabled': True}), ('Game.CameraRig', {'zoomedZ': 0.25, 'shakeReach': CAMERA_SHAKE}),
                ('Game.CameraSortMode', {'sortMode': 0}), PLAY_CAMERA_GLOW, ('Game.CameraLens', CAMERA_LENS)]),
        ]),
    ])
    # Heavy and damped: the pad's pushes are strong, and the craft should
    # coast to rest between them.
    f.node('Craft', position=v3(TRACK_X, 0, 0), components=[
        ('Rigidbody2D', {'m_BodyType': 0, 'm_Mass': 40, 'm_LinearDrag': 2, 'm_AngularDrag': 4, 'm_GravityScale': 0,
                         'm_Material': asset_ref(f, CRAFT_MATERIAL[0])}),
        ('CircleCollider2D', {'m_Enabled': True, 'm_Radius': 0.4, 'm_Material': asset_ref(f, CRAFT_MATERIAL[0])}),
        # The craft's own animator turns its visual as it thrusts and wobbles
        # it when stunned; the visual's blinks and fades it.
        ANIMATOR('CraftController'),
        ('Game.PlayerBody', {}),
        ('Game.PlayerAnimator', {}),
        # The camera's target after a respawn: the craft itself, loaded
        # before any follow-target copy.
        ('Game.FollowTargetMarker', {}),
        effect_source({'ref': 'HitSound', 'file': ASSETS}, False),
    ] + particle_systems.craft_components(), children=[
        # The chosen player type's craft, the drawing of the player panel's preview.
        child(f, 'CraftVisual', position=v3(0, 0, Z_CRAFT), scale=v3(CRAFT_SIZE, CRAFT_SIZE, 1),
              components=vector_components(f, CRAFT_DOCS[0][0], 5, [n for n, _ in CRAFT_DOCS], 'Game.PlayerTypeLook') + [ANIMATOR('CraftVisualController'), ('Game.CraftVisual', {})]),
        placements.craft_glow(f, sys.modules[__name__]),
        child(f, 'CraftAnchor', components=[('Game.PlayerAnchor', {})]),
        child(f, 'ChargeBar', position=v3(0.7, 0, 0), scale=v3(0.15, 1, 1), components=[('Game.ChargeBar', {}), sprite(f, rgba(0.3, 1, 0.4), 6)]),
    ] + particle_systems.craft_children(f, child, ASSETS))
    f.node('ChargeFrame', position=v3(20, 0, 0), components=[('Game.ChargeFrame', {})])
    f.node('Course', tag=20000, components=[('Game.LevelBuilder', {})])
    f.node(L['kBurstWatcherName'], components=[('Game.BurstWatcher', {}), ('Game.PlayStatsStore', {})])
    # The round plays the first music set; one started before it plays on.
    f.node('Music', components=[('Game.MusicSetSwitch', {'musicSet': 0})])
    piece(f, 'FirstPiece', closed=True)
    # The countdown removes its object when it is done: the recovery time
    # lives apart from it.
    f.node('RecoveryTimer', components=[('Game.RecoveryTimer', {'timeLeft': 0, 'duration': 3.5})])
    # The countdown's beeps, one as each marker goes and a higher one as the
    # craft is released (one clip on the countdown's clock, from the start).
    f.node('CountdownBeeps', components=[effect_source({'ref': 'CountdownSound', 'file': ASSETS}, False), ('Game.UiSound', {'playOnStart': True})])
    f.node('Round', components=[('Game.RoundStartCountdown', {})], children=[
        child(f, 'Marker%d' % n, position=v3(TRACK_X - 3.2 + 1.6 * n, 2.2, Z_CRAFT), scale=v3(1.3, 1.3, 1),
              components=[('Game.CountdownMarker', {'number': n})] + vector_components(f, COUNTDOWN_DOCS[n - 1][0], 7)) for n in (1, 2, 3)])
    # The recorder of this run, the best run of the course as a ghost (its
    # object goes when there is none) and the level-start event (its object
    # goes once the event is sent).
    f.node('GhostRecorder', components=[('Game.GhostRecorder', {})])
    f.node('GhostPlayer', components=[('Game.GhostPlayer', {})])
    f.node('LevelStartEvent', components=[('Game.AnalyticsEventSender', {})])
    hud(f)
    placements.spectrum(f)
    visuals.play_scene_objects(f)
    opening_coins(f)
    return f


def level_files():
    return {}


def fixture_managers(container):
    gm = SerializedFile('globalgamemanagers', [DEFAULTS, ASSETS, VECTOR_ASSETS])
    shaders = [(17, 'Hidden/InternalErrorShader'), (68, 'Hidden/InternalClear'), (69, 'Hidden/Internal-Colored'), (10101, 'GUI/Text Shader'),
               (10750, 'Sprites/Default'), (10751, 'Legacy Shaders/Diffuse'), (10752, 'Standard'), (10753, 'Hidden/BlitCopy'),
               (10754, 'Hidden/Internal-GUITexture'), (10755, 'UI/Default'), (10756, 'Hidden/Internal-StencilWrite')]
    # The vector art's shaders, of Content/vectorgraphics.
    vector_shaders = [{'first': {'m_FileID': 3, 'm_PathID': i + 1}, 'second': 'Vector Graphics/' + n} for i, n in enumerate(VECTOR_SHADERS)]
    layers = [''] * 32
    layers[PIECE_LAYER] = L['kPieceLayer']
    objects = [
        ('PlayerSettings', 1, {'companyName': 'Norva', 'productName': 'Course', 'defaultScreenWidth': 1024, 'defaultScreenHeight': 768, 'm_ShowNorvaSplashScreen': False}),
        ('InputManager', 2, None),
        # The game's mixer, so a run with the WAV output hears the course.
        ('AudioManager', 4, {'m_Volume': 1, 'Rolloff Scale': 1, 'Doppler Factor': 1, 'Default Speaker Mode': 2, 'm_SampleRate': 44100,
                             'm_DSPBufferSize': 0, 'm_VirtualVoiceCount': 512, 'm_RealVoiceCount': 32, 'm_SpatializerPlugin': '',
                             'm_DisableAudio': False, 'm_VirtualizeEffects': True}),
        ('TagManager', 3, {'tags': [L['kBuilderTag']], 'layers': layers,
                           'm_SortingLayers': [{'name': 'Default', 'uniqueID': 0}, {'name': L['kScorePopupSortingLayer'], 'uniqueID': 1},
                                               {'name': L['kForegroundSortingLayer'], 'uniqueID': 2}]}),
        ('ScriptMapper', 5, {'m_Shaders': {'m_ObjectToName': [{'first': {'m_FileID': 1, 'm_PathID': p}, 'second': n} for p, n in shaders] + vector_shaders}}),
        ('ManagedManager', 6, {'m_AssemblyNames': ['NorvaEngine.dll', 'NorvaEngine.UI.dll', 'Game.dll', 'VectorGraphics.dll', 'ImageEffects.dll'],
                               'm_Scripts': [{'ref': n + 'Script', 'file': 'globalgamemanagers.assets'} for n in ('SVGAsset', 'SVGRenderer', 'SVGGradientAtlas')]}),
        ('GraphicsSettings', 7, None),
        ('TimeManager', 8, {'Fixed Timestep': 0.02, 'm_TimeScale': 1.0}),
        ('DelayedCallManager', 9, None),
        ('BuildSettings', 11, {'scenes': [L['kMenuScene'], L['kEntryScene'], L['kIntermediateScene'], L['kPlayScene']], 'm_Version': '5.6.0f1',
                               'isDebugBuild': False, 'm_GraphicsAPIs': [11, 8]}),
        ('QualitySettings', 12, {'m_CurrentQuality': 2}),
        ('ResourceManager', 13, {'m_Container': [{'first': resource_path(p), 'second': {'ref': n, 'file': f}} for p, n, f in container]}),
        ('RuntimeInitializeOnLoadManager', 20, None),
        # The game's cloud managers, as the shipped game has them: the
        # switches on, no address (a run names one with -cloudConfigBase).
        ('CloudWebServicesManager', 21, None),
        ('NorvaAnalyticsManager', 22, None),
        ('NorvaConnectSettings', 23, {'m_Enabled': True, 'NorvaAnalyticsSettings': {'m_Enabled': True}}),
    ]
    for cls, path_id, fields in objects:
        entry = {'class': cls, 'pathID': path_id, 'name': cls}
        if fields is not None:
            entry['fields'] = fields
        gm.objects.append(entry)
    return gm


def empty_scene(file, name):
    f = SerializedFile(file)
    f.node(name)
    return f


def driver_scene():
    f = SerializedFile('level0')
    f.node('CourseDriver', components=[('Game.CourseDriver', {})])
    f.node('VisualProbe', components=visuals.fixture_probe_components())
    visuals.fixture_debug_objects(f)
    return f


# The test bundle's music: one short tone for every clip the game loads, so
# a playlist moves on within a test's run.
FIXTURE_AUDIO = 'sharedassets5.assets'
FIXTURE_TONE = os.path.join('audio', 'tone.wav')


def fixture_audio():
    f = SerializedFile(FIXTURE_AUDIO)
    f.add('AudioClip', 'Tone', {'m_Name': 'Tone'}, audio={'source': FIXTURE_TONE})
    return f


def fixture_music():
    paths = [L['kMusicSet0Prefix'] + str(i) for i in range(4)] + [L['kMusicSet1Prefix'] + '0'] + [L['kRoundMusicPrefix'] + str(i) for i in range(2)]
    return [(path, 'Tone', FIXTURE_AUDIO) for path in paths]


def tone_wav(seconds=1.0, hertz=262.0, rate=8000):
    import io
    import math
    import wave
    count = int(seconds * rate)
    frames = bytearray()
    for i in range(count):
        envelope = min(1.0, i / 200.0, (count - 1 - i) / 200.0)
        frames += struct.pack('<h', int(round(6000 * envelope * math.sin(2 * math.pi * hertz * i / rate))))
    out = io.BytesIO()
    with wave.open(out, 'wb') as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))
    return out.getvalue()


VECTOR_ASSETS = 'vectorgraphics.assets'
VECTOR_SHADERS = ['Solid Opaque', 'Solid Transparent', 'Solid Blend 2', 'Solid Blend 3', 'Gradient Opaque', 'Gradient Transparent',
                  'Gradient Blend 2', 'Gradient Blend 3', 'General Opaque', 'General Transparent']


def fixture_global_assets():
    # The vector art's scripts, as the game's own managers keep them.
    f = SerializedFile('globalgamemanagers.assets', [DEFAULTS, VECTOR_ASSETS])
    f.add('PreloadData', 'PreloadData', {'m_Assets': [{'m_FileID': 1, 'm_PathID': SPRITE_SHADER}, {'m_FileID': 1, 'm_PathID': 10755},
                                                      {'ref': 'SolidOpaqueShader', 'file': VECTOR_ASSETS}, {'ref': 'SolidTransparentShader', 'file': VECTOR_ASSETS},
                                                      {'ref': 'SVGAssetScript'}, {'ref': 'SVGRendererScript'}, {'ref': 'SVGGradientAtlasScript'}]})
    for name in ('SVGAsset', 'SVGRenderer', 'SVGGradientAtlas'):
        f.add('ManagedScript', name + 'Script', {'m_Name': name, 'm_ClassName': name, 'm_Namespace': 'VectorGraphics', 'm_AssemblyName': 'VectorGraphics.dll'})
    # The interface art's plain-colour material, as the game's managers keep
    # it (the fixture's "shaders" links to the game's).
    f.add('Shader', 'UIVectorPlainShader', shader='shaders/UIVectorPlain.json')
    f.add('Material', art.UI_PLAIN_MATERIAL['ref'], {'m_Name': 'UI Vector Plain', 'm_Shader': {'ref': 'UIVectorPlainShader'}})
    f.add('Material', art.PLAIN_VECTOR_MATERIAL['ref'], {'m_Name': 'Vector Plain', 'm_Shader': {'ref': 'SolidTransparentShader', 'file': VECTOR_ASSETS}})
    return f


INFO = {'file': 'Info.plist', 'plist': {
    'CFBundleIdentifier': 'com.norva.gamecourse', 'CFBundleName': 'Course', 'CFBundleShortVersionString': '1.0', 'CFBundleVersion': '1',
    'UIStatusBarHidden': True, 'Norva_LoadingActivityIndicatorStyle': -1,
    'UISupportedInterfaceOrientations': ['UIInterfaceOrientationPortrait', 'UIInterfaceOrientationLandscapeLeft', 'UIInterfaceOrientationLandscapeRight'],
    'UILaunchStoryboardName': 'LaunchScreen'}}


def damaged_assets():
    f = SerializedFile(DAMAGED_ASSETS)
    name = L['kLevelFileNames'][1]
    f.add('TextAsset', 'Damaged' + name, {'m_Name': name, 'm_Script': open(os.path.join(DAMAGED, name + '.level')).read()})
    return f


def fixture_files(folder, container):
    return {
        os.path.join(folder, 'globalgamemanagers.json'): fixture_managers(container).text(),
        os.path.join(folder, 'globalgamemanagers.assets.json'): fixture_global_assets().text(),
        os.path.join(folder, 'Info.json'): json.dumps(INFO, indent=2) + '\n',
        os.path.join(folder, 'level0.json'): driver_scene().text(),
        os.path.join(folder, 'level1.json'): empty_scene('level1', 'Entry').text(),
        os.path.join(folder, 'level2.json'): empty_scene('level2', 'Intermediate').text(),
        os.path.join(folder, 'sharedassets5.json'): fixture_audio().text(),
    }


def outputs():
    assets, resources = shared_assets()
    container = [(p, n, ASSETS) for p, n in resources] + fixture_music()
    damaged_path = L['kLevelFileFolder'] + L['kLevelFileSeparator'] + L['kLevelFileNames'][1]
    damaged = [(p, n, ASSETS) if p != damaged_path else (p, 'Damaged' + L['kLevelFileNames'][1], DAMAGED_ASSETS) for p, n in resources] + fixture_music()
    files = {
        os.path.join(GAME, 'sharedassets3.json'): assets.text(),
        os.path.join(GAME, 'level3.json'): play_scene().text(),
        os.path.join(DAMAGED, 'sharedassets4.json'): damaged_assets().text(),
    }
    # The results screen the round ends on, from the game's panels folder.
    results = [(L['kResultsScreenResource'], 'ResultsScreen', 'panel-resources.assets')] + [
        (L['kPopupFolder'] + name, name, 'panel-resources.assets') for name in L['kPopupNames']]
    files.update(fixture_files(FIXTURE, container + results))
    files.update(fixture_files(DAMAGED, damaged + results))
    for name, doc in ART_DOCS.items():
        files[os.path.join(GAME, ART, name + '.svg')] = doc.text()
    binaries = {os.path.join(GAME, 'white.png'): white_png()}
    for folder in (FIXTURE, DAMAGED):
        binaries[os.path.join(folder, FIXTURE_TONE)] = tone_wav()
    return files, binaries


def main():
    if '--container' in sys.argv[1:]:
        for path, name in shared_assets()[1]:
            print(json.dumps({'first': resource_path(path), 'second': {'ref': name, 'file': ASSETS}}) + ',')
        return 0
    check = '--check' in sys.argv[1:]
    texts, binaries = outputs()
    stale = []
    for path, content in list(texts.items()) + list(binaries.items()):
        data = content.encode() if isinstance(content, str) else content
        current = open(path, 'rb').read() if os.path.exists(path) else None
        if current == data:
            continue
        if check:
            stale.append(os.path.relpath(path, ROOT))
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            open(path, 'wb').write(data)
    if stale:
        print('The course content is not what %s writes: %s' % (os.path.relpath(__file__, ROOT), ', '.join(stale)))
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
