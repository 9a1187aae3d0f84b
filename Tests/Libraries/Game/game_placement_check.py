#!/usr/bin/env python3
"""Every managed class of the game is placed by its content or made by its
shipped code, or named, with its reason, in Libraries/Game/unplaced-classes.txt.

A class counts as placed when a scene, prefab or resource of Content/game
names it as a script class ("Game.Name"); as made when the game's code
outside the test probes adds it (AddComponent, EnsureComponent,
FindOrCreate), creates it (New) or calls one of its static operations; a
base class counts when a class derived from it does. The check fails for a
class none of that reaches and the list leaves out, and for a listed class
that is reached after all (the list stays as short as the content allows).
"""
import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..'))
DECLARATION = re.compile(r'TRX_DECLARE_CLASS\(\s*(\w+)\s*,\s*([\w:]+)\s*\)')
# A definition line: only a return type before "Name::".
DEFINITION_PREFIX = re.compile(r'[\w:<>\*&\s,]*')


def shipped_sources(folder):
    for d, _, files in os.walk(folder):
        if os.sep + 'probe' in d:
            continue
        for n in sorted(files):
            if n.endswith(('.h', '.cpp')):
                with open(os.path.join(d, n), encoding='utf-8') as source:
                    yield source.read()


def content_classes(folder):
    named = set()
    for d, _, files in os.walk(folder):
        for n in files:
            if n.endswith('.json'):
                with open(os.path.join(d, n), encoding='utf-8') as description:
                    named |= set(re.findall(r'"Game\.(\w+)', description.read()))
    return named


def static_calls(lines):
    """The classes whose static operations the code calls (Name::Op( outside
    a definition, where only a return type stands before it)."""
    called = set()
    call = re.compile(r'(?<![\w:])(\w+)::\w+\(')
    for line in lines:
        for match in call.finditer(line):
            prefix = line[:match.start()].strip()
            if prefix and DEFINITION_PREFIX.fullmatch(prefix) and prefix.split()[-1] != 'return':
                continue
            called.add(match.group(1))
    return called


def created(text):
    """The classes the code adds, finds or makes, or creates with New."""
    return set(re.findall(r'(?:AddComponent|EnsureComponent|FindOrCreate|New)<(?:Game::)?(\w+)>', text))


def read_list(path):
    listed = {}
    with open(path, encoding='utf-8') as entries:
        for number, line in enumerate(entries, 1):
            line = line.strip()
            if not line or line.startswith('#'):
                continue
            parts = line.split(None, 1)
            if len(parts) < 2:
                sys.exit('%s:%d: "%s" gives no reason' % (path, number, parts[0]))
            listed[parts[0]] = parts[1]
    return listed


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else ROOT
    texts = list(shipped_sources(os.path.join(root, 'Libraries', 'Game')))
    text = '\n'.join(texts)
    lines = text.split('\n')
    classes = {}
    for source in texts:
        for match in DECLARATION.finditer(source):
            classes[match.group(1)] = match.group(2).split('::')[-1]
    placed = content_classes(os.path.join(root, 'Content', 'game'))
    made = static_calls(lines) | created(text)
    reached = {c for c in classes if c in placed or c in made}
    grown = True
    while grown:
        grown = False
        for name, base in classes.items():
            if name in reached and base in classes and base not in reached:
                reached.add(base)
                grown = True
    listed = read_list(os.path.join(root, 'Libraries', 'Game', 'unplaced-classes.txt'))
    failures = ['%s is placed nowhere and made by nothing, and the list does not name it' % c for c in sorted(set(classes) - reached - set(listed))]
    failures += ['%s is listed as unplaced but is reached' % c for c in sorted(set(listed) & reached)]
    failures += ['%s is listed but is no class of the game' % c for c in sorted(set(listed) - set(classes))]
    for failure in failures:
        print(failure)
    print('%d classes: %d placed or made, %d listed' % (len(classes), len(reached), len(set(listed) & set(classes))))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
