#!/usr/bin/env python3
"""A best-time service on 127.0.0.1 that answers every board request (GET)
with 32 MB: the player's round against it (the course fixture's round to
its finish, whose end asks for both boards) peaks at no more memory than the
same round with no service, give or take a generous margin, and says the
downloads failed on their size.

  game_remote_budget.py PLAYER CONTENT_TOOL SOURCE_DIR BUNDLE MARGIN_MB
"""
import http.server
import os
import shutil
import subprocess
import sys
import threading

ANSWER = 32 << 20


class Service(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def do_GET(self):
        # No length: the body ends when the connection closes, so only the
        # reader's own budget stops it.
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.end_headers()
        block = b" " * (1 << 20)
        try:
            for _ in range(ANSWER // len(block)):
                self.wfile.write(block)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length", "0")))
        self.send_response(200)
        self.send_header("Content-Length", "2")
        self.end_headers()
        self.wfile.write(b"{}")

    def log_message(self, *args):
        pass


def run(player, bundle, extra, log):
    args = [player, "--bundle", bundle, "--headless", "--fixed-dt", "0.02", "--size", "160x120", "--frames", "400",
            "-courseWorld", "4", "-courseLevel", "1", "-courseMode", "2", "-courseQuiet", "1", "-playFinish", "150"] + extra
    with open(log, "w") as out:
        child = subprocess.Popen(args, stdout=out, stderr=subprocess.STDOUT)
        try:
            _, status, usage = os.wait4(child.pid, 0)
        except BaseException:
            child.kill()
            raise
    child.returncode = os.waitstatus_to_exitcode(status)
    text = open(log, errors="replace").read()
    if child.returncode != 0 or "AddressSanitizer" in text or "runtime error" in text:
        print(text[-3000:])
        sys.exit("the player ended with %d" % child.returncode)
    return usage.ru_maxrss // 1024, text


def main():
    player, content, source, bundle, margin = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])
    # Both runs start from a fresh install.
    shutil.rmtree(os.environ["XDG_DATA_HOME"], ignore_errors=True)
    # The course fixture's bundle, through the player cases' content cache.
    folders = ["Content/builtin", "Content/vectorgraphics", "Tests/fixtures/game-course", "Content/game/course", "Content/game/panels"]
    subprocess.run(["cmake", "-DCONTENT_TOOL=" + content, "-DCONTENT_ARGS=" + ";".join(["--out", bundle] + [os.path.join(source, f) for f in folders]),
                    "-P", os.path.join(source, "Tests/Classes/BuildContent.cmake")], check=True, stdout=subprocess.DEVNULL)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Service)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    port = server.server_address[1]
    quiet, _ = run(player, bundle, [], bundle + "-quiet.log")
    shutil.rmtree(os.environ["XDG_DATA_HOME"], ignore_errors=True)
    served, text = run(player, bundle, ["-remoteBaseUrl", "http://127.0.0.1:%d/besttimes" % port], bundle + "-served.log")
    server.shutdown()
    print("peak %d MB without a service, %d MB against 32 MB answers" % (quiet, served))
    failed = text.count("A best-time download failed")
    if failed == 0 or "larger than the limit" not in text:
        print(text[-3000:])
        sys.exit("no download failed on its size")
    if "GC Warning" in text or "was not used: JSON parse" in text:
        sys.exit("an answer beyond the budget was decoded")
    if served > quiet + margin:
        sys.exit("the answers cost %d MB, more than the %d MB margin" % (served - quiet, margin))


if __name__ == "__main__":
    main()
