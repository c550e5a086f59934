#!/usr/bin/env python3
"""A small HTTP server on 127.0.0.1 for the updater's tests.

Serves the files under --root. Paths may start with a behaviour:
  /slow/<file>      sends the file in 32 KiB pieces, about 1 MiB a second
  /truncate/<file>  announces the whole length, sends half of the file and closes
  /stall/<file>     announces the whole length, sends half of the file and then nothing
  /endless/<name>   sends bytes without end and without a length, as fast as it can
  /huge/<name>      the same, announcing a length of 1 TiB
Prints the port it listens on as its first line.
"""
import argparse
import http.server
import os
import sys
import time

PIECE = 256 * 1024


def make_handler(root):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.0"

        def log_message(self, fmt, *args):
            pass

        def send_endless(self, length):
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            if length is not None:
                self.send_header("Content-Length", str(length))
            self.end_headers()
            block = b"z" * PIECE
            while True:
                self.wfile.write(block)

        def do_GET(self):
            path = self.path.split("?", 1)[0]
            mode = ""
            for prefix in ("/slow/", "/truncate/", "/stall/", "/endless/", "/huge/"):
                if path.startswith(prefix):
                    mode = prefix.strip("/")
                    path = "/" + path[len(prefix):]
            try:
                if mode == "endless":
                    self.send_endless(None)
                    return
                if mode == "huge":
                    self.send_endless(1 << 40)
                    return
                full = os.path.realpath(os.path.join(root, path.lstrip("/")))
                if not full.startswith(os.path.realpath(root) + os.sep) or not os.path.isfile(full):
                    self.send_error(404)
                    return
                size = os.path.getsize(full)
                self.send_response(200)
                self.send_header("Content-Type", "application/octet-stream")
                self.send_header("Content-Length", str(size))
                self.end_headers()
                with open(full, "rb") as f:
                    if mode in ("truncate", "stall"):
                        self.wfile.write(f.read(size // 2))
                        self.wfile.flush()
                        if mode == "truncate":
                            self.connection.shutdown(2)
                        else:
                            time.sleep(600)
                    elif mode == "slow":
                        while True:
                            piece = f.read(32 * 1024)
                            if not piece:
                                break
                            self.wfile.write(piece)
                            self.wfile.flush()
                            time.sleep(len(piece) / (1024 * 1024))
                    else:
                        while True:
                            piece = f.read(PIECE)
                            if not piece:
                                break
                            self.wfile.write(piece)
            except (BrokenPipeError, ConnectionResetError):
                pass

    return Handler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    args = parser.parse_args()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), make_handler(args.root))
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
