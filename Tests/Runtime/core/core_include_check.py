#!/usr/bin/env python3
"""The object core includes nothing above it: no file of Runtime/core names a
header of another Runtime folder, except serialization's transfer headers,
which objects need to store themselves. Only real #include lines count: an
include inside a comment or a string does not.

  core_include_check.py SOURCE_ROOT"""
import os
import re
import sys

ALLOWED = ('Runtime/core/', 'Runtime/serialize/transfer/')
SOURCE_ENDINGS = ('.h', '.hpp', '.inl', '.c', '.cc', '.cpp', '.mm')
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')
# Block comments and raw string literals, the only places an include line can
# stand in without being one (a line comment or a plain string cannot start a
# line with #).
NOT_CODE = re.compile(r'R"([^(\s]*)\((?:.|\n)*?\)\1"|/\*(?:.|\n)*?\*/')


def strip_non_code(text):
    # What is taken out keeps its line breaks, so the line numbers hold.
    return NOT_CODE.sub(lambda match: re.sub(r'[^\n]', ' ', match.group(0)), text)


def offenders(root):
    core = os.path.join(root, 'Runtime', 'core')
    found = []
    for folder, _, files in os.walk(core):
        for name in sorted(files):
            if not name.endswith(SOURCE_ENDINGS):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding='utf-8', errors='replace') as source:
                text = strip_non_code(source.read())
            for number, line in enumerate(text.split('\n'), 1):
                match = INCLUDE.match(line)
                if match is None:
                    continue
                header = match.group(1)
                above = header.startswith('Runtime/') and not header.startswith(ALLOWED)
                if above or header.startswith('../') or '/../' in header:
                    found.append('%s:%d: %s' % (os.path.relpath(path, root), number, header))
    return sorted(found)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    found = offenders(sys.argv[1])
    for line in found:
        print(line)
    if found:
        print('%d include(s) of a folder above the object core' % len(found))
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
