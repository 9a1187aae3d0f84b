#!/usr/bin/env python3
"""Heap allocations per frame of the shipped game, headless at 640x360: the
player counts every engine allocation of every thread (each label's
allocator wrapped) and every thread's managed collector blocks from a chosen frame
(NORVA_COUNT_ALLOCATIONS) to the run's end, and names the places that
allocated most. Two runs: the menu left idle, and Meadow's level 1 flown by
the keys' menu tape and the steering tape, counted once the round is well
under way and until before its finish line.

  game_allocations.py --player P --content C [--sites N]

Prints per run "NAME: X engine and Y managed allocations a frame over N
frames" and its top sites, each as its backtrace's functions (addr2line)."""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
TESTS = os.path.join(HERE, 'Tests', 'Classes')
# The keys' menu tape starts the round in frame 484; the steering tape's
# frames count from there and cross the finish line in its frame 1770.
ROUND_START = 484


def round_tape():
    with open(os.path.join(TESTS, 'game-keys-menu.tape')) as menu:
        text = menu.read()
    with open(os.path.join(TESTS, 'game-meadow-1.steer')) as steer:
        for line in steer:
            match = re.match(r'^([0-9]+) (.*)$', line.strip())
            if match:
                text += '%d %s\n' % (int(match.group(1)) + ROUND_START, match.group(2))
    return text


def symbolize(location, cache):
    if location in cache:
        return cache[location]
    name = location
    match = re.match(r'^(.*)\+0x([0-9a-f]+)$', location)
    if match:
        # A return address: the call is the byte before it.
        address = '0x%x' % (int(match.group(2), 16) - 1)
        done = subprocess.run(['addr2line', '-f', '-C', '-i', '-e', match.group(1), address], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        lines = done.stdout.splitlines()
        # With -i, the functions inlined at the call come first, each a
        # name and a line.
        names = []
        for function, place in zip(lines[0::2], lines[1::2]):
            if function != '??':
                where = os.path.relpath(place.split(' ')[0], HERE) if place.startswith('/') else place.split(' ')[0]
                names.append('%s (%s)' % (function, where))
        if names:
            name = ' < '.join(names)
    cache[location] = name
    return name


def run(player, bundle, work, name, frames, first, tape, sites, cache):
    data = os.path.join(work, 'data-' + name)
    shutil.rmtree(data, ignore_errors=True)
    env = dict(os.environ, XDG_DATA_HOME=data, NORVA_COUNT_ALLOCATIONS=str(first))
    command = [player, '--bundle', bundle, '--headless', '--size', '640x360', '--fixed-dt', '0.02', '--frames', str(frames)]
    if tape:
        path = os.path.join(work, name + '.tape')
        with open(path, 'w') as out:
            out.write(tape)
        command += ['--events', path]
    done = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if done.returncode != 0:
        raise SystemExit('the player failed (%d): %s\n%s' % (done.returncode, ' '.join(command), done.stdout[-3000:]))
    summary = re.search(r'allocations from frame (\d+) over (\d+) frames: (\d+) engine \(([0-9.]+) a frame\), (\d+) managed \(([0-9.]+) a frame\)', done.stdout)
    if not summary:
        raise SystemExit('no allocation count in the output of ' + name + ':\n' + done.stdout[-3000:])
    print('%s: %s engine and %s managed allocations a frame over %s frames (from frame %s)' %
          (name, summary.group(4), summary.group(6), summary.group(2), summary.group(1)))
    shown = 0
    for line in done.stdout.splitlines():
        site = re.match(r'norva-player: allocation site, (\d+) times, ([^:]+):(.*)$', line)
        if not site or shown >= sites:
            continue
        shown += 1
        count = int(site.group(1))
        frames_counted = int(summary.group(2))
        print('  %.2f a frame (%s):' % (count / frames_counted, site.group(2)))
        for location in site.group(3).split():
            print('      ' + symbolize(location, cache))
    sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--player', required=True)
    parser.add_argument('--content', required=True)
    parser.add_argument('--sites', type=int, default=8)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix='norva-allocations-')
    try:
        bundle = os.path.join(work, 'bundle')
        folders = ['Content/builtin', 'Content/vectorgraphics', 'Content/game', 'Content/game/course', 'Content/game/panels']
        folders = [os.path.join(HERE, f) for f in folders if os.path.isdir(os.path.join(HERE, f))]
        made = subprocess.run([args.content, '--out', bundle] + folders, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if made.returncode != 0:
            raise SystemExit('norva-content failed: ' + made.stdout[-2000:])
        cache = {}
        # The menu: past its opening animations, left alone.
        run(args.player, bundle, work, 'menu', 900, 300, None, args.sites, cache)
        # The round: from 300 frames after its start to 100 before the finish.
        run(args.player, bundle, work, 'round', ROUND_START + 1670, ROUND_START + 300, round_tape(), args.sites, cache)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == '__main__':
    sys.exit(main())
