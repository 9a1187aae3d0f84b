"""The small visual effects of the course content, for generate.py: the
hazards' breathing colliders, the finish line drawn on the foreground
sorting layer, the score popup's driven alpha, the play scene's screenshot
key, and the course fixture's effects probe."""


def hazard_components():
    """Added to every hazard: its circle breathes by 2% each half second."""
    return [('Game.ColliderPulse', {})]


def finish_stripe_components():
    """The finish line's stripe shows over the elements near it."""
    return [('Game.SortingLayerSetter', {})]


def popup_text_components():
    """The score popup's text takes its alpha from a value an animation can
    drive (the popup's fade, once animations run; opaque until then)."""
    return [('Game.TextMeshAlpha', {'alpha': 1.0})]


def play_scene_objects(f):
    """The play scene's own debug objects: none ship (the screenshot key is
    the test fixture's, beside its driver)."""


def fixture_debug_objects(f):
    """The debug screenshot key of the test bundle: it keeps itself across
    loads, so it reaches the play scene the driver opens."""
    f.node('Screenshots', components=[('Game.ScreenshotTaker', {})])


def fixture_probe_components():
    """The course fixture's effects probe beside its driver, with the test
    build's particle probe following the craft's hit burst (test builds only)."""
    return [('Game.VisualProbe', {}), ('FirstRun.TestParticleProbe', {'watch': 'HitBurst'})]
