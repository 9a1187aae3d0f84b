"""The menu's idle motion, in legacy clips that play by themselves and
loop: Start sends out a gold ring (the button a new player presses first), two soft
clouds drift over each world's scenery behind the level tiles (fading in
at one side and out at the other), the level grid swells in each time
a world panel appears, its tiles breathe in a wave across the grid,
the night's hills sway under a still sky and a few of its stars twinkle.
The clips move nothing the player touches away from its place: the ring,
the swell and the breath are scales about a centre, and neither they nor
the clouds take touches."""
import math

import random

import game_menu_art
import game_menu_legacy

art = game_menu_art.art
# The legacy clips' looping wrap mode.
LOOP = 2
# The vector image's script record, which the builder makes for the
# scripts named by class (the clouds' fades animate its colour).
IMAGE_SCRIPT = {"ref": "VectorGraphics.SVGImage (script)", "file": "globalgamemanagers.assets"}
# The clouds' path: pixels either side of the scenery's middle (the canvas
# keeps pixel sizes, so the path stays inside the narrowest scenery, that
# of a small landscape screen), the seconds a crossing takes, the height of
# its lane in the scenery and its way, one per cloud.
CLOUD_HALF_PATH = 140
CLOUDS = [("CloudA", 13.0, 0.74, 1), ("CloudB", 17.0, 0.26, -1)]


def _keys(points):
    """Linear keys through (time, value) points, each slope that of its segment."""
    keys = []
    for i, (t, v) in enumerate(points):
        j = min(i + 1, len(points) - 1)
        k = j - 1
        rate = (points[j][1] - points[k][1]) / (points[j][0] - points[k][0])
        keys.append((t, v, rate))
    return keys


def _clip(f, name, wrap, **curves):
    fields = {"m_Name": name, "m_Legacy": True, "m_WrapMode": wrap, "m_Events": []}
    fields.update(curves)
    f.add("AnimationClip", name, fields)
    return name


def _play(f, node, clip):
    f.comp(node, "Animation", "Animation", {"m_Enabled": True, "m_Animation": {"ref": clip}, "m_Animations": [{"ref": clip}],
                                             "m_PlayAutomatically": True})


def ring_doc():
    """A rounded outline the shape of the buttons' faces."""
    s = art.Svg('The ring a button sends out')
    w = art.PANEL_RIM * 2.5
    s.rect(w / 2, w / 2, 1 - w / 2, 1 - w / 2, None, '#ffffff', w, radius=art.PANEL_RADIUS - w / 2)
    return s


def ping(mod, f, node, period=1.6):
    """The node sends out a gold ring once a period: it swells from the
    node's edge and fades (the node itself, its caption and its touch area
    stay as they are)."""
    ring = node + "Ring"
    f.node(ring, node, mod.stretch(0, 0, 1, 1))
    game_menu_art.vector_image(f, ring, game_menu_art.asset(f, 'ring', ring_doc, sliced=True), mod.colour(1, 0.86, 0.4, 0), sliced=True)
    grow = [(0, 1.0), (period * 0.6, 1.3), (period, 1.3)]
    scale = [game_menu_legacy._vector_key(t, (v, v, 1), (r, r, 0)) for t, v, r in _keys(grow)]
    fade = [(0, 1.0), (period * 0.6, 0.0), (period, 0.0)]
    alpha = [{"time": t, "value": v, "inSlope": r, "outSlope": r} for t, v, r in _keys(fade)]
    _play(f, ring, _clip(f, ring + "Clip", LOOP, m_ScaleCurves=[{"path": "", "curve": {"m_Curve": scale}}],
                         m_FloatCurves=[{"path": "", "attribute": "m_Color.a", "classID": 114, "script": IMAGE_SCRIPT,
                                         "curve": {"m_Curve": alpha}}]))


def cloud_doc():
    """A soft cloud: overlapping puffs on a flat foot (the image tints it
    the sky's pale blue, never a grey over the dark track)."""
    s = art.Svg('A cloud drifting over the scenery')
    puffs = [(-0.9, 0.0, 0.45), (-0.35, 0.25, 0.6), (0.3, 0.2, 0.55), (0.85, -0.02, 0.4)]

    def inside(x, y):
        return y >= -0.45 and (any(math.hypot(x - px, y - py) <= r for px, py, r in puffs) or (y <= 0.0 and -0.9 <= x <= 0.85))

    # One outline round the puffs (overlapping shapes would show their
    # overlaps through the cloud's fade): a ray from the middle per step.
    outline = []
    for step in range(72):
        angle = 2 * math.pi * step / 72
        reach = 0.0
        while inside(reach * math.cos(angle), 0.05 + reach * math.sin(angle)):
            reach += 0.01
        outline.append((round(reach * math.cos(angle), 3), round(0.05 + reach * math.sin(angle), 3)))
    s.polygon(outline, '#ffffff')
    return s


