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
  /hang?ms=N           reads the request and answers nothing; hangs up after N ms (default 30000,
                       at most 60000) or as soon as the client does
  /drip?ms=N&n=B       an HTML page of B bytes (at least 100, at most 1 MiB; default 200) sent one
                       byte every N ms, at most 60 s in all
  /huge?mb=N           an HTML page of N MiB (1 to 64, default 16) with a good title
The site's own pages are filled in by content_site.py; everything else is a file below the root (a
.php path is served as an HTML page). Names starting with "_" below the root are never served, nor
are folder listings. A missing page answers 404 with a page titled "404 Not Found".
"""

import argparse
import http.server
import os
import select
import sys
import threading
import time
import urllib.parse

import content_site

MAX_SLOW_MS = 60000
MAX_BYTES = 64 * 1024 * 1024
MAX_DRIP_BYTES = 1024 * 1024
MIN_DRIP_BYTES = 100
MAX_HUGE_MB = 64

# Every error page is titled with its status and reason, so the games' page test ("404", "Not")
# turns a missing page down.
ERROR_PAGE = """<!DOCTYPE html>
<html lang="ko">
<head>
<meta charset="utf-8">
<title>%(code)d %(message)s</title>
<style>
  body { margin: 0; background: #f5e6c8; color: #3b2314; font-family: "NanumSquareRound", "NanumGothic", sans-serif; }
  .card { margin: 40px auto; max-width: 420px; background: #fff3de; border: 3px solid #3b2314; border-radius: 18px;
          padding: 20px 24px; text-align: center; }
  h1 { font-size: 40px; margin: 0; color: #e0402f; }
  a { color: #7b4a2d; font-weight: bold; }
</style>
</head>
<body>
<div class="card">
<h1>%(code)d</h1>
<p>%(explain)s</p>
<p><a href="/">토르베인 첫 화면으로</a></p>
</div>
</body>
</html>
"""
ERROR_TEXTS = {
    404: "찾으시는 페이지가 없어요. 주소를 다시 한 번 확인해 주세요.",
}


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

    error_message_format = ERROR_PAGE
    error_content_type = "text/html; charset=utf-8"

    def send_error(self, code, message=None, explain=None):
        # The standard page, with a Korean explanation where we have one (the format escapes it). Every
        # 404 carries the standard reason, whatever part of the server turned the path down.
        if code == 404:
            message = None
        super().send_error(code, message, explain or ERROR_TEXTS.get(code, "요청을 처리하지 못했어요."))

    def list_directory(self, path):
        # A maker's site shows no folder listings.
        self.send_error(404)
        return None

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

    def path_parts(self, path):
        """The path's components, or None when it climbs out of the root or names a private file.
        Empty components go, so /api_v1//fb.php is /api_v1/fb.php."""
        parts = [p for p in urllib.parse.unquote(path).split("/") if p not in ("", ".")]
        if any(p == ".." or p.startswith(content_site.PRIVATE_MARK) for p in parts):
            return None
        return parts

    def send_answer(self, answer):
        if answer.status == 404 and not answer.body:
            return self.send_error(404)
        self.send_response(answer.status)
        self.send_header("Content-Type", answer.content_type)
        self.send_header("Content-Length", str(len(answer.body)))
        for name, value in answer.headers:
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(answer.body)

    def serve_site(self, parts):
        """Answers from the site's pages or files; False when the request is not the site's."""
        path_parts = self.path_parts(parts.path)
        if path_parts is None:
            self.send_error(404)
            return True
        params = urllib.parse.parse_qs(parts.query, keep_blank_values=True)
        answer = content_site.Site(self.directory).answer(path_parts, params)
        if answer is None:
            return False
        self.send_answer(answer)
        return True

    def do_HEAD(self):
        if not self.serve_site(urllib.parse.urlsplit(self.path)):
            super().do_HEAD()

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
            if parts.path == "/hang":
                return self.route_hang(params)
            if parts.path == "/drip":
                return self.route_drip(params)
            if parts.path == "/huge":
                return self.route_huge(params)
        except ValueError as e:
            return self.bad_request(str(e))
        if not self.serve_site(parts):
            super().do_GET()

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


    def optional_int_param(self, params, name, default, high):
        value = self.int_param(params, name) if name in params else default
        if value > high:
            raise ValueError("%s is at most %d, got %d" % (name, high, value))
        return value

    def route_hang(self, params):
        ms = self.optional_int_param(params, "ms", 30000, MAX_SLOW_MS)
        self.close_connection = True
        deadline = time.monotonic() + ms / 1000.0
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return
            readable, _, _ = select.select([self.connection], [], [], left)
            # Readable with nothing to read: the client has hung up, so stop waiting for it.
            if readable and not self.connection.recv(4096):
                return

    def route_drip(self, params):
        ms = self.optional_int_param(params, "ms", 20, MAX_SLOW_MS)
        n = self.optional_int_param(params, "n", 200, MAX_DRIP_BYTES)
        if n < MIN_DRIP_BYTES:
            raise ValueError("n is at least %d, got %d" % (MIN_DRIP_BYTES, n))
        if ms * n > MAX_SLOW_MS:
            raise ValueError("ms * n is at most %d, got %d" % (MAX_SLOW_MS, ms * n))
        head = '<!DOCTYPE html><html><head><meta charset="utf-8"><title>천천히 오는 페이지</title></head><body><p>'
        tail = "</p></body></html>\n"
        body = head.encode("utf-8") + b"." * (n - len(head.encode("utf-8")) - len(tail)) + tail.encode("utf-8")
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        for i in range(len(body)):
            self.wfile.write(body[i:i + 1])
            self.wfile.flush()
            time.sleep(ms / 1000.0)

    def route_huge(self, params):
        mb = self.optional_int_param(params, "mb", 16, MAX_HUGE_MB)
        if mb < 1:
            raise ValueError("mb is at least 1, got %d" % mb)
        head = '<!DOCTYPE html><html><head><meta charset="utf-8"><title>아주 긴 페이지</title></head><body>\n'.encode("utf-8")
        tail = b"</body></html>\n"
        line = "<p>초콜릿 공장은 오늘도 쉬지 않아요.</p>\n".encode("utf-8")
        size = mb * 1024 * 1024
        filler = size - len(head) - len(tail)
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(size))
        self.end_headers()
        self.wfile.write(head)
        block = line * (65536 // len(line))
        while filler >= len(block):
            self.wfile.write(block)
            filler -= len(block)
        self.wfile.write(b" " * filler)
        self.wfile.write(tail)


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
