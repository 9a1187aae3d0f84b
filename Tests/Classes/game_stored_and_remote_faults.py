#!/usr/bin/env python3
"""Damaged saves and a faulty best-time service, one row each, through the
player: the course fixture's round to its finish (its start uploads a best
that waits, its end books the round, saves its ghost, uploads the time and
asks for both boards) against a service on 127.0.0.1, after a first clean
round has made the preferences the rows then damage.

Rows:
- times and names: the stored best -1 with its upload waiting, the ghost's
  best -inf, an 8 MB player name, an empty stored ghost: the round runs
  without a ghost and without an error, only sane times and cleaned names
  reach the service, and the round's own time and ghost replace the damaged.
- a huge ghost: 2,097,152 frames (32 MB of text): refused as damaged before
  it is parsed, the round's peak within a margin of the clean round's.
- a redirected upload: the service answers the POST with a redirect to
  itself; the upload is a logged failure, never booked as done, and the
  best stays waiting.
- a trickling service: every answer one byte each half second; each
  request ends within its time budget as a logged failure (the run is real
  time, so this row waits about half a minute).

  game_stored_and_remote_faults.py PLAYER CONTENT_TOOL SOURCE_DIR BUNDLE MARGIN_MB [ROW...]
"""
import http.server
import json
import math
import os
import plistlib
import shutil
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peak_run  # noqa: E402

PREFS = os.path.join("norva", "com.norva.gamecourse", "PlayerPrefs.plist")
LEVEL = "level.1.Meadow"
# The name entry's and the service's limit.
MAX_NAME = 32
MAX_TIME = 1.0e7


def service(mode, posts):
    class Service(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.0"

        def answer(self, status, text, headers=()):
            body = text.encode()
            self.send_response(status)
            for name, value in headers:
                self.send_header(name, value)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            if mode == "trickle":
                try:
                    for byte in body:
                        self.wfile.write(bytes([byte]))
                        self.wfile.flush()
                        time.sleep(0.5)
                except (BrokenPipeError, ConnectionResetError):
                    pass
            else:
                self.wfile.write(body)

        def do_GET(self):
            board = '[{"time":12.5,"name":"ABC"}]' if "/board1/" in self.path else "[]"
            self.answer(200, board + " " * 200)

        def do_POST(self):
            posts.append(self.rfile.read(int(self.headers.get("Content-Length", "0"))).decode("utf-8", "replace"))
            if mode == "redirect":
                self.answer(302, "moved", [("Location", self.path)])
            else:
                self.answer(200, "ok" + " " * 200)

        def log_message(self, *args):
            pass

    return Service


def run(player, bundle, log, mode=None, fixed=True, frames=400):
    posts = []
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), service(mode, posts))
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    args = [player, "--bundle", bundle, "--headless", "--size", "160x120", "--frames", str(frames), "-courseWorld", "4",
            "-courseLevel", "1", "-courseMode", "2", "-courseQuiet", "1", "-playFinish", "150",
            "-remoteBaseUrl", "http://127.0.0.1:%d/besttimes" % server.server_address[1]]
    if fixed:
        args[3:3] = ["--fixed-dt", "0.02"]
    started = time.monotonic()
    returncode, text, peak_kb = peak_run.run(args, log)
    seconds = time.monotonic() - started
    server.shutdown()
    server.server_close()
    if returncode != 0 or "AddressSanitizer" in text or "runtime error" in text:
        print(text[-3000:])
        sys.exit("the player ended with %d (%s)" % (returncode, log))
    return text, peak_kb // 1024, posts, seconds


def prefs_path():
    return os.path.join(os.environ["XDG_DATA_HOME"], PREFS)


def load_prefs():
    with open(prefs_path(), "rb") as stream:
        return plistlib.load(stream)


def store_prefs(prefs):
    with open(prefs_path(), "wb") as stream:
        plistlib.dump(prefs, stream, fmt=plistlib.FMT_BINARY)


def ghost_key(prefs):
    keys = [key for key in prefs if key.startswith("ghost.") and key.count(".") == 3]
    if len(keys) != 1:
        sys.exit("the clean round stored %d ghosts" % len(keys))
    return keys[0]


def sane_time(value):
    return isinstance(value, float) and math.isfinite(value) and 0.0 <= value <= MAX_TIME


def posted(posts):
    bodies = []
    for text in posts:
        try:
            bodies.append(json.loads(text))
        except ValueError:
            bodies.append({"unreadable": text})
    return bodies


