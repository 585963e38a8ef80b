#!/usr/bin/env python3
"""The local content server's pages as the game and a browser meet them: every page the game opens
passes the web views' page test, everything a page names (pictures, style sheets, links) is there,
and a missing page is turned down by that same test."""

import html.parser
import http.client
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest
import urllib.parse
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
SERVER = os.path.join(SOURCE, "tools", "content_server.py")
CONTENT = os.path.join(SOURCE, "tools", "content")

# What the game sends (the web ad's and the promotion panel's addresses, the share and review pages).
AD = "/app_cm/300x250_disp_ver2.php?app_id=3&d_h=960&d_w=640&v_no=1.0.0&airVer=3&xram=%d"
PANEL = "/prof/index_ver3.php?app_id=3&v_no=1.0.0&width=%d&height=%d&airVer=3&xram=5"
ENTRIES = [AD % n for n in range(1, 13)] + [AD % 1000, PANEL % (620, 840), PANEL % (620, 1040)] + [
    "/kakao/?app_id=3",
    "/api_v1//fb.php?app_id=3&fb_ins=1&in_msg=%ED%8E%A0%EB%AA%A8%EB%A6%AC%EC%95%84%0A%ED%94%BC%EB%B2%84",
    "/api_v1/review.php?app_id=3",
    "/kx-pelmo",
    "/app_p/privacy.html",
    "/privacy/",
    "/",
]


def passes_page_test(title):
    return bool(title) and not any(bad in title for bad in ("404", "Not", "ページが"))


class PageParts(html.parser.HTMLParser):
    """The title, the addresses a page names and the ids it defines."""

    def __init__(self):
        super().__init__()
        self.title = ""
        self.in_title = False
        self.pictures, self.links, self.sheets, self.ids = [], [], [], set()

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if "id" in a:
            self.ids.add(a["id"])
        if tag == "title":
            self.in_title = True
        elif tag == "img":
            self.pictures.append(a.get("src", ""))
        elif tag == "a" and "href" in a:
            self.links.append(a["href"])
        elif tag == "link" and a.get("rel") == "stylesheet":
            self.sheets.append(a.get("href", ""))

    def handle_endtag(self, tag):
        if tag == "title":
            self.in_title = False

    def handle_data(self, data):
        if self.in_title:
            self.title += data


def parse(body):
    parts = PageParts()
    parts.feed(body.decode("utf-8"))
    parts.title = parts.title.strip()
    return parts


class Server:
    def __init__(self, root=None):
        args = [sys.executable, SERVER, "--port", "0", "--quiet", "--exit-on-stdin-eof"]
        if root:
            args += ["--root", root]
        self.process = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        line = self.process.stdout.readline().decode()
        match = re.fullmatch(r"listening on (\d+)\n", line)
        if not match:
            self.stop()
            raise RuntimeError("content server did not start: %r" % line)
        self.port = int(match.group(1))

    def stop(self):
        self.process.stdin.close()
        self.process.wait(timeout=10)
        self.process.stdout.close()

    def request(self, path, method="GET", timeout=20):
        """(status, headers, body) of one request, redirects not followed; the path goes out as it is."""
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            conn.putrequest(method, path, skip_accept_encoding=True)
            conn.endheaders()
            response = conn.getresponse()
            return response.status, response.headers, response.read()
        finally:
            conn.close()

    def fetch(self, path):
        """Like request, following redirects within the server: (status, headers, body, final path)."""
        for _ in range(5):
            status, headers, body = self.request(path)
            if status not in (301, 302):
                return status, headers, body, path
            location = headers["Location"]
            target = urllib.parse.urlsplit(urllib.parse.urljoin("http://127.0.0.1:%d%s" % (self.port, path), location))
            if target.port != self.port:
                raise AssertionError("%s redirects off the server, to %s" % (path, location))
            path = target.path + ("?" + target.query if target.query else "")
        raise AssertionError("%s redirects too often" % path)


class ContentServerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server()
        with open(os.path.join(CONTENT, "_site", "games.json"), encoding="utf-8") as f:
            cls.games = json.load(f)["games"]
        with open(os.path.join(CONTENT, "_site", "floors.json"), encoding="utf-8") as f:
            cls.floors = json.load(f)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def local(self, page, address):
        """`address` as named on `page`, as a path on this server with its fragment apart."""
        target = urllib.parse.urlsplit(urllib.parse.urljoin("http://127.0.0.1:%d%s" % (self.server.port, page), address))
        self.assertEqual((target.scheme, target.hostname, target.port), ("http", "127.0.0.1", self.server.port),
                         "%s names %s, which is not on the content server" % (page, address))
        return target.path + ("?" + target.query if target.query else ""), target.fragment

    def test_every_page_passes_the_page_test_and_everything_it_names_is_there(self):
        pages, seen, fragments = list(ENTRIES), set(), []
        store_pages = set()
        while pages:
            path = pages.pop()
            if path in seen:
                continue
            seen.add(path)
            with self.subTest(page=path):
                status, headers, body, final = self.server.fetch(path)
                self.assertEqual(status, 200)
                self.assertTrue(headers["Content-Type"].startswith("text/html"), headers["Content-Type"])
                self.assertNotIn(b"{{", body, "a mark of the template was left unfilled")
                page = parse(body)
                self.assertTrue(passes_page_test(page.title), "title %r" % page.title)
                if final.startswith("/store/"):
                    store_pages.add(final)
                for address, kind in [(a, "image/") for a in page.pictures] + [(a, "text/css") for a in page.sheets]:
                    resource, _ = self.local(final, address)
                    status, headers, data = self.server.request(resource)
                    self.assertEqual(status, 200, resource)
                    self.assertTrue(headers["Content-Type"].startswith(kind), (resource, headers["Content-Type"]))
                    if resource.endswith(".svg"):
                        ElementTree.fromstring(data)  # a filled-in picture must still be well-formed
                for address in page.links:
                    target, fragment = self.local(final, address)
                    pages.append(target)
                    if fragment:
                        fragments.append((final, target, fragment))
        for source, target, fragment in fragments:
            with self.subTest(link=target + "#" + fragment, on=source):
                self.assertIn(fragment, parse(self.server.fetch(target)[2]).ids)
        # The promotion panel leads to every other game's store page.
        self.assertEqual(store_pages, {"/store/%s.html" % g["id"] for g in self.games})

    def test_missing_pages_answer_404_with_a_title_that_fails_the_page_test(self):
        for path in ["/nothing.html", "/kakao/nothing.php", "/store/nothing.html", "/kx-nothing", "/app_cm/img/floor_13.svg",
                     "/api_v1/review.php?app_id=999", "/install/nothing_install.php",
                     "/prof/",                   # a folder without a page is not listed
                     "/_site/games.json",        # the site's own data
                     "/app_cm/../_site/floors.json", "/%2e%2e/content_server.py"]:
            for method in ("GET", "HEAD"):
                with self.subTest(path=path, method=method):
                    status, headers, body = self.server.request(path, method)
                    self.assertEqual(status, 404)
                    if method == "GET":
                        self.assertFalse(passes_page_test(parse(body).title), parse(body).title)

    def test_pages_answer_head_as_they_answer_get(self):
        for path in ["/store/pelmo.html", AD % 7, "/kakao/"]:
            with self.subTest(path=path):
                status, headers, body = self.server.request(path, "HEAD")
                self.assertEqual((status, body), (200, b""))
                self.assertEqual(int(headers["Content-Length"]), len(self.server.request(path)[2]))

    def test_the_ad_sells_a_floor_chosen_by_its_random_suffix(self):
        with open(os.path.join(SOURCE, "assets", "library", "economy.json"), encoding="utf-8") as f:
            names = [floor["name"] for floor in json.load(f)["tables"]["floors"]]
        self.assertEqual([f["name"] for f in self.floors], names, "the ads must name the game's own floors")
        shown = set()
        for xram in range(1, 1001, 37):
            page = parse(self.server.request(AD % xram)[2])
            floor = next(n for n, f in enumerate(self.floors) if f["name"] in page.title)
            self.assertGreater(floor, 0, "the first floor is open from the start")
            self.assertEqual(page.pictures, ["/app_cm/img/floor_%d.svg" % floor])
            shown.add(floor)
        self.assertEqual(shown, set(range(1, 13)))
        for query in ["", "?xram=", "?xram=abc&d_w=640", "?xram=-5"]:
            with self.subTest(query=query):
                status, _, body = self.server.request("/app_cm/300x250_disp_ver2.php" + query)
                self.assertEqual(status, 200)
                self.assertTrue(passes_page_test(parse(body).title))

    def test_the_promotion_grid_fits_the_width_it_is_given(self):
        cases = [  # width, height, columns
            (620, 840, 3), (620, 1040, 3), (240, 840, 1), (400, 600, 2), (1000, 840, 5), (5000, 840, 6),
            ("", 840, 3),  # missing or not a number: the panel's own 620
            ("wide", "tall", 3),
        ]
        for width, height, columns in cases:
            with self.subTest(width=width, height=height):
                status, _, body = self.server.request("/prof/index_ver3.php?app_id=3&width=%s&height=%s" % (width, height))
                self.assertEqual(status, 200)
                text = body.decode("utf-8")
                grid = re.search(r'<table class="grid" style="width:(\d+)px">(.*?)</table>', text)
                rows = re.findall(r"<tr>(.*?)</tr>", grid.group(2))
                widths = [[int(w) for w in re.findall(r'<td style="width:(\d+)px"', row)] for row in rows]
                self.assertEqual({len(r) for r in widths}, {columns})
                limit = min(max(width if isinstance(width, int) else 620, 240), 2048) - 20
                self.assertLessEqual(int(grid.group(1)), limit)
                # A cell's CSS width leaves out its 6 units of padding at each side.
                self.assertEqual(sum(w + 12 for w in widths[0]), int(grid.group(1)))
                linked = set(re.findall(r'href="/store/(\w+)\.html"', grid.group(2)))
                self.assertEqual(linked, {g["id"] for g in self.games} - {"pelmo"}, "the maker's other games")

    def test_short_links_lead_to_the_store_pages(self):
        for game in self.games:
            with self.subTest(game=game["id"]):
                status, headers, _ = self.server.request("/kx-" + game["id"])
                self.assertEqual((status, headers["Location"]), (302, "/store/%s.html" % game["id"]))
                page = parse(self.server.request(headers["Location"])[2])
                self.assertIn(game["name"], page.title)

    def test_the_share_pages_show_the_message_as_text_for_the_game_named(self):
        message = urllib.parse.quote("<b>펠모</b> & 친구\n둘째 줄")
        body = self.server.request("/api_v1//fb.php?app_id=3&fb_ins=1&in_msg=" + message)[2].decode("utf-8")
        self.assertIn("&lt;b&gt;펠모&lt;/b&gt; &amp; 친구<br>둘째 줄", body)
        self.assertNotIn("<b>펠모", body)
        # No message: the game's own line. The share pages show the game that app_id names.
        pelmo = self.games[0]
        self.assertIn(pelmo["share"], self.server.request("/api_v1//fb.php?app_id=3&fb_ins=1&in_msg=")[2].decode("utf-8"))
        for path in ["/kakao/?app_id=%d", "/api_v1//fb.php?app_id=%d&fb_ins=1&in_msg="]:
            for app_id, game in [(g["app_id"], g) for g in self.games] + [(999, pelmo)]:
                with self.subTest(path=path % app_id):
                    page = parse(self.server.request(path % app_id)[2])
                    self.assertIn(game["name"], page.title)
                    self.assertIn("/kx-%s" % game["id"], page.links)

    def test_the_install_report_and_the_old_privacy_address(self):
        status, headers, body = self.server.request("/install/pelmo_install.php?ram=4711&os=2")
        self.assertEqual((status, body), (200, b"ok\n"))
        status, headers, _ = self.server.request("/privacy/")
        self.assertEqual((status, headers["Location"]), (301, "/app_p/privacy.html"))

    def test_the_privacy_page_names_what_the_game_keeps(self):
        text = self.server.request("/app_p/privacy.html")[2].decode("utf-8")
        for words in ["$XDG_DATA_HOME/pelmo/pelmo.db", "~/.local/share/pelmo/pelmo.db", "SQLite", "/install/pelmo_install.php",
                      "운영체제 종류", "소리", "계정", "추적"]:
            self.assertIn(words, text)


