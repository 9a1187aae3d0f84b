"""Runs one program to its end and answers its exit code, its log and the peak
resident memory of that program alone (wait4 on its own process, not the
sum over every child this script has had):

    returncode, text, peak_kb = peak_run.run(args, log_path)
    returncode, text, peak_kb, seconds = peak_run.run_timed(args, log_path)

run_timed also answers the processor time (user and system, every thread)
the program itself took: a bound on it holds on a loaded machine, where its
wall time would not.
"""
import os
import subprocess


def run_timed(args, log_path):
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


def run(args, log_path):
    returncode, text, peak_kb, _ = run_timed(args, log_path)
    return returncode, text, peak_kb
