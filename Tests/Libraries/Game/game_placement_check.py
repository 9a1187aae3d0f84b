#!/usr/bin/env python3
"""Every managed class of the game is placed by its content or made by its
shipped code as it runs, or named, with its reason, in
Libraries/Game/unplaced-classes.txt.

A class counts as placed when content that running code loads names it as a
script class ("Game.Name"): the first scene, a scene whose name running code
holds, a resource (prefab) whose path running code holds (the path itself,
its folder ending in "/", or its stem before a number), and what their
objects refer to. A prefab that only uncalled code loads places nothing.
Code runs from the placed classes and from what the image runs as it loads
(file-scope objects and the image's one entry of links, GameLinks.cpp): a
running class's scripting-visible methods (its engine messages and event
targets, TRX_METHODS) and inline members run, and a running function's calls
run what they name (a qualified name exactly; a call through an object any
running class's function of that name). A class counts as made when running
code adds, finds or creates it (AddComponent, EnsureComponent, FindOrCreate,
New), when it holds only static operations and one of them runs, or, for a
serializable element class, when a running class's fields hold it; a base
class counts when a class derived from it does. A creation inside a function
nothing running calls counts for nothing. The check fails for a class none of
that reaches and the list leaves out, for a listed class that is reached
after all (the list stays as short as the content allows), and for a
file-scope initialiser outside GameLinks.cpp that runs the game's code (a
link made as the object file loads, which the linker may drop).
"""
import json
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


class Content:
    """The game's content: its scenes (BuildSettings' names, the first one
    loaded at start), its resources by path and every object by file and
    name, with the objects each refers to."""

    def __init__(self, folder):
        self.objects = {}  # (file, name) -> object
        self.files = {}  # file -> [names]
        self.scenes = {}  # scene name -> file
        self.resources = {}  # lower-case path -> (file, name)
        self.first_files = []  # what loads at start
        order = []
        for d, _, names in os.walk(folder):
            for n in sorted(names):
                if not n.endswith('.json'):
                    continue
                with open(os.path.join(d, n), encoding='utf-8') as description:
                    data = json.load(description)
                if not isinstance(data, dict) or 'objects' not in data:
                    continue
                file = data.get('file', n[:-len('.json')])
                self.files[file] = []
                for number, item in enumerate(data['objects']):
                    name = item.get('name', '#%d' % number)
                    self.objects[(file, name)] = item
                    self.files[file].append(name)
                    fields = item.get('fields', {})
                    if item.get('class') == 'BuildSettings':
                        order = fields.get('scenes', [])
                    for entry in fields.get('m_Container', []) if item.get('class') == 'ResourceManager' else []:
                        target = entry['second']
                        self.resources[entry['first'].lower()] = (target.get('file', file), target['ref'])
        for index, scene in enumerate(order or ['level0']):
            if 'level%d' % index in self.files:
                self.scenes[scene] = 'level%d' % index
        self.first_files = [f for f in self.files if f.startswith('globalgamemanagers')] + [self.scenes.get((order or ['level0'])[0], 'level0')]

    def refs(self, file, item):
        """The objects item refers to; the resource table's references are
        paths a loader may ask for, not objects loaded with it."""
        if item.get('class') == 'ResourceManager':
            return []
        found = []

        def walk(value):
            if isinstance(value, dict):
                if 'ref' in value:
                    found.append((value.get('file', file), value['ref']))
                # An animator state's behaviours, by name in its file.
                found.extend((file, name) for name in value.get('behaviours', []))
                for v in value.values():
                    walk(v)
            elif isinstance(value, list):
                for v in value:
                    walk(v)
        walk({k: v for k, v in item.items() if k not in ('class', 'name')})
        return found

    def resources_named(self, text):
        """The resources a path text running code holds loads: the path, a
        folder (ending in "/") or a numbered family's stem."""
        text = text.lower()
        return [path for path in self.resources
                if text and (path == text or (text.endswith('/') and path.startswith(text))
                             or (path.startswith(text) and path[len(text):].isdigit()))]

    def placed(self, texts):
        """The script classes of what loads at start and of what the texts
        (literals of running code) load, with what it refers to."""
        work = [(f, n) for f in self.first_files for n in self.files.get(f, [])]
        for text in texts:
            if text in self.scenes:
                work += [(self.scenes[text], n) for n in self.files[self.scenes[text]]]
            work += [self.resources[path] for path in self.resources_named(text)]
        seen = set()
        named = set()
        self.listened = set()
        while work:
            key = work.pop()
            if key in seen or key not in self.objects:
                continue
            seen.add(key)
            item = self.objects[key]
            text = json.dumps(item)
            named |= set(re.findall(r'"Game\.(\w+)', text))
            # The methods its event lists call (buttons, toggles, triggers).
            self.listened |= set(re.findall(r'"methodName": "(\w+)"', text))
            work += self.refs(key[0], item)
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


LITERALS = []  # the string literals of the sources, by the number code_only puts in their place
LITERAL = re.compile(r'"@(\d+)"')


