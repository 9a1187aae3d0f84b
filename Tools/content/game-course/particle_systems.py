"""The game's particle systems, for generate.py and the menu generator: the
play scene's burst under the craft, the craft's trail and the sparks of a
wall it scrapes, the burst time of the hazards, the sparks a score zone
flashes when the craft passes, the glints of the pickups and the burst a
score pops with, the ring a stun throws, the finish line's confetti, the air
the pulses and vortices blow at the world's speed, and the menu sparkle's
dust. Each system has a fixed seed (runs replay) and a renderer with one of
the built-in particle materials: soft round spots, added to the picture
(sparks, bursts, glints) or blended over it (air, dust, confetti). Sparks
and bursts cool and shrink as they age (colour and size over their
lifetime), so a burst reads as a flash that dies away."""

BUILTIN = 'Library/norva default resources'
# The built-in particle materials: alpha-blended and additive soft spots.
ALPHA_MATERIAL, ADDITIVE_MATERIAL = 10843, 10844


def v3(x=0, y=0, z=0):
    return {'x': x, 'y': y, 'z': z}


def system(seed, rate, lifetime, speed, size, radius, play, max_particles, looping=True, colours=None, fade=None, shrink=None,
           burst=0, length=1, world=True, trail=None):
    """A ParticleSystem component: a sphere of the radius emitting rate a
    second (and burst at once when it starts; more bursts come from
    scripts), in world space so a moving emitter leaves its particles
    behind. colours: the two start colours a particle is drawn between;
    fade: the colour over its lifetime (gradient keys); shrink: its size
    over its lifetime (curve keys); trail: the ribbon it leaves."""
    initial = {'enabled': True, 'startLifetime': {'scalar': lifetime}, 'startSpeed': {'scalar': speed},
               'startSize': {'scalar': size}, 'maxNumParticles': max_particles}
    if colours:
        # Start colours are kept in bytes: each channel a whole 255th.
        initial['startColor'] = {'minMaxState': 2, 'minColor': rgba(*map(byte, colours[0])), 'maxColor': rgba(*map(byte, colours[1]))}
    emission = {'enabled': True, 'rateOverTime': {'scalar': rate}, 'm_BurstCount': 0}
    if burst:
        emission.update({'cnt0': burst, 'cntmax0': burst, 'time0': 0, 'm_BurstCount': 1})
    fields = {
        'lengthInSec': length, 'looping': looping, 'prewarm': False, 'playOnAwake': play,
        'autoRandomSeed': False, 'randomSeed': seed, 'moveWithTransform': 1 if world else 0,
        'InitialModule': initial,
        'ShapeModule': {'enabled': True, 'type': 0, 'radius': radius},
        'EmissionModule': emission,
    }
    if fade:
        fields['ColorModule'] = {'enabled': True, 'gradient': gradient(fade)}
    if shrink:
        fields['SizeModule'] = {'enabled': True, 'curve': curve(shrink)}
    if trail:
        fields['TrailModule'] = trail
    return ('ParticleSystem', fields)


def byte(channel):
    return round(channel * 255) / 255


def rgba(r, g, b, a=1.0):
    return {'r': r, 'g': g, 'b': b, 'a': a}


def gradient(keys):
    """A gradient from keys [(time, (r, g, b), alpha)] (at most eight), in
    the stored form: colours in bytes, times in 65535ths."""
    body = {'m_Mode': 0, 'm_NumColorKeys': len(keys), 'm_NumAlphaKeys': len(keys)}
    for index, (time, (r, g, b), a) in enumerate(keys):
        body['key%d' % index] = {'r': round(r * 255), 'g': round(g * 255), 'b': round(b * 255), 'a': round(a * 255)}
        body['ctime%d' % index] = body['atime%d' % index] = round(time * 65535)
    return {'minMaxState': 1, 'maxGradient': body}


def curve(keys):
    """A curve through keys [(time, value)], straight between them."""
    points = []
    for i, (t, v) in enumerate(keys):
        slope_in = (v - keys[i - 1][1]) / (t - keys[i - 1][0]) if i > 0 else 0.0
        slope_out = (keys[i + 1][1] - v) / (keys[i + 1][0] - t) if i + 1 < len(keys) else 0.0
        points.append({'time': t, 'value': v, 'inSlope': round(slope_in, 4), 'outSlope': round(slope_out, 4)})
    return {'minMaxState': 1, 'scalar': 1, 'maxCurve': {'m_Curve': points}}


