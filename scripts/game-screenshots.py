#!/usr/bin/env python3
"""Takes screenshots of the game from headless runs of norva-player: the
menu, the start panel, the entry scene, a round (its countdown, the
course) and the player-type panel, on a fresh install; and the results
screen of a round that the course test bundle (Tests/fixtures/game-course,
the game's course and panels) puts on the finish line, and a turning
course of that bundle.

  game-screenshots.py --player P --content C --out DIR [--size WxH]...
                      [--keep-bundle DIR]

One tape, written for a 640x360 screen, drives every run: its touches are
scaled to each size (the menus and the HUD lay out in proportion to the
screen). The PNGs are DIR/<shot>-<W>x<H>.png; with no --size the sizes are
640x360 (the README's small pictures), 1280x720 and 640x1136. The shots:
menu, start-panel, world, entry, countdown, round, player, options, stats,
daily, boards, results and course."""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
CONTENT = ['Content/builtin', 'Content/vectorgraphics', 'Content/game', 'Content/game/course', 'Content/game/panels']
COURSE = ['Content/builtin', 'Content/vectorgraphics', 'Tests/fixtures/game-course', 'Content/game/course', 'Content/game/panels']
# The course bundle's driver starts world 4 level 1 and puts the craft on
# the finish line at frame 150; the results screen is in by frame 300.
RESULTS_ARGS = ['-courseWorld', '4', '-courseLevel', '1', '-courseMode', '2', '-courseQuiet', '1', '-playFinish', '150']
RESULTS_SHOTS = {'results': 300}
RESULTS_FRAMES = 302
# And the canyon's turning course (world 5 level 2), the craft carried on
# a piece every third frame.
COURSE_ARGS = ['-courseWorld', '5', '-courseLevel', '2', '-courseMode', '3', '-courseAdvance', '3', '-courseQuiet', '1']
COURSE_SHOTS = {'course': 150}
COURSE_FRAMES = 152

# Frame numbers and touches at 640 x 360 (y from the top).
MENU_TAPE = (
    # Start opens the start panel; its "Unlock first levels" unlocks level 1
    # of worlds 3 and 4, "Worlds" goes back and the right arrow steps on to
    # world 4, whose level 1 opens the entry scene.
    (30, 342, 339), (60, 320, 140), (66, 320, 270), (92, 611, 180), (178, 157, 92),
    # The entry scene's Play loads the play scene.
    (198, 320, 236),
)
# The same touches on a portrait screen, in fractions of it from the top
# left: the menus lay out their own way there.
MENU_TAPE_PORTRAIT = [(30, 0.175, 0.957), (60, 0.5, 0.39), (66, 0.5, 0.75), (92, 0.9, 0.7725), (178, 0.185, 0.246), (198, 0.5, 0.6765)]
# Up holds C and D, pushing the craft on, from the countdown's end.
PUSH = [(340, 560, 'up')]
ROUND_SHOTS = {'menu': 28, 'start-panel': 58, 'world': 170, 'entry': 194, 'countdown': 260, 'round': 560}
ROUND_FRAMES = 562
# The player-type panel: the top bar's Player.
PLAYER_TAPE = ((30, 480, 25),)
PLAYER_TAPE_PORTRAIT = [(30, 0.5, 0.095)]
PLAYER_SHOTS = {'player': 60}
PLAYER_FRAMES = 62
# The menu's other panels on a fresh install, each opened by one touch: the
# options (the bottom bar's Options), the statistics (the top bar's Stats),
# the daily rewards (Daily) and the Boards popup (the bottom bar's Boards).
PANEL_TAPES = {
    'options': ((30, 457, 339),), 'stats': ((30, 550, 25),), 'daily': ((30, 121, 25),), 'boards': ((30, 573, 339),),
}
PANEL_TAPES_PORTRAIT = {'options': [(30, 0.5, 0.959)], 'stats': [(30, 0.83, 0.096)], 'daily': [(30, 0.17, 0.096)], 'boards': [(30, 0.825, 0.959)]}
PANEL_FRAMES = 92


