"""The game's board widgets, name entry, statistics labels and player-type
choice, placed into the scenes and prefabs that scripts/generate-game-menu.py
writes (it imports this module and passes its own helpers in)."""
import game_menu_art
import game_menu_looks

# The player types' colours, in index order (the preview shows them, and
# the type buttons' tiles in a darker tone under each type's craft).
TYPE_COLOURS = [(0.949, 0.404, 0.133), (0, 0.533, 0.325), (1, 0.922, 0.016), (0, 1, 1), (1, 0, 0), (0.5, 0.5, 0.5)]
LIGHT = (0.85, 0.88, 0.92)
INK = (0.08, 0.12, 0.2)


def string_listener(g, target, method, argument):
    entry = g.listener(target, method)
    entry["mode"] = 5
    entry["arguments"] = {"stringArgument": argument}
    return entry


def scripted_button(g, f, parent, name, r, caption, scripts, method, col, size, argument=None, fit=False):
    """A button whose click goes to a behaviour of its own object: the
    behaviour is listed before the button, which looks its listeners up as
    it wakes. fit keeps the caption inside the button's edges, shrunk as
    far as the button is narrow."""
    f.node(name, parent, r)
    img = game_menu_art.button_face(f, name, col)
    for class_name, fields, suffix in scripts:
        f.script(name, class_name, fields, suffix=suffix)
    f.script(name, "NorvaEngine.UI.Button", {"m_TargetGraphic": {"ref": img},
             "m_OnClick": {"m_PersistentListeners": {"m_Listeners": [
                 g.listener(name + scripts[0][2], method) if argument is None else string_listener(g, name + scripts[0][2], method, argument)] +
                 g.ui_sound(f, name, "UiClick")}}},
             suffix="Button")
    inset = g.stretch(0.04, 0.05, 0.96, 0.95) if fit else g.stretch(0, 0, 1, 1)
    g.label(f, name, name + "Caption", inset, caption, size, g.colour(*INK), fit=fit)
    return name


def board(g, f, parent, prefix, tabs_rect, panel_rect, size=12, holders=False):
    """Three tabs (own best, board 1, board 2) over a board panel whose
    title and value start as the level's local best. With holders, a row
    under them holds both remote boards' holders and times at once."""
    col = g.colour
    tabs = prefix + "Tabs"
    f.node(tabs, parent, g.stretch(*tabs_rect))
    # The canvas keeps pixel sizes, so on a small screen a third of the row
    # is narrower than a caption at its full size: each caption shrinks to
    # fit its own tab instead of running over its neighbours.
    for i, (cls, caption) in enumerate([("LocalBoardTab", "Best"), ("Board1Tab", "Board 1"), ("Board2Tab", "Board 2")]):
        scripted_button(g, f, tabs, prefix + cls, g.stretch(0.01 + i * 0.33, 0.05, 0.32 + i * 0.33, 0.95), caption,
                        [("Game." + cls, {"highlightColor": col(0.45, 0.75, 1)}, "Tab")], "Click", col(*LIGHT), size, fit=True)
    panel = prefix + "BoardPanel"
    f.node(panel, parent, g.stretch(*panel_rect))
    g.image(f, panel, col(0.1, 0.14, 0.24), raycast=False)
    f.script(panel, "Game.BoardPanel", suffix="Panel")
    # A name may be of the 32 characters a board keeps: the title shrinks to
    # fit its box as the holders do.
    y0 = 0.6 if holders else 0
    g.label(f, panel, prefix + "BoardTitle", g.stretch(0.02, y0, 0.72, 1), "", size - 1 if holders else size, extra=["Game.BoardTitleLabel", "Game.BestNameLabel"], align=3,
            fit=True)
    g.label(f, panel, prefix + "BoardValue", g.stretch(0.72, y0, 0.98, 1), "", size, g.LEVEL, ["Game.BoardValueLabel", "Game.BestTimeLabel"], align=5,
            fit=True)
    if holders:
        # Each board on a row of its own, its holder's name across most of it.
        for i in (1, 2):
            y1 = y0 - (i - 1) * y0 / 2
            r = (y1 - y0 / 2 + 0.01, y1 - 0.01)
            g.label(f, panel, "%sBoard%dCaption" % (prefix, i), g.stretch(0.02, r[0], 0.16, r[1]), "Board %d" % i, size - 3, col(0.6, 0.66, 0.78),
                    align=3, fit=True)
            g.label(f, panel, "%sBoard%dHolder" % (prefix, i), g.stretch(0.17, r[0], 0.78, r[1]), "", size - 3, col(*LIGHT),
                    ["Game.Board%dNameLabel" % i], align=3, fit=True)
            g.label(f, panel, "%sBoard%dTime" % (prefix, i), g.stretch(0.78, r[0], 0.98, r[1]), "", size - 3, g.LEVEL,
                    ["Game.Board%dTimeLabel" % i], align=5, fit=True)


