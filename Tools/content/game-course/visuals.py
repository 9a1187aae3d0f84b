"""The small visual effects of the course content, for generate.py: the
hazards' breathing colliders, the finish line drawn on the foreground
sorting layer, the score popup's driven alpha, the play scene's screenshot
key, the elements' looks when the craft touches them, and the course
fixture's effects probe."""


def hazard_components():
    """Added to every hazard: its circle breathes by 2% each half second."""
    return [('Game.ColliderPulse', {})]


def finish_stripe_components():
    """The finish line's stripe shows over the elements near it."""
    return [('Game.SortingLayerSetter', {})]


def popup_text_components(f):
    """The score popup's text takes its alpha from a value its clip drives:
    it fades in as it appears, holds, and fades out before the popup goes
    (at 2 seconds)."""
    keys = [(0, 0.0), (0.15, 1.0), (1.5, 1.0), (1.9, 0.0)]
    curve = []
    for i, (t, v) in enumerate(keys):
        # Linear between keys: each side of a key has its segment's slope.
        rate_in = (v - keys[i - 1][1]) / (t - keys[i - 1][0]) if i > 0 else 0.0
        rate_out = (keys[i + 1][1] - v) / (keys[i + 1][0] - t) if i + 1 < len(keys) else 0.0
        curve.append({'time': t, 'value': v, 'inSlope': round(rate_in, 4), 'outSlope': round(rate_out, 4)})
    clip = f.add('AnimationClip', 'ScorePopupFadeClip', {'m_Name': 'ScorePopupFadeClip', 'm_Legacy': True, 'm_WrapMode': 1, 'm_FloatCurves': [
        {'path': '', 'attribute': 'alpha', 'classID': 114, 'script': {'ref': 'Game.TextMeshAlpha (script)', 'file': 'globalgamemanagers.assets'},
         'curve': {'m_Curve': curve}}]})
    return [('Game.TextMeshAlpha', {'alpha': 0.0}),
            ('Animation', {'m_Enabled': True, 'm_Animation': {'ref': clip}, 'm_Animations': [{'ref': clip}], 'm_PlayAutomatically': True})]


def play_scene_objects(f):
    """The play scene's own debug objects: none ship (the screenshot key is
    the test fixture's, beside its driver)."""


def fixture_debug_objects(f):
    """The debug screenshot key of the test bundle: it keeps itself across
    loads, so it reaches the play scene the driver opens."""
    f.node('Screenshots', components=[('Game.ScreenshotTaker', {})])


def fixture_probe_components():
    """The course fixture's effects probe beside its driver, with the test
    build's particle probes following the craft's hit burst and the finish
    line's confetti (test builds only)."""
    return [('Game.VisualProbe', {}), ('FirstRun.TestParticleProbe', {'watch': 'HitBurst'}), ('FirstRun.TestParticleProbe', {'watch': 'ConfettiLeft'})]


def element_hit_look(removed, hazard):
    """An element's look when the craft touches it: an item or coin the
    touch takes away leaves a copy of its art that swells and fades; a
    hazard darkens to red and blinks faint for a moment (it keeps its size:
    its trigger is on its own object and would grow with it)."""
    if removed:
        return [('Game.HitLook', {'fadeAway': True, 'duration': 0.3, 'swell': 1.8})]
    if hazard:
        return [('Game.HitLook', {'duration': 0.35, 'swell': 1.0, 'tint': {'r': 1, 'g': 0.45, 'b': 0.45, 'a': 0.35}})]
    return []


def zone_hit_look(element):
    """A staged target's zone: passing it warms the target (its parent) and
    blinks it faint for a moment (at its size: its zones are below it)."""
    return [('Game.HitLook', {'look': {'ref': element + '/Transform'}, 'duration': 0.25, 'swell': 1.0,
                              'tint': {'r': 1, 'g': 0.75, 'b': 0.3, 'a': 0.6}})]
