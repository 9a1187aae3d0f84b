"""The game's fixed texts (Libraries/Game/GameLiterals.h), read by the
content generators so the content and the game name the same things."""
import json
import os
import re

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..'))


def literals():
    text = open(os.path.join(ROOT, 'Libraries', 'Game', 'GameLiterals.h')).read()
    # Comments stand on their own lines or after a statement's semicolon; a
    # "//" inside a string (a web address) is part of the value.
    text = re.sub(r'(?m)^\s*//[^\n]*|(?<=;)[ \t]*//[^\n]*', '', text)
    values = {}
    for name, body in re.findall(r'inline constexpr [^=]*?\b(k\w+)(?:\[\d*\])?\s*=\s*([^;]+);', text):
        body = body.strip()
        if body.startswith('{'):
            values[name] = [json.loads(t) if t.startswith('"') else int(t) for t in re.findall(r'"[^"]*"|-?\d+', body)]
        elif body.startswith('"'):
            values[name] = json.loads(body)
        elif re.fullmatch(r'-?\d+', body):
            values[name] = int(body)
        else:
            values[name] = values.get(body)
    return values
