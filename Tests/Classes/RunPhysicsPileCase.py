#!/usr/bin/env python3
"""A pile of co-located 2D boxes played through the player:

    RunPhysicsPileCase.py PLAYER CONTENT_TOOL SOURCE_DIR BUNDLE COUNT MAX_RSS_MB

COUNT dynamic boxes at one point load, step and unload; the world keeps a
bounded number of contacts, collects no pairs past them, and says so once.
The run must end with 0, print the bound's warning once and no other error,
and the player's peak resident memory must stay under MAX_RSS_MB (a generous
bound: without the bounds a pile of 3,000 took gigabytes, and one of about
16,400 overflowed the pair buffer and aborted). The peak is the player's own,
not the content builder's, which a large pile makes the larger of the two.
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_physics_pile  # noqa: E402
import peak_run  # noqa: E402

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
    returncode, log, peak_kb = peak_run.run([player, "--bundle", bundle, "--headless", "--frames", "3", "--fixed-dt", "0.02"],
                                            bundle + "-run.log")
    peak_mb = peak_kb / 1024.0
    print(log)
    print("peak resident memory of the player: %.0f MB" % peak_mb)
    failures = []
    if returncode != 0:
        failures.append("the player ended with %d" % returncode)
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
