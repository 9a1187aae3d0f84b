#!/usr/bin/env python3
"""Compares two lists of the tests (ctest --show-only=json-v1): the same names,
the same commands and the same properties.

A run of RunPlayerCase.cmake is compared by its definitions, since the script
sees them as a set: their order does not count, nor does a definition left
empty (the script takes an empty value as none), nor what the script reads
only beside another definition that is not there: the probe given to a case
that checks no picture, the size of pictures given to a case that names none,
the difference expected of pictures it does not compare. Every other command
counts argument for argument.
Prints each difference and exits 1 if there is one."""
import json
import re
import sys

PNG_CHECKS = {'PNG_COLOR', 'PNG_DIFF', 'PNG_PIXELS', 'PNG_NEAR', 'PNG_COMPARE', 'PNG_COMPARE_NEXT', 'PNG_HALVES'}


def load(path):
    with open(path) as f:
        return {test['name']: test for test in json.load(f)['tests']}


def command_of(test):
    command = test.get('command', [])
    if len(command) < 3 or command[-2] != '-P' or not command[-1].endswith('/RunPlayerCase.cmake'):
        return ('exact', tuple(command))
    definitions = {}
    for argument in command[1:-2]:
        match = re.match(r'-D([A-Z_0-9]+)=(.*)$', argument, re.S)
        if not match or match.group(1) in definitions:
            return ('exact', tuple(command))
        key, value = match.groups()
        if key == 'WINDOWED':
            value = '1' if value in ('1', 'TRUE', 'ON') else ''
        definitions[key] = value
    definitions = {key: value for key, value in definitions.items() if value != ''}
    if not PNG_CHECKS & definitions.keys():
        definitions.pop('PNG_PROBE', None)
    if not any(path.endswith('.png') for path in definitions.get('EXISTS', '').split(';')):
        definitions.pop('PNG_SIZE', None)
    if 'PNG_DIFF' not in definitions:
        definitions.pop('PNG_DIFF_EXPECT', None)
    return ('player', command[0], tuple(sorted(definitions.items())), command[-1])


def properties_of(test):
    return {p['name']: p['value'] for p in test.get('properties', [])}


def main(before_path, after_path):
    before, after = load(before_path), load(after_path)
    differences = 0
    for name in sorted(before.keys() | after.keys()):
        if name not in before or name not in after:
            print('only', 'before' if name in before else 'after', name)
            differences += 1
            continue
        old, new = command_of(before[name]), command_of(after[name])
        if old != new:
            differences += 1
            print('command differs:', name)
            if old[0] == new[0] == 'player':
                old_d, new_d = dict(old[2]), dict(new[2])
                for key in sorted(old_d.keys() | new_d.keys()):
                    if old_d.get(key) != new_d.get(key):
                        print('   ', key, repr(old_d.get(key)), '=>', repr(new_d.get(key)))
            else:
                print('   ', old[1:], '=>', new[1:])
        old_p, new_p = properties_of(before[name]), properties_of(after[name])
        if old_p != new_p:
            differences += 1
            print('properties differ:', name)
            for key in sorted(old_p.keys() | new_p.keys()):
                if old_p.get(key) != new_p.get(key):
                    print('   ', key, old_p.get(key), '=>', new_p.get(key))
    players = sum(1 for name in before.keys() & after.keys() if command_of(before[name])[0] == 'player')
    print(f'{len(before)} tests before, {len(after)} after ({players} runs of the player case script), {differences} differences')
    return 1 if differences else 0


if __name__ == '__main__':
    if len(sys.argv) != 3:
        sys.exit('usage: compare_player_cases.py before.json after.json')
    sys.exit(main(sys.argv[1], sys.argv[2]))
