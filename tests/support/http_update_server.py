#!/usr/bin/env python3
"""A small HTTP server on 127.0.0.1 for the updater's tests.

Serves the files under --root. Paths may start with a behaviour:
  /slow/<file>      sends the file in 32 KiB pieces, about 1 MiB a second
  /truncate/<file>  announces the whole length, sends half of the file and closes
  /stall/<file>     announces the whole length, sends half of the file and then nothing
  /endless/<name>   sends bytes without end and without a length, as fast as it can
  /huge/<name>      the same, announcing a length of 1 TiB
  /gzip/<mib>/<name>  a gzip-encoded body that expands to <mib> MiB of zeros
  /redirect/<code>?to=<address>  answers <code> (301, 302, 307, 308) with Location: <address>
  /loop/<n>         answers 302 towards /loop/<1 - n>, without end
  /hops/<n>/<file>  answers 302 towards /hops/<n - 1>/<file>; /hops/0/<file> is the file
With --tls-cert and --tls-key it speaks https.
Prints the port it listens on as its first line.
"""
import argparse
import http.server
import os
import ssl
import sys
import time
import urllib.parse
import zlib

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

        def send_redirect(self, code, location):
            self.send_response(code)
            self.send_header("Location", location)
            self.send_header("Content-Length", "0")
            self.end_headers()

        def send_gzip(self, mib):
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Encoding", "gzip")
            self.end_headers()
            packer = zlib.compressobj(9, zlib.DEFLATED, 31)
            block = bytes(1024 * 1024)
            for _ in range(mib):
                self.wfile.write(packer.compress(block))
            self.wfile.write(packer.flush())

        def moved(self, path, query):
            """Answers the redirecting paths; False for any other path."""
            parts = path.strip("/").split("/")
            if parts[0] == "redirect" and len(parts) == 2:
                to = urllib.parse.parse_qs(query).get("to", ["/"])[0]
                self.send_redirect(int(parts[1]), to)
            elif parts[0] == "loop" and len(parts) == 2:
                self.send_redirect(302, "/loop/%d" % (1 - int(parts[1])))
            elif parts[0] == "hops" and len(parts) >= 3 and int(parts[1]) > 0:
                self.send_redirect(302, "/hops/%d/%s" % (int(parts[1]) - 1, "/".join(parts[2:])))
            elif parts[0] == "gzip" and len(parts) >= 3:
                self.send_gzip(int(parts[1]))
            else:
                return False
            return True

        def do_GET(self):
            path, _, query = self.path.partition("?")
            try:
                if self.moved(path, query):
                    return
            except (BrokenPipeError, ConnectionResetError):
                return
            if path.startswith("/hops/0/"):
                path = path[len("/hops/0"):]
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
    parser.add_argument("--tls-cert")
    parser.add_argument("--tls-key")
    args = parser.parse_args()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), make_handler(args.root))
    server.daemon_threads = True
    if args.tls_cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.tls_cert, args.tls_key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