class StallRoutesTest(unittest.TestCase):
    """Routes that let the game's network tests meet a server that stalls."""

    @classmethod
    def setUpClass(cls):
        cls.server = Server()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def test_hang_answers_nothing_and_hangs_up(self):
        with self.assertRaises(http.client.RemoteDisconnected):
            self.server.request("/hang?ms=200")

    def test_drip_sends_a_whole_page(self):
        status, headers, body = self.server.request("/drip?ms=1&n=150")
        self.assertEqual((status, len(body)), (200, 150))
        self.assertTrue(passes_page_test(parse(body).title))
        self.assertTrue(body.endswith(b"</html>\n"))

    def test_huge_sends_a_page_of_the_size_asked(self):
        status, headers, body = self.server.request("/huge?mb=2")
        self.assertEqual((status, len(body), int(headers["Content-Length"])), (200, 2 << 20, 2 << 20))
        self.assertTrue(passes_page_test(parse(body).title))
        self.assertTrue(body.endswith(b"</html>\n"))

    def test_stall_routes_refuse_what_is_out_of_bounds(self):
        for path in ["/hang?ms=60001", "/hang?ms=x", "/drip?ms=1000&n=100", "/drip?n=99", "/drip?n=2000000", "/huge?mb=0",
                     "/huge?mb=65", "/huge?mb=-1"]:
            with self.subTest(path=path):
                status, _, body = self.server.request(path)
                self.assertEqual(status, 400, body)


class OwnRootTest(unittest.TestCase):
    def test_a_root_without_the_site_data_serves_its_files_as_they_stand(self):
        # Tests give the server a folder of their own, e.g. an ad page with a title that must fail.
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "app_cm"))
            page = "<html><head><title>404 {{not a mark}}</title></head><body></body></html>"
            with open(os.path.join(root, "app_cm", "300x250_disp_ver2.php"), "w", encoding="utf-8") as f:
                f.write(page)
            server = Server(root)
            try:
                status, headers, body = server.request(AD % 3)
                self.assertEqual((status, body.decode("utf-8")), (200, page))
                self.assertTrue(headers["Content-Type"].startswith("text/html"))
                self.assertEqual(server.request("/kx-pelmo")[0], 404)
            finally:
                server.stop()


if __name__ == "__main__":
    unittest.main()
