#!/usr/bin/env python3
"""Runs norva-content on one source folder and checks what it costs:

    RunBoundedContentCase.py CONTENT_TOOL MAX_RSS_MB OUT SOURCES... [--once TEXT]... [--reject REGEX]... [--max-seconds S]

The tool must end with 0, print each --once text exactly once, no other
line that matches a --reject pattern and no error, and stay under MAX_RSS_MB of peak resident memory (a
generous bound, so the sanitizer build passes it too) and, with
--max-seconds, under S seconds of its own processor time (both read for the
tool alone, as peak_run gives them; the wall time it took is printed)."""
import os
import re
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peak_run  # noqa: E402

ERRORS = re.compile(r"[^_]error[: ]|Error:|[Ee]xception|AddressSanitizer|LeakSanitizer|runtime error:")


def main():
    tool, max_rss_mb, out = sys.argv[1:4]
    sources, once, reject = [], [], []
    max_seconds = None
    args = iter(sys.argv[4:])
    for arg in args:
        if arg == "--once":
            once.append(next(args))
        elif arg == "--reject":
            reject.append(re.compile(next(args)))
        elif arg == "--max-seconds":
            max_seconds = float(next(args))
        else:
            sources.append(arg)
    started = time.monotonic()
    with tempfile.TemporaryDirectory() as scratch:
        returncode, log, peak_kb, cpu = peak_run.run_timed([tool, "--out", out] + sources, os.path.join(scratch, "log"))
    took = time.monotonic() - started
    peak_mb = peak_kb / 1024.0
    print(log)
    print("norva-content took %.2f s (%.2f s of processor time) and %.0f MB" % (took, cpu, peak_mb))
    failures = []
    if returncode != 0:
        failures.append("norva-content ended with %d" % returncode)
    if max_seconds is not None and cpu > max_seconds:
        failures.append("norva-content took %.2f s of processor time, more than %s" % (cpu, max_seconds))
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
