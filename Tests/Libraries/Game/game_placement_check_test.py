#!/usr/bin/env python3
"""The placement check on a small game tree, one row a rule: a class made
only inside a function nothing calls is reported, and counts once a running
method calls that function; a class placed only in a prefab that nothing
running loads is reported, and counts once running code holds the prefab's
path; a listener no content calls runs nothing; a file-scope initialiser
that links the game's code is reported outside the links' own source."""
import json
import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'game_placement_check.py')

HEADER = '''#pragma once
inline constexpr const char* kPanelResource = "Menu/Panel";
class Placed : public NorvaEngine::ManagedBehaviour
{
public:
    void Start();
    void Open();
    static Helper* MakeHelper();
    static void Link();
    TRX_DECLARE_CLASS(Placed, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start, Open)
};
class Helper : public NorvaEngine::ManagedBehaviour
{
public:
    void Update() {}
    TRX_DECLARE_CLASS(Helper, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Update)
};
class InPrefab : public NorvaEngine::ManagedBehaviour
{
public:
    void Update() {}
    TRX_DECLARE_CLASS(InPrefab, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Update)
};
'''
SOURCE = '''#include "Classes.h"
namespace Game
{
void Placed::Start()
{
    %(start)s
}

void Placed::Open()
{
    %(open)s
}

Helper* Placed::MakeHelper()
{
    return NorvaEngine::AddComponent<Helper>(NewObject("Helper"));
}

void Placed::Link()
{
}
%(file_scope)s
} // namespace Game
'''
# The first scene places Placed, with a button that calls the listener
# named; the prefab (at "Menu/Panel") holds InPrefab.
SETTINGS = {"file": "globalgamemanagers", "objects": [
    {"class": "BuildSettings", "name": "BuildSettings", "fields": {"scenes": ["level0"]}},
    {"class": "ResourceManager", "name": "ResourceManager", "fields": {"m_Container": [
        {"first": "menu/panel", "second": {"ref": "Panel", "file": "resources.assets"}}]}}]}
PREFABS = {"file": "resources.assets", "objects": [
    {"class": "GameObject", "name": "Panel", "fields": {"m_Component": [{"component": {"ref": "PanelScript"}}]}},
    {"class": "ManagedBehaviour", "name": "PanelScript", "fields": {"m_GameObject": {"ref": "Panel"}, "m_Script": {"class": "Game.InPrefab"}}}]}


def scene(listener):
    return {"file": "level0", "objects": [
        {"class": "ManagedBehaviour", "name": "Placer", "fields": {"m_Script": {"class": "Game.Placed"}}},
        {"class": "ManagedBehaviour", "name": "Button", "fields": {"m_OnClick": {"m_PersistentListeners": {"m_Listeners": [
            {"instance": {"ref": "Placer"}, "methodName": listener}]}}}}]}


def run(start='', open_='', file_scope='', listener='Click', links_source=None):
    with tempfile.TemporaryDirectory() as root:
        game = os.path.join(root, 'Libraries', 'Game')
        content = os.path.join(root, 'Content', 'game')
        os.makedirs(game)
        os.makedirs(content)
        with open(os.path.join(game, 'Classes.h'), 'w') as f:
            f.write(HEADER)
        with open(os.path.join(game, 'Classes.cpp'), 'w') as f:
            f.write(SOURCE % {'start': start, 'open': open_, 'file_scope': file_scope})
        if links_source is not None:
            with open(os.path.join(game, 'GameLinks.cpp'), 'w') as f:
                f.write('namespace Game\n{\n%s\n} // namespace Game\n' % links_source)
        with open(os.path.join(game, 'unplaced-classes.txt'), 'w') as f:
            f.write('# none\n')
        for name, data in [('globalgamemanagers.json', SETTINGS), ('resources.json', PREFABS), ('level0.json', scene(listener))]:
            with open(os.path.join(content, name), 'w') as f:
                json.dump(data, f)
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return done.returncode, done.stdout


LOADS_PANEL = 'NorvaEngine::Resources::Load(trx::String::FromUtf8(kPanelResource));'
LINK = 'const bool g_Linked = (Hook::target = &Placed::Link, true);'
# Each row: what the tree's code holds, whether the check passes, and a line
# its output must hold.
CASES = [
    ("a class made only from uncalled code", {'start': '// MakeHelper is never called', 'open_': LOADS_PANEL}, False,
     'Helper is placed nowhere and made by nothing'),
    ("a class made by a running method", {'start': 'MakeHelper(); ' + LOADS_PANEL}, True, '3 placed or made'),
    ("a prefab loaded by no running code", {'start': 'MakeHelper();'}, False, 'InPrefab is placed nowhere and made by nothing'),
    ("a prefab loaded by a listener no content calls", {'start': 'MakeHelper();', 'open_': LOADS_PANEL}, False,
     'InPrefab is placed nowhere and made by nothing'),
    ("a prefab loaded by a listener a button calls", {'start': 'MakeHelper();', 'open_': LOADS_PANEL, 'listener': 'Open'}, True,
     '3 placed or made'),
    ("a link made by a file-scope initialiser", {'start': 'MakeHelper(); ' + LOADS_PANEL, 'file_scope': LINK}, False,
     'Classes.cpp: a file-scope initialiser runs or links the game\'s code'),
    ("a link made from the links' own source", {'start': 'MakeHelper(); ' + LOADS_PANEL, 'links_source': LINK}, True, '3 placed or made'),
]


def main():
    failures = []
    for name, tree, passes, line in CASES:
        code, out = run(**tree)
        if (code == 0) != passes or line not in out:
            failures.append('%s: exit %d, wanted %s with "%s":\n%s' % (name, code, 'a pass' if passes else 'a failure', line, out))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
