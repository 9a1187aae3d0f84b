#!/usr/bin/env python3
"""Writes the menu side of Content/game: the menu, entry, intermediate and
navigator scenes, the menu's resource prefabs (menu-resources.json) and the
panels shown over the play scene (panels/panel-resources.json). The
scenes are many near-identical UI objects, so they are described here once.
Run from the repository root; --check compares instead of writing and fails
when a file is not current; --probe-variant DIR writes the whole content with
the test build's menu probe in the menu scene into DIR."""
import json
import math
import os
import sys

import game_animation
import game_entry
import game_menu_art
import game_menu_legacy
import game_menu_life
import game_menu_looks
import game_widgets
import game_menu_visuals
import game_placements
import game_portrait

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Tools", "content", "game-course"))
import particle_systems  # noqa: E402

OUT = "Content/game"
BUILTIN = "Library/norva default resources"
# The UI texts' font, a dynamic font of the menu resources (scene data can
# not name the built-in one).
FONT = {"ref": "MenuFont", "file": "menu-resources.assets"}
SPLASH_TEXTURE = {"m_FileID": 1, "m_PathID": 10403}
# The built-in sprite shader.
SPRITE_SHADER = 10750
RESOURCES = "menu-resources.assets"
# The panels shown over the play scene: a content folder of their own, so
# the play scene's test bundles, which hold no menu, have them too.
PANELS = "panel-resources.assets"
UI_LAYER = 5


def colour(r, g, b, a=1.0):
    return {"r": r, "g": g, "b": b, "a": a}


def v2(x, y):
    return {"x": x, "y": y}


class File:
    def __init__(self, name):
        self.name = name
        self.objects = []
        self.path_id = 0
        self.nodes = {}
        self.names = set()
        # The font object of this file, when it has its own.
        self.font = None

    def add(self, cls, name, fields=None, **extra):
        assert name not in self.names, name
        self.names.add(name)
        self.path_id += 1
        entry = {"class": cls, "pathID": self.path_id, "name": name}
        if fields is not None:
            entry["fields"] = fields
        entry.update(extra)
        self.objects.append(entry)
        return entry

    # A game object with a transform (a rectangle on the UI layer when
    # rect is given); components are listed when the file is written.
    def node(self, name, parent=None, rect=None, layer=UI_LAYER, active=True):
        go = self.add("GameObject", name, {"m_Name": name, "m_IsActive": active, "m_Layer": layer if rect else 0})
        fields = {"m_GameObject": {"ref": name}}
        if rect:
            fields.update(rect)
        if parent:
            fields["m_Father"] = {"ref": parent + "T"}
            self.nodes[parent]["children"].append(name + "T")
        self.add("RectTransform" if rect else "Transform", name + "T", fields)
        self.nodes[name] = {"go": go, "components": [name + "T"], "children": []}
        return name

    def comp(self, node, cls, suffix, fields=None):
        name = node + suffix
        f = {"m_GameObject": {"ref": node}}
        if cls != "CanvasRenderer" and cls != "Camera" and cls != "Canvas":
            pass
        if fields:
            f.update(fields)
        self.add(cls, name, f)
        self.nodes[node]["components"].append(name)
        return name

    def script(self, node, class_name, fields=None, suffix=None):
        f = {"m_Enabled": True, "m_Script": {"class": class_name}}
        if fields:
            f.update(fields)
        return self.comp(node, "ManagedBehaviour", suffix or class_name.split(".")[-1], f)

    def write(self):
        self.check_plain_images()
        for node in self.nodes.values():
            node["go"]["fields"]["m_Component"] = [{"component": {"ref": c}} for c in node["components"]]
            if node["children"]:
                transform = next(o for o in self.objects if o["name"] == node["components"][0])
                transform["fields"]["m_Children"] = [{"ref": c} for c in node["children"]]
        lines = ['{', '  "file": %s,' % json.dumps(self.name), '  "externals": [%s],' % json.dumps(BUILTIN), '  "objects": [']
        lines.append(",\n".join("    " + json.dumps(o) for o in self.objects))
        lines += ['  ]', '}']
        return "\n".join(lines) + "\n"

    def check_plain_images(self):
        """The interface art's plain-colour material does not clip: no image
        drawn with it may lie under a rectangle mask."""
        by_name = {o["name"]: o for o in self.objects}
        father = {child[:-1]: name for name, node in self.nodes.items() for child in node["children"]}

        def script_of(component):
            return by_name[component].get("fields", {}).get("m_Script", {}).get("class")

        for name, node in self.nodes.items():
            plain = any(script_of(c) == "VectorGraphics.SVGImage" and by_name[c]["fields"].get("m_Material") == game_menu_art.art.UI_PLAIN_MATERIAL
                        for c in node["components"])
            above = father.get(name)
            while plain and above is not None:
                if any(script_of(c) == "NorvaEngine.UI.RectMask2D" for c in self.nodes[above]["components"]):
                    raise SystemExit("%s: the image %s lies under the rectangle mask of %s, which its plain material cannot clip"
                                     % (self.name, name, above))
                above = father.get(above)


def rect(amin, amax, pos=(0, 0), size=(0, 0), pivot=(0.5, 0.5)):
    return {"m_AnchorMin": v2(*amin), "m_AnchorMax": v2(*amax), "m_AnchoredPosition": v2(*pos),
            "m_SizeDelta": v2(*size), "m_Pivot": v2(*pivot)}


def stretch(x0, y0, x1, y1):
    return rect((x0, y0), (x1, y1))


def listener(target, method, argument=None):
    entry = {"instance": {"ref": target}, "methodName": method, "mode": 1, "m_CallState": 2}
    if argument is not None:
        entry["mode"] = 3
        entry["arguments"] = {"intArgument": argument}
    return entry


def text(f, node, value, size=16, col=colour(1, 1, 1), align=4, wrap=False, fit=False):
    """A UI text; fit shrinks it (down to 6) until it fits its box, for the
    boxes that are small on small screens (the canvas keeps pixel sizes)."""
    f.comp(node, "CanvasRenderer", "R")
    return f.script(node, "NorvaEngine.UI.Text", {
        "m_Color": col, "m_RaycastTarget": False, "m_Text": value,
        "m_FontData": {"m_Font": {"ref": f.font} if f.font else FONT, "m_FontSize": size, "m_FontStyle": 0, "m_BestFit": fit,
                       "m_MinSize": 6 if fit else 8, "m_MaxSize": size if fit else 40, "m_Alignment": align, "m_AlignByGeometry": False,
                       "m_RichText": False, "m_HorizontalOverflow": 0 if wrap or fit else 1, "m_VerticalOverflow": 0 if fit else 1,
                       "m_LineSpacing": 1}}, suffix="Text")


def image(f, node, col, raycast=True, sprite=None):
    f.comp(node, "CanvasRenderer", "R")
    fields = {"m_Color": col, "m_RaycastTarget": raycast}
    if sprite:
        fields["m_Sprite"] = sprite
    return f.script(node, "NorvaEngine.UI.Image", fields, suffix="Image")


def label(f, parent, name, r, value, size=16, col=colour(1, 1, 1), extra=None, align=4, fit=False):
    f.node(name, parent, r)
    text(f, name, value, size, col, align, fit=fit)
    for class_name in extra or []:
        f.script(name, class_name)
    return name


# The selected (and pointed-at) button is warmed to gold, so the one that
# keys and controllers act on stands out.
SELECTED_TINT = {"m_NormalColor": colour(1, 1, 1), "m_HighlightedColor": colour(1, 0.86, 0.45), "m_PressedColor": colour(0.78, 0.78, 0.78),
                 "m_DisabledColor": colour(0.78, 0.78, 0.78, 0.5), "m_ColorMultiplier": 1, "m_FadeDuration": 0.1}


# The menus' sounds (Tools/sounds/generate-game-sounds.py synthesises them),
# clips of the menu resources.
UI_SOUNDS = {"UiClick": "audio/ui-click.wav", "UiToggle": "audio/ui-toggle.wav", "UiPanel": "audio/ui-panel.wav"}


