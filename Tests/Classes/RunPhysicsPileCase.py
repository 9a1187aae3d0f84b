#!/usr/bin/env python3
"""A pile of co-located 2D boxes played through the player:

    RunPhysicsPileCase.py PLAYER CONTENT_TOOL SOURCE_DIR BUNDLE COUNT MAX_RSS_MB

COUNT dynamic boxes at one point load, step and unload; the world keeps a
bounded number of contacts and says so once. The run must end with 0, print
the bound's warning once and no other error, and stay under MAX_RSS_MB of
peak resident memory (a generous bound: without the contact bound a pile of
3,000 takes gigabytes).
"""
import os
import re
import resource
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_physics_pile  # noqa: E402

WARNING = "2D physics: the world holds"
ERRORS = re.compile(r"Unable to find|could not be loaded|[Ff]ailed|[^_]error[: ]|Error:|[Ee]xception|AddressSanitizer|LeakSanitizer|runtime error:")


def main():
    player, content, source, bundle, count, max_rss_mb = sys.argv[1:7]
    folder = bundle + "-source"
    make_physics_pile.write_pile(source, folder, int(count))
    built = subprocess.run([content, "--out", bundle, os.path.join(source, "Content", "builtin"), folder],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if built.returncode != 0:
        print(built.stdout)
        print("the content builder failed")
        return 1
    run = subprocess.run([player, "--bundle", bundle, "--headless", "--frames", "3", "--fixed-dt", "0.02"],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=600)
    peak_mb = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024.0
    log = run.stdout
    print(log)
    print("peak resident memory of the runs: %.0f MB" % peak_mb)
    failures = []
    if run.returncode != 0:
        failures.append("the player ended with %d" % run.returncode)
    warnings = log.count(WARNING)
    if warnings != 1:
        failures.append("the contact bound was said %d times, not once" % warnings)
    for line in log.splitlines():
        if ERRORS.search(line):
            failures.append("the run printed: " + line)
    if "UnloadTime:" not in log:
        failures.append("the scene did not unload")
    if peak_mb > float(max_rss_mb):
        failures.append("the run took %.0f MB, more than %s MB" % (peak_mb, max_rss_mb))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
