#!/usr/bin/python3
"""A stand-in world board on the loopback that answers slowly: each answer waits DELAY seconds, then trickles
its body a byte every 50 ms. Tickets are given (a made-up one), runs answered 503, boards empty.

    slow_board.py PORT_FILE [DELAY]     writes the port it listens on to PORT_FILE, logs a line per request
"""
import json
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class SlowBoard(BaseHTTPRequestHandler):
    delay = 2.0

    def answer(self, status, body):
        length = int(self.headers.get("Content-Length") or 0)
        self.rfile.read(length)
        time.sleep(self.delay)
        data = json.dumps(body).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        for byte in data:
            self.wfile.write(bytes([byte]))
            self.wfile.flush()
            time.sleep(0.05)

    def do_POST(self):
        if self.path.endswith("/tickets"):
            self.answer(201, {"ticket": "slow-ticket", "seed": 12345, "expires": "2099-01-01T00:00:00Z"})
        else:
            self.answer(503, {"error": {"code": "busy", "message": "the slow board is busy"}})

    def do_GET(self):
        self.answer(200, {"board": "all-time", "since": None, "runs": [], "own": None})

    def log_message(self, format, *args):
        sys.stderr.write(f"{time.strftime('%H:%M:%S')} {self.command} {self.path}\n")


def main():
    if len(sys.argv) > 2:
        SlowBoard.delay = float(sys.argv[2])
    server = ThreadingHTTPServer(("127.0.0.1", 0), SlowBoard)
    with open(sys.argv[1], "w", encoding="ascii") as file:
        file.write(str(server.server_address[1]))
    server.serve_forever()


if __name__ == "__main__":
    main()
