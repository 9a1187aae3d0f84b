#!/usr/bin/env python3
"""Plays the game headless on random input and reports the runs that went
wrong: a signal or a status other than 0, a sanitizer's report, a managed
exception, or an engine error line.

  game-soak.py --player P --content C --out DIR [--runs N] [--jobs N]
               [--frames N] [--kind menu|round|both] [--seed S] [--size WxH]

It builds the game's bundle with the content builder C into DIR/bundle, then
runs the player P N times (J at a time), each on a tape of its own made from
its seed and a fresh preferences folder. A menu tape taps, drags and presses
keys anywhere, types text, takes and gives focus and turns the screen; a
round tape first opens Meadow's level 1 by keys (the tape the keyed cases
use), flies the craft into a wall with Up held, stunned twice and recovered
by Space while the key is held (Tests/Classes/game-keys-stun-held.tape),
then holds the switches, taps, pauses, presses the pad's buttons and tilts. Each run keeps its tape and log in DIR/run-<seed> when it went wrong
(with core files allowed, so an abort leaves one there), and the list of
such runs is printed at the end; the exit status is 1 when there is one.
The same seed makes the same tape, so a failed run is replayed with
--seed S --runs 1."""
import argparse
import concurrent.futures
import os
import random
import re
import resource
import shutil
import subprocess
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
CONTENT = ['Content/builtin', 'Content/vectorgraphics', 'Content/game', 'Content/game/course', 'Content/game/panels']
MENU_KEYS = ['escape', 'left', 'right', 'up', 'down', 'a', 's', 'k', 'l', 'return', 'space', 'backspace', 'n', 'o', 'v']
SWITCH_KEYS = ['a', 's', 'k', 'l', 'up', 'down', 'left', 'right']
OTHER_KEYS = ['escape', 'return', 'space', 'backspace', 'n']
PAD_BUTTONS = ['a', 'b', 'x', 'y', 'pause', 'lshoulder', 'rtrigger']
# What a run must not print. Script errors the game logs on purpose for
# damaged data do not occur on a fresh install.
BAD = re.compile(r'AddressSanitizer|LeakSanitizer|ThreadSanitizer|runtime error|Exception|'
                 r'\(Filename: (?!artifacts/generated/common/runtime/DebugBindings\.gen)(?!Platform/Shell/EventTape\.cpp)')