def clouds(mod, f, scenery):
    """The clouds of a world's scenery, drawn over it and under the tiles."""
    ref = game_menu_art.asset(f, 'cloud', cloud_doc)
    for name, seconds, lane, way in CLOUDS:
        # A lane across the scenery at the cloud's height; the cloud moves
        # along it, about the lane's middle.
        f.node(name + "Lane", scenery, mod.stretch(0, lane, 1, lane))
        f.node(name, name + "Lane", mod.rect((0.5, 0.5), (0.5, 0.5), (0, 0), (120, 52)))
        game_menu_art.vector_image(f, name, ref, mod.colour(0.88, 0.95, 1, 0.55))
        start, end = -way * CLOUD_HALF_PATH, way * CLOUD_HALF_PATH
        path = [(0, start), (seconds, end)]
        move = [game_menu_legacy._vector_key(t, (x, 0, 0), (r, 0, 0)) for t, x, r in _keys(path)]
        fade = [(0, 0.0), (seconds * 0.15, 0.55), (seconds * 0.85, 0.55), (seconds, 0.0)]
        alpha = [{"time": t, "value": v, "inSlope": r, "outSlope": r} for t, v, r in _keys(fade)]
        _play(f, name, _clip(f, name + "DriftClip", LOOP, m_PositionCurves=[{"path": "", "curve": {"m_Curve": move}}],
                             m_FloatCurves=[{"path": "", "attribute": "m_Color.a", "classID": 114, "script": IMAGE_SCRIPT,
                                             "curve": {"m_Curve": alpha}}]))


def grid_entrance(f, node):
    """The level grid swells in as its world panel appears."""
    game_menu_legacy.entrance(f, node)


def _wave(period, phase, low, high, steps=8):
    """Keys of a smooth loop from low up to high and back over the period,
    at its lowest phase seconds in: a cosine sampled at steps points, each
    key's slope the curve's own."""
    keys = []
    for i in range(steps + 1):
        t = period * i / steps
        angle = 2 * math.pi * (t - phase) / period
        keys.append((round(t, 4), low + (high - low) * (1 - math.cos(angle)) / 2,
                     (high - low) * math.pi / period * math.sin(angle)))
    return keys


# The tiles' breath: a swell of a few percent that runs across the grid
# from its top left corner, one diagonal after another, and a calm before
# the next (the tiles stand at their own size then, as a settled screen
# shows them).
BREATH_PERIOD, BREATH_SECONDS, BREATH_STEP = 4.0, 1.2, 0.3
BREATH_SWELL = 1.03


def tile_breath(mod, f, holder, col, row):
    """The holder of the tile in the grid's column and row breathes (the
    tile itself scales at a press, with its own animator): eased keys, flat
    at rest and at the swell's top."""
    start = BREATH_STEP * (col + row)
    points = [(start, 1.0), (start + BREATH_SECONDS / 2, BREATH_SWELL), (start + BREATH_SECONDS, 1.0), (BREATH_PERIOD, 1.0)]
    if start > 0:
        points.insert(0, (0, 1.0))
    scale = [game_menu_legacy._vector_key(round(t, 4), (v, v, 1), (0, 0, 0)) for t, v in points]
    _play(f, holder, _clip(f, holder + "BreathClip", LOOP, m_ScaleCurves=[{"path": "", "curve": {"m_Curve": scale}}]))


# The SVG renderer's script record (the twinkles fade its colour).
RENDERER_SCRIPT = {"ref": "VectorGraphics.SVGRenderer (script)", "file": "globalgamemanagers.assets"}
# The hills' sway: units either way along x and the seconds it takes.
RIDGE_SWAY, RIDGE_SWAY_SECONDS = 0.45, 26.0
# Two sets of bright stars, each fading in and out at its own pace.
TWINKLES = [("BackdropTwinkleA", "backdrop-twinkle-a", 71, 2.6), ("BackdropTwinkleB", "backdrop-twinkle-b", 72, 3.7)]


def twinkle_doc(seed):
    """A few stars brighter than the sky's own, in its band."""
    def make():
        s = game_menu_art.art.Svg('Stars that twinkle in the menu\'s sky')
        rng = random.Random(seed)
        for _ in range(9):
            x, y = rng.uniform(-9.4, 9.4), rng.uniform(0.0, 5.4)
            s.circle(x, y, rng.choice((0.05, 0.07)), '#c8d6f0')
        return s
    return make


def backdrop_life(f):
    """The hills sway slowly from side to side (they span far past any
    view, so no edge shows) and the twinkling stars go on and off in the
    sky, which keeps its place on screen."""
    ridge = next(o for o in f.objects if o["name"] == "BackdropRidgesT")["fields"]["m_LocalPosition"]
    x0, y0, z0 = ridge["x"], ridge["y"], ridge["z"]
    # A quarter period in, the wave stands at its middle: the hills start
    # where they stand.
    sway = [game_menu_legacy._vector_key(t, (round(x0 - RIDGE_SWAY + v, 4), y0, z0), (r, 0, 0))
            for t, v, r in _wave(RIDGE_SWAY_SECONDS, RIDGE_SWAY_SECONDS / 4, 0, 2 * RIDGE_SWAY)]
    _play(f, "BackdropRidges", _clip(f, "BackdropRidgesSwayClip", LOOP, m_PositionCurves=[{"path": "", "curve": {"m_Curve": sway}}]))
    for node, doc, seed, period in TWINKLES:
        game_menu_art.backdrop_layer(f, node, "Main Camera", doc, twinkle_doc(seed), 29.0)
        alpha = [{"time": t, "value": v, "inSlope": r, "outSlope": r} for t, v, r in _wave(period, seed % 2 * period / 2, 0.1, 1.0)]
        _play(f, node, _clip(f, node + "Clip", LOOP, m_FloatCurves=[{"path": "", "attribute": "color.a", "classID": 114,
                                                                     "script": RENDERER_SCRIPT, "curve": {"m_Curve": alpha}}]))