def name_entry(g, f, parent, r):
    """The three-symbol name entry with its step, move and erase keys, and
    the button that sends the round's time under the name (the whole panel
    goes once it is sent)."""
    col = g.colour
    entry = "NameEntry"
    f.node(entry, parent, g.stretch(*r))
    # Only the keys take touches here.
    game_menu_art.card_face(f, entry, g.PANEL, raycast=False)
    f.script(entry, "Game.PlayerNameEntry", suffix="Entry")
    f.script(entry, "Game.BoardSubmitPanelMark", suffix="Mark")
    for i in range(3):
        g.label(f, entry, "NameSlot%d" % i, g.stretch(0.02 + i * 0.12, 0.35, 0.13 + i * 0.12, 0.95), "-", 16)
        f.script("NameSlot%d" % i, "Game.NameSlotLabel", {"index": i}, suffix="Slot")
        g.label(f, entry, "NameCursor%d" % i, g.stretch(0.02 + i * 0.12, 0.05, 0.13 + i * 0.12, 0.35), "", 12, g.LEVEL)
        f.script("NameCursor%d" % i, "Game.NameCursorMarker", {"index": i}, suffix="Marker")
    keys = [("NameUp", "+", (0.39, 0.5, 0.52, 0.95), "NextSymbol"), ("NameDown", "-", (0.39, 0.05, 0.52, 0.48), "PreviousSymbol"),
            ("NameLeft", "<", (0.54, 0.5, 0.67, 0.95), "MoveLeft"), ("NameRight", ">", (0.54, 0.05, 0.67, 0.48), "MoveRight")]
    for name, caption, r, method in keys:
        g.button(f, entry, name, g.stretch(*r), caption, [g.listener("NameEntryEntry", method)], col=col(*LIGHT), caption_col=col(*INK), size=12)
    # The erase key carries the entry's key router.
    scripted_button(g, f, entry, "NameErase", g.stretch(0.69, 0.5, 0.82, 0.95), "Del", [("Game.KeyRouter", {"keyText": ""}, "Router")], "Press",
                    col(*LIGHT), 10, argument="Erase")
    scripted_button(g, f, entry, "NameSend", g.stretch(0.69, 0.05, 0.98, 0.48), "Send", [("Game.BoardSubmitButton", None, "Submit")], "Click",
                    g.LEVEL, 10)


def union(a, b):
    """The rect (x0, y0, x1, y1) that covers rects a and b."""
    return (min(a[0], b[0]), min(a[1], b[1]), max(a[2], b[2]), max(a[3], b[3]))


