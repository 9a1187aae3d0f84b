"""The menus' last plain widgets in the game's look, for
scripts/generate-game-menu.py: the option toggles (a rounded light box on
a row that takes the touch, ticked with the game's green in the ink
outline), and the Boards popup (a rounded card in the panels' navy, its
mode buttons the menu's rounded buttons)."""
import game_menu_art

art = game_menu_art.art
TICK_GREEN = '#3ddc84'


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
    buttons (the menu's buttons, each clicking its mode)."""
    f.node(mode, None, mod.stretch(0.55, 0.14, 0.98, 0.56))
    game_menu_art.card_face(f, mode, mod.PANEL)
    mod.label(f, mode, mode + "Title", mod.stretch(0.05, 0.8, 0.95, 0.97), "Best times shown", 14, fit=True)
    f.script(mode, "Game.BoardModePanel")
    for i, (cls, caption) in enumerate(modes):
        name = cls[:-6]
        mod.button(f, mode, name, mod.stretch(0.08, 0.54 - i * 0.25, 0.92, 0.76 - i * 0.25), caption, [mod.listener(name + "Mode", "Click")],
                   size=14)
        f.script(name, "Game." + cls, suffix="Mode")
