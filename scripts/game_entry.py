"""The level entry scene's look, for scripts/generate-game-menu.py: the
level's rows on rounded cards over its world's scenery, as the results
screen lays its rows out. A title bar in the bars' teal holds the world,
the level and the arrow of the way its course runs; below it one card
gives what each star asks and one the level's best times (and the ghost
option, when the course has a ghost); Play and the boards follow, the
boards on a card of their own."""
import game_menu_art

PALE = (0.62, 0.72, 0.86)


def _fields(f, node):
    return next(o for o in f.objects if o["name"] == node + "T")["fields"]


def card(g, f, parent, name, r, caption=None, col=None):
    """A rounded card laid under what follows it; it takes no touches."""
    f.node(name, parent, g.stretch(*r))
    game_menu_art.card_face(f, name, col or g.PANEL, raycast=False)
    if caption:
        g.label(f, name, name + "Heading", g.stretch(0.04, 0.78, 0.96, 0.97), caption, 13, g.colour(*PALE), fit=True)
    return name


def title(g, f, intro):
    """The title bar: the world's name over the level's number."""
    bar = card(g, f, intro, "EntryTitle", (0, 0.8, 1, 1), col=g.BAR)
    g.label(f, bar, "EntryWorld", g.stretch(0.15, 0.44, 0.85, 0.96), "", 22, extra=["Game.WorldNameLabel"], fit=True)
    g.label(f, bar, "EntryLevel", g.stretch(0.15, 0.06, 0.85, 0.5), "", 16, g.colour(0.82, 0.9, 0.97), ["Game.LevelNumberLabel"], fit=True)
    return bar


def stars(g, f, intro):
    """What each star asks: one row a grade, its stars at the left (gold as
    the results' stars) and the points at the right."""
    box = card(g, f, intro, "EntryStars", (0, 0.41, 0.49, 0.77), "Stars")
    for row, (count, kind) in enumerate([(3, 0), (2, 1), (1, 2)]):
        y1 = 0.76 - row * 0.24
        y0 = y1 - 0.22
        for n in range(count):
            star = "EntryStar%d_%d" % (count, n)
            f.node(star, box, g.stretch(0.05 + n * 0.085, y0, 0.13 + n * 0.085, y1))
            game_menu_art.vector_image(f, star, game_menu_art.star(f, True), g.colour(1, 1, 1))
        value = "EntryStarScore%d" % count
        g.label(f, box, value, g.stretch(0.36, y0, 0.95, y1), "", 15, g.LEVEL, align=5, fit=True)
        f.script(value, "Game.ResultValueLabel", {"valueKind": kind})
    return box


def best(g, f, intro):
    """The card of the level's best times (game_widgets puts them on it)
    and, at its foot, the ghost option's place."""
    return card(g, f, intro, "EntryBestCard", (0.51, 0.41, 1, 0.77), "Best time")


def boards(g, f, intro):
    """The card under the boards' tabs and panel, below Play."""
    return card(g, f, intro, "EntryBoards", (0, 0, 1, 0.2))


def heading_place(g, f):
    """The course's arrow at the title bar's right end, in a box of the
    bar's height (it turns about its middle)."""
    _fields(f, "Heading").update(g.stretch(0.9, 0.18, 0.97, 0.82))


def ghost_place(g, f):
    """The ghost option at the best card's foot (it goes while the course
    has no ghost to race)."""
    _fields(f, "GhostOption").update(g.stretch(0.06, 0.05, 0.94, 0.29))
