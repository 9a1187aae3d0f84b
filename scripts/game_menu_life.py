"""The menu's idle motion, in legacy clips that play by themselves and
loop: Start sends out a gold ring (the button a new player presses first), two soft
clouds drift over each world's scenery behind the level tiles (fading in
at one side and out at the other), and the level grid swells in each time
a world panel appears. The clips move nothing the player touches away from
its place: the ring and the swell are scales about a centre, and neither
they nor the clouds take touches."""
import math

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
