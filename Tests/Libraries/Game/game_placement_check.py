#!/usr/bin/env python3
"""Every managed class of the game is placed by its content or made by its
shipped code as it runs, or named, with its reason, in
Libraries/Game/unplaced-classes.txt.

A class counts as placed when a scene, prefab or resource of Content/game
names it as a script class ("Game.Name"). Code runs from the placed classes
and from what the image runs as it loads (file-scope objects and links): a
running class's scripting-visible methods (its engine messages and event
targets, TRX_METHODS) and inline members run, and a running function's calls
run what they name (a qualified name exactly; a call through an object any
running class's function of that name). A class counts as made when running
code adds, finds or creates it (AddComponent, EnsureComponent, FindOrCreate,
New), when it holds only static operations and one of them runs, or, for a
serializable element class, when a running class's fields hold it; a base
class counts when a class derived from it does. A creation inside a function
nothing running calls counts for nothing. The check fails for a class none of
that reaches and the list leaves out, and for a listed class that is reached
after all (the list stays as short as the content allows).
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
                    yield n, source.read()


def content_classes(folder):
    named = set()
    for d, _, files in os.walk(folder):
        for n in files:
            if n.endswith('.json'):
                with open(os.path.join(d, n), encoding='utf-8') as description:
                    named |= set(re.findall(r'"Game\.(\w+)', description.read()))
    return named


CREATION = re.compile(r'(?:AddComponent|EnsureComponent|FindOrCreate|New)<(?:Game::)?(\w+)>')
# A call of a qualified function, or a link to one (&Name::Op).
QUALIFIED = re.compile(r'(&\s*)?(?<![\w:])(\w+)::(~?\w+)\b(\s*\()?')
WORD = re.compile(r'\b[A-Za-z_]\w*\b')
# A call: through an object (. or ->), or bare (a free function, or a
# member of the calling class).
CALLED = re.compile(r'(\.|->)?\s*(?<![\w:])(\w+)\s*\(')
# The engine's messages: a class answering one runs as an object.
MESSAGES = {'Awake', 'Start', 'Update', 'LateUpdate', 'FixedUpdate', 'Reset', 'OnValidate'}
KEYWORDS = {'if', 'for', 'while', 'switch', 'return', 'sizeof', 'catch', 'static_cast', 'reinterpret_cast', 'const_cast',
            'dynamic_cast', 'decltype', 'alignof', 'noexcept', 'static_assert'}


def code_only(text):
    """The text without comments, string and character literals,
    preprocessor lines and the class registrations (TRX_DEFINE_CLASS)."""
    text = re.sub(r'//[^\n]*|/\*.*?\*/', ' ', text, flags=re.S)
    text = re.sub(r'"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', '""', text)
    return '\n'.join('' if re.match(r'\s*(#|TRX_DEFINE\w*\()', line) else line for line in text.split('\n'))


def chunks(text):
    """The namespace-level pieces of a source: (header, body) for each
    definition with a body, and (text, None) for a declaration or
    initialiser without one."""
    out = []
    depth = 0
    namespaces = []  # brace depths that open a namespace
    start = 0
    body_start = None
    i = 0
    while i < len(text):
        c = text[i]
        if c == '{':
            header = text[start:i]
            if depth == len(namespaces) and re.search(r'\bnamespace\b[\w:\s]*$|extern\s*""\s*$', header):
                namespaces.append(depth)
                depth += 1
                start = i + 1
            else:
                if depth == len(namespaces):
                    body_start = i
                depth += 1
        elif c == '}':
            depth -= 1
            if namespaces and depth == namespaces[-1]:
                namespaces.pop()
                start = i + 1
            elif depth == len(namespaces) and body_start is not None:
                out.append((text[start:body_start], text[body_start:i + 1]))
                start = i + 1
                body_start = None
        elif c == ';' and depth == len(namespaces):
            out.append((text[start:i], None))
            start = i + 1
        i += 1
    return out


class Unit:
    """A piece of code: a function (owner, name), a class body, or code
    that runs when the image loads."""

    def __init__(self, owner, name, text):
        self.owner, self.name, self.text = owner, name, text
        # What runs: a class body's inline member bodies (its declarations
        # call nothing), a function's whole text.
        self.code = inline_bodies(text) if name == '*' else text


def inline_bodies(text):
    """The brace groups nested in a class body: its inline members' code."""
    parts = []
    depth = 0
    start = 0
    for i, c in enumerate(text):
        if c == '{':
            depth += 1
            if depth == 2:
                start = i
        elif c == '}':
            depth -= 1
            if depth == 1:
                parts.append(text[start:i + 1])
    return '\n'.join(parts)


