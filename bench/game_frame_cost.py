#!/usr/bin/env python3
"""The play scene's CPU cost per frame, headless at 1280x720: the course
test bundle (Tests/fixtures/game-course with the game's course) plays world
4 level 1 with the craft carried ahead, so the builder places and trims
pieces as in a round, for a short and a long run; the difference of their
CPU times (user and system, of the player and what it starts) over the
difference of their frames is the cost of a frame, start-up left out.

  game_frame_cost.py --player P --content C [--root DIR]... [--runs N] [--size WxH]

Each --root is a source tree whose Content and Tests/fixtures build the
bundle (default: this tree); give two (an older checkout's and this one) to
compare the art of two trees on one player. Prints one line per root:
"ROOT: X.XX ms per frame (median of N)"."""
import argparse
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
SHORT, LONG = 60, 360


def cpu_seconds(command, env):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    done = subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if done.returncode != 0:
        raise SystemExit('the player failed (%d): %s' % (done.returncode, ' '.join(command)))
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def frame_cost(player, content, root, runs, work, size='1280x720'):
    bundle = os.path.join(work, 'bundle')
    shutil.rmtree(bundle, ignore_errors=True)
    folders = ['Content/builtin', 'Content/vectorgraphics', 'Tests/fixtures/game-course', 'Content/game/course', 'Content/game/panels']
    folders = [os.path.join(root, f) for f in folders if os.path.isdir(os.path.join(root, f))]
    made = subprocess.run([content, '--out', bundle] + folders, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if made.returncode != 0:
        raise SystemExit('norva-content failed: ' + made.stdout[-2000:])
    costs = []
    for _ in range(runs):
        times = {}
        for frames in (SHORT, LONG):
            data = os.path.join(work, 'data')
            shutil.rmtree(data, ignore_errors=True)
            env = dict(os.environ, XDG_DATA_HOME=data)
            times[frames] = cpu_seconds([player, '--bundle', bundle, '--headless', '--size', size, '--fixed-dt', '0.02',
                                         '--frames', str(frames), '-courseWorld', '4', '-courseLevel', '1', '-courseMode', '2',
                                         '-courseAdvance', '3', '-courseQuiet', '1'], env)
        costs.append((times[LONG] - times[SHORT]) / (LONG - SHORT) * 1000.0)
    return statistics.median(costs)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--player', required=True)
    parser.add_argument('--content', required=True)
    parser.add_argument('--root', action='append')
    parser.add_argument('--runs', type=int, default=3)
    # The game's tapes play at 640x360.
    parser.add_argument('--size', default='1280x720')
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix='norva-frame-cost-')
    try:
        for root in args.root or [HERE]:
            print('%s: %.2f ms per frame (median of %d)' % (root, frame_cost(args.player, args.content, root, args.runs, work, args.size), args.runs))
            sys.stdout.flush()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == '__main__':
    sys.exit(main())