def tape(points, push, size):
    width, height = size
    sx, sy = width / 640.0, height / 360.0
    if height > width and tuple(points) in PORTRAIT:
        points, sx, sy = PORTRAIT[tuple(points)], width, height
    lines = []
    for frame, x, y in points:
        lines.append('%d touch 0 began %d %d' % (frame, round(x * sx), round(y * sy)))
        lines.append('%d touch 0 ended %d %d' % (frame + 1, round(x * sx), round(y * sy)))
    for start, end, key in push:
        lines.append('%d key %s down' % (start, key))
        lines.append('%d key %s up' % (end, key))
    lines.sort(key=lambda l: int(l.split()[0]))
    return '\n'.join(lines) + '\n'


PORTRAIT = {MENU_TAPE: MENU_TAPE_PORTRAIT, PLAYER_TAPE: PLAYER_TAPE_PORTRAIT}
PORTRAIT.update({PANEL_TAPES[name]: PANEL_TAPES_PORTRAIT[name] for name in PANEL_TAPES})


def run(player, bundle, size, points, push, shots, frames, out, work, extra=()):
    name = '%dx%d' % size
    data = os.path.join(work, 'data-%s-%d' % (name, frames))
    shutil.rmtree(data, ignore_errors=True)
    tape_path = os.path.join(work, 'tape-%s-%d' % (name, frames))
    open(tape_path, 'w').write(tape(points, push, size))
    shot_dir = os.path.join(work, 'shots-%s-%d' % (name, frames))
    shutil.rmtree(shot_dir, ignore_errors=True)
    env = dict(os.environ, XDG_DATA_HOME=data)
    command = [player, '--bundle', bundle, '--headless', '--size', name, '--fixed-dt', '0.02', '--frames', str(frames),
               '--events', tape_path, '--screenshot-dir', shot_dir,
               '--screenshot-frames', ','.join(str(f) for f in sorted(shots.values()))] + list(extra)
    done = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if done.returncode != 0:
        sys.stderr.write(done.stdout[-4000:])
        raise SystemExit('norva-player failed (%d) at %s' % (done.returncode, name))
    for shot, frame in shots.items():
        source = os.path.join(shot_dir, 'frame-%05d.png' % frame)
        if not os.path.exists(source):
            raise SystemExit('no screenshot of %s at %s' % (shot, name))
        shutil.copyfile(source, os.path.join(out, '%s-%s.png' % (shot, name)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--player', required=True)
    parser.add_argument('--content', required=True)
    parser.add_argument('--out', required=True)
    parser.add_argument('--size', action='append')
    parser.add_argument('--keep-bundle')
    args = parser.parse_args()
    sizes = [tuple(int(v) for v in s.split('x')) for s in (args.size or ['640x360', '1280x720', '640x1136'])]
    os.makedirs(args.out, exist_ok=True)
    work = tempfile.mkdtemp(prefix='norva-shots-')
    try:
        bundle = args.keep_bundle or os.path.join(work, 'bundle')
        course = os.path.join(work, 'course')
        for folder, content in ((bundle, CONTENT), (course, COURSE)):
            made = subprocess.run([args.content, '--out', folder] + [os.path.join(ROOT, c) for c in content],
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            if made.returncode != 0:
                sys.stderr.write(made.stdout)
                raise SystemExit('norva-content failed (%d)' % made.returncode)
        for size in sizes:
            run(args.player, bundle, size, MENU_TAPE, PUSH, ROUND_SHOTS, ROUND_FRAMES, args.out, work)
            run(args.player, bundle, size, PLAYER_TAPE, [], PLAYER_SHOTS, PLAYER_FRAMES, args.out, work)
            for name, points in PANEL_TAPES.items():
                run(args.player, bundle, size, points, [], {name: PANEL_FRAMES - 2}, PANEL_FRAMES, args.out, work)
            run(args.player, course, size, [], [], RESULTS_SHOTS, RESULTS_FRAMES, args.out, work, RESULTS_ARGS)
            run(args.player, course, size, [], [], COURSE_SHOTS, COURSE_FRAMES, args.out, work, COURSE_ARGS)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == '__main__':
    sys.exit(main())
