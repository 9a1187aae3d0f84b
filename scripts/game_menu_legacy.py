"""Legacy animation in the menu scene: the title fades in with a clip (a
curve on its text's colour alpha) that DelayedAnimationPlay starts half a
second in; the clip's last event fires the title's named event, whose
listener plays the glow beside it through AnimationPlayer. Both clips end
where the objects stand, so the settled menu looks as it did without them.
Panels and popups that enter (the message popups, the results' stars)
swell in with a clip of their own, played as they appear; it too ends at
their own size."""


def _vector_key(t, v, slope):
    return {"time": t, "value": {"x": v[0], "y": v[1], "z": v[2]},
            "inSlope": {"x": slope[0], "y": slope[1], "z": slope[2]}, "outSlope": {"x": slope[0], "y": slope[1], "z": slope[2]}}


def _scale_clip(f, name, keys, events=()):
    curve = []
    for i, (t, s) in enumerate(keys):
        # Linear between keys: each key's slope is that of the segment at it.
        j = i + 1 if i + 1 < len(keys) else i
        k = j - 1
        rate = (keys[j][1] - keys[k][1]) / (keys[j][0] - keys[k][0])
        curve.append(_vector_key(t, (s, s, 1), (rate, rate, 0)))
    f.add("AnimationClip", name, {"m_Name": name, "m_Legacy": True, "m_WrapMode": 1,
                                  "m_ScaleCurves": [{"path": "", "curve": {"m_Curve": curve}}],
                                  "m_Events": [dict(e) for e in events]})
    return name


def _alpha_clip(f, name, script, length, events):
    rate = 1.0 / length
    curve = [{"time": 0, "value": 0, "inSlope": rate, "outSlope": rate}, {"time": length, "value": 1, "inSlope": rate, "outSlope": rate}]
    f.add("AnimationClip", name, {"m_Name": name, "m_Legacy": True, "m_WrapMode": 1,
                                  "m_FloatCurves": [{"path": "", "attribute": "m_Color.a", "classID": 114, "script": script, "curve": {"m_Curve": curve}}],
                                  "m_Events": [dict(e) for e in events]})
    return name


def title_entrance(mod, f, title, parent):
    # The text's script record, which the builder makes for the scripts named by class.
    text_script = {"ref": "NorvaEngine.UI.Text (script)", "file": "globalgamemanagers.assets"}
    entrance = _alpha_clip(f, "TitleEntranceClip", text_script, 0.4, [{"time": 0.4, "functionName": "Fire", "data": "TitleIn"}])
    f.comp(title, "Animation", "Animation", {"m_Enabled": True, "m_Animation": {"ref": entrance}, "m_Animations": [{"ref": entrance}],
                                              "m_PlayAutomatically": False})
    f.script(title, "Game.DelayedAnimationPlay", {"delay": 0.5})
    glow = title + "Glow"
    f.node(glow, parent, mod.stretch(0.4, 0.1, 0.6, 0.9))
    pulse = _scale_clip(f, "TitleGlowClip", [(0, 1.0), (0.15, 1.2), (0.3, 1.0)])
    f.comp(glow, "Animation", "Animation", {"m_Enabled": True, "m_Animation": {"ref": pulse}, "m_Animations": [{"ref": pulse}],
                                             "m_PlayAutomatically": False})
    f.script(glow, "Game.AnimationPlayer")
    f.script(title, "Game.NamedEventTable", {"entries": [{"name": "TitleIn", "onFire": {"m_PersistentListeners": {
        "m_Listeners": [mod.listener(glow + "AnimationPlayer", "Play")]}}}]})


def entrance(f, node):
    """The node swells in from 85% past its size and settles, in 0.3 s, as
    soon as it appears (the clip plays when the object wakes)."""
    clip = node + "EntranceClip"
    _scale_clip(f, clip, [(0, 0.85), (0.18, 1.04), (0.3, 1.0)])
    f.comp(node, "Animation", "Animation", {"m_Enabled": True, "m_Animation": {"ref": clip}, "m_Animations": [{"ref": clip}],
                                             "m_PlayAutomatically": True})
