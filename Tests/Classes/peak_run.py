"""Runs a program to its end with its output in a file, and reads the peak
resident memory of that program alone (wait4 on its own process, not the
sum over every child this script has had):

    returncode, text, peak_kb = peak_run.run(args, log_path)
    returncode, text, peak_kb, seconds = peak_run.run_with_time(args, log_path)
"""
import os
import subprocess


def run(args, log_path):
    returncode, text, peak_kb, _ = run_with_time(args, log_path)
    return returncode, text, peak_kb


def run_with_time(args, log_path):
    """As run, also giving the processor time (user and system) the program
    took, in seconds."""
    with open(log_path, "w") as out:
        child = subprocess.Popen(args, stdout=out, stderr=subprocess.STDOUT)
        try:
            _, status, usage = os.wait4(child.pid, 0)
        except BaseException:
            child.kill()
            raise
    with open(log_path, errors="replace") as log:
        text = log.read()
    return os.waitstatus_to_exitcode(status), text, usage.ru_maxrss, usage.ru_utime + usage.ru_stime