def code_only(text):
    """The text without comments, preprocessor lines and the class
    registrations (TRX_DEFINE_CLASS), its string literals numbered ("@N",
    LITERALS[N]) and its character literals emptied."""
    # One pass, left to right: a "//" inside a literal starts no comment.
    def piece(match):
        found = match.group(0)
        if found.startswith('/'):
            return ' '
        if found.startswith("'"):
            return "''"
        LITERALS.append(found[1:-1])
        return '"@%d"' % (len(LITERALS) - 1)
    text = re.sub(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', piece, text, flags=re.S)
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
            if depth == len(namespaces) and re.search(r'\bnamespace\b[\w:\s]*$|extern\s*"@\d+"\s*$', header):
                namespaces.append(depth)
                depth += 1
                start = i + 1
            else:
                # A brace inside a parameter list (a default "= {}") opens
                # no body.
                if depth == len(namespaces) and body_start is None and header.count('(') <= header.count(')'):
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

    def __init__(self, owner, name, text, path=''):
        self.owner, self.name, self.text, self.path = owner, name, text, path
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
                    found.append(Unit(None, None, header + (body or ''), path))
                continue
            name = re.search(r'((?:\w+::)*~?\w+)\s*$', before)
            if not name:
                continue
            parts = name.group(1).split('::')
            found.append(Unit(parts[-2] if len(parts) > 1 else '', parts[-1], header + body))
    return found


def reachable(classes, placed, all_units, bases, listened=None):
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
                # A scripting-visible method runs as an engine message, or
                # as a listener that loaded content or running code names.
                if listened is None or method in MESSAGES or method.startswith('On') or method in listened:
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
    return made, [u for u in all_units if id(u) in done]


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


# The source of the image's one entry of links, the only file-scope code
# that may install the game's functions.
LINKS_SOURCE = 'GameLinks.cpp'
CONSTANT = re.compile(r'\b(k\w+)\s*(?:\[\w*\])?\s*=\s*(\{[^{}]*\}|"@\d+"|k\w+)')


def constants(texts):
    """The literals each named constant (kName) of the sources holds."""
    named = {}
    for _, source in texts:
        for name, value in CONSTANT.findall(code_only(source)):
            named.setdefault(name, set()).update(LITERALS[int(n)] for n in LITERAL.findall(value))
            named[name].update('=' + word for word in re.findall(r'\bk\w+', value))
    # An alias holds what it names.
    for _ in range(4):
        for name, values in named.items():
            for value in [v for v in values if v.startswith('=')]:
                values |= named.get(value[1:], set())
    return {name: {v for v in values if not v.startswith('=')} for name, values in named.items()}


def held_texts(reached, named):
    """The literals running code holds: its own and its constants'."""
    texts = set()
    for unit in reached:
        texts.update(LITERALS[int(n)] for n in LITERAL.findall(unit.code))
        for word in set(WORD.findall(unit.code)):
            texts |= named.get(word, set())
    return texts


def link_initialisers(all_units, methods):
    """File-scope initialisers outside the links' source that run or install
    a function of the game: a called lambda, an assignment in the
    initialiser, a call or a link of the game's own function."""
    found = []
    for unit in all_units:
        if unit.owner is not None or unit.path == LINKS_SOURCE or re.match(r'\s*static_assert\b', unit.code):
            continue
        # What an object is made with: after its "=", or its whole text.
        value = re.split(r'(?<![=!<>])=(?!=)', unit.code, maxsplit=1)[-1]
        own = [name for through, name in CALLED.findall(value) if name in methods and name not in KEYWORDS]
        own += [name for link, owner, name, call in QUALIFIED.findall(value) if link and name in methods]
        if re.search(r'\}\s*\(\s*\)', value) or re.search(r'(?<![=!<>])=(?!=)', value) or own:
            found.append('%s: a file-scope initialiser runs or links the game\'s code (%s); the game\'s links are installed by GameLinks::Install'
                         % (unit.path, ' '.join(unit.code.split())[:80]))
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else ROOT
    texts = list(shipped_sources(os.path.join(root, 'Libraries', 'Game')))
    classes = {}
    for _, source in texts:
        for match in DECLARATION.finditer(source):
            classes[match.group(1)] = match.group(2).split('::')[-1]
    content = Content(os.path.join(root, 'Content', 'game'))
    bases = {name: base for name, base in classes.items() if base in classes}
    all_units = units(texts)
    named = constants(texts)
    # What runs loads content, whose classes run in turn: until nothing new
    # is loaded.
    held = set()
    while True:
        placed = content.placed(held) & set(classes)
        reached, ran = reachable(classes, placed, all_units, bases, content.listened | held)
        now = held_texts(ran, named)
        if now <= held:
            break
        held |= now
    listed = read_list(os.path.join(root, 'Libraries', 'Game', 'unplaced-classes.txt'))
    failures = ['%s is placed nowhere and made by nothing, and the list does not name it' % c for c in sorted(set(classes) - reached - set(listed))]
    failures += ['%s is listed as unplaced but is reached' % c for c in sorted(set(listed) & reached)]
    failures += ['%s is listed but is no class of the game' % c for c in sorted(set(listed) - set(classes))]
    methods = {u.name for u in all_units if u.owner is not None and u.name != '*'}
    failures += link_initialisers(all_units, methods)
    for failure in failures:
        print(failure)
    print('%d classes: %d placed or made, %d listed' % (len(classes), len(reached & set(classes)), len(set(listed) & set(classes))))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