# The looks: a spark starts white-hot and cools through gold to a
# transparent red; gold dust fades as it rises; a particle shrinks to
# nothing as it dies.
SPARK = [(0, (1, 1, 0.9), 1), (0.35, (1, 0.78, 0.3), 0.9), (1, (1, 0.3, 0.1), 0)]
GOLD = [(0, (1, 1, 0.85), 1), (0.5, (1, 0.85, 0.3), 0.8), (1, (1, 0.7, 0.2), 0)]
FADE = [(0, (1, 1, 1), 0.9), (1, (1, 1, 1), 0)]
SHRINK = [(0, 1.0), (1, 0.15)]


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


# The craft's trail: one particle that rides with the craft (it lives as
# long as a round) and leaves a ribbon in the world behind it, as wide as
# the craft's body at its head and tapering to nothing over a third of a
# second (the ribbon's lifetime is a share of its particle's):
# at rest it shrinks away, at full speed it is a streak of a craft's length
# and a half. Drawn blended in the craft type's light trim.
TRAIL_PARTICLE_LIFETIME = 1000
TRAIL = {'enabled': True, 'ratio': 1, 'lifetime': {'scalar': 0.35 / TRAIL_PARTICLE_LIFETIME}, 'minVertexDistance': 0.08, 'textureMode': 0, 'worldSpace': True,
         'dieWithParticles': True, 'sizeAffectsWidth': True, 'sizeAffectsLifetime': False, 'inheritParticleColor': True,
         'widthOverTrail': curve([(0, 1.0), (1, 0.0)]),
         'colorOverTrail': gradient([(0, (1, 1, 1), 0.85), (0.6, (1, 1, 1), 0.45), (1, (1, 1, 1), 0)])}
TRAIL_COLOUR = (0.75, 0.95, 1.0, 1.0)
TRAIL_MATERIAL = 'TrailMaterial'


def trail_material(file, white_texture):
    """The trail's material: the blended particle shader over plain white,
    so the ribbon is the trail's own colour and fade."""
    return file.add('Material', TRAIL_MATERIAL, {'m_Name': 'Craft Trail', 'm_Shader': material(file, 10840), 'm_SavedProperties': {
        'm_TexEnvs': [{'first': {'name': '_MainTex'}, 'second': {'m_Texture': {'ref': white_texture}, 'm_Scale': {'x': 1, 'y': 1}, 'm_Offset': {'x': 0, 'y': 0}}}],
        'm_Floats': [], 'm_Colors': [{'first': {'name': '_TintColor'}, 'second': rgba(1, 1, 1, 1)}]}})


def craft_children(file, child, assets):
    """The scene's burst rides with the craft: 8 hot sparks when it is hit,
    playing on for the hit's time; the trail; and the sparks of a scraped
    wall, which the craft's scrape moves to the contact and plays while it
    lasts, beside the rasp it loops."""
    trail = {'ref': TRAIL_MATERIAL, 'file': assets}
    return [child(file, 'HitBurst', components=[system(4101, 14, 0.55, 4, 0.5, 0.3, False, 64, colours=((1, 1, 0.8), (1, 0.7, 0.3)),
                                                       fade=SPARK, shrink=SHRINK), renderer(file, ADDITIVE_MATERIAL),
                                                ('Game.ParticleBurst', {})]),
            child(file, 'CraftTrail', components=[system(4102, 0, TRAIL_PARTICLE_LIFETIME, 0, 0.45, 0.01, True, 1, burst=1, length=TRAIL_PARTICLE_LIFETIME, world=False, trail=TRAIL,
                                                         colours=(TRAIL_COLOUR, TRAIL_COLOUR)),
                                                  renderer(file, ALPHA_MATERIAL, m_RenderMode=5, m_Materials=[material(file, ALPHA_MATERIAL), trail])]),
            child(file, 'ScrapeSparks', components=[system(4103, 70, 0.35, 3.5, 0.32, 0.1, False, 64, colours=((1, 1, 0.7), (1, 0.6, 0.2)),
                                                           fade=SPARK, shrink=SHRINK), renderer(file, ADDITIVE_MATERIAL)]),
            child(file, 'ScrapeRasp', components=[('AudioSource', {'m_Enabled': True, 'm_audioClip': {'ref': 'ScrapeSound', 'file': assets},
                                                                   'm_PlayOnAwake': False, 'm_Volume': 0.55, 'm_Pitch': 1, 'Loop': True})])]