def results_widgets(g, f, screen, times, score):
    """The results screen's boards, name entry, record offer and summary."""
    col = g.colour
    board(g, f, times, "Results", (0.02, 0.36, 0.98, 0.64), (0.02, 0.02, 0.98, 0.34), holders=True)
    # The board's title is also the level's best holder, so the name just
    # sent shows there.
    f.script("ResultsBoardTitle", "Game.LocalBestNameLabel", suffix="Holder")
    # The score shares its row with the name entry.
    score_rect = next(o for o in f.objects if o["name"] == score + "T")["fields"]
    score_rect["m_AnchorMax"] = g.v2(0.5, 0.8)
    entry_rect = (0.52, 0.64, 0.9, 0.8)
    name_entry(g, f, "Backdrop", entry_rect)
    # Once the name is sent (or after a round that is not booked, which
    # offers none) the score takes the entry's place too: its row, or on a
    # portrait screen the entry's row under it.
    portrait = g.game_portrait.PANELS
    f.script(score, "Game.FreedPlaceFiller", {"neighbour": {"ref": "NameEntry"},
             "freedMin": g.v2(score_rect["m_AnchorMin"]["x"], score_rect["m_AnchorMin"]["y"]), "freedMax": g.v2(entry_rect[2], entry_rect[3]),
             "freedPortraitMin": g.v2(*union(portrait[score], portrait["NameEntry"])[:2]),
             "freedPortraitMax": g.v2(*union(portrait[score], portrait["NameEntry"])[2:])}, suffix="Filler")
    # Offered only after a round that beat a remote board.
    offer = "RecordSubmit"
    f.node(offer, screen, g.stretch(0.7, 0.84, 0.89, 0.94))
    g.image(f, offer, g.LEVEL)
    f.script(offer, "Game.RecordSubmitPanel", suffix="Panel")
    f.script(offer, "NorvaEngine.UI.Button", {"m_TargetGraphic": {"ref": offer + "Image"},
             "m_OnClick": {"m_PersistentListeners": {"m_Listeners": [g.listener(offer + "Panel", "Submit")]}}}, suffix="Button")
    g.label(f, offer, offer + "Caption", g.stretch(0.04, 0.05, 0.96, 0.95), "Submit record", 10, col(*INK), fit=True)
    # The notice shares its row with the round's summary. The row reaches
    # down to the buttons: a notice of two lines keeps its letters' tails
    # inside it.
    notice = next(o for o in f.objects if o["name"] == "LockedNoticeT")["fields"]
    notice["m_AnchorMin"] = g.v2(0.1, 0.2)
    notice["m_AnchorMax"] = g.v2(0.5, 0.265)
    # After a round that took many kinds of pickup the summary is long: it
    # wraps and shrinks inside its box, clear of the notice beside it.
    g.label(f, "Backdrop", "Summary", g.stretch(0.52, 0.2, 0.96, 0.265), "", 9, extra=["Game.ResultsSummaryLabel"], align=5, fit=True)


def stat_rows(g, f, parent, rows, x0, x1, top, step, size=14):
    for i, (caption, name, cls, fields) in enumerate(rows):
        y1 = top - i * step
        g.label(f, parent, name + "Caption", g.stretch(x0, y1 - step, (x0 + x1) / 2, y1), caption, size, align=3)
        g.label(f, parent, name, g.stretch((x0 + x1) / 2, y1 - step, x1, y1), "", size, g.LEVEL, align=5)
        f.script(name, "Game." + cls, fields, suffix="Label")


def result_panels(g, f):
    """The two panels a results screen can spawn over itself: the round's
    items and the player's lifetime statistics."""
    a = "ResultPanelA"
    f.node(a, None, g.stretch(0, 0, 1, 1))
    g.image(f, a, g.PANEL)
    f.script(a, "Game.ResultPanelA", suffix="Main")
    g.label(f, a, "PanelASummary", g.stretch(0.05, 0.8, 0.95, 0.95), "", 12, extra=["Game.ResultsSummaryLabel"])
    stat_rows(g, f, a, [("Items", "TripleCount", "TripleCountLabel", None), ("Item points", "TriplePoints", "TriplePointsLabel", None),
                        ("Targets", "PairCount", "PairCountLabel", None), ("Target points", "PairPoints", "PairPointsLabel", None)],
              0.1, 0.9, 0.75, 0.15)
    b = "ResultPanelB"
    f.node(b, None, g.stretch(0, 0, 1, 1))
    g.image(f, b, g.PANEL)
    f.script(b, "Game.ResultPanelB", suffix="Main")
    stat_rows(g, f, b, LIFETIME_ROWS, 0.1, 0.9, 0.9, 0.15)


LIFETIME_ROWS = [("Points banked", "PanelCoins", "CoinsLabel", None), ("Play time", "PanelPlayTime", "PlayTimeLabel", None),
                 ("Rounds", "PanelRounds", "RoundsPlayedLabel", None), ("Coins collected", "PanelKindSix", "KindSixTotalLabel", None),
                 ("Player level", "PanelLevel", "PlayerLevelLabel", {"prefix": ""})]