def main():
    player, content, source, bundle, margin = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])
    rows = sys.argv[6:] or ["times-and-names", "huge-ghost", "redirect", "trickle"]
    folders = ["Content/builtin", "Content/vectorgraphics", "Tests/fixtures/game-course", "Content/game/course", "Content/game/panels"]
    subprocess.run(["cmake", "-DCONTENT_TOOL=" + content, "-DCONTENT_ARGS=" + ";".join(["--out", bundle] + [os.path.join(source, f) for f in folders]),
                    "-P", os.path.join(source, "Tests/Classes/BuildContent.cmake")], check=True, stdout=subprocess.DEVNULL)
    shutil.rmtree(os.environ["XDG_DATA_HOME"], ignore_errors=True)
    clean_text, clean_peak, _, _ = run(player, bundle, bundle + "-clean.log")
    clean = load_prefs()
    ghost = ghost_key(clean)
    round_time = clean[LEVEL + ".time"]
    print("clean round: time %.2f, ghost %s, peak %d MB" % (round_time, ghost, clean_peak))
    faults = []

    def fault(row, text):
        faults.append("%s: %s" % (row, text))

    for row in rows:
        damaged = dict(clean)
        log = "%s-%s.log" % (bundle, row)
        if row == "times-and-names":
            damaged[LEVEL + ".time"] = -1.0
            damaged[LEVEL + ".pending"] = 1
            damaged[ghost + ".best"] = float("-inf")
            damaged["player.name"] = "<color=red>\x1b[2J" + "W" * (8 << 20)
            damaged[LEVEL + ".name"] = "N" * 4096
            damaged[ghost] = ""
            store_prefs(damaged)
            text, _, posts, _ = run(player, bundle, log)
            after = load_prefs()
            for body in posted(posts):
                if not sane_time(float(body.get("time", "nan"))) or len(body.get("name", "x" * 99)) > MAX_NAME:
                    fault(row, "the service was sent %s" % str(body)[:200])
            if not posts:
                fault(row, "the round's own time was not uploaded")
            if after.get(LEVEL + ".time") != round_time:
                fault(row, "the stored best is %r, not the round's %r" % (after.get(LEVEL + ".time"), round_time))
            if not sane_time(after.get(ghost + ".best")):
                fault(row, "the ghost's best is %r after the round" % after.get(ghost + ".best"))
            for wanted in ("The stored time %s.time is not a time" % LEVEL, "The stored ghost of this course is damaged and does not run: it holds no frame",
                           "The stored name player.name is longer than"):
                if wanted not in text:
                    fault(row, "no line \"%s\"" % wanted)
            if "NullReferenceException" in text or "A ghost of 0 frames" in text:
                fault(row, "an empty ghost ran")
        elif row == "huge-ghost":
            frame = clean[ghost].split(";")[0] + ";"
            damaged[ghost] = frame * (2 << 20)
            store_prefs(damaged)
            text, peak, _, _ = run(player, bundle, log)
            print("%s: peak %d MB" % (row, peak))
            if "The stored ghost of this course is damaged and does not run: it holds" not in text:
                fault(row, "the ghost was not refused")
            if "A ghost of" in text:
                fault(row, "the ghost ran")
            # The store holds the text and hands it over whole, a few copies
            # of its size (32 MB); parsed, the ghost would cost many more.
            text_mb = len(damaged[ghost]) >> 20
            if peak > clean_peak + 8 * text_mb + margin:
                fault(row, "peak %d MB against the clean round's %d MB" % (peak, clean_peak))
        elif row == "redirect":
            store_prefs(damaged)
            text, _, posts, _ = run(player, bundle, log, mode="redirect")
            after = load_prefs()
            failed = [line for line in text.splitlines() if line.startswith("A best-time upload failed: ")]
            if not failed or not all("redirected (302" in line for line in failed):
                fault(row, "no upload failure naming the redirect")
            if "Uploaded a best time" in text or "on the service" in text:
                fault(row, "the redirected upload was booked as done")
            if len(posts) != len(failed):
                fault(row, "%d posts reached the service for %d failures" % (len(posts), len(failed)))
            if after.get(LEVEL + ".pending") != 1:
                fault(row, "the best no longer waits for its upload (%r)" % after.get(LEVEL + ".pending"))
        elif row == "trickle":
            store_prefs(damaged)
            # Real time: at 30 frames a second, 40 s; each request's budget is 20 s.
            text, _, _, seconds = run(player, bundle, log, mode="trickle", fixed=False, frames=1200)
            print("%s: %.1f s" % (row, seconds))
            for wanted in ("A best-time download failed: ", "A best-time upload failed: "):
                lines = [line for line in text.splitlines() if line.startswith(wanted)]
                if not lines or not all("took longer than the limit" in line for line in lines):
                    fault(row, "no \"%s\" line on the time budget" % wanted.strip())
        else:
            sys.exit("no row " + row)
    for line in faults:
        print(line)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
