"""The play scene's music display, for generate.py: the spectrum of the
round's music read every frame, three bands of it as levels, and what they
drive: the HUD's equaliser (three bars that stretch with the low, middle and
high band, and a note beside them that bobs and rocks with the low band) and
a ring round the craft that the low band lights.
The shakers ease without noise, so a run of the same music draws the same.
With the music switched off the display is not there at all."""

BAR_COLOURS = [(0.3, 0.9, 1.0), (0.5, 1.0, 0.6), (1.0, 0.85, 0.3)]
# Band centre and width as fractions of the spectrum.
BANDS = [(0.5, 0.1), (0.6, 0.15), (0.75, 0.2)]
# Spectrum levels are small: the bands scale them up to about one.
BAND_GAIN = 12.0
MUSIC_ONLY = ('Game.MusicOnlyObject', {})
# The note's place: the icon's place on the music panel (generate.py's
# hud_panel puts it at 0.03..0.2 across and 0.18..0.78 up the panel).
NOTE_RECT = (0.6435, 0.9012, 0.663, 0.9552)
NOTE_COLOUR = '#3ddc84'


def shaker(cls, target, amplitudes):
    fields = {'target': {'ref': target}}
    fields.update(amplitudes)
    fields.update({'gainA': 1.0, 'gainB': 1.0, 'speedA': 10.0, 'speedB': 1.0, 'useNoise': False, 'noiseSwitch': 1.0})
    return (cls, fields)


# The weight over a band: a hump, nothing at its edges. Written out: a
# curve the scene leaves unset is read as one with no keys, which weighs
# every bin 0.
BAND_WEIGHT = {'m_Curve': [{'time': t, 'value': v, 'inSlope': 0, 'outSlope': 0} for t, v in ((0, 0), (0.5, 1), (1, 0))]}


def band(f, name, centre, width, listeners):
    return f.node(name, components=[('Game.SpectrumBandEvent', {
        'center': centre, 'width': width, 'channelMix': 0.5, 'weightCurve': BAND_WEIGHT, 'gain': BAND_GAIN,
        'onLevel': {'m_PersistentListeners': {'m_Listeners': [
            {'instance': {'ref': target}, 'methodName': 'Drive', 'mode': 0, 'm_CallState': 2} for target in listeners]}}}), MUSIC_ONLY])


def equaliser(f, g):
    """The equaliser's bars and note, as children of the HUD canvas."""
    children = []
    for index, colour in enumerate(BAR_COLOURS):
        name = 'EqualiserBar%d' % index
        x0 = 0.665 + 0.025 * index
        # At rest a bar is a fifth of its height; its band stretches it.
        rect = g.ui_rect(x0, 0.9, x0 + 0.018, 0.95)
        rect['m_Pivot'] = {'x': 0.5, 'y': 0}
        children.append(g.child(f, name, rect=rect, scale=g.v3(1, 0.2, 1), components=g.ui_image(g.rgba(*colour, 0.9)) + [
            shaker('Game.ScaleShaker', name + '/Transform', {'amplitudeX': 0.0, 'amplitudeY': 1.0, 'amplitudeZ': 0.0}), MUSIC_ONLY,
            g.portrait_within('HudPanelC', x0, 0.9, x0 + 0.018, 0.95)]))
    # The note bobs over the panel's own (dimmed) note, which stays when
    # the music is off.
    x0, y0, x1, y1 = NOTE_RECT
    children.append(g.child(f, 'EqualiserNote', rect=g.ui_rect(x0, y0, x1, y1),
                            components=[MUSIC_ONLY, g.portrait_within('HudPanelC', x0, y0, x1, y1)], children=[
        g.child(f, 'EqualiserNoteGlyph', rect=g.ui_rect(0, 0, 1, 1), components=g.ui_vector('icon-note', colour=g.hex_rgba(NOTE_COLOUR)) + [
            shaker('Game.PositionShaker', 'EqualiserNoteGlyph/Transform', {'amplitudeX': 0.0, 'amplitudeY': 6.0}),
            shaker('Game.RotationShaker', 'EqualiserNoteGlyph/Transform', {'amplitudeX': 0.0, 'amplitudeY': 0.0, 'amplitudeZ': 25.0})])]))
    return children


# The ring's tint at a band level of one (the level scales it), and how
# opaque it grows: at silence, and with the music off, it is not seen.
GLOW_COLOUR = {'amplitudeR': 0.35, 'amplitudeG': 0.95, 'amplitudeB': 1.0, 'amplitudeA': 0.45}
GLOW_RING = (0.58, 0.78)
# The low band's level is a few tenths at its loudest.
GLOW_GAIN = 6.0


def glow_doc(art):
    """The ring round the craft, white (its renderer tints it)."""
    s = art.Svg('craft-glow')
    # In two halves: a closed ring as one outline would meet itself.
    for a0 in (0, 180):
        s.polygon(art.annulus(0, 0, GLOW_RING[0], GLOW_RING[1], a0, a0 + 180), '#ffffff')
    return s


def craft_glow(f, g):
    """A ring round the craft, under it, whose colour the music's low band
    drives: it pulses with the beat. It starts clear."""
    fields = {'graphic': {'ref': 'CraftGlow/SVGRenderer2'}, 'affectAlpha': True}
    fields.update(GLOW_COLOUR)
    fields.update({'gainA': GLOW_GAIN, 'gainB': 1.0, 'speedA': 10.0, 'speedB': 1.0, 'useNoise': False, 'noiseSwitch': 1.0})
    components = g.vector_components(f, g.GLOW_DOC[0], 4)
    components[2][1]['color'] = g.rgba(1, 1, 1, 0)
    return g.child(f, 'CraftGlow', position=g.v3(0, 0, g.Z_CRAFT + 0.01), components=components + [('Game.ColorShaker', fields), MUSIC_ONLY])


