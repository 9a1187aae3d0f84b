#!/usr/bin/env python3
"""The game's art draws with plain-colour materials: a drawing that asks
for a gradient is refused when it is written, and the menu's generator
refuses an interface image with the plain material (which does not clip)
under a rectangle mask. Flat drawings and unmasked images pass.

  game_plain_art_check.py SOURCE_ROOT"""
import importlib.util
import os
import sys

root = sys.argv[1]
sys.path.insert(0, os.path.join(root, 'Tools', 'content', 'game-course'))
sys.path.insert(0, os.path.join(root, 'scripts'))
import art  # noqa: E402

spec = importlib.util.spec_from_file_location('generate_game_menu', os.path.join(root, 'scripts', 'generate-game-menu.py'))
menu = importlib.util.module_from_spec(spec)
spec.loader.exec_module(menu)


def refused(make):
    try:
        make()
    except SystemExit as stop:
        return str(stop)
    return None


failures = []
flat = art.Svg('flat')
flat.polygon([(0, 0), (1, 0), (0, 1)], '#336699')
if refused(flat.text) is not None:
    failures.append('a flat drawing was refused')
for fill in ('url(#shine)', '#fff" fill-opacity="1"><linearGradient id="g"/'):
    shaded = art.Svg('shaded')
    shaded.polygon([(0, 0), (1, 0), (0, 1)], fill)
    reason = refused(shaded.text)
    if reason is None or 'gradient' not in reason:
        failures.append('a drawing filled with %s was written (%s)' % (fill, reason))


def menu_file(masked):
    f = menu.File('check.assets')
    f.node('Box', None, menu.stretch(0, 0, 1, 1))
    if masked:
        f.script('Box', 'NorvaEngine.UI.RectMask2D', suffix='Mask')
    menu.game_menu_art.vector_image(f, 'Box', {'ref': 'Art'}, menu.colour(1, 1, 1))
    f.node('Inner', 'Box', menu.stretch(0, 0, 1, 1))
    menu.game_menu_art.vector_image(f, 'Inner', {'ref': 'Art'}, menu.colour(1, 1, 1))
    return f


if refused(menu_file(False).write) is not None:
    failures.append('images under no mask were refused')
reason = refused(menu_file(True).write)
if reason is None or 'Inner' not in reason or 'Box' not in reason:
    failures.append('an image under a rectangle mask was written (%s)' % reason)
for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