def ui_sound(f, node, clip, on_start=False):
    """The node's sound (its own audio source), heard under the sound
    option; returns the listener that plays it. The panels over the play
    scene, a content folder of their own, hold their own click."""
    ref = {"ref": clip} if f.name in (RESOURCES, PANELS) else {"ref": clip, "file": RESOURCES}
    f.comp(node, "AudioSource", "Source", {"m_Enabled": True, "m_audioClip": ref, "m_PlayOnAwake": False, "m_Volume": 0.8, "m_Pitch": 1,
                                           "Loop": False})
    f.script(node, "Game.UiSound", {"playOnStart": on_start}, suffix="Sound")
    return [listener(node + "Sound", "Play")]


def button(f, parent, name, r, caption, listeners, col=colour(0.85, 0.88, 0.92), caption_col=colour(0.08, 0.12, 0.2), size=16):
    f.node(name, parent, r)
    listeners = listeners + ui_sound(f, name, "UiClick")
    # A white rounded face in a grey rim, tinted in the button's colour.
    img = game_menu_art.vector_image(f, name, game_menu_art.panel(f, "button", "#ffffff", "#9aa9c0"), col, raycast=True, sliced=True)
    f.script(name, "NorvaEngine.UI.Button", {"m_TargetGraphic": {"ref": img}, "m_Colors": SELECTED_TINT,
                                              "m_OnClick": {"m_PersistentListeners": {"m_Listeners": listeners}}},
             suffix="Button")
    if caption:
        label(f, name, name + "Caption", stretch(0, 0, 1, 1), caption, size, caption_col)
    return name


def explicit_navigation(f, links):
    """The arrows walk between the named buttons only (name -> {way: name}):
    a screen laid over the menu keeps the selection on its own buttons, where
    the automatic walk would reach the ones behind it."""
    ways = {"up": "m_SelectOnUp", "down": "m_SelectOnDown", "left": "m_SelectOnLeft", "right": "m_SelectOnRight"}
    for name, targets in links.items():
        nav = {"m_Mode": 4}
        nav.update({ways[w]: {"ref": t + "Button"} for w, t in targets.items()})
        next(o for o in f.objects if o["name"] == name + "Button")["fields"]["m_Navigation"] = nav


def canvas(f, name="Canvas"):
    f.node(name, None, rect((0, 0), (0, 0)))
    f.comp(name, "Canvas", "Canvas", {"m_Enabled": True, "m_RenderMode": 0})
    f.script(name, "NorvaEngine.UI.GraphicRaycaster")
    # Constant pixel size: the panels stretch over the screen by their
    # anchors, so they lay out at any window size.
    f.script(name, "NorvaEngine.UI.CanvasScaler", {"m_UiScaleMode": 0, "m_ScaleFactor": 1})
    return name


NAVIGATION_AXES = {"m_HorizontalAxis": "Horizontal", "m_VerticalAxis": "Vertical", "m_SubmitButton": "Submit", "m_CancelButton": "Cancel"}


def scene_basics(f, background):
    f.node("GameServices")
    f.script("GameServices", "Game.GameServicesInstaller")
    f.node("Main Camera")
    f.nodes["Main Camera"]["go"]["fields"]["m_Tag"] = 5
    f.comp("Main Camera", "Camera", "Camera", {"m_Enabled": True, "m_ClearFlags": 2, "m_BackGroundColor": background,
                                                "orthographic": True, "orthographic size": 5, "near clip plane": 0.3,
                                                "far clip plane": 100})
    f.node("EventSystem")
    f.script("EventSystem", "NorvaEngine.UI.EventSystem")
    # The axes that move the keyboard's and the controller's selection.
    f.script("EventSystem", "NorvaEngine.UI.StandaloneInputModule", NAVIGATION_AXES)


NAVY = colour(0.06, 0.1, 0.18)
BAR = colour(0.1, 0.32, 0.42)
LEVEL = colour(0.93, 0.76, 0.25)
# A locked level is frosted: a pale blue wash over its face, under which
# its dark number still reads.
LOCK = colour(0.62, 0.72, 0.86, 0.72)
PANEL = colour(0.16, 0.22, 0.34)


def menu_scene(probe=False):
    f = File("level0")
    scene_basics(f, NAVY)
    if probe:
        f.node("Probe")
        f.script("Probe", "Game.MenuProbe")
        # The label fit check's probe (inert without -labelFit): every panel
        # these files make, by its resource path.
        f.script("Probe", "Game.LabelFitProbe", {"panels": ",".join(panel_paths())})
        game_menu_visuals.probe(f)
    c = canvas(f)
    f.node("TopBar", c, stretch(0, 0.86, 1, 1))
    image(f, "TopBar", BAR)
    label(f, "TopBar", "Title", stretch(0.1, 0, 0.9, 1), "Norva Drift", 22)
    game_menu_legacy.title_entrance(sys.modules[__name__], f, "Title", "TopBar")
    game_widgets.menu_buttons(sys.modules[__name__], f)
    game_menu_visuals.intro_image(f, "TopBar", stretch(0.29, 0.1, 0.35, 0.9), RESOURCES)
    f.node("Loading", "TopBar", rect((1, 0.5), (1, 0.5), (-24, 0), (32, 32)))
    image(f, "Loading", colour(1, 1, 1), raycast=False, sprite={"ref": "LoadingSprite3", "file": RESOURCES})
    f.script("Loading", "Game.SpriteCycler", {"sprites": [{"ref": "LoadingSprite%d" % i, "file": RESOURCES} for i in range(4)]})
    f.script("Loading", "Game.LoadingIndicator")
    f.node("Arrows", c, stretch(0, 0, 1, 1))
    f.script("Arrows", "Game.WorldStepButtons")
    button(f, "Arrows", "Previous", stretch(0.01, 0.4, 0.08, 0.6), "<", [listener("ArrowsWorldStepButtons", "Previous")], size=24)
    button(f, "Arrows", "Next", stretch(0.92, 0.4, 0.99, 0.6), ">", [listener("ArrowsWorldStepButtons", "Next")], size=24)
    f.node("BottomBar", c, stretch(0, 0, 1, 0.12))
    image(f, "BottomBar", BAR)
    # The world buttons in carousel order, numbered by their place in it (the
    # player's first world is "1"); the shown world's lights up: its image
    # shows the lit face (gold in a light rim) under its number, the others
    # no sprite (the plain light of the bar's buttons).
    for i, world in enumerate([3, 4, 5, 6, 2, 7, 8]):
        name = "World%d" % world
        f.node(name, "BottomBar", stretch(0.01 + i * 0.06, 0.15, 0.065 + i * 0.06, 0.85))
        img = image(f, name, colour(0.85, 0.88, 0.92), sprite={"ref": "WorldLitSprite", "file": RESOURCES})
        f.script(name, "Game.WorldButton", {"worldNumber": world})
        f.script(name, "Game.SpriteToggle")
        f.script(name, "NorvaEngine.UI.Button", {"m_TargetGraphic": {"ref": img},
                 "m_OnClick": {"m_PersistentListeners": {"m_Listeners": [listener("MenuWorldPanelNavigator", "OpenWorld%d" % world)] +
                                                         ui_sound(f, name, "UiClick")}}},
                 suffix="Button")
        label(f, name, name + "Caption", stretch(0, 0, 1, 1), str(i + 1), 14, colour(0.08, 0.12, 0.2))
    goal_layer(f, c)
    button(f, "BottomBar", "StartButton", stretch(0.45, 0.15, 0.62, 0.85), "Start", [listener("MenuWorldPanelNavigator", "OpenStartPanel")])
    button(f, "BottomBar", "OptionsButton", stretch(0.63, 0.15, 0.8, 0.85), "Options",
           [listener("MenuWorldPanelNavigator", "ResumeAndOpenGuardedPanel")])
    f.node("BoardToggle", "BottomBar", stretch(0.81, 0.15, 0.98, 0.85))
    game_menu_art.vector_image(f, "BoardToggle", game_menu_art.panel(f, "button", "#ffffff", "#9aa9c0"), colour(0.85, 0.88, 0.92), raycast=True, sliced=True)
    f.script("BoardToggle", "Game.BoardModePanelToggle")
    f.script("BoardToggle", "NorvaEngine.UI.Button", {"m_TargetGraphic": {"ref": "BoardToggleImage"},
             "m_OnClick": {"m_PersistentListeners": {"m_Listeners": [listener("BoardToggleBoardModePanelToggle", "Click")] +
                                                     ui_sound(f, "BoardToggle", "UiClick")}}}, suffix="Button")
    label(f, "BoardToggle", "BoardToggleCaption", stretch(0, 0, 1, 1), "Boards", 16, colour(0.08, 0.12, 0.2))
    # Started after the canvas's objects (the world buttons keep their
    # sprite before the first panel lights one). The navigator starts
    # first: the controller's start asks it for the first panel, which
    # needs the navigator's menu reference.
    f.node("Menu")
    f.script("Menu", "Game.WorldPanelNavigator")
    f.script("Menu", "Game.MainMenuController")
    f.node("Sparkle")
    f.script("Sparkle", "Game.TouchSparkle")
    particle_systems.menu_sparkle(f, "Sparkle")
    # The menu plays the first music set; the play scene's switch to the
    # same set keeps it playing on.
    f.node("Music")
    f.script("Music", "Game.MusicSetSwitch", {"musicSet": 0})
    # Keys and controllers start on Start.
    f.script("StartButton", "Game.SelectOnShow", suffix="Select")
    game_menu_life.ping(sys.modules[__name__], f, "StartButton")
    game_placements.menu_top_bar(sys.modules[__name__], f, "TopBar", c)
    game_placements.menu_markers(f)
    game_placements.menu_camera(sys.modules[__name__], f, "Main Camera")
    game_placements.menu_flashes(sys.modules[__name__], f)
    game_placements.menu_world_nine(sys.modules[__name__], f, "TopBar")
    game_menu_visuals.intro(f, ["IntroImage", "Badge"], {"ref": "IntroActorController", "file": game_animation.FILE})
    return f


