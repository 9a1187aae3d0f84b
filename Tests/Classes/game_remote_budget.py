#!/usr/bin/env python3
"""The answer budget of each remote call of the game, one row a call: a
service on 127.0.0.1 (the best-time service, and the analytics' configuration
and events) answers the row's call with 200 MB and the others soundly, and
the player's round against it (the course fixture's round to its finish: its
start and end send analytics events, its end uploads the best time and asks
for both boards) peaks at no more memory than the same round with no
service, give or take a margin, and logs the call as failed on its size,
never as done, where the call logs at all (an analytics event that failed is
kept and sent again, silently).

  game_remote_budget.py PLAYER CONTENT_TOOL SOURCE_DIR BUNDLE MARGIN_MB
"""
import http.server
import os
import shutil
import subprocess
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peak_run  # noqa: E402

ANSWER = 200 << 20

APP = "local.00000000000000000000000000000000"
# The remote calls: the method and path the hostile answer meets, the line
# its failure logs and the line a success would log (None: none is logged,
# or the answer is used and a used oversized answer shows as a parse failure
# instead).
CALLS = [
    ("the board downloads", "GET", "/besttimes", "A best-time download failed: ", None),
    ("the best-time upload", "POST", "/besttimes", "A best-time upload failed: ", "Uploaded a best time"),
    ("the analytics configuration", "GET", "/config/", None, None),
    ("the analytics events", "POST", "/events", None, None),
]


def answer_whole(handler):
    # No length: the body ends when the connection closes, so only the
    # reader's own budget stops it.
    handler.send_response(200)
    handler.send_header("Content-Type", "application/json")
    handler.end_headers()
    block = b" " * (1 << 20)
    try:
        for _ in range(ANSWER // len(block)):
            handler.wfile.write(block)
    except (BrokenPipeError, ConnectionResetError):
        pass


def answer_sound(handler, text):
    handler.send_response(200)
    handler.send_header("Content-Type", "application/json")
    handler.send_header("Content-Length", str(len(text)))
    handler.end_headers()
    handler.wfile.write(text)


def service(method, path):
    class Service(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.0"

        def do_GET(self):
            if method == "GET" and self.path.startswith(path):
                answer_whole(self)
            elif self.path.startswith("/config/"):
                # Events to this service, each sent at once.
                config = '{"connect":{"events_end_point":"http://127.0.0.1:%d/events","session":{"grouping":{"max_num_in_queue":1}}}}'
                answer_sound(self, (config % self.server.server_address[1]).encode())
            else:
                answer_sound(self, b"[]")

        def do_POST(self):
            self.rfile.read(int(self.headers.get("Content-Length", "0")))
            if method == "POST" and self.path.startswith(path):
                answer_whole(self)
            else:
                answer_sound(self, b"ok")

        def log_message(self, *args):
            pass

    return Service


def run(player, bundle, extra, log):
    args = [player, "--bundle", bundle, "--headless", "--fixed-dt", "0.02", "--size", "160x120", "--frames", "400",
            "-courseWorld", "4", "-courseLevel", "1", "-courseMode", "2", "-courseQuiet", "1", "-playFinish", "150"] + extra
    returncode, text, peak_kb = peak_run.run(args, log)
    if returncode != 0 or "AddressSanitizer" in text or "runtime error" in text:
        print(text[-3000:])
        sys.exit("the player ended with %d" % returncode)
    return peak_kb // 1024, text


def main():
    player, content, source, bundle, margin = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])
    # Every run starts from a fresh install.
    shutil.rmtree(os.environ["XDG_DATA_HOME"], ignore_errors=True)
    # The course fixture's bundle, through the player cases' content cache.
    folders = ["Content/builtin", "Content/vectorgraphics", "Tests/fixtures/game-course", "Content/game/course", "Content/game/panels"]
    subprocess.run(["cmake", "-DCONTENT_TOOL=" + content, "-DCONTENT_ARGS=" + ";".join(["--out", bundle] + [os.path.join(source, f) for f in folders]),
                    "-P", os.path.join(source, "Tests/Classes/BuildContent.cmake")], check=True, stdout=subprocess.DEVNULL)
    quiet, _ = run(player, bundle, [], bundle + "-quiet.log")
    print("peak %d MB without a service" % quiet)
    faults = []
    for number, (name, method, path, failure, success) in enumerate(CALLS):
        shutil.rmtree(os.environ["XDG_DATA_HOME"], ignore_errors=True)
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), service(method, path))
        server.daemon_threads = True
        threading.Thread(target=server.serve_forever, daemon=True).start()
        log = "%s-%d.log" % (bundle, number)
        address = "http://127.0.0.1:%d" % server.server_address[1]
        served, text = run(player, bundle, ["-remoteBaseUrl", address + "/besttimes", "-cloudConfigBase", address + "/config"], log)
        server.shutdown()
        server.server_close()
        print("%s: peak %d MB against 200 MB answers to %s %s" % (name, served, method, path))
        failed = [line for line in text.splitlines() if failure is not None and line.startswith(failure)]
        if failure is not None and (not failed or not all("larger than the limit" in line for line in failed)):
            faults.append("%s: no \"%s\" line on the answer's size (%s)" % (name, failure.strip(), log))
        if success is not None and success in text:
            faults.append("%s: the hostile answer is logged as a success (\"%s\")" % (name, success))
        if "GC Warning" in text or "was not used: JSON parse" in text:
            faults.append("%s: an answer beyond the budget was decoded" % name)
        if served > quiet + margin:
            faults.append("%s: the answers cost %d MB, more than the %d MB margin" % (name, served - quiet, margin))
    for fault in faults:
        print(fault)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
