#!/usr/bin/env python3
"""What the camera's depth textures cost a frame: the image effects' depth
scene (Content/imagefx with Tests/fixtures/imagefx-depthscene) played
headless at 1280x720 by a camera that asks for no depth texture, for the
depth texture (mode 1), the depth-normals texture (mode 2) and both (3),
through a script that asks and draws nothing with them. Each mode runs a
short and a long run; the differences of their wall and CPU times (user and
system, the player and what it starts) over the difference of their frames
are a frame's cost, start-up left out.

  depth_texture_cost.py --player P --content C [--runs N]

Prints one line per mode: wall and CPU milliseconds a frame (medians of N)
and their ratios to the camera without depth textures; the modes take
turns run by run."""
import argparse
import json
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
SHORT, LONG = 20, 120


def request_fixture(folder, mode):
    """A level extension that gives the depth scene's camera the request."""
    os.makedirs(folder, exist_ok=True)
    level = {'file': 'level0', 'extend': True,
             'objects': [{'class': 'ManagedBehaviour', 'pathID': 3300, 'name': 'DepthRequest',
                          'fields': {'m_GameObject': {'ref': 'DepthCamera'}, 'm_Enabled': True,
                                     'm_Script': {'class': 'ExampleTests.DepthTextureRequest'}, 'mode': mode}}],
             'components': [{'gameObject': 'DepthCamera', 'component': {'ref': 'DepthRequest'}}]}
    with open(os.path.join(folder, 'level0.json'), 'w') as out:
        json.dump(level, out, indent=1)


def timed_run(command, env):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    done = subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if done.returncode != 0:
        raise SystemExit('the player failed (%d): %s' % (done.returncode, ' '.join(command)))
    return wall, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def build_bundle(content, mode, work):
    bundle = os.path.join(work, 'bundle-%d' % mode)
    shutil.rmtree(bundle, ignore_errors=True)
    folders = [os.path.join(HERE, f) for f in ('Content/builtin', 'Content/imagefx', 'Tests/fixtures/imagefx-depthscene')]
    if mode != 0:
        fixture = os.path.join(work, 'request-%d' % mode)
        request_fixture(fixture, mode)
        folders.append(fixture)
    made = subprocess.run([content, '--out', bundle] + folders, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if made.returncode != 0:
        raise SystemExit('norva-content failed: ' + made.stdout[-2000:])
    return bundle


def frame_cost(player, bundle, work):
    """One short and one long run: (wall, CPU) milliseconds a frame."""
    times = {}
    for frames in (SHORT, LONG):
        data = os.path.join(work, 'data')
        shutil.rmtree(data, ignore_errors=True)
        env = dict(os.environ, XDG_DATA_HOME=data)
        times[frames] = timed_run([player, '--bundle', bundle, '--headless', '--size', '1280x720', '--fixed-dt', '0.02', '--frames', str(frames)],
                                  env)
    return tuple((times[LONG][i] - times[SHORT][i]) / (LONG - SHORT) * 1000.0 for i in (0, 1))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--player', required=True)
    parser.add_argument('--content', required=True)
    parser.add_argument('--runs', type=int, default=3)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix='norva-depth-cost-')
    names = {0: 'no depth texture', 1: 'depth', 2: 'depth-normals', 3: 'depth and depth-normals'}
    try:
        modes = (0, 1, 2, 3)
        bundles = {mode: build_bundle(args.content, mode, work) for mode in modes}
        # The modes take turns run by run, so a change of the machine's load
        # falls on all of them alike.
        costs = {mode: [] for mode in modes}
        for _ in range(args.runs):
            for mode in modes:
                costs[mode].append(frame_cost(args.player, bundles[mode], work))
        plain = [statistics.median(c[i] for c in costs[0]) for i in (0, 1)]
        for mode in modes:
            wall, cpu = (statistics.median(c[i] for c in costs[mode]) for i in (0, 1))
            print('mode %d (%s): %.2f ms wall, %.2f ms CPU a frame; %.2fx and %.2fx the camera without' %
                  (mode, names[mode], wall, cpu, wall / plain[0], cpu / plain[1]))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == '__main__':
    sys.exit(main())
