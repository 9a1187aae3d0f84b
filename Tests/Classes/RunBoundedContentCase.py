#!/usr/bin/env python3
"""Runs norva-content on one source folder and checks what it costs:

    RunBoundedContentCase.py CONTENT_TOOL MAX_RSS_MB OUT SOURCES... [--once TEXT]... [--reject REGEX]...

The tool must end with 0, print each --once text exactly once, no other
line that matches a --reject pattern and no error, and stay under MAX_RSS_MB of peak resident memory (a
generous bound, so the sanitizer build passes it too; the wall time it
took is printed)."""
import re
import resource
import subprocess
import sys
import time

ERRORS = re.compile(r"[^_]error[: ]|Error:|[Ee]xception|AddressSanitizer|LeakSanitizer|runtime error:")


def main():
    tool, max_rss_mb, out = sys.argv[1:4]
    sources, once, reject = [], [], []
    args = iter(sys.argv[4:])
    for arg in args:
        if arg == "--once":
            once.append(next(args))
        elif arg == "--reject":
            reject.append(re.compile(next(args)))
        else:
            sources.append(arg)
    started = time.monotonic()
    built = subprocess.run([tool, "--out", out] + sources, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=600)
    took = time.monotonic() - started
    peak_mb = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024.0
    log = built.stdout
    print(log)
    print("norva-content took %.2f s and %.0f MB" % (took, peak_mb))
    failures = []
    if built.returncode != 0:
        failures.append("norva-content ended with %d" % built.returncode)
    for text in once:
        if log.count(text) != 1:
            failures.append("\"%s\" printed %d times, expected once" % (text, log.count(text)))
    for line in log.splitlines():
        if any(text in line for text in once):
            continue
        if ERRORS.search(line) or any(pattern.search(line) for pattern in reject):
            failures.append("the build printed: " + line)
    if peak_mb > float(max_rss_mb):
        failures.append("norva-content took %.0f MB, more than %s MB" % (peak_mb, max_rss_mb))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
