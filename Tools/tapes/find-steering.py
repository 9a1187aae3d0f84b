#!/usr/bin/env python3
"""Finds the keys that fly a level of the game to its finish line.

A round is the same every time under a fixed frame time, so the search
plays the level again and again in the headless player and lets the log
tell where the craft went. The test build's course driver (the course
fixture's first scene) starts the level at once, writes every placed
piece (its turn) and, every frame, the craft's position, heading, speed and
state. From the pieces' turns the search knows the course's middle line;
from the craft's log lines how far along it the craft is, how far off the
middle and how far its heading is off the course's.

The tape grows greedily, a stretch of frames at a time: for the next
stretch the search tries each way of holding the keys (push on, push and
turn either way, turn either way), keeps the one that leaves the craft
furthest along, near the middle and heading the course's way without
touching a wall or being stunned, and goes on until the log says the craft
crossed the finish line. When no way of holding the keys is safe it takes
back the last stretch and tries the next best there.

The steering file it writes counts frames from the round's start (0 is the
frame in which the countdown releases the craft):

    # comment
    0 key up down
    20 key a down

    find-steering.py --build build-test --out Tests/Classes/game-meadow-1.steer
                     [--world 4] [--level 1] [--stretch 20] [--jobs 5] [--prefix TAPE]

With --prefix the round opens with the tape TAPE (its frames too counted
from the round's start, every key let go by its end; a stun met and
recovered, say) and the search goes on from where it leaves the craft: a
stretch may then start nearer a wall than the search allows, as long as it
comes no nearer.

The keys are the game's (Content/game/Info.json names which switch each
holds): a and s the left pair, k and l the right pair, up both of the right
pair (the push forward).
"""
import argparse
import concurrent.futures
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

# The course's geometry as Tools/content/game-course/generate.py builds it:
# the track runs along a piece's local y, centred on x TRACK_X; each piece is
# PIECE_LENGTH long and turned by its kind against the one before; the walls
# stand PIECE_WIDTH / 2 off the middle. The first, hand-placed piece (not in
# the log) lies round the origin, so the first logged piece starts 4 ahead.
TRACK_X = -1.244
PIECE_LENGTH = 8.0
TURN = {0: 0.0, 1: 15.0}
TURN_OTHER = -15.0
# Beyond this distance from the middle the craft (radius 0.4) touches a
# wall (half a width less half its thickness); the search keeps a margin.
WALL_REACH = 4.8 - 0.15 - 0.4
SAFE_REACH = WALL_REACH - 0.6

# The ways of holding the keys for one stretch.
ACTIONS = {
    "push": ("up",),
    "push-left": ("up", "s"),
    "push-right": ("up", "a"),
    "left": ("l",),
    "right": ("k",),
    "coast": (),
}

CRAFT = re.compile(r"^Craft at frame (\d+): \((-?[\d.]+), (-?[\d.]+)\) heading (-?[\d.]+) speed (-?[\d.]+) state (\d+)")
PIECE = re.compile(r"^Course piece (\d+): kind (-?\d+) ")
RELEASED = "The round starts: the craft is released"
FINISHED = "The craft crosses the finish line"


def build_bundle(build, work):
    """The course fixture, with the game's key bindings, built into work."""
    source = os.path.join(work, "content")
    shutil.copytree(os.path.join(ROOT, "Tests", "fixtures", "game-course"), source)
    with open(os.path.join(ROOT, "Content", "game", "Info.json")) as f:
        keys = json.load(f)["plist"]["Norva_KeyTouches"]
    info_path = os.path.join(source, "Info.json")
    with open(info_path) as f:
        info = json.load(f)
    info["plist"]["Norva_KeyTouches"] = keys
    with open(info_path, "w") as f:
        json.dump(info, f, indent=2)
    bundle = os.path.join(work, "bundle")
    content = os.path.join(build, "Tools", "content", "norva-content")
    subprocess.run([content, "--out", bundle, os.path.join(ROOT, "Content", "builtin"), os.path.join(ROOT, "Content", "vectorgraphics"), source,
                    os.path.join(ROOT, "Content", "game", "course"), os.path.join(ROOT, "Content", "game", "panels")],
                   check=True, stdout=subprocess.DEVNULL)
    return bundle


def key_events(steps, offset):
    """The key lines of a list of (way of holding the keys, frames), from
    frame offset on; every key is let go at the end."""
    lines = []
    held = set()
    frame = offset
    for action, frames in steps:
        wanted = set(ACTIONS[action])
        for key in sorted(held - wanted):
            lines.append("%d key %s up" % (frame, key))
        for key in sorted(wanted - held):
            lines.append("%d key %s down" % (frame, key))
        held = wanted
        frame += frames
    for key in sorted(held):
        lines.append("%d key %s up" % (frame, key))
    return lines