def entry_widgets(g, f, intro, best):
    """The entry scene's boards (on their card at the intro's foot) and, on
    the best card, the level's own best time and the board mode's."""
    board(g, f, intro, "Entry", (0.02, 0.1, 0.48, 0.18), (0.5, 0.02, 0.98, 0.18))
    # Gone (with a log line) while the level has no best time.
    g.label(f, best, "EntryBest", g.stretch(0.05, 0.5, 0.95, 0.77), "", 24, g.LEVEL, ["Game.LocalBestTimeLabel"], fit=True)
    f.node("ModeBest", best, g.stretch(0.05, 0.29, 0.95, 0.5))
    text = g.text(f, "ModeBest", "", 16, g.colour(0.82, 0.9, 0.97), fit=True)
    f.script("ModeBest", "Game.ModeBestTimeLabel", {"label": {"ref": text}, "prefix": "Best: "}, suffix="Label")


def set_text(f, name, value):
    next(o for o in f.objects if o["name"] == name + "Text")["fields"]["m_Text"] = value


def menu_panels(g, f):
    """The side panel chooses the player type; the extra panel shows the
    player's statistics and upgrade levels; beside the start panel's weekly
    level its board 2 holder and time."""
    col = g.colour
    # The weekly board's holder and time on a card of their own under a
    # heading, as the statistics' cards are: bare, the time's dash stood
    # alone beside the button.
    weekly = "WeeklyCard"
    f.node(weekly, "StartPanel", g.stretch(0.72, 0.31, 0.93, 0.43))
    game_menu_art.card_face(f, weekly, g.PANEL, raycast=False)
    g.label(f, weekly, "WeeklyHeading", g.stretch(0.05, 0.66, 0.95, 0.96), "Weekly best", 11, col(0.62, 0.72, 0.86), fit=True)
    g.label(f, weekly, "WeeklyHolder", g.stretch(0.05, 0.36, 0.95, 0.66), "", 12, extra=["Game.WeeklyBoardNameLabel"], fit=True)
    g.label(f, weekly, "WeeklyTime", g.stretch(0.05, 0.04, 0.95, 0.38), "", 16, g.LEVEL, ["Game.WeeklyBoardTimeLabel"])
    side = "SidePanel"
    set_text(f, side + "Title", "Player")
    f.script(side, "Game.WorldReselector", suffix="Reselector")
    for i in range(6):
        name = "PlayerType%d" % i
        f.node(name, side, g.stretch(0.05 + i * 0.15, 0.5, 0.18 + i * 0.15, 0.66))
        img = g.image(f, name, col(0, 0, 0))
        f.script(name, "Game.PlayerTypeButton", {"typeIndex": i}, suffix="Type")
        f.script(name, "NorvaEngine.UI.Button", {"m_TargetGraphic": {"ref": img}, "m_Transition": 0,
                 "m_OnClick": {"m_PersistentListeners": {"m_Listeners": [g.listener(name + "Type", "Click")]}}}, suffix="Button")
        # The type's own craft, as it flies in play, on a dark tile of its colour.
        f.node(name + "Swatch", name, g.stretch(0.12, 0.12, 0.88, 0.88))
        g.image(f, name + "Swatch", col(*(round(0.12 + 0.3 * c, 4) for c in TYPE_COLOURS[i])), raycast=False)
        f.node(name + "Craft", name + "Swatch", g.stretch(0.1, 0.08, 0.9, 0.92))
        game_menu_art.vector_image(f, name + "Craft", game_menu_art.craft(f, i), col(1, 1, 1))
        lock = name + "Lock"
        f.node(lock, name, g.stretch(0, 0, 1, 1))
        g.image(f, lock, col(0.1, 0.1, 0.12, 0.8), raycast=False)
        f.script(lock, "Game.PlayerTypeLock", suffix="Lock")
        g.label(f, lock, lock + "Text", g.stretch(0, 0, 1, 1), "", 9)
    # Left of the preview.
    g.label(f, side, "PlayerTypeName", g.stretch(0.06, 0.38, 0.78, 0.48), "", 18, extra=["Game.PlayerTypeNameLabel"])
    g.label(f, side, "PlayerTypeSummary", g.stretch(0.04, 0.28, 0.78, 0.38), "", 12, extra=["Game.PlayerTypeSummaryLabel"])
    preview_stage(g, f, side)
    g.button(f, side, "SideWorlds", g.stretch(0.3, 0.14, 0.7, 0.24), "Worlds", [g.listener("SidePanelReselector", "Reselect")])
    extra = "ExtraPanel"
    set_text(f, extra + "Title", "Statistics")
    f.script(extra, "Game.WorldReselector", suffix="Reselector")
    game_menu_looks.stats_cards(g, f, extra)
    stat_rows(g, f, extra, [(c, "Menu" + n[5:], cls, fields) for c, n, cls, fields in LIFETIME_ROWS], 0.07, 0.47, 0.61, 0.066)
    for i, (name, cls) in enumerate([("SpeedFactor", "SpeedFactorLabel"), ("OptionLevel0", "OptionLevel0Label"),
                                     ("OptionLevel1", "OptionLevel1Label"), ("OptionLevel2", "OptionLevel2Label")]):
        f.node(name, extra, g.stretch(0.57, 0.544 - i * 0.066, 0.93, 0.61 - i * 0.066))
        g.text(f, name, "", 14, align=3)
        f.script(name, "Game." + cls, suffix="Label")
    g.button(f, extra, "ExtraWorlds", g.stretch(0.3, 0.14, 0.7, 0.24), "Worlds", [g.listener("ExtraPanelReselector", "Reselect")])


