"""Runs a program to its end with its output in a file, and reads the peak
resident memory of that program alone (wait4 on its own process, not the
sum over every child this script has had):

    returncode, text, peak_kb = peak_run.run(args, log_path)
    returncode, text, peak_kb, seconds = peak_run.run_timed(args, log_path)

run_timed also answers the program's own wall time, from its start to its end.
"""
import os
import subprocess
import time


def run_timed(args, log_path):
    with open(log_path, "w") as out:
        started = time.monotonic()
        child = subprocess.Popen(args, stdout=out, stderr=subprocess.STDOUT)
        try:
            _, status, usage = os.wait4(child.pid, 0)
        except BaseException:
            child.kill()
            raise
        seconds = time.monotonic() - started
    with open(log_path, errors="replace") as log:
        text = log.read()
    return os.waitstatus_to_exitcode(status), text, usage.ru_maxrss, seconds


def run(args, log_path):
    returncode, text, peak_kb, _ = run_timed(args, log_path)
    return returncode, text, peak_kb