def panel_root(f, name, markers, background=None):
    f.node(name, None, stretch(0, 0, 1, 1))
    if background:
        image(f, name, background)
        game_menu_looks.panel_card(sys.modules[__name__], f, name)
    f.script(name, "Game.MenuPanel")
    ui_sound(f, name, "UiPanel", on_start=True)
    for m in markers:
        f.script(name, m)
    return name


def level_button(f, parent, n):
    col, row = (n - 1) % 3, (n - 1) // 3
    # The tiles keep inside the scenery, which keeps its drawing's shape:
    # on a wide screen it is narrower than the grid's box.
    x0, y1 = 0.07 + col * 0.3, 0.98 - row * 0.33
    name = "Level%d" % n
    # The tile breathes in its place: the holder swells and settles, the
    # tile inside it scales at a press.
    holder = name + "Place"
    f.node(holder, parent, stretch(x0, y1 - 0.29, x0 + 0.26, y1))
    game_menu_life.tile_breath(sys.modules[__name__], f, holder, col, row)
    f.node(name, holder, stretch(0, 0, 1, 1))
    # A gold tile with its number; a locked level is shaded in the
    # background's navy with a lock in its corner; the stars earned come in
    # along its foot.
    img = game_menu_art.vector_image(f, name, game_menu_art.panel(f, "level", game_menu_art.LEVEL_FACE, game_menu_art.LEVEL_RIM),
                                     colour(1, 1, 1), raycast=True, sliced=True)
    f.script(name, "Game.LevelButton", {"levelNumber": n})
    f.script(name, "NorvaEngine.UI.Button", {"m_TargetGraphic": {"ref": img}, "m_Colors": SELECTED_TINT, "m_Transition": 3,
             "m_AnimationTriggers": game_animation.animation_triggers(),
             "m_OnClick": {"m_PersistentListeners": {"m_Listeners": [listener("WorldPanelMenuShortcuts", "PlayLevel", n)] +
                                                     ui_sound(f, name, "UiClick")}}}, suffix="Button")
    game_animation.animated_button(f, name)
    # The lock's own image is clear: its shade (rounded as the tile) and
    # its mark come and go with it.
    f.node(name + "Lock", name, stretch(0, 0, 1, 1))
    image(f, name + "Lock", colour(0, 0, 0, 0), raycast=False)
    f.script(name + "Lock", "Game.PanelBackground")
    f.node(name + "LockShade", name + "Lock", stretch(0, 0, 1, 1))
    game_menu_art.vector_image(f, name + "LockShade", game_menu_art.panel(f, "shade", "#ffffff", "#ffffff"), LOCK, sliced=True)
    f.node(name + "LockMark", name + "Lock", stretch(0.74, 0.6, 0.94, 0.92))
    game_menu_art.vector_image(f, name + "LockMark", game_menu_art.icon(f, "lock"), colour(1, 1, 1, 0.9))
    label(f, name, name + "Number", stretch(0, 0.52, 1, 0.98), str(n), 28, colour(0.1, 0.1, 0.2))
    # A board's holder may have a name of 32 characters: the name and the
    # time shrink to fit the tile.
    label(f, name, name + "Name", stretch(0.04, 0.4, 0.96, 0.56), "", 12, colour(0.1, 0.1, 0.2), ["Game.LevelNameLabel"], fit=True)
    label(f, name, name + "Time", stretch(0.04, 0.28, 0.96, 0.42), "", 12, colour(0.1, 0.1, 0.2), ["Game.LevelTimeLabel"], fit=True)


def dynamic_font(f, name):
    f.font = name
    f.add("Font", name, {"m_Name": name, "m_FontSize": 16, "m_LineSpacing": 0, "m_CharacterPadding": 1,
                         "m_FontNames": ["DejaVu Sans"], "m_PixelScale": 0.1,
                         "m_DefaultMaterial": {"ref": name + "Material"}, "m_Texture": {"ref": name + "Texture"}},
          font={"family": "DejaVu Sans"})
    # Stored as a 2D texture although the font fills it only when it wakes:
    # the material, woken first on a reload, takes it as its 2D main texture.
    f.add("Texture2D", name + "Texture", {"m_Name": "Font Texture", "m_TextureDimension": 2,
                                          "m_TextureSettings": {"m_FilterMode": 1, "m_Aniso": 1, "m_MipBias": 0, "m_WrapMode": 1}})
    f.add("Material", name + "Material", {
        "m_Name": "Font Material", "m_Shader": {"m_FileID": 1, "m_PathID": 10101},
        "m_SavedProperties": {
            "m_TexEnvs": [{"first": {"name": "_MainTex"},
                           "second": {"m_Texture": {"ref": name + "Texture"}, "m_Scale": v2(1, 1), "m_Offset": v2(0, 0)}}],
            "m_Floats": [], "m_Colors": [{"first": {"name": "_Color"}, "second": colour(1, 1, 1)}]}})


