#!/usr/bin/env python3
"""Runs a program with its output passed through and, when it has ended,
prints the peak resident memory of that program alone on stderr, then ends
with the program's own status:

    peak_exec.py PROGRAM ARGUMENT...

The line reads "norva-peak-rss-kb: N" (RunPlayerCase.cmake's MAX_RSS_MB
reads it)."""
import os
import subprocess
import sys


def main():
    child = subprocess.Popen(sys.argv[1:])
    try:
        _, status, usage = os.wait4(child.pid, 0)
    except BaseException:
        child.kill()
        raise
    sys.stdout.flush()
    sys.stderr.write("norva-peak-rss-kb: %d\n" % usage.ru_maxrss)
    code = os.waitstatus_to_exitcode(status)
    return code if code >= 0 else 128 - code


if __name__ == "__main__":
    sys.exit(main())
