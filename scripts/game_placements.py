"""The menu and entry scenes' small behaviours, placed into the scenes and
prefabs that scripts/generate-game-menu.py writes (it imports this module
and passes its own helpers in): the menu's best score and its markers, the
slowly turning badge of the title bar, quick play on the start panel, and
the entry scene's heading arrow, turned to the level's orientation."""

import game_animation

L = game_animation.L
GOLD = (0.93, 0.76, 0.25)
INK = (0.08, 0.12, 0.2)


def menu_top_bar(g, f, bar, canvas):
    """A gold badge at the title bar's left end that turns a few degrees a
    second, and the best score at the left above the bottom bar."""
    g.label(f, canvas, "BestScore", g.stretch(0.01, 0.125, 0.25, 0.17), "", 14, g.colour(*GOLD), ["Game.BestScoreLabel"], align=3)
    f.node("Badge", bar, g.rect((0.06, 0.5), (0.06, 0.5), (0, 0), (44, 44)))
    # The game's logo mark.
    g.game_menu_art.vector_image(f, "Badge", g.game_menu_art.logo(f), g.colour(1, 1, 1))
    f.script("Badge", "Game.Spinner")
    # Where the menu's notices stand: over the title, between the logo and
    # world 9's button, clear of the tiles and of every button.
    f.node(L["kMenuNoticeArea"], bar, g.stretch(0.36, 0.08, 0.605, 0.92))


def menu_camera(g, f, camera):
    """The menu's view drifts with the device's tilt (a still device keeps it
    where it is), over a night backdrop whose hills the drift shows. The
    camera stands back from the world's plane, so what the menu places at
    depth 0 (the touch sparkle) is in front of its near plane."""
    transform = next(o for o in f.objects if o["name"] == camera + "T")
    transform["fields"]["m_LocalPosition"] = {"x": 0, "y": 0, "z": -10}
    f.script(camera, "Game.TiltParallax")
    g.game_menu_art.menu_backdrop(f, camera)
    g.game_menu_life.backdrop_life(f)


def add_listeners(f, button, listeners):
    """More listeners on a button already made, after its own."""
    fields = next(o for o in f.objects if o["name"] == button)["fields"]
    fields["m_OnClick"]["m_PersistentListeners"]["m_Listeners"] += listeners


def menu_flashes(g, f):
    """A pressed world arrow's caption lights white and goes back after a
    moment; the Boards button's face flashes gold as it opens its panel."""
    for arrow in ["Previous", "Next"]:
        caption = arrow + "Caption"
        f.script(caption, "Game.HighlightFlash", {"highlightColor": g.colour(1, 1, 1)})
        add_listeners(f, arrow + "Button", [g.listener(caption + "HighlightFlash", "Highlight"), g.listener(caption + "HighlightFlash", "Flash")])
    # The face is vector art; the flash lights a plain image laid on it,
    # under the caption, clear at rest.
    f.node("BoardToggleFlash", "BoardToggle", g.stretch(0.04, 0.1, 0.96, 0.9))
    g.image(f, "BoardToggleFlash", g.colour(*GOLD, 0), raycast=False)
    children = f.nodes["BoardToggle"]["children"]
    children.insert(children.index("BoardToggleCaptionT"), children.pop(children.index("BoardToggleFlashT")))
    f.script("BoardToggle", "Game.FlashTint", {"holdTime": 0.4, "flashColor": g.colour(*GOLD)})
    add_listeners(f, "BoardToggleButton", [g.listener("BoardToggleFlashTint", "TurnOn"), g.listener("BoardToggleFlashTint", "StartFlashEnd")])


def menu_world_nine(g, f, bar):
    """Once every level of world 8 is passed, a "9" beside the title starts
    world 9's first level (with the game's clock running)."""
    node = "WorldNine"
    f.node(node, bar, g.stretch(0.615, 0.15, 0.685, 0.85))
    img = g.image(f, node, g.colour(*GOLD))
    f.script(node, "Game.WorldEightGate")
    f.script(node, "Game.WorldEightCheck")
    f.script(node, "Game.PlayWorldNineButton")
    f.script(node, "NorvaEngine.UI.Button", {"m_TargetGraphic": {"ref": img}, "m_Colors": g.SELECTED_TINT, "m_OnClick": {"m_PersistentListeners": {
        "m_Listeners": [g.listener(node + "WorldEightCheck", "ResetTimeScale"), g.listener(node + "PlayWorldNineButton", "Play")]}}},
             suffix="Button")
    g.label(f, node, node + "Caption", g.stretch(0, 0, 1, 1), "9", 16, g.colour(*INK))