def resources():
    f = File(RESOURCES)
    dynamic_font(f, "MenuFont")
    game_menu_visuals.intro_asset(f)
    # The loading indicator's frames: a ring of dots whose bright head
    # turns a third each frame, then the idle look, which is clear: the
    # indicator shows only while boards load (frame 2 doubles as the error
    # look, which the idle look follows).
    f.add("Texture2D", "Loading", {"m_Name": "Loading", "m_TextureSettings": {"m_FilterMode": 1, "m_Aniso": 1, "m_MipBias": 0, "m_WrapMode": 1}},
          image={"source": LOADING_PNG, "format": 4, "mipmaps": False})
    for i, (x, y) in enumerate([(0, 0), (32, 0), (32, 32), (0, 32)]):
        f.add("Sprite", "LoadingSprite%d" % i, {"m_Name": "Loading%d" % i, "m_Rect": {"x": x, "y": y, "width": 32, "height": 32},
                                                 "m_Pivot": v2(0.5, 0.5), "m_PixelsToUnits": 100, "m_RD": {"texture": {"ref": "Loading"}}})
    f.add("Texture2D", "WorldLit", {"m_Name": "WorldLit", "m_TextureSettings": {"m_FilterMode": 0, "m_Aniso": 1, "m_MipBias": 0, "m_WrapMode": 1}},
          image={"source": WORLD_LIT["file"], "format": 4, "mipmaps": False})
    f.add("Sprite", "WorldLitSprite", {"m_Name": "WorldLit", "m_Rect": {"x": 0, "y": 0, "width": WORLD_LIT["size"], "height": WORLD_LIT["size"]},
                                       "m_Pivot": v2(0.5, 0.5), "m_PixelsToUnits": 100, "m_RD": {"texture": {"ref": "WorldLit"}}})
    world = panel_root(f, "WorldPanel", ["Game.WorldPanel", "Game.MenuShortcuts", "Game.WorldPanelSwipe"])
    # The shown world's scenery behind its level buttons.
    f.node("WorldScenery", world, stretch(0.1, 0.18, 0.9, 0.87))
    looks = [game_menu_art.scenery(f, number) for number in range(1, game_menu_art.art.LOOKS + 1)]
    game_menu_art.vector_image(f, "WorldScenery", looks[3], colour(1, 1, 1))
    f.script("WorldScenery", "Game.WorldPanelLook", {"looks": looks}, suffix="Look")
    game_menu_life.clouds(sys.modules[__name__], f, "WorldScenery")
    label(f, world, "WorldName", stretch(0.3, 0.12, 0.7, 0.2), "", 14, extra=["Game.WorldNameLabel"])
    # Drags anywhere on the level grid (the buttons take clicks only, so
    # drags reach the grid) swipe the carousel.
    f.node("Levels", world, stretch(0.12, 0.2, 0.88, 0.85))
    image(f, "Levels", colour(0, 0, 0, 0))
    swipe = [(6, "BeginDrag"), (7, "DragStep"), (8, "EndDrag")]
    f.script("Levels", "NorvaEngine.UI.EventTrigger", {"m_Delegates": [
        {"eventID": event, "callback": {"m_PersistentListeners": {"m_Listeners": [listener("WorldPanelWorldPanelSwipe", method)]}}}
        for event, method in swipe]}, suffix="Trigger")
    for n in range(1, 10):
        level_button(f, "Levels", n)
    game_menu_life.grid_entrance(f, "Levels")
    # "Worlds" on a panel goes back to the world shown before it.
    start = panel_root(f, "StartPanel", ["Game.UnlockFirstLevels", "Game.MenuNavButtons", "Game.WorldReselector"], PANEL)
    label(f, start, "StartTitle", stretch(0.1, 0.7, 0.9, 0.84), "Start", 24)
    button(f, start, "UnlockButton", stretch(0.3, 0.56, 0.7, 0.66), "Unlock first levels", [listener("StartPanelUnlockFirstLevels", "Apply")])
    button(f, start, "LessonsButton", stretch(0.3, 0.44, 0.7, 0.54), "Lessons", [listener("StartPanelMenuNavButtons", "StartLessons")])
    button(f, start, "WeeklyButton", stretch(0.3, 0.32, 0.7, 0.42), "Weekly level", [listener("StartPanelMenuNavButtons", "PlayWeeklyLevel")])
    button(f, start, "WorldsButton", stretch(0.3, 0.2, 0.7, 0.3), "Worlds", [listener("StartPanelWorldReselector", "Reselect")])
    game_placements.start_panel_quick_play(sys.modules[__name__], f, start)
    options = panel_root(f, "GuardedPanel", ["Game.GuardedPanel", "Game.WorldReselector"], PANEL)
    label(f, options, "OptionsTitle", stretch(0.1, 0.74, 0.9, 0.86), "Options", 24)
    # Each toggle is stored with its option's default: its start shows the
    # stored option.
    for i, (cls, caption, on) in enumerate([("SoundToggle", "Sound", True), ("MusicToggle", "Music", True), ("VibrationToggle", "Vibration", True),
                                            ("ClassicCameraToggle", "Classic camera", False)]):
        toggle_row(f, options, cls, caption, 0.62 - i * 0.12, on)
    # What two of the options do, in notes their toggles slide: vibration's
    # over the title, shown while it is on; the classic camera's under the
    # panel's button, brought up while it is on.
    game_placements.toggle_note(sys.modules[__name__], f, "VibrationOption", options, "VibrationNote", "SlideDownPanel",
                                stretch(0.25, 0.88, 0.75, 0.96), "Vibration: a hit shakes the device")
    game_placements.toggle_note(sys.modules[__name__], f, "ClassicCameraOption", options, "CameraNote", "SlideUpPanel",
                                stretch(0.25, 0.01, 0.75, 0.08), "Classic camera: the view does not frame ahead")
    button(f, options, "OptionsWorlds", stretch(0.3, 0.1, 0.7, 0.2), "Worlds", [listener("GuardedPanelWorldReselector", "Reselect")])
    for name in ["SidePanel", "ExtraPanel"]:
        panel_root(f, name, [], PANEL)
        label(f, name, name + "Title", stretch(0.1, 0.7, 0.9, 0.84), name[:-5], 24)
    game_widgets.menu_panels(sys.modules[__name__], f)
    f.node("Overlay", None, stretch(0, 0, 1, 1))
    image(f, "Overlay", colour(0, 0, 0, 0.4), raycast=False)
    game_menu_visuals.overlay_opacity(f, "Overlay")
    results = panel_root(f, "ResultsPanel", ["Game.ResultsPanel"], PANEL)
    button(f, results, "ResumeButton", stretch(0.3, 0.5, 0.7, 0.6), "Resume", [listener("ResultsPanelResultsPanel", "Resume")])
    button(f, results, "BackButton", stretch(0.3, 0.36, 0.7, 0.46), "Back", [listener("ResultsPanelResultsPanel", "Back")])
    game_placements.panel_markers(f, ["WorldPanel", "StartPanel", "GuardedPanel", "ResultsPanel", "Overlay"])
    game_menu_looks.board_mode_panel(sys.modules[__name__], f, "BoardModePanel",
                                     [("OwnBestModeButton", "Own best"), ("Board1ModeButton", "Board 1"), ("Board2ModeButton", "Board 2")])
    # The rating prompt is instantiated on its own, so it brings its own
    # canvas, drawn over the scene's.
    prompt = "RatePrompt"
    f.node(prompt, None, rect((0, 0), (0, 0)))
    f.comp(prompt, "Canvas", "Canvas", {"m_Enabled": True, "m_RenderMode": 0, "m_SortingOrder": 10})
    f.script(prompt, "NorvaEngine.UI.GraphicRaycaster")
    f.script(prompt, "Game.RatePrompt")
    f.node("RatePanel", prompt, stretch(0.2, 0.25, 0.8, 0.75))
    image(f, "RatePanel", PANEL)
    prompt = "RatePanel"
    label(f, prompt, "RateQuestion", stretch(0.05, 0.65, 0.95, 0.9), "Enjoying the game?", 18)
    for i, (cls, method, caption) in enumerate([("RateButton", "Rate", "Rate"), ("LaterButton", "Later", "Later"), ("NeverButton", "Never", "Never")]):
        f.node(cls, prompt, stretch(0.04 + i * 0.32, 0.15, 0.32 + i * 0.32, 0.45))
        img = image(f, cls, colour(0.85, 0.88, 0.92))
        f.script(cls, "Game." + cls, suffix="Answer")
        f.script(cls, "NorvaEngine.UI.Button", {"m_TargetGraphic": {"ref": img},
                 "m_OnClick": {"m_PersistentListeners": {"m_Listeners": [listener(cls + "Answer", method)]}}}, suffix="Button")
        label(f, cls, cls + "Caption", stretch(0, 0, 1, 1), caption, 14, colour(0.08, 0.12, 0.2))
    banner = "RecordBanner"
    f.node(banner, None, stretch(0.2, 0.8, 0.8, 0.92))
    image(f, banner, LEVEL)
    f.script(banner, "Game.RecordBanner", {"recordKind": 2})
    label(f, banner, "RecordText", stretch(0, 0, 1, 1), "New record!", 20, colour(0.1, 0.1, 0.2))
    # The player types' previews: the selection tints the white craft below
    # each (the side panel's preview stage shows it).
    game_widgets.preview_texture(f)
    f.add("Texture2D", "Craft", {"m_Name": "Craft", "m_TextureSettings": {"m_FilterMode": 1, "m_Aniso": 1, "m_MipBias": 0, "m_WrapMode": 1}},
          image={"source": CRAFT["file"], "format": 4, "mipmaps": False})
    f.add("Sprite", "CraftSprite", {"m_Name": "Craft", "m_Rect": {"x": 0, "y": 0, "width": CRAFT["size"], "height": CRAFT["size"]},
                                    "m_Pivot": v2(0.5, 0.5), "m_PixelsToUnits": 100, "m_RD": {"texture": {"ref": "Craft"}}})
    f.add("Material", "CraftMaterial", {"m_Name": "Craft", "m_Shader": {"m_FileID": 1, "m_PathID": SPRITE_SHADER}})
    # Each preview shows the chosen type's craft, the drawing the round
    # flies, on a round glow that the selection tints in the type's colour.
    game_menu_visuals.craft_assets(f)
    for name in ["PreviewA", "PreviewB"]:
        f.node(name)
        body = name + "Body"
        f.node(body, name)
        f.comp(body, "SpriteRenderer", "Renderer", {"m_Enabled": True, "m_Sprite": {"ref": "CraftSprite"}, "m_Materials": [{"ref": "CraftMaterial"}],
                                                    "m_Color": colour(1, 1, 1)})
        game_menu_visuals.preview_craft(f, name, game_widgets.PREVIEW_SPRITE / 100.0 * 0.8)
    for clip in CLIPS:
        f.add("AudioClip", clip["name"], {"m_Name": clip["name"]}, audio={"source": clip["file"]})
    for name, source in UI_SOUNDS.items():
        f.add("AudioClip", name, {"m_Name": name}, audio={"source": source})
    # A level's stars: three in a row along the button's foot, the earned
    # ones filled, on a navy band as the results' stars are on their card:
    # on the tile's own gold an earned star hardly shows.
    for stars in range(4):
        name = "StarBadge%d" % stars
        f.node(name, None, stretch(0, 0.02, 1, 0.3))
        f.node(name + "Band", name, stretch(0.16, 0, 0.84, 1))
        game_menu_art.card_face(f, name + "Band", PANEL, raycast=False)
        for i in range(3):
            mark = "%sStar%d" % (name, i + 1)
            f.node(mark, name, stretch(0.2 + 0.2 * i, 0.05, 0.4 + 0.2 * i, 0.95))
            game_menu_art.vector_image(f, mark, game_menu_art.star(f, i < stars), colour(1, 1, 1))
    goal_screens(f)
    # A start panel opened by keys takes them on its first button.
    f.script("UnlockButton", "Game.SelectOnShow", suffix="Select")
    return f