def preview_stage(g, f, side):
    """The chosen type's preview object is a sprite, which the camera draws
    under the screen's UI: it goes on a stage of its own (the preview's
    copy is put beside the preview behaviour), whose camera draws it into a
    small texture that an image of the panel shows over the panel, right of
    the type's name and summary. The stage's camera moves with the panel."""
    col = g.colour
    f.node("PreviewView", side, g.stretch(0.8, 0.27, 0.94, 0.49))
    f.comp("PreviewView", "CanvasRenderer", "R")
    f.script("PreviewView", "NorvaEngine.UI.RawImage", {"m_Color": col(1, 1, 1), "m_RaycastTarget": False, "m_Texture": {"ref": "PreviewTexture"},
                                                        "m_UVRect": {"x": 0, "y": 0, "width": 1, "height": 1}}, suffix="View")
    stage = "PreviewStage"
    f.node(stage, side)
    f.node("PlayerTypePreview", stage)
    f.script("PlayerTypePreview", "Game.PlayerTypePreview", suffix="Preview")
    f.node("PreviewCamera", stage)
    next(o for o in f.objects if o["name"] == "PreviewCameraT")["fields"]["m_LocalPosition"] = {"x": 0, "y": 0, "z": -10}
    # Cleared to nothing, so the panel shows round the preview.
    f.comp("PreviewCamera", "Camera", "Camera", {"m_Enabled": True, "m_ClearFlags": 2, "m_BackGroundColor": col(0, 0, 0, 0), "m_Depth": -1,
                                                 "m_TargetTexture": {"ref": "PreviewTexture"}, "orthographic": True,
                                                 "orthographic size": PREVIEW_VIEW, "near clip plane": 0.3, "far clip plane": 20})


# Half the height the preview camera sees, in the units of the preview's
# sprite (PREVIEW_SPRITE pixels at 100 a unit, so it fills four fifths).
PREVIEW_SPRITE = 32
PREVIEW_VIEW = PREVIEW_SPRITE / 100.0 / 2 / 0.8


def preview_texture(f):
    f.add("RenderTexture", "PreviewTexture", {"m_Name": "PreviewTexture", "m_Width": 64, "m_Height": 64, "m_AntiAliasing": 1, "m_DepthFormat": 2,
                                              "m_ColorFormat": 0, "m_MipMap": False, "m_GenerateMips": False, "m_SRGB": False,
                                              "m_TextureSettings": {"m_FilterMode": 1, "m_Aniso": 0, "m_MipBias": 0, "m_WrapMode": 1}})


def menu_buttons(g, f):
    """The top bar's buttons that open the player and statistics panels, on
    its right beside the loading indicator."""
    col = g.colour
    for i, (name, caption, method) in enumerate([("PlayerButton", "Player", "OpenSidePanel"), ("StatsButton", "Stats", "OpenExtraPanel")]):
        g.button(f, "TopBar", name, g.stretch(0.7 + i * 0.11, 0.15, 0.8 + i * 0.11, 0.85), caption,
                 [g.listener("MenuWorldPanelNavigator", method)], col=col(*LIGHT), caption_col=col(*INK), size=12)
