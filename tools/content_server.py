#!/usr/bin/env python3
"""Local content server for Pelmoria: the game's pages from a content folder plus a few test routes.

Usage: content_server.py [--port N] [--root DIR] [--quiet] [--exit-on-stdin-eof]

The first line on stdout is "listening on PORT" (with --port 0 the system picks the port), so a
test can start it as a child process and read where it went. It only binds 127.0.0.1.

Test routes:
  /status/NNN          answers status NNN with a small text body
  /slow?ms=N           waits N milliseconds (at most 60000), then answers 200
  /redirect?to=TARGET  answers 302 with Location TARGET (a path or a whole address)
  /echo?QUERY          answers 200 with QUERY as the body
  /bytes?n=N[&chunked=1]  answers N bytes of 'x'; chunked leaves out Content-Length
Everything else is a file below the root; a .php path is served as an HTML page.
"""

import argparse
import http.server
import os
import sys
import threading
import time
import urllib.parse

MAX_SLOW_MS = 60000
MAX_BYTES = 64 * 1024 * 1024


class ContentHandler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # Headers and body go out in separate writes; without this each answer waits for a delayed ACK.
    disable_nagle_algorithm = True
    quiet = False

    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".php": "text/html; charset=utf-8",
        ".html": "text/html; charset=utf-8",
        ".htm": "text/html; charset=utf-8",
        ".txt": "text/plain; charset=utf-8",
    }

    def log_message(self, format, *args):
        if not self.quiet:
            super().log_message(format, *args)

    def send_text(self, status, text, extra_headers=()):
        body = text.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        for name, value in extra_headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def bad_request(self, reason):
        self.send_text(400, "bad request: " + reason + "\n")

    def int_param(self, params, name):
        values = params.get(name)
        if not values:
            raise ValueError("missing query key '%s'" % name)
        try:
            value = int(values[0])
        except ValueError:
            raise ValueError("query key '%s' is not a whole number: %r" % (name, values[0]))
        if value < 0:
            raise ValueError("query key '%s' is negative: %d" % (name, value))
        return value

    def do_GET(self):
        parts = urllib.parse.urlsplit(self.path)
        params = urllib.parse.parse_qs(parts.query, keep_blank_values=True)
        try:
            if parts.path.startswith("/status/"):
                return self.route_status(parts.path[len("/status/"):])
            if parts.path == "/slow":
                return self.route_slow(params)
            if parts.path == "/redirect":
                return self.route_redirect(params)
            if parts.path == "/echo":
                return self.send_text(200, parts.query)
            if parts.path == "/bytes":
                return self.route_bytes(params)
        except ValueError as e:
            return self.bad_request(str(e))
        return super().do_GET()

    def route_status(self, code_text):
        if not code_text.isdigit() or not 200 <= int(code_text) <= 599:
            raise ValueError("status must be a number from 200 to 599, got %r" % code_text)
        code = int(code_text)
        # These two carry no body by definition.
        self.send_text(code, "" if code in (204, 304) else "status %d\n" % code)

    def route_slow(self, params):
        ms = self.int_param(params, "ms")
        if ms > MAX_SLOW_MS:
            raise ValueError("ms is at most %d, got %d" % (MAX_SLOW_MS, ms))
        time.sleep(ms / 1000.0)
        self.send_text(200, "slow %d\n" % ms)

    def route_redirect(self, params):
        target = params.get("to", [""])[0]
        if not target:
            raise ValueError("missing query key 'to'")
        self.send_text(302, "redirect to %s\n" % target, [("Location", target)])

    def route_bytes(self, params):
        n = self.int_param(params, "n")
        if n > MAX_BYTES:
            raise ValueError("n is at most %d, got %d" % (MAX_BYTES, n))
        chunked = params.get("chunked", ["0"])[0] == "1"
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
        else:
            self.send_header("Content-Length", str(n))
        self.end_headers()
        block = b"x" * 4096
        left = n
        while left > 0:
            piece = block[:min(left, len(block))]
            if chunked:
                self.wfile.write(b"%x\r\n" % len(piece) + piece + b"\r\n")
            else:
                self.wfile.write(piece)
            left -= len(piece)
        if chunked:
            self.wfile.write(b"0\r\n\r\n")


class ContentServer(http.server.ThreadingHTTPServer):
    # A slow request must not hold up shutting down.
    daemon_threads = True
    block_on_close = False
    # Tests open a few dozen connections at once; the default backlog of 5 makes the rest wait for
    # a SYN retry.
    request_queue_size = 128

    def handle_error(self, request, client_address):
        # Clients hang up on purpose (timeouts, size caps); that is not worth a traceback.
        if isinstance(sys.exc_info()[1], (BrokenPipeError, ConnectionResetError)):
            return
        super().handle_error(request, client_address)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Pelmoria's local content server (127.0.0.1 only)")
    parser.add_argument("--port", type=int, default=0, help="port to listen on; 0 lets the system pick one")
    parser.add_argument("--root", default=os.path.join(here, "content"), help="folder of the pages served")
    parser.add_argument("--quiet", action="store_true", help="do not log each request on stderr")
    parser.add_argument("--exit-on-stdin-eof", action="store_true",
                        help="exit when stdin closes: a test gives a pipe, so a crashed test leaves no server behind")
    args = parser.parse_args()

    if not 0 <= args.port <= 65535:
        parser.error("port must be from 0 to 65535, got %d" % args.port)
    root = os.path.abspath(args.root)
    if not os.path.isdir(root):
        parser.error("content root is not a folder: %s" % root)

    ContentHandler.quiet = args.quiet

    def handler(*handler_args, **kwargs):
        return ContentHandler(*handler_args, directory=root, **kwargs)

    try:
        server = ContentServer(("127.0.0.1", args.port), handler)
    except OSError as e:
        print("content_server: cannot listen on 127.0.0.1:%d: %s" % (args.port, e.strerror), file=sys.stderr)
        return 1
    if args.exit_on_stdin_eof:
        def watch_stdin():
            while sys.stdin.buffer.read(4096):
                pass
            os._exit(0)
        threading.Thread(target=watch_stdin, daemon=True).start()
    print("listening on %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