# The reward picker's four upgrades, in the order of its ChooseReward1..4
# (the game's reward texts).
GOAL_REWARDS = ["Armour +0.3", "Push +0.3", "Turn +0.3", "Speed +0.3"]


def goal_layer(f, c):
    """The daily goals' button in the top bar and the layer the goal
    screens are laid over, above the menu's panels."""
    layer = "GoalLayer"
    f.node(layer, c, stretch(0, 0, 1, 1))
    f.script(layer, "Game.GoalPanelParent", suffix="Parent")
    button(f, "TopBar", "DailyButton", stretch(0.12, 0.15, 0.26, 0.85), "Daily", [listener(layer + "Parent", "OpenRewardPicker")], col=LEVEL)


def goal_screen(f, name, class_name, suffix, box_rect):
    """A goal screen's root: its behaviour over a dark backdrop that takes
    the touches, and the navy box its controls go in (returned)."""
    f.node(name, None, stretch(0, 0, 1, 1))
    image(f, name, DARK)
    f.script(name, class_name, suffix=suffix)
    box = name + "Box"
    f.node(box, name, box_rect)
    game_menu_art.card_face(f, box, PANEL)
    return box


def goal_screens(f):
    """The reward picker (four upgrades or none, a random goal with the
    upgrade) and the goal panel that shows the goal and starts the daily
    course: each a full-screen backdrop that takes the touches."""
    picker = "RewardPicker"
    box = goal_screen(f, picker, "Game.GoalRewardPicker", "Picker", stretch(0.2, 0.12, 0.8, 0.88))
    label(f, box, "PickerTitle", stretch(0.05, 0.82, 0.95, 0.97), "Pick today's reward", 20)
    for i, text_ in enumerate(GOAL_REWARDS):
        x0, y1 = 0.06 + (i % 2) * 0.47, 0.78 - (i // 2) * 0.3
        button(f, box, "Reward%d" % (i + 1), stretch(x0, y1 - 0.26, x0 + 0.41, y1), text_,
               [listener(picker + "Picker", "ChooseReward%d" % (i + 1))], col=LEVEL)
        game_menu_looks.reward_card(sys.modules[__name__], f, "Reward%d" % (i + 1), i)
    button(f, box, "SkipButton", stretch(0.3, 0.04, 0.7, 0.18), "Skip", [listener(picker + "Picker", "Skip")])
    # Opened by keys, the picker takes them on its first card (the arrows
    # move to the others and to Skip), the goal panel on its Play.
    f.script("Reward1", "Game.SelectOnShow", suffix="Select")
    explicit_navigation(f, {"Reward1": {"right": "Reward2", "down": "Reward3"}, "Reward2": {"left": "Reward1", "down": "Reward4"},
                            "Reward3": {"up": "Reward1", "right": "Reward4", "down": "SkipButton"},
                            "Reward4": {"up": "Reward2", "left": "Reward3", "down": "SkipButton"}, "SkipButton": {"up": "Reward3"}})
    panel = "GoalPanel"
    box = goal_screen(f, panel, "Game.GoalPanel", "Panel", stretch(0.2, 0.2, 0.8, 0.8))
    label(f, box, "GoalTitle", stretch(0.05, 0.75, 0.95, 0.95), "Today's goal", 20)
    label(f, box, "GoalDescription", stretch(0.05, 0.45, 0.95, 0.7), "", 18, LEVEL, ["Game.GoalDescriptionLabel", "Game.GoalTextLabel"])
    button(f, box, "GoalPlayButton", stretch(0.3, 0.08, 0.7, 0.3), "Play", [listener(panel + "Panel", "PlayGoalCourse")], col=colour(0.2, 0.7, 0.3))
    # The way back to the menu without playing, on Play's line.
    button(f, box, "GoalBackButton", stretch(0.74, 0.08, 0.96, 0.3), "Back", [listener(panel + "Panel", "Hide")])
    f.script("GoalPlayButton", "Game.SelectOnShow", suffix="Select")
    explicit_navigation(f, {"GoalPlayButton": {"right": "GoalBackButton"}, "GoalBackButton": {"left": "GoalPlayButton"}})


def toggle_row(f, parent, cls, caption, y, on):
    name = cls[:-6] + "Option"
    game_menu_looks.toggle_row(sys.modules[__name__], f, parent, name, y, on,
                               lambda: [listener(name + "Option", "OnToggleChanged")] + ui_sound(f, name, "UiToggle"))
    label(f, name, name + "Caption", stretch(0.2, 0, 1, 1), caption, 16, align=3)
    f.script(name, "Game." + cls, suffix="Option")


# The music: loops that Tools/sounds/generate-game-sounds.py synthesises
# (the playlists advance by a clip's length); the eleven clip references
# share them.
CLIPS = [
    {"name": "MenuMusicA", "file": "audio/menu-a.wav"},
    {"name": "MenuMusicB", "file": "audio/menu-b.wav"},
    {"name": "DriveMusicA", "file": "audio/drive-a.wav"},
    {"name": "DriveMusicB", "file": "audio/drive-b.wav"},
    {"name": "DriveMusicC", "file": "audio/drive-c.wav"},
    {"name": "CalmMusic", "file": "audio/calm.wav"},
    {"name": "StunMusicA", "file": "audio/stun-a.wav"},
    {"name": "StunMusicB", "file": "audio/stun-b.wav"},
]


# The lit world button's face: a gold square in a two-pixel white rim,
# tinted by the button's light colour.
WORLD_LIT = {"file": "ui/world-lit.png", "size": 16, "rim": 2, "face": (255, 217, 77)}


# The glow under the player types' preview: a white disc fading out to its
# rim, tinted in the type's colour.
CRAFT = {"file": "ui/craft.png", "size": game_widgets.PREVIEW_SPRITE}


def world_lit_png():
    size, rim = WORLD_LIT["size"], WORLD_LIT["rim"]

    def texel(x, y):
        edge = min(x, y, size - 1 - x, size - 1 - y) < rim
        return (255, 255, 255, 255) if edge else WORLD_LIT["face"] + (255,)
    return png_bytes(size, texel)


def craft_png():
    size = CRAFT["size"]

    def texel(x, y):
        r = math.hypot(x + 0.5 - size / 2, y + 0.5 - size / 2) / (size / 2)
        alpha = 0 if r >= 1 else int(round(255 * min(1.0, 1.6 * (1 - r))))
        return (255, 255, 255, alpha)
    return png_bytes(size, texel)


# The next level's lock on the results' Next button: closed in the left
# column of its picture, open (the shackle lifted) in the right.
LOCK_PNG = "lock.png"


def lock_png():
    ink, gold, steel = (27, 34, 51, 255), (255, 201, 60, 255), (220, 226, 235, 255)

    def texel(x, y):
        lift = 6 if x >= 32 else 0
        x, y = x % 32 + 0.5, y % 32 + 0.5
        if 6 <= x <= 26 and 14 <= y <= 29:
            edge = x < 8 or x > 24 or y < 16 or y > 27
            hole = math.hypot(x - 16, y - 20) < 2.2 or (15 <= x <= 17 and 20 <= y <= 25)
            return ink if edge or hole else gold
        r = math.hypot(x - 16, y - 14 + lift)
        if y <= 14 - lift and 4.5 <= r <= 9 or (lift and 14 - lift < y < 14 and 11.5 <= x <= 25 and 4.5 <= abs(x - 16) <= 9 and x > 16):
            return ink if r < 5.5 or r > 8 or (y > 14 - lift and (abs(x - 16) < 5.5 or abs(x - 16) > 8)) else steel
        return (0, 0, 0, 0)
    return png_bytes(64, texel)


# The loading indicator's picture: its four 32-pixel frames (rows from the
# bottom of the picture, as the sprites' rectangles count them).
LOADING_PNG = "ui/loading.png"


def loading_png():
    def texel(x, y):
        cell_x, cell_y = x // 32, 1 - y // 32
        frame = {(0, 0): 0, (1, 0): 1, (1, 1): 2}.get((cell_x, cell_y))
        if frame is None:
            return (0, 0, 0, 0)
        px, py = x % 32 + 0.5 - 16, y % 32 + 0.5 - 16
        for dot in range(9):
            angle = -2 * math.pi * dot / 9
            if math.hypot(px - 11 * math.cos(angle), py - 11 * math.sin(angle)) < 2.6:
                age = (dot - 3 * frame) % 9
                light = max(0.25, 1.0 - age * 0.12)
                return (255, int(201 + 54 * (1 - light)), int(60 + 195 * (1 - light)), int(255 * light))
        return (0, 0, 0, 0)
    return png_bytes(64, texel)


def png_bytes(size, texel):
    import struct
    import zlib
    raw = b"".join(b"\x00" + b"".join(bytes(texel(x, y)) for x in range(size)) for y in range(size))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def entry_scene():
    f = File("level1")
    scene_basics(f, NAVY)
    c = canvas(f)
    game_menu_looks.entry_backdrop(sys.modules[__name__], f, c)
    # The level's rows on cards over the scenery, as the results lay theirs
    # out (game_entry): each card laid before what stands on it.
    f.node("Intro", c, stretch(0.1, 0.15, 0.9, 0.85))
    f.script("Intro", "Game.ResultsPanel")
    g = sys.modules[__name__]
    bar = game_entry.title(g, f, "Intro")
    game_entry.stars(g, f, "Intro")
    best = game_entry.best(g, f, "Intro")
    game_entry.boards(g, f, "Intro")
    toggle_row(f, best, "GhostToggle", "Ghost", 0.05, True)
    game_entry.ghost_place(g, f)
    entry_play_button(f, "Intro")
    game_widgets.entry_widgets(g, f, "Intro", best)
    game_placements.entry_heading(g, f, bar)
    game_entry.heading_place(g, f)
    game_placements.entry_sync(f, "Intro")
    f.node("Back", c, stretch(0.02, 0.88, 0.2, 0.98))
    f.script("Back", "Game.NavigationButton", {"action": 1})
    game_menu_art.button_face(f, "Back", colour(0.85, 0.88, 0.92))
    f.script("Back", "NorvaEngine.UI.Button", {"m_TargetGraphic": {"ref": "BackImage"},
             "m_OnClick": {"m_PersistentListeners": {"m_Listeners": [listener("BackNavigationButton", "Click")]}}}, suffix="Button")
    label(f, "Back", "BackCaption", stretch(0, 0, 1, 1), "Back", 16, colour(0.08, 0.12, 0.2))
    f.script("PlayButton", "Game.SelectOnShow", suffix="Select")
    return f


def entry_play_button(f, parent):
    # Play counts the play (the prompts that follow plays read it) and then
    # reloads the play scene on the selected level.
    button(f, parent, "PlayButton", stretch(0.3, 0.2, 0.7, 0.36), "Play",
           [listener("PlayButtonPlayCountButton", "CountPlay"), listener("PlayButtonRetryButton", "Retry")], col=LEVEL)
    f.script("PlayButton", "Game.PlayCountButton")
    f.script("PlayButton", "Game.RetryButton")


def intermediate_scene():
    f = File("level2")
    scene_basics(f, colour(0, 0, 0))
    f.node("Restart")
    f.script("Restart", "Game.IntermediateRestart")
    return f


def placeholder_scene(file_name, title):
    f = File(file_name)
    scene_basics(f, NAVY)
    c = canvas(f)
    label(f, c, "Title", stretch(0.1, 0.6, 0.9, 0.8), title, 28)
    f.node("Back", c, stretch(0.35, 0.3, 0.65, 0.42))
    f.script("Back", "Game.NavigationButton", {"action": 1})
    game_menu_art.button_face(f, "Back", colour(0.85, 0.88, 0.92))
    f.script("Back", "NorvaEngine.UI.Button", {"m_TargetGraphic": {"ref": "BackImage"},
             "m_OnClick": {"m_PersistentListeners": {"m_Listeners": [listener("BackNavigationButton", "Click")]}}}, suffix="Button")
    label(f, "Back", "BackCaption", stretch(0, 0, 1, 1), "Back", 16, colour(0.08, 0.12, 0.2))
    return f


STAR = colour(1, 0.85, 0.1)
DARK = colour(0.04, 0.06, 0.1, 0.85)


def slider(f, parent, name, r, fill_colour, scripts, rounded=False):
    """A bar that shows a value: a slider (not dragged) whose fill grows
    from the left over a dark track (rounded, as the menus' cards, when
    asked)."""
    f.node(name, parent, r)
    if rounded:
        game_menu_art.card_face(f, name, colour(0.1, 0.12, 0.18), raycast=False)
    else:
        image(f, name, colour(0.1, 0.12, 0.18), raycast=False)
    area = name + "Area"
    f.node(area, name, stretch(0, 0, 1, 1))
    fill = name + "Fill"
    f.node(fill, area, stretch(0, 0, 0, 1))
    image(f, fill, fill_colour, raycast=False)
    f.script(name, "NorvaEngine.UI.Slider", {"m_Interactable": False, "m_Transition": 0, "m_FillRect": {"ref": fill + "T"}, "m_Direction": 0,
                                              "m_MinValue": 0, "m_MaxValue": 1, "m_WholeNumbers": False, "m_Value": 0}, suffix="Slider")
    for class_name in scripts:
        f.script(name, class_name)


def panel_resources():
    f = File(PANELS)
    dynamic_font(f, "PanelFont")
    f.add("AudioClip", "UiClick", {"m_Name": "UiClick"}, audio={"source": UI_SOUNDS["UiClick"]})
    f.add("AudioClip", "UiUnlock", {"m_Name": "UiUnlock"}, audio={"source": "audio/ui-unlock.wav"})
    # The results screen brings its own canvas, drawn over the play
    # scene's HUD; its backdrop takes the touches the HUD would get.
    screen = "ResultsScreen"
    f.node(screen, None, rect((0, 0), (0, 0)))
    f.comp(screen, "Canvas", "Canvas", {"m_Enabled": True, "m_RenderMode": 0, "m_SortingOrder": 20})
    f.script(screen, "NorvaEngine.UI.GraphicRaycaster")
    f.script(screen, "NorvaEngine.UI.CanvasScaler", {"m_UiScaleMode": 0, "m_ScaleFactor": 1})
    f.script(screen, "Game.ResultsScreen", suffix="Screen")
    f.node("Backdrop", screen, stretch(0, 0, 1, 1))
    image(f, "Backdrop", DARK)
    title = "ResultsTitle"
    f.node(title, "Backdrop", stretch(0.1, 0.82, 0.9, 0.96))
    game_menu_art.card_face(f, title, BAR)
    f.script(title, "Game.ResultsElement1", suffix="Element")
    # The title stands in the bar's middle, as wide to the left as the
    # record offer at the bar's right end leaves it to the right.
    label(f, title, "LevelTitle", stretch(0.25, 0.05, 0.75, 0.95), "", 20, extra=["Game.LevelTitleLabel"], fit=True)
    score = "ResultsScore"
    f.node(score, "Backdrop", stretch(0.1, 0.64, 0.9, 0.8))
    game_menu_art.card_face(f, score, PANEL)
    f.script(score, "Game.ResultsElement4", suffix="Element")
    label(f, score, "ScoreCaption", stretch(0.02, 0.5, 0.5, 1), "Score", 16, align=3)
    label(f, score, "ScoreValue", stretch(0.5, 0.5, 0.98, 1), "", 18, LEVEL, ["Game.ResultScoreLabel"], align=5)
    label(f, score, "BonusCaption", stretch(0.02, 0, 0.5, 0.5), "Time bonus", 14, align=3)
    label(f, score, "BonusValue", stretch(0.5, 0, 0.98, 0.5), "", 14, extra=["Game.TimeBonusLabel"], align=5)
    times = "ResultsTimes"
    f.node(times, "Backdrop", stretch(0.1, 0.37, 0.62, 0.62))
    game_menu_art.card_face(f, times, PANEL)
    f.script(times, "Game.ResultsElement2", suffix="Element")
    # The best and board times are the board's, below this row.
    rows = [("Time", "RoundTime", "Game.TimeLabel", None)]
    for i, (caption, name, time_label, name_label) in enumerate(rows):
        y1 = 1 - i / 3.0
        label(f, times, name + "Caption", stretch(0.02, y1 - 1 / 3.0, 0.3, y1), caption, 14, align=3)
        label(f, times, name, stretch(0.3, y1 - 1 / 3.0, 0.62, y1), "", 14, extra=[time_label], align=5)
        if name_label:
            label(f, times, name + "Holder", stretch(0.64, y1 - 1 / 3.0, 0.98, y1), "", 14, extra=[name_label], align=5)
    # The round's coins beside its time: how many, and the points they made.
    label(f, times, "CoinsCaption", stretch(0.68, 2 / 3.0, 0.8, 1), "Coins", 12, colour(0.6, 0.66, 0.78), align=3, fit=True)
    label(f, times, "CoinCount", stretch(0.8, 2 / 3.0, 0.84, 1), "", 14, extra=["Game.CoinCountLabel"], align=5, fit=True)
    label(f, times, "CoinPoints", stretch(0.85, 2 / 3.0, 0.92, 1), "", 12, LEVEL, ["Game.CoinPointsLabel"], align=5, fit=True)
    label(f, times, "CoinPointsCaption", stretch(0.92, 2 / 3.0, 0.98, 1), " pts", 10, colour(0.6, 0.66, 0.78), align=3, fit=True)
    # The stars of the round's grade: a cover stays over each star not earned.
    # A round whose recovery ran out earns none: its row goes, and the card
    # says instead that the round is not booked.
    card = "ResultsStars"
    f.node(card, "Backdrop", stretch(0.64, 0.37, 0.9, 0.62))
    game_menu_art.card_face(f, card, PANEL)
    f.script(card, "Game.ResultsElement5", suffix="Element")
    game_menu_legacy.entrance(f, card)
    label(f, card, "FinishedNotice", stretch(0.06, 0.08, 0.94, 0.92), "", 14, LEVEL, ["Game.RoundFinishedNotice"], fit=True)
    stars = "StarRow"
    f.node(stars, card, stretch(0, 0, 1, 1))
    f.script(stars, "Game.StarRowMarker", suffix="Marker")
    for n in range(1, 4):
        star = "Star%d" % n
        f.node(star, stars, stretch(0.04 + (n - 1) * 0.32, 0.3, 0.32 + (n - 1) * 0.32, 0.7))
        game_menu_art.vector_image(f, star, game_menu_art.star(f, True), colour(1, 1, 1))
        f.node(star + "Cover", star, stretch(0, 0, 1, 1))
        game_menu_art.vector_image(f, star + "Cover", game_menu_art.star(f, False), colour(1, 1, 1))
        f.script(star + "Cover", "Game.StarSlotMarker", {"starIndex": n}, suffix="Marker")
    # What each star asks, over the stars.
    # One line high: a small screen shrinks it rather than break it.
    label(f, stars, "StarScores", stretch(0.03, 0.78, 0.97, 0.92), "", 12, colour(0.62, 0.72, 0.86), ["Game.StarScoresLabel"], fit=True)
    # The round's score flows into the experience bar; the companion bar
    # beside the ticker shows the level just reached.
    xp = "ResultsExperience"
    f.node(xp, "Backdrop", stretch(0.1, 0.27, 0.9, 0.35))
    f.script(xp, "Game.ExperienceAward", suffix="Award")
    f.script(xp, "Game.ExperienceFinishMarker", suffix="Finish")
    # The bars and the ticker share one rounded card, as the screen's other
    # rows do. The companion, which mirrors the bar, underlines the level it
    # leads to: a thin line under the ticker's text, not a box of its own.
    f.node("ExperienceCard", xp, stretch(-0.01, -0.1, 1.01, 1.1))
    game_menu_art.card_face(f, "ExperienceCard", PANEL, raycast=False)
    slider(f, xp, "ExperienceBar", stretch(0.01, 0.25, 0.65, 0.75), colour(0.3, 0.55, 0.95), ["Game.ExperienceBar"], rounded=True)
    # The ticker rolls its text a fixed 60 pixels out of its box and back:
    # the box clips it, so the text shows only inside (on the card).
    f.node("LevelTickerBox", xp, stretch(0.67, 0, 1, 1))
    f.script("LevelTickerBox", "NorvaEngine.UI.RectMask2D", suffix="Mask")
    slider(f, "LevelTickerBox", "ExperienceCompanion", stretch(0.04, 0.12, 0.9, 0.22), LEVEL, ["Game.ExperienceCompanion"])
    label(f, "LevelTickerBox", "LevelTicker", stretch(0.04, 0, 0.96, 1), "", 12, extra=["Game.LevelTicker"], align=3, fit=True)
    # The notice beside the summary (game_widgets): what the next star
    # needs.
    label(f, "Backdrop", "LockedNotice", stretch(0.1, 0.21, 0.6, 0.27), "", 12, LEVEL, ["Game.LockedLevelNotice"], fit=True)
    game_placements.results_record(sys.modules[__name__], f, stars, "Backdrop")
    buttons = "ResultsButtons"
    f.node(buttons, "Backdrop", stretch(0.1, 0.03, 0.9, 0.2))
    f.script(buttons, "Game.ResultsElement3", suffix="Element")
    for i, (name, caption, method, col) in enumerate([("MenuButton", "Menu", "GoToMenu", colour(0.85, 0.88, 0.92)),
                                                      ("RetryButton", "Retry", "Retry", LEVEL),
                                                      ("NextButton", "Next", "NextLevel", colour(0.2, 0.7, 0.3))]):
        button(f, buttons, name, stretch(0.02 + i * 0.33, 0.1, 0.31 + i * 0.33, 0.9), caption, [listener("ResultsScreenScreen", method)], col=col)
    # A round whose recovery time ran out books nothing: no stars, no next level.
    f.script("NextButton", "Game.NextLevelMarker", suffix="Marker")
    # Under Next's caption, once the next level is open (emptied while it is
    # locked).
    label(f, "NextButton", "NextOpenText", stretch(0.05, 0.05, 0.95, 0.34), "Next level open", 12, colour(0.04, 0.22, 0.08),
          ["Game.NextLevelLockText"], fit=True)
    game_placements.results_markers(f, buttons, xp)
    f.node("FinishedGate", screen)
    f.script("FinishedGate", "Game.RoundFinishedGate")
    # The next level's lock on the Next button: it shakes open the first
    # time the round unlocks that level, then goes.
    f.add("Texture2D", "LockTexture", {"m_Name": "Lock", "m_TextureSettings": {"m_FilterMode": 1, "m_Aniso": 1, "m_MipBias": 0, "m_WrapMode": 1}},
          image={"source": LOCK_PNG, "format": 4, "mipmaps": False})
    for i, (x, y) in enumerate([(0, 0), (32, 32)]):
        f.add("Sprite", "LockSprite%d" % i, {"m_Name": "Lock%d" % i, "m_Rect": {"x": x, "y": y, "width": 32, "height": 32},
                                              "m_Pivot": v2(0.5, 0.5), "m_PixelsToUnits": 100, "m_RD": {"texture": {"ref": "LockTexture"}}})
    f.node("NextLock", "NextButton", rect((0.85, 0.8), (0.85, 0.8), (0, 0), (48, 48)))
    image(f, "NextLock", colour(1, 1, 1), raycast=False, sprite={"ref": "LockSprite0"})
    f.script("NextLock", "Game.SpriteCycler", {"sprites": [{"ref": "LockSprite%d" % i} for i in range(2)]})
    f.script("NextLock", "Game.FanfareDisplay", suffix="Display")
    f.script("NextLock", "Game.UnlockFanfare", suffix="Fanfare")
    # A round that completed its world announces the craft it unlocked (the
    # screen shows the banner only then, over the experience bar); the
    # announcement chooses it.
    unlock = "UnlockBanner"
    f.node(unlock, "Backdrop", stretch(0.2, 0.25, 0.8, 0.38), active=False)
    game_menu_art.card_face(f, unlock, BAR)
    f.script(unlock, "Game.UnlockAnnouncement", suffix="Announcement")
    ui_sound(f, unlock, "UiUnlock", on_start=True)
    label(f, unlock, "UnlockCaption", stretch(0.04, 0.5, 0.96, 0.95), "New craft unlocked and chosen", 12, fit=True)
    label(f, unlock, "UnlockedType", stretch(0.04, 0.05, 0.96, 0.5), "", 16, LEVEL, ["Game.UnlockedTypeLabel"], fit=True)
    # Popups shown over the results (the milestone messages) go here, above
    # everything else of the screen.
    # On an object of its own: in the lesson world it removes itself.
    f.node("Milestones", screen)
    f.script("Milestones", "Game.MilestoneMessages")
    f.node("PopupLayer", screen, stretch(0, 0, 1, 1))
    f.script("PopupLayer", "Game.PopupHost", suffix="Host")
    game_widgets.results_widgets(sys.modules[__name__], f, screen, times, score)
    for name, back in [("Message", game_menu_art.MESSAGE_FACE), ("Notice", game_menu_art.NOTICE_FACE)]:
        popup(f, name, back)
    game_widgets.result_panels(sys.modules[__name__], f)
    # Return sends the typed name; once it is sent (the entry goes), Retry
    # keeps the keys on the screen, so they press no button through the
    # switches' places.
    f.script("RetryButton", "Game.SelectOnShow", suffix="Select")
    f.script("NameSend", "Game.SelectOnShow", suffix="Select")
    return f


def popup(f, name, back):
    """A message popup: its text, the hint that a tap closes it (emptied
    when it can't be closed) and its closing control on the whole panel."""
    f.node(name, None, stretch(0.15, 0.35, 0.85, 0.65))
    img = game_menu_art.popup_face(f, name, back)
    f.script(name, "Game.MessagePopup", suffix="Popup")
    f.script(name, "Game.PopupCloseControl", suffix="Close")
    game_menu_legacy.entrance(f, name)
    f.script(name, "NorvaEngine.UI.Button", {"m_TargetGraphic": {"ref": img}, "m_Transition": 0,
             "m_OnClick": {"m_PersistentListeners": {"m_Listeners": [listener(name + "Close", "Close")]}}}, suffix="Button")
    f.node(name + "Text", name, stretch(0.05, 0.3, 0.95, 0.95))
    text(f, name + "Text", "", 12, wrap=True)
    f.node(name + "Hint", name, stretch(0.05, 0.02, 0.95, 0.28))
    f.nodes[name + "Hint"]["go"]["fields"]["m_Name"] = "CloseHint"
    text(f, name + "Hint", "Tap to close", 10, colour(0.8, 0.85, 0.9))


# Scene files follow the build order of globalgamemanagers.json: level3 is
# the play scene (course side).
FILES = {
    "level0.json": menu_scene,
    "level1.json": entry_scene,
    "level2.json": intermediate_scene,
    "level4.json": lambda: placeholder_scene("level4", "The end"),
    "level5.json": lambda: placeholder_scene("level5", "Credits"),
    "level6.json": lambda: placeholder_scene("level6", "Extras"),
    "level7.json": lambda: placeholder_scene("level7", "Lessons"),
    "menu-resources.json": resources,
    "panels/panel-resources.json": panel_resources,
    "panels/animation-resources.json": lambda: game_animation.resources(sys.modules[__name__])[0],
}


def panel_paths():
    """The resource paths of the prefabs of the menu's and the panels'
    resource files (as written), as the game's managers list them."""
    with open("%s/globalgamemanagers.json" % OUT, encoding="utf-8") as managers:
        objects = json.load(managers)["objects"]
    container = next(o for o in objects if o["class"] == "ResourceManager")["fields"]["m_Container"]
    roots = {}
    for name, path in ((RESOURCES, "menu-resources.json"), (PANELS, "panels/panel-resources.json")):
        with open("%s/%s" % (OUT, path), encoding="utf-8") as made:
            roots[name] = {o["name"] for o in json.load(made)["objects"] if o["class"] == "GameObject"}
    return [e["first"] for e in container if e["second"].get("file") in roots and e["second"]["ref"] in roots[e["second"]["file"]]]


def write_probe_variant(folder):
    """The whole game content with a test probe in the menu scene, for the
    tests (the probe exists only in test builds)."""
    import glob
    import os
    import shutil
    os.makedirs(folder, exist_ok=True)
    for path in glob.glob("%s/*.json" % OUT):
        if os.path.basename(path) not in FILES:
            shutil.copy(path, folder)
    shutil.copytree("%s/audio" % OUT, "%s/audio" % folder, dirs_exist_ok=True)
    shutil.copytree("%s/intro" % OUT, "%s/intro" % folder, dirs_exist_ok=True)
    shutil.copytree("%s/ui" % OUT, "%s/ui" % folder, dirs_exist_ok=True)
    shutil.copytree("%s/shaders" % OUT, "%s/shaders" % folder, dirs_exist_ok=True)
    # The player types' craft of the previews are the course's drawings.
    shutil.copytree("%s/course/art" % OUT, "%s/course/art" % folder, dirs_exist_ok=True)
    for name, make in FILES.items():
        # The panels are a content folder of their own, built beside this one.
        if "/" in name:
            continue
        with open("%s/%s" % (folder, name), "w", encoding="utf-8") as out:
            out.write(game_portrait.lay_out(menu_scene(probe=True) if name == "level0.json" else make()).write())
    return 0


def write_or_check(path, data, check, stale):
    """Writes the file, or with check notes it in stale when it differs."""
    if check:
        try:
            with open(path, "rb") as existing:
                if existing.read() == data:
                    return
        except FileNotFoundError:
            pass
        stale.append(path)
    else:
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(data)


def main():
    if sys.argv[1:2] == ["--probe-variant"] and len(sys.argv) == 3:
        return write_probe_variant(sys.argv[2])
    check = "--check" in sys.argv[1:]
    stale = []
    for name, make in FILES.items():
        write_or_check("%s/%s" % (OUT, name), game_portrait.lay_out(make()).write().encode("utf-8"), check, stale)
    # The vector art the files just made show.
    for name, content in sorted(game_menu_art.files().items()):
        write_or_check("%s/%s" % (OUT, name), content.encode("utf-8"), check, stale)
    for name, data in [(WORLD_LIT["file"], world_lit_png()), (CRAFT["file"], craft_png()), ("panels/" + LOCK_PNG, lock_png()), (LOADING_PNG, loading_png())]:
        write_or_check("%s/%s" % (OUT, name), data, check, stale)
    if stale:
        print("Not current (run scripts/generate-game-menu.py): " + ", ".join(stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
