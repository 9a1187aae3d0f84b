"""The menus' last plain widgets in the game's look, for
scripts/generate-game-menu.py: the full-screen panels' card (a rounded,
lighter face over the panel's navy, under its content), the option
toggles (a rounded light box on a row that takes the touch, ticked with
the game's green in the ink outline), the Boards popup (a rounded card in
the panels' navy, its mode buttons the menu's rounded buttons), the
statistics' cards, the daily rewards' marks and the entry scene's
backdrop of the world's scenery."""
import game_menu_art

art = game_menu_art.art
TICK_GREEN = '#3ddc84'


CARD = (0.2, 0.27, 0.41)


def panel_card(mod, f, panel, r=(0.05, 0.07, 0.95, 0.9)):
    """A full-screen panel's card: laid first, under what the panel holds.
    It takes no touches (the panel's navy behind it does)."""
    card = panel + "Card"
    f.node(card, panel, mod.stretch(*r))
    game_menu_art.card_face(f, card, mod.colour(*CARD), raycast=False)
    return card


def stats_cards(mod, f, panel):
    """The statistics page's two cards, the player's figures at the left and
    the upgrades at the right, each under a heading, inside the panel's
    card."""
    for name, caption, r in [("StatsPlay", "Your play", (0.06, 0.26, 0.49, 0.69)), ("StatsUpgrades", "Upgrades", (0.52, 0.26, 0.94, 0.69))]:
        card = name + "Card"
        f.node(card, panel, mod.stretch(*r))
        game_menu_art.card_face(f, card, mod.PANEL, raycast=False)
        mod.label(f, card, name + "Heading", mod.stretch(0.04, 0.84, 0.96, 0.98), caption, 14, mod.colour(0.62, 0.72, 0.86), fit=True)


def entry_backdrop(mod, f, canvas):
    """The entry scene stands on the chosen world's scenery, lightly shaded
    so its cards read: a box wider and taller than any screen, which the drawing
    fills by its height (it keeps its shape), centred."""
    scenery = "EntryScenery"
    f.node(scenery, canvas, mod.stretch(-1.5, -0.2, 2.5, 1.2))
    looks = [game_menu_art.scenery(f, number) for number in range(1, art.LOOKS + 1)]
    game_menu_art.vector_image(f, scenery, looks[3], mod.colour(1, 1, 1))
    f.script(scenery, "Game.WorldPanelLook", {"looks": looks}, suffix="Look")
    shade = "EntryShade"
    f.node(shade, canvas, mod.stretch(0, 0, 1, 1))
    mod.image(f, shade, mod.colour(0.04, 0.07, 0.13, 0.38), raycast=False)


# The daily rewards' marks: armour a star, push the forward chevron, turn
# a turning arrow, speed the finish flag.
REWARD_ICONS = ["star", "up", "right", "flag"]


def reward_card(mod, f, button, index):
    """A daily reward's card: its mark in the ink above its caption."""
    mark = button + "Mark"
    f.node(mark, button, mod.stretch(0.3, 0.42, 0.7, 0.88))
    game_menu_art.vector_image(f, mark, game_menu_art.icon(f, REWARD_ICONS[index]), mod.colour(0.08, 0.12, 0.2))
    caption = next(o for o in f.objects if o["name"] == button + "CaptionT")["fields"]
    caption.update(mod.stretch(0, 0.08, 1, 0.4))


def tick_doc():
    s = art.Svg('The tick of a set option')
    points = [(0.18, 0.52), (0.42, 0.26), (0.84, 0.82)]
    s.polyline(points, art.INK, 0.28)
    s.polyline(points, TICK_GREEN, 0.16)
    return s


def toggle_row(mod, f, parent, name, y, on, listeners):
    """A toggle's row: a rounded band (the touch target) with the box at
    its left and the caption beside it. The toggle shows and hides the
    tick; its box warms to gold when selected. listeners makes the
    toggle's listeners once its object exists."""
    f.node(name, parent, mod.stretch(0.28, y, 0.72, y + 0.1))
    game_menu_art.card_face(f, name, mod.colour(0.22, 0.3, 0.46))
    box = name + "Box"
    f.node(box, name, mod.stretch(0.02, 0.12, 0.14, 0.88))
    img = game_menu_art.button_face(f, box, mod.colour(0.9, 0.93, 0.97), raycast=False)
    check = name + "Check"
    f.node(check, box, mod.stretch(0.08, 0.08, 0.92, 0.92))
    mark = game_menu_art.vector_image(f, check, game_menu_art.asset(f, 'tick', tick_doc), mod.colour(1, 1, 1))
    f.script(name, "NorvaEngine.UI.Toggle", {"m_TargetGraphic": {"ref": img}, "m_Colors": mod.SELECTED_TINT, "toggleTransition": 0,
                                             "graphic": {"ref": mark}, "m_IsOn": on,
                                             "onValueChanged": {"m_PersistentListeners": {"m_Listeners": listeners()}}}, suffix="Toggle")
    return name


def board_mode_panel(mod, f, mode, modes):
    """The Boards popup: a rounded card with a title and the three mode
    buttons (the menu's buttons, each clicking its mode), over the level
    tiles, clear of the world's arrows and name."""
    f.node(mode, None, mod.stretch(0.54, 0.17, 0.9, 0.58))
    game_menu_art.card_face(f, mode, mod.PANEL)
    mod.label(f, mode, mode + "Title", mod.stretch(0.05, 0.8, 0.95, 0.97), "Best times shown", 14, fit=True)
    f.script(mode, "Game.BoardModePanel")
    for i, (cls, caption) in enumerate(modes):
        name = cls[:-6]
        mod.button(f, mode, name, mod.stretch(0.08, 0.54 - i * 0.25, 0.92, 0.76 - i * 0.25), caption, [mod.listener(name + "Mode", "Click")],
                   size=14)
        f.script(name, "Game." + cls, suffix="Mode")