def units(sources):
    found = []
    for path, source in sources:
        for header, body in chunks(code_only(source)):
            declared = re.search(r'\b(?:class|struct)\s+(\w+)[^()]*$', header)
            if body is not None and declared:
                # A class body: its inline members run as the class does.
                found.append(Unit(declared.group(1), '*', header + body))
                continue
            paren = header.find('(')
            before = header[:paren] if paren >= 0 else header
            if body is None or '=' in before or paren < 0:
                # An initialiser of the image (a file-scope object or link);
                # a declaration of a header makes nothing.
                if path.endswith('.cpp') and header.strip() and (body is not None or '=' in header or paren < 0):
                    found.append(Unit(None, None, header + (body or '')))
                continue
            name = re.search(r'((?:\w+::)*~?\w+)\s*$', before)
            if not name:
                continue
            parts = name.group(1).split('::')
            found.append(Unit(parts[-2] if len(parts) > 1 else '', parts[-1], header + body))
    return found


def reachable(classes, placed, all_units, bases):
    """The classes running code makes, from the placed ones and the code that
    runs when the image loads: a placed or made class's scripting-visible
    methods (its engine messages and event targets) and its inline members
    run; a running function's calls run the functions they name."""
    methods = {}
    for unit in all_units:
        if unit.owner is not None and unit.name != '*':
            methods.setdefault(unit.name, []).append(unit)
    class_bodies = {}
    for unit in all_units:
        if unit.name == '*':
            class_bodies.setdefault(unit.owner, []).append(unit)
    visible = {}
    for name, bodies in class_bodies.items():
        for body in bodies:
            for listed in re.findall(r'TRX_METHODS\(([^)]*)\)', body.text):
                visible.setdefault(name, set()).update(m.strip() for m in listed.split(','))
    # The element classes the loader makes for a running class's fields.
    serializable = {name for name, bodies in class_bodies.items() if any('kTypeSerializable' in b.text for b in bodies)}
    # The classes of one source file only (no managed class): they run where
    # running code names them.
    local = set(class_bodies) - set(classes)
    made = set()
    done = set()
    work = [u for u in all_units if u.owner is None]

    def make(name):
        while (name in classes or name in local) and name not in made:
            made.add(name)
            work.extend(class_bodies.get(name, []))
            for method in visible.get(name, ()):
                work.extend(u for u in methods.get(method, []) if u.owner == name)
            name = bases.get(name)

    for name in placed:
        make(name)
    while work:
        unit = work.pop()
        if id(unit) in done:
            continue
        done.add(id(unit))
        for name in CREATION.findall(unit.code):
            make(name)
        for link, owner, name, call in QUALIFIED.findall(unit.code):
            # A static operation, or a link to one, runs (or may, once
            # linked); it makes no object of its class unless its own code
            # does. A static field is only read.
            if link or call:
                work.extend(u for u in methods.get(name, []) if u.owner == owner)
                # A holder of static operations, with no engine message of
                # its own, is used when one runs.
                if not any(m in MESSAGES or m.startswith('On') for m in visible.get(owner, ())):
                    make(owner)
        for word in set(WORD.findall(unit.text)):
            if word in local or (unit.name == '*' and word in serializable):
                make(word)
        for through, name in CALLED.findall(unit.code):
            if name in KEYWORDS:
                continue
            # Through an object the receiver's class is not known: any
            # running class's function of that name may be the one called.
            work.extend(u for u in methods.get(name, []) if u.owner == '' or u.owner == unit.owner or (through and u.owner in made))
    return made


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
    classes = {}
    for _, source in texts:
        for match in DECLARATION.finditer(source):
            classes[match.group(1)] = match.group(2).split('::')[-1]
    placed = content_classes(os.path.join(root, 'Content', 'game')) & set(classes)
    bases = {name: base for name, base in classes.items() if base in classes}
    reached = reachable(classes, placed, units(texts), bases)
    listed = read_list(os.path.join(root, 'Libraries', 'Game', 'unplaced-classes.txt'))
    failures = ['%s is placed nowhere and made by nothing, and the list does not name it' % c for c in sorted(set(classes) - reached - set(listed))]
    failures += ['%s is listed as unplaced but is reached' % c for c in sorted(set(listed) & reached)]
    failures += ['%s is listed but is no class of the game' % c for c in sorted(set(listed) - set(classes))]
    for failure in failures:
        print(failure)
    print('%d classes: %d placed or made, %d listed' % (len(classes), len(reached & set(classes)), len(set(listed) & set(classes))))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
