#!/usr/bin/env python3
"""Checks of the game's content through norva-content.

roundtrip TOOL CONTENT_DIR...: builds a bundle from the folders, dumps every
serialized file it wrote and compares each described object and field with
what was read back: values as described (floats to float precision),
references pointing at the described object, nothing converted; an
authored animator controller also holds the names, clips and behaviours
its description gives.

bad-input TOOL BUILTIN GAME [MORE...]: builds the game's bundle, then builds it again
from copies of the game's content damaged in one place each (a field the
script has not, a script class no image holds, a resource entry naming an
object that does not exist, an SVG document of the art that cannot be read);
each build must fail naming the object and the field (and the document and
the place in it), and leave the bundle as the good build wrote it."""
import glob
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile


def fail(message):
    print(message)
    sys.exit(1)


def load_descriptions(folders):
    files = {}
    for folder in folders:
        for path in sorted(glob.glob(os.path.join(folder, "*.json"))):
            with open(path, encoding="utf-8") as f:
                description = json.load(f)
            if "objects" in description:
                files[description["file"]] = description
    return files


def same_number(a, b):
    if isinstance(a, bool) or isinstance(b, bool):
        return a is b
    return abs(a - b) <= 1e-6 * max(1.0, abs(a), abs(b))


def compare(where, described, stored, names, own_file):
    if isinstance(described, dict) and "ref" in described:
        target_file = described.get("file", own_file)
        target = names.get(target_file, {}).get(described["ref"])
        # The script records the builder makes for scripts named by class
        # ("Namespace.Class (script)") have no description of their own.
        if target is None and described["ref"].endswith(" (script)") and isinstance(stored, dict) and stored.get("m_PathID", 0) != 0:
            return
        if not isinstance(stored, dict) or stored.get("m_PathID") != target:
            fail("%s: reference to %s/%s reads back as %s" % (where, target_file, described["ref"], stored))
        if (target_file == own_file) != (stored.get("m_FileID") == 0):
            fail("%s: reference to %s/%s points into the wrong file: %s" % (where, target_file, described["ref"], stored))
        return
    if isinstance(described, dict) and "class" in described and len(described) == 1:
        if not isinstance(stored, dict) or stored.get("m_PathID", 0) == 0:
            fail("%s: the script of class %s reads back as %s" % (where, described["class"], stored))
        return
    if isinstance(described, dict):
        if not isinstance(stored, dict):
            fail("%s: %s reads back as %s" % (where, described, stored))
        for key, value in described.items():
            if key not in stored:
                fail("%s.%s: not stored" % (where, key))
            compare("%s.%s" % (where, key), value, stored[key], names, own_file)
        return
    if isinstance(described, list):
        # The builder appends the script records it writes to the preload
        # data and to the managed manager's script list.
        if where.endswith(".m_Scripts") and isinstance(stored, list) and all(isinstance(e, dict) and "ref" in e for e in described):
            # The manager keeps its scripts as a set: the described ones may
            # stand anywhere among those the builder added.
            for i, entry in enumerate(described):
                target_file = entry.get("file", own_file)
                target = names.get(target_file, {}).get(entry["ref"])
                if not any(isinstance(e, dict) and e.get("m_PathID") == target and (target_file == own_file) == (e.get("m_FileID") == 0)
                           for e in stored):
                    fail("%s[%d]: no script reference to %s/%s among %s" % (where, i, target_file, entry["ref"], stored))
            return
        if where.endswith((".m_Assets", ".m_Scripts")) and isinstance(stored, list):
            stored = stored[:len(described)]
        if not isinstance(stored, list) or len(stored) != len(described):
            fail("%s: %s reads back as %s" % (where, described, stored))
        # A map is stored in the order of its keys: its entries are matched
        # by key.
        if described and all(isinstance(e, dict) and set(e) == {"first", "second"} for e in described) and \
                all(isinstance(e, dict) and "first" in e for e in stored):
            by_key = {json.dumps(e["first"], sort_keys=True): e for e in stored}
            keys = [json.dumps(e["first"], sort_keys=True) for e in described]
            if all(k in by_key for k in keys):
                stored = [by_key[k] for k in keys]
        for i, (a, b) in enumerate(zip(described, stored)):
            compare("%s[%d]" % (where, i), a, b, names, own_file)
        return
    if isinstance(described, (int, float)) and not isinstance(described, bool):
        if not isinstance(stored, (int, float)) or isinstance(stored, bool) or not same_number(described, stored):
            fail("%s: %s reads back as %s" % (where, described, stored))
        return
    if described != stored:
        fail("%s: %r reads back as %r" % (where, described, stored))


def check_controller(where, described, stored, names):
    """A controller the builder authored: its names table holds every
    parameter, layer and state name, its clip list the clips its states
    play (each once, in the order first played) and its behaviour list the
    states' behaviours in order."""
    texts = {e["second"] for e in stored["m_TOS"]}
    hashes = [e["first"] for e in stored["m_TOS"]]
    if hashes != sorted(hashes):
        fail("%s: the names table is not in ascending hash order" % where)
    wanted = {p["name"] for p in described.get("parameters", [])}
    clips, behaviours = [], []
    for layer in described["layers"]:
        wanted.add(layer["name"])
        for state in layer["states"]:
            wanted.add("%s.%s" % (layer["name"], state["name"]))
            played = [state["clip"]] if "clip" in state else [c["clip"] for c in state["blendTree"]["children"]]
            clips += [c for c in played if c not in clips]
            behaviours += state.get("behaviours", [])
    missing = sorted(wanted - texts)
    if missing:
        fail("%s: the names table lacks %s" % (where, ", ".join(missing)))
    if [e.get("m_PathID") for e in stored["m_AnimationClips"]] != [names[c] for c in clips]:
        fail("%s: the clip list %s is not the clips its states play, %s" % (where, stored["m_AnimationClips"], clips))
    if [e.get("m_PathID") for e in stored["m_StateMachineBehaviours"]] != [names[b] for b in behaviours]:
        fail("%s: the behaviour list %s is not its states' %s" % (where, stored["m_StateMachineBehaviours"], behaviours))
    if stored["m_ControllerSize"] <= 0:
        fail("%s: no controller constant" % where)