def spectrum(f):
    """The reader of the music's spectrum and the three bands that drive the
    equaliser (made after the HUD, whose shakers they name)."""
    f.node('MusicSpectrum', components=[('Game.SpectrumReader', {'sampleCount': 64}), MUSIC_ONLY])
    bars = ['EqualiserBar%d/ScaleShaker2' % index for index in range(len(BAR_COLOURS))]
    band(f, 'MusicBandLow', BANDS[0][0], BANDS[0][1],
         [bars[0], 'EqualiserNoteGlyph/PositionShaker2', 'EqualiserNoteGlyph/RotationShaker3', 'CraftGlow/ColorShaker3'])
    band(f, 'MusicBandMiddle', BANDS[1][0], BANDS[1][1], [bars[1]])
    band(f, 'MusicBandHigh', BANDS[2][0], BANDS[2][1], [bars[2]])


def level_banner(f, g):
    """The level's title on a band below the HUD's panels while the
    countdown runs; it slides up out of the screen as the round starts, or
    at once when a message popup shows (a lesson's first text), which it
    would lie over."""
    banner = g.ui_panel('panel-banner', g.HUD_FACE, g.HUD_RIM, '#ffc93c')
    return g.child(f, 'LevelBanner', rect=g.ui_rect(0.02, 0.66, 0.36, 0.76), components=g.ui_vector(banner, sliced=True) + [
        ('Game.SlideOutAfterDelay', {'delay': 2.0, 'duration': 0.5, 'direction': 1}), ('Game.GiveWayToPopups', {}),
        g.portrait(0.04, 0.8, 0.7, 0.86)], children=[
        g.child(f, 'LevelBannerTitle', rect=g.ui_rect(0.04, 0, 0.96, 0.86), components=g.ui_text('', 14) + [('Game.LevelTitleLabel', {})])])


# The glacier's scenery snows: flakes over its banks sink slowly (a hundredth
# of a unit a frame); each goes with its piece.
GLACIER = 6
FLAKE_SPOTS = [(-0.8, -3.0), (0.5, -0.5), (-0.3, 2.0), (0.7, 3.5)]


def decor_extras(file, number, g):
    """The children a world's scenery has beside its two banks."""
    if number != GLACIER:
        return []
    flakes = []
    for side, bank_x in (('Left', g.TRACK_X - g.PIECE_WIDTH / 2 - 1.5), ('Right', g.TRACK_X + g.PIECE_WIDTH / 2 + 1.5)):
        for index, (dx, y) in enumerate(FLAKE_SPOTS):
            flakes.append(g.child(file, 'Snowflake%s%d' % (side, index), position=g.v3(bank_x + dx, y, 1.9), scale=g.v3(0.3, 0.3, 1),
                                  components=[g.sprite(file, g.rgba(1, 1, 1, 0.9), 0), ('Game.SinkingObject', {})]))
    return flakes


def key_hint(f, g):
    """The keys of a desktop, on a strip above the switches: the first round
    played, of any level, shows it once for twelve seconds of play (under
    the messages and the pause, clear of the craft); it goes at once
    everywhere else."""
    return g.child(f, 'KeyHint', rect=g.ui_rect(0.08, 0.303, 0.92, 0.355), components=g.ui_image(g.rgba(0.06, 0.1, 0.18, 0.8)) + [
        ('Game.KeyHint', {}), ('Game.TimedDestroy', {'delay': 12.0})], children=[
        g.child(f, 'KeyHintText', rect=g.ui_rect(0.02, 0, 0.98, 1), components=fitted(g.ui_text('', 12, g.rgba(1, 0.93, 0.6))))])


def fitted(components):
    """A UI text that shrinks (down to 6) until it fits its box, as small
    screens need."""
    text = components[-1][1]['m_FontData']
    text.update({'m_BestFit': True, 'm_MinSize': 6, 'm_MaxSize': text['m_FontSize'], 'm_HorizontalOverflow': 0, 'm_VerticalOverflow': 0})
    return components


# The course's moving air and its bell: a pulse pushes the craft away from
# its centre, a vortex pushes it sideways across the track, both as strong as
# the world is fast; the bell scores the craft that rings it, and knocks it.
EFFECTOR_KINDS = {15: ('PointEffector2D', {'m_Enabled': True, 'm_ForceMagnitude': 10, 'm_ForceVariation': 0, 'm_DistanceScale': 1,
                                          'm_Drag': 0, 'm_AngularDrag': 0}),
                  16: ('AreaEffector2D', {'m_Enabled': True, 'm_UseGlobalAngle': False, 'm_ForceAngle': 0, 'm_ForceMagnitude': 5,
                                         'm_ForceVariation': 0, 'm_Drag': 0, 'm_AngularDrag': 0})}
SCORE_ZONE_KIND = 22


def element_components(kind, components):
    """The role components of the elements whose role is content's choice,
    added to the element's own (its trigger first)."""
    if kind in EFFECTOR_KINDS:
        components[0][1]['m_UsedByEffector'] = True
        components += [EFFECTOR_KINDS[kind], ('Game.WorldSpeedScaler', {})]
    elif kind == SCORE_ZONE_KIND:
        components.append(('Game.ScoreZone', {}))
    return components
