#!/usr/bin/env python3
"""The placement check on a small game tree: a class made only inside a
function nothing calls is reported, and counts once a running method calls
that function."""
import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'game_placement_check.py')

HEADER = '''#pragma once
class Placed : public NorvaEngine::ManagedBehaviour
{
public:
    void Start();
    static Helper* MakeHelper();
    TRX_DECLARE_CLASS(Placed, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start)
};
class Helper : public NorvaEngine::ManagedBehaviour
{
public:
    void Update() {}
    TRX_DECLARE_CLASS(Helper, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Update)
};
'''
SOURCE = '''#include "Classes.h"
namespace Game
{
void Placed::Start()
{
    %s
}

Helper* Placed::MakeHelper()
{
    return NorvaEngine::AddComponent<Helper>(NewObject("Helper"));
}
} // namespace Game
'''


def run(start_body):
    with tempfile.TemporaryDirectory() as root:
        game = os.path.join(root, 'Libraries', 'Game')
        content = os.path.join(root, 'Content', 'game')
        os.makedirs(game)
        os.makedirs(content)
        with open(os.path.join(game, 'Classes.h'), 'w') as f:
            f.write(HEADER)
        with open(os.path.join(game, 'Classes.cpp'), 'w') as f:
            f.write(SOURCE % start_body)
        with open(os.path.join(game, 'unplaced-classes.txt'), 'w') as f:
            f.write('# none\n')
        with open(os.path.join(content, 'level0.json'), 'w') as f:
            f.write('{"objects": [{"class": "Game.Placed"}]}\n')
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return done.returncode, done.stdout


def main():
    failures = []
    code, out = run('// MakeHelper is never called')
    if code == 0 or 'Helper is placed nowhere and made by nothing' not in out:
        failures.append('a class made only from uncalled code passed: ' + out)
    code, out = run('MakeHelper();')
    if code != 0:
        failures.append('a class made by a running method failed: ' + out)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
