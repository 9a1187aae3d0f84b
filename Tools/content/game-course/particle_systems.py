"""The game's particle systems, for generate.py and the menu generator: the
play scene's burst under the craft, the burst time of the hazards, the
sparks a score zone flashes when the craft passes, the air the pulses and
vortices blow at the world's speed, and the menu sparkle's dust. Each system
has a fixed seed (runs replay) and a renderer with one of the built-in
particle materials: soft round spots, added to the picture (sparks, bursts,
glints) or blended over it (air, dust)."""

BUILTIN = 'Library/norva default resources'
# The built-in particle materials: alpha-blended and additive soft spots.
ALPHA_MATERIAL, ADDITIVE_MATERIAL = 10843, 10844


def v3(x=0, y=0, z=0):
    return {'x': x, 'y': y, 'z': z}


def system(seed, rate, lifetime, speed, size, radius, play, max_particles, looping=True):
    """A ParticleSystem component: a sphere of the radius emitting rate a
    second (bursts come from scripts), in world space so a moving emitter
    leaves its particles behind."""
    return ('ParticleSystem', {
        'lengthInSec': 1, 'looping': looping, 'prewarm': False, 'playOnAwake': play,
        'autoRandomSeed': False, 'randomSeed': seed, 'moveWithTransform': 1,
        'InitialModule': {'enabled': True, 'startLifetime': {'scalar': lifetime}, 'startSpeed': {'scalar': speed},
                          'startSize': {'scalar': size}, 'maxNumParticles': max_particles},
        'ShapeModule': {'enabled': True, 'type': 0, 'radius': radius},
        'EmissionModule': {'enabled': True, 'rateOverTime': {'scalar': rate}, 'm_BurstCount': 0},
    })


def material(file, path_id):
    """A reference to a built-in material from the file: the menu's files
    name the built-in resources first; a course file gets them as its next
    external when it does not name them yet."""
    externals = getattr(file, 'externals', None)
    if externals is None:
        return {'m_FileID': 1, 'm_PathID': path_id}
    if BUILTIN not in externals:
        externals.append(BUILTIN)
    return {'m_FileID': externals.index(BUILTIN) + 1, 'm_PathID': path_id}


def renderer(file, path_id, **fields):
    """The system's renderer: view-facing billboards with the material."""
    body = {'m_Enabled': True, 'm_Materials': [material(file, path_id)], 'm_RenderMode': 0}
    body.update(fields)
    return ('ParticleSystemRenderer', body)


def craft_children(file, child):
    """The scene's burst rides with the craft: 8 particles when it is hit,
    playing on for the hit's time."""
    return [child(file, 'HitBurst', components=[system(4101, 12, 0.6, 3, 0.2, 0.3, False, 64), renderer(file, ADDITIVE_MATERIAL),
                                                ('Game.ParticleBurst', {})])]


def hazard_components():
    """A hazard's hit bursts the craft's particles for 2 seconds."""
    return [('Game.BurstTimeMarker', {'duration': 2.0})]


def element_parts(file, child, kind, effector_kinds, score_zone_kind):
    """(components, children) added to an element: the score zone flashes
    its sparks when the craft passes; pulses and vortices blow their air at
    the world's speed."""
    if kind == score_zone_kind:
        return [('Game.ParticleToggle', {})], [child(file, 'ZoneSparks%d' % kind, components=[system(4200 + kind, 20, 0.5, 2, 0.15, 0.5, False, 32),
                                                                                              renderer(file, ADDITIVE_MATERIAL)])]
    if kind in effector_kinds:
        return [], [child(file, 'Air%d' % kind, components=[system(4300 + kind, 8, 0.8, 1.5, 0.1, 0.5, True, 32), renderer(file, ALPHA_MATERIAL),
                                                            ('Game.ParticleSpeedScaler', {})])]
    return [], []


def menu_sparkle(f, parent):
    """The menu sparkle's two systems, played while a swipe drags it."""
    for index, (name, rate, speed) in enumerate((('SparkleDust', 30, 1.0), ('SparkleGlints', 10, 2.5))):
        f.node(name, parent)
        cls, fields = system(4400 + index, rate, 0.5, speed, 0.1, 0.2, False, 48)
        f.comp(name, cls, 'System', fields)
        cls, fields = renderer(f, ALPHA_MATERIAL if index == 0 else ADDITIVE_MATERIAL)
        f.comp(name, cls, 'Renderer', fields)