def menu_tape(rng, frames, width, height):
    lines = []
    f = 30
    while f < frames - 10:
        c = rng.random()
        if c < 0.55:
            x, y = rng.randrange(width), rng.randrange(height)
            d = rng.choice([1, 2, 3, 8])
            lines.append(f'{f} touch 0 began {x} {y}')
            if rng.random() < 0.3:
                x2 = max(0, min(width - 1, x + rng.randrange(-width * 2 // 3, width * 2 // 3)))
                y2 = max(0, min(height - 1, y + rng.randrange(-height // 3, height // 3)))
                lines.append(f'{f + 1} touch 0 moved {(x + x2) // 2} {(y + y2) // 2}')
                x, y = x2, y2
            lines.append(f'{f + d} touch 0 ended {x} {y}')
            f += d + rng.randrange(3, 40)
        elif c < 0.9:
            k, d = rng.choice(MENU_KEYS), rng.choice([1, 2, 5, 30, 120])
            lines += [f'{f} key {k} down', f'{f + d} key {k} up']
            f += rng.randrange(1, 30)
        elif c < 0.94:
            lines.append(f"{f} text {rng.choice(['Ada', 'Z' * 20, 'é中'])}")
            f += 5
        elif c < 0.97:
            lines += [f'{f} resign', f'{f + rng.randrange(1, 20)} activate']
            f += 25
        else:
            w, h = rng.choice([(width, height), (height, width), (min(width, height),) * 2])
            lines.append(f'{f} resize {w} {h}')
            f += 10
    return lines


def tape_lines(name, first=0):
    """The event lines of a tape of Tests/Classes, moved by first frames."""
    with open(os.path.join(ROOT, 'Tests/Classes', name)) as tape:
        lines = [l.split(' ', 1) for l in tape if l.strip() and not l.startswith('#')]
    return [f'{int(frame) + first} {event.rstrip()}' for frame, event in lines]


def round_tape(rng, frames, width, height):
    # The round starts in frame 484 of the menu's tape; its stuns take the
    # first 420 frames of it.
    lines = tape_lines('game-keys-menu.tape') + tape_lines('game-keys-stun-held.tape', 484)
    events = []
    f = 484 + 420
    while f < frames - 10:
        c = rng.random()
        if c < 0.6:
            k, d = rng.choice(SWITCH_KEYS), rng.choice([2, 10, 30, 60, 150])
            events += [f'{f} key {k} down', f'{f + d} key {k} up']
            f += rng.randrange(1, 25)
        elif c < 0.8:
            x, y, d, finger = rng.randrange(width), rng.randrange(height), rng.choice([1, 3, 20, 80]), rng.randrange(3)
            events += [f'{f} touch {finger} began {x} {y}', f'{f + d} touch {finger} ended {x} {y}']
            f += rng.randrange(1, 20)
        elif c < 0.9:
            k = rng.choice(OTHER_KEYS)
            events += [f'{f} key {k} down', f'{f + 2} key {k} up']
            f += rng.randrange(20, 120)
        elif c < 0.95:
            b = rng.choice(PAD_BUTTONS)
            events += [f'{f} pad 0 button {b} down', f'{f + rng.randrange(1, 40)} pad 0 button {b} up']
            f += 5
        else:
            events.append(f'{f} accel {rng.uniform(-1, 1):.2f} {rng.uniform(-1, 1):.2f} {rng.uniform(-1, 1):.2f}')
            f += 3
    return lines + events


def allow_cores():
    resource.setrlimit(resource.RLIMIT_CORE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))


def run_one(args, seed, kind, width, height):
    folder = os.path.join(args.out, f'run-{seed}')
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    rng = random.Random(seed)
    lines = (menu_tape if kind == 'menu' else round_tape)(rng, args.frames, width, height)
    lines.sort(key=lambda line: int(line.split()[0]))
    tape = os.path.join(folder, 'tape')
    with open(tape, 'w') as out:
        out.write('\n'.join(lines) + '\n')
    env = dict(os.environ, XDG_DATA_HOME=os.path.join(folder, 'data'))
    command = [args.player, '--bundle', os.path.join(args.out, 'bundle'), '--headless', '--fixed-dt', '0.02',
               '--size', f'{width}x{height}', '--frames', str(args.frames), '--events', tape]
    with open(os.path.join(folder, 'log'), 'w') as log:
        try:
            status = subprocess.run(command, cwd=folder, env=env, stdout=log, stderr=subprocess.STDOUT,
                                    timeout=args.timeout, preexec_fn=allow_cores).returncode
        except subprocess.TimeoutExpired:
            status = 'timeout'
    with open(os.path.join(folder, 'log'), errors='replace') as log:
        bad = [line.rstrip('\n') for line in log if BAD.search(line)]
    if status == 0 and not bad:
        shutil.rmtree(folder, ignore_errors=True)
        return None
    return f'seed {seed} ({kind}): status {status}' + (f'; first bad line: {bad[0]}' if bad else '') + f' ({folder})'


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--player', required=True)
    parser.add_argument('--content', required=True)
    parser.add_argument('--out', required=True)
    parser.add_argument('--runs', type=int, default=20)
    parser.add_argument('--jobs', type=int, default=max(1, (os.cpu_count() or 2) // 2))
    parser.add_argument('--frames', type=int, default=6000)
    parser.add_argument('--kind', choices=['menu', 'round', 'both'], default='both')
    parser.add_argument('--seed', type=int, default=1)
    parser.add_argument('--size', default='320x180')
    parser.add_argument('--timeout', type=int, default=900)
    args = parser.parse_args()
    size = re.fullmatch(r'([1-9][0-9]*)x([1-9][0-9]*)', args.size)
    if not size or args.runs < 1 or args.jobs < 1 or args.frames < 600:
        parser.error('--size takes WxH, --runs and --jobs at least 1, --frames at least 600')
    width, height = int(size.group(1)), int(size.group(2))
    args.out = os.path.abspath(args.out)
    args.player = os.path.abspath(args.player)
    args.content = os.path.abspath(args.content)
    os.makedirs(args.out, exist_ok=True)
    bundle = os.path.join(args.out, 'bundle')
    shutil.rmtree(bundle, ignore_errors=True)
    made = subprocess.run([args.content, '--out', bundle] + [os.path.join(ROOT, c) for c in CONTENT],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if made.returncode != 0:
        sys.exit(f'game-soak: the content builder failed:\n{made.stdout}')
    kinds = ['menu', 'round'] if args.kind == 'both' else [args.kind]
    failed = []
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        runs = [pool.submit(run_one, args, seed, kinds[seed % len(kinds)], width, height)
                for seed in range(args.seed, args.seed + args.runs)]
        for run in runs:
            result = run.result()
            if result:
                print(result, flush=True)
                failed.append(result)
    print(f'game-soak: {args.runs - len(failed)} of {args.runs} runs clean')
    sys.exit(1 if failed else 0)


if __name__ == '__main__':
    main()
