#!/usr/bin/env python3
"""Plays the Sound and Music options as a player sets them and listens to
the mix. For each of the four settings of (Sound, Music) it starts from a
fresh install, runs the menu with a tape that clicks the option boxes a
player would click to turn the options off, and then a round on the course
fixture (the course driver puts the craft on a coin) from the preferences
the menu stored. From each run's mix (the WAV writer's, frame-clocked) it
measures the music's level (the deviation about the mean, so a held sample
of a paused voice is not taken for music) and whether the coin's chirp
starts at the pickup. Music on must be heard in the menu and in the round
and Music off must be silent there; Sound on must give the chirp, Sound off
none.

    game_options_mix.py WORK PLAYER MENU_BUNDLE COURSE_BUNDLE
"""
import glob
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wav_loudness import read  # noqa: E402

DT = 0.02
BLOCK = 0.01
HEARD = 0.005
SILENT = 0.0005
RISE = 1.5
WINDOW = 0.05
# The options boxes at 640 x 360 (y from the top): Options in the bottom
# bar opens the panel, whose Sound box is at y 119 and Music box at y 162.
OPEN = "30 touch 0 began 457 339\n31 touch 0 ended 457 339\n"
BOXES = {"sound": (80, 119), "music": (100, 162)}
MENU_FRAMES = 300
# The countdown's last beep ends 2.95 s into the round; the coin is put on
# the craft after it, at frame 200.
COUNTDOWN_END = 3.0


def deviation(values):
    if not values:
        return 0.0
    mean = sum(values) / len(values)
    return (sum((v - mean) ** 2 for v in values) / len(values)) ** 0.5


def run(command, env, what):
    done = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
    log = done.stdout.decode("utf-8", "replace")
    if done.returncode != 0:
        print(log[-3000:])
        raise SystemExit("%s: the player exited %d" % (what, done.returncode))
    return log


def mix(path):
    rate, left = read(path)
    if rate != 44100:
        raise SystemExit("%s is at %d Hz, not 44100" % (path, rate))
    return rate, left


def level(rate, left, start, end):
    return deviation(left[int(start * rate):int(end * rate)])


def onset(rate, left, at):
    """Where the mix first grows well above its loudest in the half second
    before AT, within WINDOW of it; None when it does not."""
    step = int(BLOCK * rate)
    blocks = range(max(0, int((at - 0.5) * rate)), min(len(left), int((at + 0.5) * rate)), step)
    before = [deviation(left[b:b + step]) for b in blocks if b / rate < at - 0.1]
    loud = RISE * max(before, default=0.0) + HEARD
    found = next((b / rate for b in blocks if b / rate >= at - 0.1 and deviation(left[b:b + step]) > loud), None)
    return found if found is not None and abs(found - at) <= WINDOW else None


def main():
    if len(sys.argv) != 5:
        raise SystemExit(__doc__)
    work, player, menu_bundle, course_bundle = sys.argv[1:]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    failures = []
    for sound in (True, False):
        for music in (True, False):
            name = "sound-%s-music-%s" % ("on" if sound else "off", "on" if music else "off")
            data = os.path.join(work, name)
            tape = os.path.join(work, name + ".tape")
            with open(tape, "w") as out:
                out.write(OPEN)
                for option, on in (("sound", sound), ("music", music)):
                    if not on:
                        frame, y = BOXES[option]
                        out.write("%d touch 0 began 207 %d\n%d touch 0 ended 207 %d\n" % (frame, y, frame + 1, y))
            menu_wav = os.path.join(work, name + "-menu.wav")
            run([player, "--bundle", menu_bundle, "--headless", "--frames", str(MENU_FRAMES), "--fixed-dt", str(DT), "--size", "640x360",
                 "--events", tape], dict(os.environ, XDG_DATA_HOME=data, NORVA_AUDIO_WAV=menu_wav), name + " (menu)")
            # The course fixture is another product: it reads the preferences
            # the menu stored from its own folder.
            stored = glob.glob(os.path.join(data, "norva", "*", "PlayerPrefs.plist"))
            if len(stored) != 1:
                raise SystemExit("%s: the menu stored %d preference files" % (name, len(stored)))
            course_wav = os.path.join(work, name + "-round.wav")
            course_command = [player, "--bundle", course_bundle, "--headless", "--frames", "300", "--fixed-dt", str(DT), "--size", "160x120",
                              "-courseWorld", "4", "-courseLevel", "1", "-courseMode", "2", "-playCoin", "200"]
            course_data = os.path.join(work, name + "-course")
            env = dict(os.environ, XDG_DATA_HOME=course_data, NORVA_AUDIO_WAV=course_wav)
            # A first short run makes the product's folder; the menu's
            # preferences then replace its own.
            run(course_command[:5] + ["2"], env, name + " (course folder)")
            folders = glob.glob(os.path.join(course_data, "norva", "*"))
            if len(folders) != 1:
                raise SystemExit("%s: the course run made %d preference folders" % (name, len(folders)))
            shutil.copy(stored[0], os.path.join(folders[0], "PlayerPrefs.plist"))
            log = run(course_command, env, name + " (round)")
            taken = re.search(r"the coin was taken before frame (\d+)", log)
            if taken is None:
                raise SystemExit("%s: the course driver named no pickup frame" % name)
            rate, left = mix(menu_wav)
            # The menu's music, after the last click and its answer.
            menu_level = level(rate, left, 3.0, MENU_FRAMES * DT)
            rate, left = mix(course_wav)
            pickup = (int(taken.group(1)) - 2) * DT
            # The round's music once the countdown's beeps (an effect) are over.
            round_level = level(rate, left, COUNTDOWN_END, pickup - 0.2)
            chirp = onset(rate, left, pickup)
            print("%s: menu music %.4f, round music %.4f, chirp %s" % (name, menu_level, round_level, "at %.3f s" % chirp if chirp is not None else "none"))
            for where, value in (("menu", menu_level), ("round", round_level)):
                if music and value < HEARD:
                    failures.append("%s: no music in the %s (%.4f)" % (name, where, value))
                if not music and value > SILENT:
                    failures.append("%s: music in the %s (%.4f)" % (name, where, value))
            if sound and chirp is None:
                failures.append("%s: no chirp at the pickup (%.3f s)" % (name, pickup))
            if not sound and chirp is not None:
                failures.append("%s: a chirp at %.3f s" % (name, chirp))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
