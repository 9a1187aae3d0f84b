#!/usr/bin/env python3
"""A best-time service for the game's tests, on 127.0.0.1 only, on a port
the kernel picks: it prints "port N" once, then one line per request it
answered ("GET /besttimes/board1/MEADOW/1/" or "POST /besttimes {...}"),
and ends after the seconds given (at most 120) or when it is stopped.

  besttime_server.py SECONDS [--board1 TEXT] [--board2 TEXT] [--fail] [--delay MS]

Downloads of board 1 and board 2 answer the given texts (the defaults are
one entry on board 1 and none on board 2); uploads answer "ok". With
--fail every request answers 500. With --delay every download is answered
that many milliseconds late, and its line says how many downloads were in
flight when it arrived ("GET /path (3 in flight)")."""
import argparse
import http.server
import sys
import threading
import time

parser = argparse.ArgumentParser()
parser.add_argument('seconds', type=int)
parser.add_argument('--board1', default='[{"time":12.5,"name":"ABC"}]')
parser.add_argument('--board2', default='[]')
parser.add_argument('--fail', action='store_true')
parser.add_argument('--delay', type=int, default=0)
options = parser.parse_args()
lock = threading.Lock()
in_flight = [0]


def say(line):
    with lock:
        sys.stdout.write(line + '\n')
        sys.stdout.flush()


class Handler(http.server.BaseHTTPRequestHandler):
    def answer(self, status, text):
        body = text.encode('utf-8')
        self.send_response(status)
        self.send_header('Content-Type', 'application/json')
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if options.delay > 0:
            with lock:
                in_flight[0] += 1
                count = in_flight[0]
            say('GET %s (%d in flight)' % (self.path, count))
            time.sleep(options.delay / 1000.0)
            with lock:
                in_flight[0] -= 1
        else:
            say('GET ' + self.path)
        if options.fail:
            self.answer(500, 'down')
        elif '/board1/' in self.path:
            self.answer(200, options.board1)
        elif '/board2/' in self.path:
            self.answer(200, options.board2)
        else:
            self.answer(404, 'no such board')

    def do_POST(self):
        length = min(int(self.headers.get('Content-Length', '0')), 65536)
        body = self.rfile.read(length).decode('utf-8', 'replace')
        say('POST ' + self.path + ' ' + self.headers.get('Content-Type', '') + ' ' + body)
        self.answer(500 if options.fail else 200, 'down' if options.fail else 'ok')

    def log_message(self, *arguments):
        pass


class Server(http.server.ThreadingHTTPServer):
    # The game opens up to nine downloads at once: with the default backlog
    # of five, the connections past it are dropped and come back a second
    # later, so fewer are in flight than the game let go.
    request_queue_size = 64
    daemon_threads = True


server = Server(('127.0.0.1', 0), Handler)
say('port %d' % server.server_address[1])
timer = threading.Timer(max(1, min(options.seconds, 120)), server.shutdown)
timer.daemon = True
timer.start()
server.serve_forever()
