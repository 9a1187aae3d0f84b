#!/usr/bin/env python3
"""A pile of co-located 2D colliders played through the player:

    RunPhysicsPileCase.py PLAYER CONTENT_TOOL SOURCE_DIR BUNDLE COUNT KIND MAX_RSS_MB MAX_SECONDS

COUNT colliders of the KIND make_physics_pile.py names load, step and
unload. Every two of them overlap, however their pairs are filtered, so the
world bounds the pairs a step examines and the contacts it keeps and says
one line for the bound it met first (the pieces of one collider overlap
their neighbours' fat boxes: a pair examined each, never stored). The run
must end with 0, print that line once and no error,
and the player's own peak resident memory and processor time must stay under
MAX_RSS_MB and MAX_SECONDS: generous bounds, yet far under what a pile cost
without the bounds (minutes, or gigabytes and an abort). The peak is the
player's own, not the content builder's, which a large pile makes the larger
of the two.
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_physics_pile  # noqa: E402
import peak_run  # noqa: E402

BOUND = "2D physics: "
ERRORS = re.compile(r"Unable to find|could not be loaded|[Ff]ailed|[^_]error[: ]|Error:|[Ee]xception|AddressSanitizer|LeakSanitizer|runtime error:")


def main():
    player, content, source, bundle, count, kind, max_rss_mb, max_seconds = sys.argv[1:9]
    folder = bundle + "-source"
    make_physics_pile.write_pile(source, folder, int(count), kind)
    built = subprocess.run([content, "--out", bundle, os.path.join(source, "Content", "builtin"), folder],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if built.returncode != 0:
        print(built.stdout)
        print("the content builder failed")
        return 1
    returncode, log, peak_kb, seconds = peak_run.run_timed([player, "--bundle", bundle, "--headless", "--frames", "3", "--fixed-dt", "0.02"],
                                                           bundle + "-run.log")
    peak_mb = peak_kb / 1024.0
    print(log)
    print("peak resident memory of the player: %.0f MB, processor time %.2f s" % (peak_mb, seconds))
    failures = []
    if returncode != 0:
        failures.append("the player ended with %d" % returncode)
    said = log.count(BOUND)
    if said != 1:
        failures.append("a bound was said %d times, not once" % said)
    for line in log.splitlines():
        if ERRORS.search(line):
            failures.append("the run printed: " + line)
    if "UnloadTime:" not in log:
        failures.append("the scene did not unload")
    if peak_mb > float(max_rss_mb):
        failures.append("the run took %.0f MB, more than %s MB" % (peak_mb, max_rss_mb))
    if seconds > float(max_seconds):
        failures.append("the run took %.1f s of processor time, more than %s s" % (seconds, max_seconds))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
