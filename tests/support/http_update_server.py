#!/usr/bin/env python3
"""A small HTTP server on 127.0.0.1 for the updater's tests.

Serves the files under --root. Paths may start with a behaviour:
  /slow/<file>      sends the file in 32 KiB pieces, about 1 MiB a second
  /truncate/<file>  announces the whole length, sends half of the file and closes
Prints the port it listens on as its first line.
"""
import argparse
import http.server
import os
import sys
import time


def make_handler(root):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.0"

        def log_message(self, fmt, *args):
            pass

        def do_GET(self):
            path = self.path.split("?", 1)[0]
            mode = ""
            for prefix in ("/slow/", "/truncate/"):
                if path.startswith(prefix):
                    mode = prefix.strip("/")
                    path = "/" + path[len(prefix):]
            full = os.path.realpath(os.path.join(root, path.lstrip("/")))
            if not full.startswith(os.path.realpath(root) + os.sep) or not os.path.isfile(full):
                self.send_error(404)
                return
            with open(full, "rb") as f:
                data = f.read()
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            try:
                if mode == "truncate":
                    self.wfile.write(data[: len(data) // 2])
                    self.wfile.flush()
                    self.connection.shutdown(2)
                elif mode == "slow":
                    piece = 32 * 1024
                    for start in range(0, len(data), piece):
                        self.wfile.write(data[start:start + piece])
                        self.wfile.flush()
                        time.sleep(piece / (1024 * 1024))
                else:
                    self.wfile.write(data)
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