def craft_components():
    """The craft's scrape: its sparks and rasp are its children."""
    return [('Game.WallScrape', {'sparks': {'ref': 'ScrapeSparks/ParticleSystem0'}, 'rasp': {'ref': 'ScrapeRasp/AudioSource0'},
                                 'pinnedTime': 0.4, 'pushOff': 120.0})]


def pickup_children(file, child, kind):
    """A pickup glints: a few gold specks rise off it and fade, bright
    enough for the camera's glow."""
    return [child(file, 'Glint%d' % kind, components=[system(4500 + kind, 5, 0.7, 0.6, 0.5, 0.35, True, 8, colours=((1, 1, 0.9), (1, 0.9, 0.5)),
                                                             fade=GOLD, shrink=SHRINK), renderer(file, ADDITIVE_MATERIAL)])]


def popup_children(file, child):
    """A score pops with a burst of gold where it was made (a pickup, a
    target, a zone)."""
    return [child(file, 'ScoreBurst', components=[system(4600, 0, 0.5, 5, 0.55, 0.25, True, 24, looping=False, burst=18, length=0.5,
                                                         colours=((1, 1, 0.85), (1, 0.8, 0.3)), fade=GOLD, shrink=SHRINK),
                                                  renderer(file, ADDITIVE_MATERIAL)])]


def stun_children(file, child):
    """A stun throws a ring of red sparks round the craft as the prompt
    appears."""
    return [child(file, 'StunBurst', components=[system(4700, 0, 0.6, 6, 0.5, 0.5, True, 32, looping=False, burst=28, length=0.6,
                                                        colours=((1, 0.9, 0.9), (1, 0.35, 0.35)), fade=SPARK, shrink=SHRINK),
                                                 renderer(file, ADDITIVE_MATERIAL)])]


# The finish line's confetti, in the HUD's accents, from both ends of the
# line while the craft crosses it.
CONFETTI = ((1, 0.79, 0.24), (0.31, 0.82, 1))


def finish_children(file, child, half_width, track_x):
    return [child(file, 'Confetti%s' % side, position=v3(round(track_x + sign * half_width, 4), 0, -0.2), components=[
        system(4800 + index, 160, 1.1, 7, 0.3, 0.3, False, 160, colours=CONFETTI, fade=[(0, (1, 1, 1), 1), (0.7, (1, 1, 1), 0.9), (1, (1, 1, 1), 0)],
               shrink=[(0, 1.0), (1, 0.4)]), renderer(file, ALPHA_MATERIAL)])
        for index, (side, sign) in enumerate((('Left', -1), ('Right', 1)))]


def hazard_components():
    """A hazard's hit bursts the craft's particles for 2 seconds."""
    return [('Game.BurstTimeMarker', {'duration': 2.0})]


def element_parts(file, child, kind, effector_kinds, score_zone_kind):
    """(components, children) added to an element: the score zone flashes
    its sparks when the craft passes; pulses and vortices blow their air at
    the world's speed."""
    if kind == score_zone_kind:
        return [('Game.ParticleToggle', {})], [child(file, 'ZoneSparks%d' % kind, components=[
            system(4200 + kind, 40, 0.5, 3, 0.4, 0.5, False, 32, fade=SPARK, shrink=SHRINK), renderer(file, ADDITIVE_MATERIAL)])]
    if kind in effector_kinds:
        return [], [child(file, 'Air%d' % kind, components=[system(4300 + kind, 8, 0.8, 1.5, 0.14, 0.5, True, 32, fade=FADE),
                                                            renderer(file, ALPHA_MATERIAL), ('Game.ParticleSpeedScaler', {})])]
    return [], []


def menu_sparkle(f, parent):
    """The menu sparkle's two systems, played while a swipe drags it."""
    for index, (name, rate, speed) in enumerate((('SparkleDust', 30, 1.0), ('SparkleGlints', 10, 2.5))):
        f.node(name, parent)
        cls, fields = system(4400 + index, rate, 0.5, speed, 0.1, 0.2, False, 48)
        f.comp(name, cls, 'System', fields)
        cls, fields = renderer(f, ALPHA_MATERIAL if index == 0 else ADDITIVE_MATERIAL)
        f.comp(name, cls, 'Renderer', fields)