def roundtrip(tool, folders):
    bundle = tempfile.mkdtemp(prefix="game-roundtrip-")
    try:
        built = subprocess.run([tool, "--out", bundle] + folders, capture_output=True, text=True)
        if built.returncode != 0:
            fail("the build failed: " + built.stdout + built.stderr)
        descriptions = load_descriptions(folders)
        names = {name: {o["name"]: o["pathID"] for o in d["objects"] if "name" in o} for name, d in descriptions.items()}
        checked = 0
        for name, description in descriptions.items():
            if name.startswith("Library/") or "assetBundle" in description:
                continue
            path = os.path.join(bundle, "Data", name)
            if not os.path.exists(path):
                continue
            dumped = subprocess.run([tool, "--dump", path], capture_output=True, text=True)
            if dumped.returncode != 0:
                fail("the dump of %s failed: %s" % (name, dumped.stderr))
            stored = {o["pathID"]: o for o in json.loads(dumped.stdout)["objects"]}
            for obj in description["objects"]:
                where = "%s: %s (path ID %d)" % (name, obj.get("name", ""), obj["pathID"])
                back = stored.get(obj["pathID"])
                if back is None or back["class"] != obj["class"]:
                    fail("%s: the %s reads back as %s" % (where, obj["class"], back and back["class"]))
                compare(where, obj.get("fields", {}), back["fields"], names, name)
                if "controller" in obj:
                    check_controller(where, obj["controller"], back["fields"], names[name])
                checked += 1
        print("%d objects read back as described" % checked)
    finally:
        shutil.rmtree(bundle, ignore_errors=True)


def snapshot(bundle):
    result = {}
    for root, _, files in os.walk(os.path.join(bundle, "Data")):
        for f in files:
            path = os.path.join(root, f)
            with open(path, "rb") as data:
                result[os.path.relpath(path, bundle)] = hashlib.sha256(data.read()).hexdigest()
    return result


def bad_input(tool, builtin, game, extras):
    work = tempfile.mkdtemp(prefix="game-bad-input-")
    try:
        bundle = os.path.join(work, "Bundle")
        good = subprocess.run([tool, "--out", bundle, builtin, game] + extras, capture_output=True, text=True)
        if good.returncode != 0:
            fail("the good build failed: " + good.stderr)
        before = snapshot(bundle)
        cases = [
            ("menu-resources.json", '"levelNumber": 3}', '"levelNumbr": 3}', ['object "Level3LevelButton"', 'field "levelNumbr"']),
            ("menu-resources.json", '"Game.LevelButton"', '"Game.LevelButon"', ['object "Level1LevelButton"', 'field "m_Script"', "Game.LevelButon"]),
            ("globalgamemanagers.json", '{"ref": "StarBadge3", "file"', '{"ref": "StarBadge4", "file"',
             ['object "ResourceManager"', 'field "m_Container[', 'no object named "StarBadge4"']),
            # A document of the art that is no SVG: the build names the
            # document and the place in it.
            ("course/art/craft-scout.svg", '<polygon id="polygon-1" ', '<polygon id="polygon-1" <',
             ['field "svg"', 'art/craft-scout.svg": it is no SVG document', "(line 4, column"]),
        ]
        for file_name, old, new, expected in cases:
            damaged = os.path.join(work, "game")
            shutil.rmtree(damaged, ignore_errors=True)
            shutil.copytree(game, damaged)
            path = os.path.join(damaged, file_name)
            with open(path, encoding="utf-8") as f:
                text = f.read()
            if old not in text:
                fail("%s no longer holds %s" % (file_name, old))
            with open(path, "w", encoding="utf-8") as f:
                f.write(text.replace(old, new, 1))
            # Folders inside the game's own are built from the damaged copy.
            damaged_extras = [os.path.join(damaged, os.path.relpath(extra, game))
                              if os.path.commonpath([extra, game]) == game else extra for extra in extras]
            built = subprocess.run([tool, "--out", bundle, builtin, damaged] + damaged_extras, capture_output=True, text=True)
            output = built.stdout + built.stderr
            if built.returncode != 1:
                fail("the build with %s exited %d: %s" % (new, built.returncode, output))
            for text in expected:
                if text not in output:
                    fail("the build with %s did not say %s: %s" % (new, text, output))
            if snapshot(bundle) != before:
                fail("the failed build with %s changed the bundle" % new)
            print("refused: " + output.strip())
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == "roundtrip":
        roundtrip(sys.argv[2], sys.argv[3:])
    elif len(sys.argv) >= 5 and sys.argv[1] == "bad-input":
        bad_input(sys.argv[2], sys.argv[3], sys.argv[4], [os.path.abspath(extra) for extra in sys.argv[5:]])
    else:
        fail(__doc__)


if __name__ == "__main__":
    main()