def menu_markers(f):
    """The markers other code finds the menu's parts by: the two bars, the
    arrows, the controller and the music."""
    for number, node in enumerate(["TopBar", "BottomBar", "Arrows", "Menu", "Music"], 1):
        f.script(node, "Game.MenuMarker%d" % number)


def start_panel_quick_play(g, f, panel):
    """Quick play: the day's course at once, through the panel's shortcuts."""
    f.script(panel, "Game.MenuShortcuts")
    # Green as the results' Next: gold is the mark of the selected button.
    # A deep green under a white caption: the dark ink read dim on the
    # bright green.
    g.button(f, panel, "QuickPlayButton", g.stretch(0.3, 0.08, 0.7, 0.18), "Quick play", [g.listener(panel + "MenuShortcuts", "QuickPlay")],
             col=g.colour(0.12, 0.5, 0.22), caption_col=g.colour(1, 1, 1))


def entry_heading(g, f, intro):
    """An arrow that points the way the level's course runs (the level's
    orientation turns it from pointing up); the weekly level shows none."""
    f.node("Heading", intro, g.rect((0.85, 0.62), (0.85, 0.62), (0, 0), (48, 48)))
    g.game_menu_art.vector_image(f, "Heading", g.game_menu_art.heading(f), g.colour(1, 1, 1))
    f.script("Heading", "Game.OrientationApplier", {"keepApplying": False})
    f.script("Heading", "Game.ModeZeroRemover")


def entry_sync(f, intro):
    """As a level's entry opens, a best time still waiting for the best-time
    service is sent, and the level's boards are asked for again."""
    f.script(intro, "Game.RemoteSyncTrigger")


def results_record(g, f, stars, backdrop):
    """Under the stars, on their card: the banner of a new best, or, after a
    round that set none, the reminder of the best to beat (each goes when
    the other shows); either blinks while it shows. On the card they go
    with it: a round whose recovery ran out shows no stars, and no best to
    beat either."""
    banner = "ResultsNewBest"
    f.node(banner, stars, g.stretch(0.03, 0.04, 0.97, 0.28))
    g.image(f, banner, g.colour(*GOLD), raycast=False)
    f.script(banner, "Game.RecordBanner", {"recordKind": 0})
    # It blinks between its gold and a paler gold while it shows.
    f.script(banner, "Game.ImageBlinkTint", {"onTime": 0.8, "offTime": 0.3, "offColor": g.colour(1, 0.93, 0.6)})
    g.label(f, banner, banner + "Text", g.stretch(0, 0, 1, 1), "New best!", 14, g.colour(*INK), fit=True)
    hint = "ResultsBestToBeat"
    g.label(f, stars, hint, g.stretch(0.03, 0.04, 0.97, 0.28), "Beat your best", 12, g.colour(0.8, 0.85, 0.9), fit=True)
    f.script(hint, "Game.NewBestGate", {"hideOnNewBest": True}, suffix="Gate")
    f.script(hint, "Game.TextBlinkTint", {"onTime": 0.8, "offTime": 0.3, "offColor": g.colour(0.55, 0.6, 0.7)})
    f.script(backdrop, "Game.EmptyMarker")


def panel_markers(f, panels):
    """The markers the menu's panels carry, one kind a panel, in the order of
    the menu's panel resources."""
    for letter, panel in zip("ABCDE", panels):
        f.script(panel, "Game.PanelMarker" + letter)


def results_markers(f, buttons, experience):
    """The markers of the results' button row and experience row."""
    f.script(buttons, "Game.RoundMarkerA")
    f.script(experience, "Game.RoundMarkerB")


def toggle_note(g, f, toggle, parent, name, slider, r, caption):
    """A note that a toggle of ours slides in and out: the toggle's bool goes
    to the note's SetShown. A SlideDownPanel starts in place and leaves
    upwards; a SlideUpPanel starts out of sight and comes up from below."""
    f.node(name, parent, r)
    g.game_menu_art.card_face(f, name, g.colour(0.22, 0.3, 0.46), raycast=False)
    f.script(name, "Game." + slider, suffix="Slide")
    g.label(f, name, name + "Caption", g.stretch(0.04, 0.05, 0.96, 0.95), caption, 12, fit=True)
    listeners = next(o for o in f.objects if o["name"] == toggle + "Toggle")["fields"]["onValueChanged"]["m_PersistentListeners"]["m_Listeners"]
    # Mode 0: the listener takes the event's own argument, the toggle's bool.
    listeners.append(dict(g.listener(name + "Slide", "SetShown"), mode=0))
