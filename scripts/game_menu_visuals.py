"""The menu's visual effects for scripts/generate-game-menu.py: the intro's
emblem, an SVG document of Content/game imported by norva-content, the
vector image in the menu's top bar that shows it, the overlay's stored
opacity, and the test build's intro probe."""

from game_menu_art import art

EMBLEM_SOURCE = "intro/emblem.svg"
# The six player types' craft, drawn for the course (Content/game/course/art).
CRAFT_NAMES = ["scout", "glider", "brute", "dart", "comet", "titan"]
EMBLEM = "IntroEmblem"


def intro_asset(f):
    """The emblem as a vector asset of the menu's resources (the intro's
    image swap loads it by its resource path)."""
    f.add("Mesh", EMBLEM + "Mesh", {"m_Name": "Intro Emblem"})
    f.add("ManagedBehaviour", EMBLEM, {"m_Name": "Intro Emblem", "m_Enabled": True, "m_Script": {"ref": "SVGAssetScript", "file": "globalgamemanagers.assets"},
                                       "sharedMesh": {"ref": EMBLEM + "Mesh"}, "scale": 0.01},
          svg={"source": EMBLEM_SOURCE})


def intro_image(f, parent, rect, resources):
    """A vector image left of the title, showing the emblem, with the image
    swap that puts the intro's image on it."""
    name = "IntroImage"
    f.node(name, parent, rect)
    f.comp(name, "CanvasRenderer", "R")
    f.script(name, "VectorGraphics.SVGImage", {"m_Material": art.UI_PLAIN_MATERIAL, "m_RaycastTarget": False,
                                               "vectorGraphics": {"ref": EMBLEM, "file": resources},
                                               "preserveAspect": True}, suffix="Image")
    f.script(name, "Game.IntroImageSwap")
    return name


def intro(f, actors, controller):
    """The menu's intro: the actors (the emblem, then the badge) pop on the
    intro trigger of their animators, the backdrop darkens, and the image
    swap puts the emblem in place again."""
    for actor, class_name in zip(actors, ["Game.IntroActorA", "Game.IntroActorB"]):
        f.comp(actor, "Animator", "Animator", {"m_Enabled": True, "m_Controller": controller})
        f.script(actor, class_name)
    f.node("Intro")
    f.script("Intro", "Game.IntroSequence")


def overlay_opacity(f, overlay):
    """The overlay's graphics take the player's stored opacity level when it
    is shown."""
    f.script(overlay, "Game.OverlayOpacity", {"level": 2})


def probe(f):
    """The test build's intro probe, in the probe variant of the menu."""
    f.node("IntroProbe")
    f.script("IntroProbe", "Game.IntroProbe")


def craft_assets(f):
    """The six craft as vector assets of the menu's resources."""
    for name in CRAFT_NAMES:
        key = "Craft" + name.capitalize()
        f.add("Mesh", key + "Mesh", {"m_Name": name})
        f.add("ManagedBehaviour", key, {"m_Name": name, "m_Enabled": True, "m_Script": {"ref": "SVGAssetScript", "file": "globalgamemanagers.assets"},
                                        "sharedMesh": {"ref": key + "Mesh"}, "scale": 0.01, "vpm": 100},
              svg={"source": "course/art/craft-%s.svg" % name})


def preview_craft(f, preview, size):
    """The chosen type's craft in front of the preview's glow, size units
    across (its look picks the type)."""
    name = preview + "Craft"
    f.node(name, preview)
    transform = next(o for o in f.objects if o["name"] == name + "T")["fields"]
    transform["m_LocalPosition"] = {"x": 0, "y": 0, "z": -0.1}
    transform["m_LocalScale"] = {"x": size, "y": size, "z": 1}
    f.comp(name, "MeshFilter", "Filter")
    f.comp(name, "MeshRenderer", "MeshRenderer", {"m_Enabled": True})
    looks = [{"ref": "Craft" + n.capitalize()} for n in CRAFT_NAMES]
    f.script(name, "VectorGraphics.SVGRenderer", {"vectorGraphics": looks[0], "sortingOrder": 1, "transparentMaterial": art.PLAIN_VECTOR_MATERIAL},
             suffix="Vector")
    f.script(name, "Game.PlayerTypeLook", {"looks": looks}, suffix="Look")
