"""The menus' layout on a portrait screen (taller than wide), for
scripts/generate-game-menu.py: the scenes and prefabs are laid out in
proportion to a landscape screen, which on a phone held upright squeezes
their bars, tiles and buttons into tall, narrow boxes. Each rect named
here moves to its portrait anchors there (Game.PortraitAnchors) and keeps
its own anchors on a landscape screen; a rect not named keeps its place
within its parent either way.

Portrait, top to bottom: the menu's title bar in two rows (the emblem and
title above, Daily, Player and Stats below), the level tiles nearly square
over the world's scenery cut to fill the screen's width, the world's name
between the two arrows, then the bottom bar in two rows (the world tabs,
then Start, Options and Boards). The results run in one column: the
title, the stars with the record banner, the score, the name entry, the
times and boards, the experience bar, and the three buttons at the foot."""

# Node name: (x0, y0, x1, y1) anchors on a portrait screen, by file.
MENU = {
    "TopBar": (0, 0.87, 1, 1),
    "Title": (0.2, 0.5, 0.8, 1),
    "MenuNotice": (0.25, 0.53, 0.79, 0.97),
    "IntroImage": (0.12, 0.56, 0.24, 0.94),
    "Badge": (0.06, 0.75, 0.06, 0.75),
    "WorldNine": (0.8, 0.56, 0.9, 0.94),
    "Loading": (1, 0.75, 1, 0.75),
    "DailyButton": (0.02, 0.08, 0.32, 0.46),
    "PlayerButton": (0.35, 0.08, 0.65, 0.46),
    "StatsButton": (0.68, 0.08, 0.98, 0.46),
    "Previous": (0.03, 0.2, 0.17, 0.255),
    "Next": (0.83, 0.2, 0.97, 0.255),
    "BestScore": (0.03, 0.165, 0.4, 0.195),
    "BottomBar": (0, 0, 1, 0.16),
    "StartButton": (0.02, 0.08, 0.33, 0.46),
    "OptionsButton": (0.345, 0.08, 0.655, 0.46),
    "BoardToggle": (0.67, 0.08, 0.98, 0.46),
}
# The seven world tabs in one row above the bar's buttons.
for _i, _world in enumerate([3, 4, 5, 6, 2, 7, 8]):
    MENU["World%d" % _world] = (0.02 + _i * 0.138, 0.56, 0.13 + _i * 0.138, 0.92)


def _wide_button(y0, y1, inset=0.015):
    """A landscape button of the middle two fifths, as wide as a thumb's
    reach on a portrait screen and shorter."""
    return (0.12, y0 + inset, 0.88, y1 - inset)


RESOURCES = {
    # Cut to the screen's width at the scenery's own proportions, so it
    # fills the space behind the tiles (its middle, with the course).
    "WorldScenery": (-0.43, 0.27, 1.43, 0.86),
    "WorldName": (0.2, 0.2, 0.8, 0.255),
    # The grid's tiles keep a margin inside it: their edges stand close to
    # the screen's.
    "Levels": (-0.024, 0.27, 1.014, 0.85),
    "StartTitle": (0.1, 0.74, 0.9, 0.84),
    "UnlockButton": _wide_button(0.56, 0.66),
    "LessonsButton": _wide_button(0.44, 0.54),
    # The weekly level's button shares its row with the card of its board's
    # best: the button on the left, the card on the right, apart.
    "WeeklyButton": (0.12, 0.335, 0.6, 0.405),
    "WeeklyCard": (0.63, 0.32, 0.88, 0.42),
    "WorldsButton": _wide_button(0.2, 0.3, 0.025),
    "QuickPlayButton": _wide_button(0.08, 0.18),
    "OptionsTitle": (0.1, 0.76, 0.9, 0.86),
    "OptionsWorlds": _wide_button(0.1, 0.2),
    # The player panel: the six types in two rows of three, the chosen
    # type's name and summary beside its square preview.
    "SidePanelTitle": (0.1, 0.76, 0.9, 0.84),
    "PlayerTypeName": (0.04, 0.32, 0.66, 0.37),
    "PlayerTypeSummary": (0.04, 0.27, 0.66, 0.32),
    "PreviewView": (0.68, 0.24, 0.96, 0.398),
    "SideWorlds": _wide_button(0.1, 0.2),
    "ExtraPanelTitle": (0.1, 0.76, 0.9, 0.84),
    "ExtraWorlds": _wide_button(0.1, 0.2),
    "ResumeButton": _wide_button(0.5, 0.6),
    "BackButton": _wide_button(0.36, 0.46),
    "BoardModePanel": (0.45, 0.275, 0.98, 0.52),
    "RatePanel": (0.05, 0.38, 0.95, 0.62),
    "RecordBanner": (0.05, 0.76, 0.95, 0.84),
    "RewardPickerBox": (0.04, 0.2, 0.96, 0.8),
    "GoalPanelBox": (0.04, 0.3, 0.96, 0.7),
}
for _i in range(6):
    _c, _r = _i % 3, _i // 3
    RESOURCES["PlayerType%d" % _i] = (0.05 + _c * 0.31, 0.58 - _r * 0.155, 0.33 + _c * 0.31, 0.72 - _r * 0.155)
