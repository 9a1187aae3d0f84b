"""The game's animator controllers and the clips their states play, in a
file of the panels folder (so the menu's bundles and the play scene's test
bundles both hold it), each controller at a resource path of the game's
literal table:

- the craft's own: thrust flicker while either thrust is on (its speed
  follows the craft's boost), a wobble while stunned, a still craft once the
  time is up; leaving the stun gives the camera a new target;
- the craft visual's: a blink while stunned, a fade when the time is up;
  its resting state plays at the speed option's rate;
- the intro actors': a pop on the intro trigger;
- the buttons': a scale and a tint of their vector face for each of the
  button's four triggers (the buttons play it on unscaled time, so it
  shows while the game is paused).

The parameter names are the game's literals, so the scripts that set them
and the controllers that read them agree by construction."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Tools", "content", "game-course"))
from game_literals import literals  # noqa: E402

L = literals()
FILE = "animation-resources.assets"
# The craft visual's renderer and the buttons' vector face, whose colours fade.
VECTOR_RENDERER_SCRIPT = {"ref": "SVGRendererScript", "file": "globalgamemanagers.assets"}
VECTOR_IMAGE_SCRIPT = {"ref": "VectorGraphics.SVGImage (script)", "file": "globalgamemanagers.assets"}
# Condition modes of the controller: true, false.
IF, IF_NOT = 1, 2


def _keys(points):
    """Linear keys through (time, value) points: (time, value, in-slope,
    out-slope), each slope that of the segment on its side (the end keys
    take their one segment's on both)."""
    def rate(a, b):
        return (points[b][1] - points[a][1]) / (points[b][0] - points[a][0])
    last = len(points) - 1
    return [(t, v, rate(max(i - 1, 0), max(i, 1)), rate(min(i, last - 1), min(i + 1, last))) for i, (t, v) in enumerate(points)]


def _vector_curve(points, make):
    return [{"time": t, "value": make(v), "inSlope": make(i), "outSlope": make(o)} for t, v, i, o in _keys(points)]


def _clip(f, name, loop, **curves):
    fields = {"m_Name": name, "m_SampleRate": 30, "m_MuscleClip": {"m_LoopTime": loop}}
    fields.update(curves)
    f.add("AnimationClip", name, fields)
    return name


def _turn_clip(f, name, path, points, loop=True):
    """The object at path turned about z through the points (degrees)."""
    curve = _vector_curve(points, lambda v: {"x": 0, "y": 0, "z": v})
    return _clip(f, name, loop, m_EulerCurves=[{"path": path, "curve": {"m_Curve": curve}}])


def _scale_clip(f, name, points, loop=False):
    curve = _vector_curve(points, lambda v: {"x": v, "y": v, "z": 1})
    return _clip(f, name, loop, m_ScaleCurves=[{"path": "", "curve": {"m_Curve": curve}}])


def _alpha_clip(f, name, script, points, loop=False):
    curve = [{"time": t, "value": v, "inSlope": i, "outSlope": o} for t, v, i, o in _keys(points)]
    return _clip(f, name, loop, m_FloatCurves=[{"path": "", "attribute": "color.a" if script is VECTOR_RENDERER_SCRIPT else "m_Color.a",
                                                "classID": 114, "script": script, "curve": {"m_Curve": curve}}])


def _state_behaviour(f, name, class_name):
    f.add("ManagedBehaviour", name, {"m_Name": name, "m_Enabled": True, "m_Script": {"class": class_name}})
    return name


def _when(*conditions):
    return [{"parameter": p, "mode": m} for p, m in conditions]


def _controller(f, name, parameters, states, any_state=(), default=None):
    layer = {"name": "Base Layer", "states": states}
    if default:
        layer["default"] = default
    if any_state:
        layer["anyState"] = list(any_state)
    f.add("AnimatorController", name + "Controller", {"m_Name": name},
          controller={"parameters": parameters, "layers": [layer]})
    return name + "Controller"


def craft(f):
    thrust_a, thrust_b = L["kThrustAParameter"], L["kThrustBParameter"]
    stunned, time_up = L["kStunnedParameter"], L["kTimeUpParameter"]
    visual = "CraftVisual"
    idle = _turn_clip(f, "CraftIdleClip", visual, [(0, 0.0), (1.0, 0.0)])
    flicker = _turn_clip(f, "CraftThrustClip", visual, [(0, 0.0), (0.03, 2.0), (0.09, -2.0), (0.12, 0.0)])
    wobble = _turn_clip(f, "CraftStunnedClip", visual, [(0, 0.0), (0.125, 15.0), (0.375, -15.0), (0.5, 0.0)])
    boost = _state_behaviour(f, "CraftThrustSpeed", "Game.AnimatorSpeedState")
    respawn = _state_behaviour(f, "CraftRespawn", "Game.FollowTargetRespawnState")
    # Time up also sets stunned: the stun's entry waits for the time to be
    # left, or the two would take turns.
    return _controller(f, "Craft", [{"name": n, "type": "bool"} for n in (thrust_a, thrust_b, stunned, time_up)], [
        {"name": "Idle", "clip": idle, "loop": True, "transitions": [
            {"to": "Thrust", "duration": 0.05, "conditions": _when((thrust_a, IF))},
            {"to": "Thrust", "duration": 0.05, "conditions": _when((thrust_b, IF))}]},
        {"name": "Thrust", "clip": flicker, "loop": True, "behaviours": [boost], "transitions": [
            {"to": "Idle", "duration": 0.1, "conditions": _when((thrust_a, IF_NOT), (thrust_b, IF_NOT))}]},
        {"name": "Stunned", "clip": wobble, "loop": True, "transitions": [
            {"to": "Recover", "duration": 0.1, "conditions": _when((stunned, IF_NOT))}]},
        {"name": "Recover", "clip": idle, "behaviours": [respawn], "transitions": [
            {"to": "Idle", "hasExitTime": True, "exitTime": 0.25, "duration": 0.0}]},
        {"name": "TimeUp", "clip": idle},
    ], any_state=[
        {"to": "TimeUp", "duration": 0.1, "conditions": _when((time_up, IF))},
        {"to": "Stunned", "duration": 0.05, "conditions": _when((stunned, IF), (time_up, IF_NOT))},
    ])


def craft_visual(f):
    stunned, time_up = L["kStunnedParameter"], L["kTimeUpParameter"]
    shown = _alpha_clip(f, "VisualShownClip", VECTOR_RENDERER_SCRIPT, [(0, 1.0), (1.0, 1.0)], loop=True)
    blink = _alpha_clip(f, "VisualStunnedClip", VECTOR_RENDERER_SCRIPT, [(0, 1.0), (0.15, 0.4), (0.3, 1.0)], loop=True)
    fade = _alpha_clip(f, "VisualTimeUpClip", VECTOR_RENDERER_SCRIPT, [(0, 1.0), (1.0, 0.25)])
    pace = _state_behaviour(f, "VisualSpeedFromOptions", "Game.AnimatorSpeedFromOptions")
    return _controller(f, "CraftVisual", [{"name": n, "type": "bool"} for n in (stunned, time_up)], [
        {"name": "Shown", "clip": shown, "loop": True, "behaviours": [pace]},
        {"name": "Stunned", "clip": blink, "loop": True, "transitions": [
            {"to": "Shown", "duration": 0.1, "conditions": _when((stunned, IF_NOT))}]},
        {"name": "TimeUp", "clip": fade},
    ], any_state=[
        {"to": "TimeUp", "duration": 0.1, "conditions": _when((time_up, IF))},
        {"to": "Stunned", "duration": 0.05, "conditions": _when((stunned, IF), (time_up, IF_NOT))},
    ])


def intro_actor(f):
    trigger = L["kIntroTrigger"]
    rest = _scale_clip(f, "IntroRestClip", [(0, 1.0), (1.0, 1.0)], loop=True)
    pop = _scale_clip(f, "IntroPopClip", [(0, 1.0), (0.15, 1.25), (0.4, 1.0)])
    return _controller(f, "IntroActor", [{"name": trigger, "type": "trigger"}], [
        {"name": "Waiting", "clip": rest, "loop": True, "transitions": [
            {"to": "Pop", "conditions": _when((trigger, IF))}]},
        {"name": "Pop", "clip": pop, "transitions": [
            {"to": "Waiting", "hasExitTime": True, "exitTime": 1.0, "duration": 0.0}]},
    ])


def _button_clip(f, name, scales, tint):
    """A button state: its scale through the points, and its face's colour
    going to the tint of the state in the same time (the colours of the
    buttons' tint block, so a selected button still warms to gold; a hair
    above them, so the face's light panel takes the same 8-bit colours
    whether its channels are rounded or cut)."""
    end = scales[-1][0]
    clip = _scale_clip(f, name, scales)
    fields = next(o for o in f.objects if o["name"] == name)["fields"]
    fields["m_FloatCurves"] = [{"path": "", "attribute": "m_Color." + channel, "classID": 114, "script": VECTOR_IMAGE_SCRIPT,
                                "curve": {"m_Curve": [{"time": t, "value": v, "inSlope": 0.0, "outSlope": 0.0} for t in (0, end)]}}
                               for channel, v in zip("rgba", tint)]
    return clip


def menu_button(f):
    normal, highlighted, pressed, disabled = L["kButtonTriggerNames"]
    clips = {
        normal: _button_clip(f, "ButtonNormalClip", [(0, 1.0), (0.1, 1.0)], (1.0, 1.0, 1.0, 1.0)),
        highlighted: _button_clip(f, "ButtonHighlightedClip", [(0, 1.0), (0.1, 1.06)], (1.0, 0.862, 0.452, 1.0)),
        pressed: _button_clip(f, "ButtonPressedClip", [(0, 1.06), (0.1, 0.92)], (0.782, 0.782, 0.782, 1.0)),
        disabled: _button_clip(f, "ButtonDisabledClip", [(0, 1.0), (0.1, 1.0)], (0.782, 0.782, 0.782, 0.5)),
    }
    # The button sets one trigger for each state it enters; any state goes there.
    return _controller(f, "MenuButton", [{"name": n, "type": "trigger"} for n in clips], [
        {"name": n, "clip": c, "writeDefaults": False} for n, c in clips.items()
    ], any_state=[{"to": n, "duration": 0.1, "conditions": _when((n, IF))} for n in clips], default=normal)


def animation_triggers():
    """A button's triggers for its animation transition, which its stored
    form names."""
    return dict(zip(["m_NormalTrigger", "m_HighlightedTrigger", "m_PressedTrigger", "m_DisabledTrigger"], L["kButtonTriggerNames"]))


def animated_button(f, node):
    """The menu buttons' animator on a button (whose transition is the
    animation's), on unscaled time: it plays through a pause."""
    f.comp(node, "Animator", "Animator", {"m_Enabled": True, "m_Controller": {"ref": "MenuButtonController", "file": FILE}, "m_UpdateMode": 2})


def resources(mod):
    """The file, and its resource entries (path, object name)."""
    f = mod.File(FILE)
    made = [craft(f), craft_visual(f), intro_actor(f), menu_button(f)]
    return f, list(zip(L["kAnimatorControllerResources"], made))