class Course:
    """The middle line of the pieces logged so far: a polyline of link
    points, the hand-placed first piece (a straight one) before them."""

    def __init__(self, kinds):
        self.points = [(TRACK_X, -PIECE_LENGTH / 2), (TRACK_X, PIECE_LENGTH / 2)]
        self.headings = [0.0]
        heading = 0.0
        x, y = self.points[-1]
        for kind in kinds:
            heading += TURN.get(kind, TURN_OTHER)
            radians = math.radians(heading)
            x, y = x - PIECE_LENGTH * math.sin(radians), y + PIECE_LENGTH * math.cos(radians)
            self.points.append((x, y))
            self.headings.append(heading)

    def locate(self, x, y):
        """(distance along the course, offset to the left of its middle, the
        course's heading there) of a point, by the nearest segment."""
        best = None
        for i, heading in enumerate(self.headings):
            (ax, ay), (bx, by) = self.points[i], self.points[i + 1]
            dx, dy = bx - ax, by - ay
            t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (PIECE_LENGTH * PIECE_LENGTH)))
            px, py = ax + t * dx, ay + t * dy
            distance = math.hypot(x - px, y - py)
            if best is None or distance < best[0]:
                side = (dx * (y - ay) - dy * (x - ax)) / PIECE_LENGTH
                best = (distance, (i + t) * PIECE_LENGTH, side, heading)
        return best[1], best[2], best[3]

    def point_at(self, along):
        """The middle line's point at a distance along the course (the last
        point past its end)."""
        i = int(along // PIECE_LENGTH)
        if i >= len(self.headings):
            return self.points[-1]
        t = along / PIECE_LENGTH - i
        (ax, ay), (bx, by) = self.points[max(i, 0)], self.points[max(i, 0) + 1]
        return ax + t * (bx - ax), ay + t * (by - ay)


def angle_between(a, b):
    return (a - b + 180.0) % 360.0 - 180.0


def direction_of(dx, dy):
    """The heading (degrees, counter-clockwise from the course's start, as
    the craft's) of a direction."""
    return math.degrees(math.atan2(-dx, dy))


class Player:
    def __init__(self, build, bundle, world, level, work):
        self.player = os.path.join(build, "Classes", "norva-player")
        self.bundle = bundle
        self.world = world
        self.level = level
        self.work = work
        self.runs = 0

    def run(self, name, lines, frames):
        """Plays the tape to frame frames: the craft's track by frame, the
        course, the frame of the release and of the finish (or None)."""
        tape = os.path.join(self.work, name + ".tape")
        with open(tape, "w") as f:
            f.write("\n".join(lines) + "\n")
        data = os.path.join(self.work, name + "-data")
        shutil.rmtree(data, ignore_errors=True)
        env = dict(os.environ, XDG_DATA_HOME=data)
        out = subprocess.run([self.player, "--bundle", self.bundle, "--headless", "-force-gfx-null", "--frames", str(frames),
                              "--fixed-dt", "0.02", "--size", "160x120", "--events", tape, "-courseWorld", str(self.world),
                              "-courseLevel", str(self.level), "-courseMode", "2", "-playReport", "1"],
                             env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace").stdout
        self.runs += 1
        track, kinds, release, finish = {}, {}, None, None
        last = 0
        for line in out.splitlines():
            m = CRAFT.match(line)
            if m:
                last = int(m.group(1))
                track[last] = tuple(float(v) for v in m.group(2, 3, 4, 5)) + (int(m.group(6)),)
                continue
            m = PIECE.match(line)
            if m:
                kinds[int(m.group(1))] = int(m.group(2))
            elif line.startswith(RELEASED):
                release = last
            elif line.startswith(FINISHED) and finish is None:
                finish = last
        return track, Course([kinds[k] for k in sorted(kinds)]), release, finish


# How far ahead on the middle line the craft aims.
LOOK_AHEAD = 5.0


def describe(track, course, frame):
    """(along, side, heading error, drift error) of the craft in a frame:
    the errors are those of its heading and of its motion against the way
    to the middle line's point LOOK_AHEAD ahead."""
    x, y, heading, speed, state = track[frame]
    along, side, _ = course.locate(x, y)
    tx, ty = course.point_at(along + LOOK_AHEAD)
    aim = direction_of(tx - x, ty - y)
    px, py = track[frame - 1][:2] if frame - 1 in track else (x, y)
    drift = angle_between(direction_of(x - px, y - py), aim) if speed > 0.5 else 0.0
    return along, side, angle_between(heading, aim), drift


def judge(track, course, start, end):
    """The craft from frame start to end: None when it came near a wall
    (nearer than it started, where a prefix left it off the middle) or was
    stunned; else a score (higher is better): further along, near the
    middle, heading and moving towards the middle line a little ahead."""
    if start not in track:
        return None
    reach = max(SAFE_REACH, abs(course.locate(*track[start][:2])[1]))
    for frame in range(start, end + 1):
        if frame not in track:
            return None
        x, y, heading, speed, state = track[frame]
        if state != 0 or abs(course.locate(x, y)[1]) > reach:
            return None
    along, side, heading_error, drift = describe(track, course, end)
    return along - 0.1 * side * side - 0.03 * abs(heading_error) - 0.03 * abs(drift)


# The ways of holding the keys tried for each stretch (their parts' shares
# of it): held through, or turning first and pushing on.
CHOICES = [("push",), ("push-left",), ("push-right",), ("left",), ("right",), ("left", "push"), ("right", "push")]


def stretch_steps(choice, stretch):
    part = stretch // len(choice)
    steps = [(action, part) for action in choice]
    steps[-1] = (choice[-1], stretch - part * (len(choice) - 1))
    return steps


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", required=True, help="the build folder with norva-player and norva-content")
    parser.add_argument("--out", required=True, help="the steering file to write")
    parser.add_argument("--world", type=int, default=4)
    parser.add_argument("--level", type=int, default=1)
    parser.add_argument("--stretch", type=int, default=20, help="frames one choice lasts")
    parser.add_argument("--jobs", type=int, default=len(CHOICES))
    parser.add_argument("--limit", type=int, default=250, help="the most stretches the tape may hold")
    parser.add_argument("--prefix", help="a tape the round opens with, the search going on after it")
    args = parser.parse_args()
    prefix, opening = [], 0
    if args.prefix:
        with open(args.prefix) as f:
            for line in f:
                m = re.match(r"^(\d+) (.*)$", line.strip())
                if m:
                    prefix.append((int(m.group(1)), m.group(2)))
        opening = max(frame for frame, _ in prefix) + 1 if prefix else 0

    work = tempfile.mkdtemp(prefix="find-steering-")
    try:
        bundle = build_bundle(os.path.abspath(args.build), work)
        player = Player(os.path.abspath(args.build), bundle, args.world, args.level, work)
        # Where the round starts: a run without keys.
        _, _, release, _ = player.run("release", [], 200)
        if release is None:
            sys.exit("find-steering: the round did not start in 200 frames")
        print("find-steering: the craft is released in frame %d" % release, flush=True)
        opened = ["%d %s" % (release + frame, event) for frame, event in prefix]
        release_keys = release
        release += opening
        stretch = args.stretch
        # The choices taken, with how far along each left the craft.
        taken = []
        # Per stretch, the choices found unsafe or taken back.
        refused = [set()]
        finish = None
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            while finish is None and len(taken) < args.limit:
                start = release + len(taken) * stretch
                end = start + stretch
                steps = [step for choice, _ in taken for step in stretch_steps(choice, stretch)]
                runs = {choice: pool.submit(player.run, "try-%d" % number, opened + key_events(steps + stretch_steps(choice, stretch), release), end + 1)
                        for number, choice in enumerate(CHOICES) if choice not in refused[len(taken)]}
                scored = []
                for choice, future in runs.items():
                    track, course, _, crossed = future.result()
                    if crossed is not None and crossed <= end:
                        scored.append((float("inf"), choice, crossed, 0.0))
                        continue
                    score = judge(track, course, start, end)
                    if score is not None:
                        scored.append((score, choice, None, describe(track, course, end)[0]))
                # A craft that stops making way is stuck too.
                stalled = len(taken) >= 4 and scored and max(s[3] for s in scored) < taken[-4][1] + 1.0 and scored[0][2] is None
                if not scored or stalled:
                    # Nothing safe from here: take the last stretch back.
                    if not taken:
                        sys.exit("find-steering: no way of holding the keys is safe from the start")
                    refused.pop()
                    refused[-1].add(taken.pop()[0])
                    print("find-steering: back to frame %d" % (release + len(taken) * stretch), flush=True)
                    continue
                scored.sort(key=lambda s: s[0], reverse=True)
                score, choice, crossed, along = scored[0]
                taken.append((choice, along))
                refused.append(set())
                finish = crossed
                print("find-steering: frames %d-%d %s (%s)" % (start, end, "+".join(choice), "finish" if crossed else "%.2f along, score %.2f" % (along, score)),
                      flush=True)
        if finish is None:
            sys.exit("find-steering: no finish within %d stretches" % args.limit)
        steps = [step for choice, _ in taken for step in stretch_steps(choice, stretch)]
        with open(args.out, "w") as f:
            f.write("# Keys that fly world %d level %d to its finish line, written by Tools/tapes/find-steering.py:\n"
                    "# frames count from the round's start (0: the countdown releases the craft); the\n"
                    "# craft crosses the finish line in frame %d.\n" % (args.world, args.level, finish - release_keys))
            if prefix:
                f.write("# It opens with %s.\n" % os.path.basename(args.prefix))
            f.write("\n".join(["%d %s" % line for line in prefix] + key_events(steps, opening)) + "\n")
        print("find-steering: %d runs; the craft crosses the finish line %d frames after its release" % (player.runs, finish - release_keys))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