# The options' toggles and the statistics' rows, across the screen.
for _i, _cls in enumerate(["Sound", "Music", "Vibration", "ClassicCamera"]):
    _y = 0.64 - _i * 0.09
    RESOURCES[_cls + "Option"] = (0.12, _y, 0.88, _y + 0.07)
for _i, _name in enumerate(["MenuCoins", "MenuPlayTime", "MenuRounds", "MenuKindSix", "MenuLevel"]):
    _y1 = 0.71 - _i * 0.04
    RESOURCES[_name + "Caption"] = (0.08, _y1 - 0.04, 0.5, _y1)
    RESOURCES[_name] = (0.5, _y1 - 0.04, 0.92, _y1)
for _i, _name in enumerate(["SpeedFactor", "OptionLevel0", "OptionLevel1", "OptionLevel2"]):
    _y1 = 0.45 - _i * 0.05
    RESOURCES[_name] = (0.08, _y1 - 0.05, 0.92, _y1)
# Their cards, one above the other, each heading above its rows.
RESOURCES["StatsPlayCard"] = (0.05, 0.5, 0.95, 0.755)
RESOURCES["StatsUpgradesCard"] = (0.05, 0.23, 0.95, 0.5)

ENTRY = {
    "Back": (0.03, 0.9, 0.33, 0.96),
    "Intro": (0.04, 0.12, 0.96, 0.86),
    "PlayButton": (0.2, 0.22, 0.8, 0.33),
    "EntryTabs": (0.03, 0.11, 0.97, 0.17),
    "EntryBoardPanel": (0.03, 0.02, 0.97, 0.1),
    # The cards one above the other, the boards' under their tabs and panel.
    "EntryTitle": (0, 0.87, 1, 1),
    "EntryStars": (0, 0.64, 1, 0.85),
    "EntryBestCard": (0, 0.43, 1, 0.62),
    "EntryBoards": (0, 0, 1, 0.185),
}

PANELS = {
    "ResultsTitle": (0.04, 0.9, 0.96, 0.965),
    "RecordSubmit": (0.72, 0.905, 0.95, 0.96),
    "ResultsStars": (0.04, 0.74, 0.96, 0.89),
    # On the stars' card, under the stars.
    "ResultsNewBest": (0.23, 0.04, 0.77, 0.27),
    "ResultsBestToBeat": (0.23, 0.04, 0.77, 0.27),
    "ResultsScore": (0.04, 0.63, 0.96, 0.73),
    "NameEntry": (0.04, 0.54, 0.96, 0.62),
    "ResultsTimes": (0.04, 0.33, 0.96, 0.53),
    "ResultsExperience": (0.04, 0.27, 0.96, 0.32),
    # The locked notice and the round's summary each on a row of their own:
    # side by side the notice runs into the summary.
    "LockedNotice": (0.04, 0.232, 0.96, 0.265),
    "Summary": (0.04, 0.198, 0.96, 0.23),
    "ResultsButtons": (0.04, 0.05, 0.96, 0.19),
    "Message": (0.05, 0.42, 0.95, 0.58),
    "Notice": (0.05, 0.42, 0.95, 0.58),
}

LAYOUTS = {"level0": MENU, "menu-resources.assets": RESOURCES, "level1": ENTRY, "panel-resources.assets": PANELS}


def lay_out(f):
    """Puts the portrait anchors of f's file on its named rects (every
    name must be one of the file's rects)."""
    for node, (x0, y0, x1, y1) in sorted(LAYOUTS.get(f.name, {}).items()):
        assert node in f.nodes, "%s has no rect %s" % (f.name, node)
        f.script(node, "Game.PortraitAnchors", {"portraitMin": {"x": x0, "y": y0}, "portraitMax": {"x": x1, "y": y1}}, suffix="Portrait")
    return f
