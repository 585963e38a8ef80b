"""The maker's site as the content server shows it: the pages that are filled in per request.

A page here is a template file below the content root with {{name}} marks, filled from the site's data
in <root>/_site/ (games.json, floors.json). Values are HTML-escaped unless their name ends in _html,
which marks HTML this module built itself. When a template or the data is missing (a test serves a
folder of its own), answer() gives None and the server serves the file as it stands.

Nothing that comes from a request reaches a file path: game ids and floor numbers are looked up in
the data, and request text that a page shows (the shared message) is escaped.
"""

import html
import json
import os
import re

# Folders and files below the root whose name starts with this are the site's own and never served.
PRIVATE_MARK = "_"

DEFAULT_PANEL_WIDTH = 620
DEFAULT_PANEL_HEIGHT = 840
MIN_PANEL_WIDTH = 240
MAX_PANEL_WIDTH = 2048
MIN_PANEL_HEIGHT = 200
MAX_PANEL_HEIGHT = 4096
GRID_CELL_MIN = 190  # narrowest cell that still fits a name and a two-line pitch
GRID_PAD = 10        # the panel page's padding at each side
CELL_PAD = 6         # a grid cell's padding at each side (the pages' CSS says the same)

_MARK = re.compile(r"\{\{(\w+)\}\}")


class Answer:
    def __init__(self, status, content_type="text/html; charset=utf-8", body=b"", headers=()):
        self.status = status
        self.content_type = content_type
        self.body = body
        self.headers = list(headers)


def redirect(status, location):
    return Answer(status, "text/plain; charset=utf-8", ("moved to %s\n" % location).encode("utf-8"), [("Location", location)])


def fill(template, values):
    def one(match):
        name = match.group(1)
        value = values[name]
        return str(value) if name.endswith("_html") else html.escape(str(value))

    return _MARK.sub(one, template)


def whole_number(params, name, default, low, high):
    """The query key as a whole number within [low, high]; the default when it is missing or not a number."""
    values = params.get(name)
    if not values:
        return default
    try:
        value = int(values[0])
    except ValueError:
        return default
    return min(max(value, low), high)


def floor_ad_number(params):
    """The floor that the full-screen ad sells: 1 to 12 (floor 0 is open from the start), chosen by the
    request's random suffix so that ads change between showings."""
    values = params.get("xram")
    try:
        xram = int(values[0]) if values else 1
    except ValueError:
        xram = 1
    return 1 + (max(xram, 1) - 1) % 12


def grid_shape(width, height, count):
    """Columns, cell width and icon size of a grid of `count` games that fits a page `width` wide and
    `height` high."""
    inner = width - 2 * GRID_PAD
    columns = max(1, min(count, inner // GRID_CELL_MIN)) if count else 1
    cell = inner // columns
    rows = max(1, -(-count // columns))
    # Header and footer take about 130; a cell needs about 115 beside its icon (name, two lines of
    # pitch, padding). Below 48 an icon stops being one, so a very short page scrolls instead.
    per_row = (height - 130) // rows
    icon = max(48, min(112, per_row - 115, cell - 40))
    return columns, cell, icon


def grid_html(games, width, height):
    columns, cell, icon = grid_shape(width, height, len(games))
    inside = cell - 2 * CELL_PAD  # a cell's CSS width leaves out its padding
    rows = []
    for start in range(0, len(games), columns):
        cells = []
        for game in games[start:start + columns]:
            cells.append(
                '<td style="width:%dpx"><a class="game" href="/store/%s.html">'
                '<img src="%s" width="%d" height="%d" alt="">'
                '<span class="name">%s</span><span class="pitch">%s</span></a></td>'
                % (inside, html.escape(game["id"]), html.escape(game["icon"]), icon, icon, html.escape(game["name"]),
                   html.escape(game["pitch"])))
        cells.extend('<td style="width:%dpx"></td>' % inside for _ in range(columns - len(cells)))
        rows.append("<tr>" + "".join(cells) + "</tr>")
    return '<table class="grid" style="width:%dpx">%s</table>' % (columns * cell, "".join(rows))


def banner_html(game, linked=False):
    if not game.get("banner"):
        return ""
    picture = '<img class="banner" src="%s" width="600" height="260" alt="">' % html.escape(game["banner"])
    return '<a href="/store/%s.html">%s</a>' % (html.escape(game["id"]), picture) if linked else picture


def stars_text(rating):
    full = int(round(rating))
    return "★" * full + "☆" * (5 - full)


class Site:
    def __init__(self, root):
        self.root = root

    def _read(self, relative):
        try:
            with open(os.path.join(self.root, relative), encoding="utf-8") as f:
                return f.read()
        except (FileNotFoundError, NotADirectoryError):
            return None

    def _data(self, name):
        text = self._read(os.path.join("_site", name))
        return None if text is None else json.loads(text)

    def _page(self, template_path, values, content_type="text/html; charset=utf-8"):
        template = self._read(template_path)
        if template is None:
            return None
        return Answer(200, content_type, fill(template, values).encode("utf-8"))

    def _games(self):
        data = self._data("games.json")
        return None if data is None else data["games"]

    def _game(self, games, key, value):
        return next((g for g in games if g[key] == value), None)

    def answer(self, parts, params):
        """The answer for a request whose path has the components `parts` (no empty ones, no '.' or
        '..'), or None when the path is not one of the site's scripts."""
        path = "/".join(parts)
        if path in ("", "index.html"):
            return self.home()
        if path == "app_cm/300x250_disp_ver2.php":
            return self.floor_ad(params)
        m = re.fullmatch(r"app_cm/img/floor_(\d{1,2})\.svg", path)
        if m:
            return self.floor_picture(int(m.group(1)))
        if path == "prof/index_ver3.php":
            return self.other_games(params)
        if path in ("kakao", "kakao/index.html"):
            return self.kakao_share(params)
        if path == "api_v1/fb.php":
            return self.fb_share(params)
        if path == "api_v1/review.php":
            return self.review(params)
        m = re.fullmatch(r"store/([a-z0-9]+)\.html", path)
        if m:
            return self.store(m.group(1))
        m = re.fullmatch(r"kx-([a-z0-9]+)", path)
        if m:
            return self.short_link(m.group(1))
        m = re.fullmatch(r"install/([a-z0-9]+)_install\.php", path)
        if m:
            return self.install(m.group(1))
        if path == "privacy":
            # The address the game was first built with.
            return redirect(301, "/app_p/privacy.html")
        return None

    def home(self):
        games = self._games()
        if games is None:
            return None
        return self._page("index.html", {"grid_html": grid_html(games, 720, 1000)})

    def floor_ad(self, params):
        floors = self._data("floors.json")
        if floors is None:
            return None
        n = floor_ad_number(params)
        floor = floors[n]
        return self._page("app_cm/300x250_disp_ver2.php", {
            "n": n, "name": floor["name"], "line": floor["line"], "theme": floor["theme"], "deep": floor["deep"]})

    def floor_picture(self, n):
        floors = self._data("floors.json")
        if floors is None:
            return None
        if not 0 <= n < len(floors):
            return Answer(404)
        floor = floors[n]
        return self._page("app_cm/img/floor.svg", {"n": n, "theme": floor["theme"], "deep": floor["deep"]},
                          "image/svg+xml")

    def other_games(self, params):
        games = self._games()
        if games is None:
            return None
        width = whole_number(params, "width", DEFAULT_PANEL_WIDTH, MIN_PANEL_WIDTH, MAX_PANEL_WIDTH)
        height = whole_number(params, "height", DEFAULT_PANEL_HEIGHT, MIN_PANEL_HEIGHT, MAX_PANEL_HEIGHT)
        app_id = whole_number(params, "app_id", 0, 0, 1 << 30)
        others = [g for g in games if g["app_id"] != app_id]
        caller = self._game(games, "app_id", app_id)
        return self._page("prof/index_ver3.php", {
            "width": width, "height": height, "inner": width - 2 * GRID_PAD,
            "sub": "%s 다음엔 이런 게임은 어때요?" % caller["name"] if caller else "달콤한 작은 게임들을 만나 보세요.",
            "grid_html": grid_html(others, width, height)})

    def _shared_game(self, games, params):
        """The game named by the query key app_id; an unknown or missing one shares the first game."""
        return self._game(games, "app_id", whole_number(params, "app_id", -1, -1, 1 << 30)) or games[0]

    def _share_values(self, game, message):
        return {
            "id": game["id"], "name": game["name"], "icon": game["icon"], "pitch": game["pitch"],
            "banner_html": banner_html(game, linked=True),
            "message_html": "<br>".join(html.escape(line) for line in message.splitlines())}

    def kakao_share(self, params):
        games = self._games()
        if games is None:
            return None
        game = self._shared_game(games, params)
        return self._page("kakao/index.html", self._share_values(game, game["share"]))

    def fb_share(self, params):
        games = self._games()
        if games is None:
            return None
        game = self._shared_game(games, params)
        message = params.get("in_msg", [""])[0].strip() or game["share"]
        return self._page("api_v1/fb.php", self._share_values(game, message))

    def review(self, params):
        games = self._games()
        if games is None:
            return None
        game = self._game(games, "app_id", whole_number(params, "app_id", 3, 0, 1 << 30))
        if game is None:
            return Answer(404)
        reviews = "".join(
            '<div class="review"><p class="who">%s <span class="stars">%s</span></p><p>%s</p></div>'
            % (html.escape(r["who"]), stars_text(r["stars"]), html.escape(r["text"])) for r in game.get("reviews", []))
        return self._page("api_v1/review.php", {
            "id": game["id"], "name": game["name"], "icon": game["icon"], "rating": "%.1f" % game["rating"],
            "stars": stars_text(game["rating"]),
            "reviews_html": reviews or '<p>아직 남겨진 리뷰가 없어요. 첫 리뷰의 주인공이 되어 주세요!</p>'})

    def store(self, game_id):
        games = self._games()
        if games is None:
            return None
        game = self._game(games, "id", game_id)
        if game is None:
            return Answer(404)
        floors_html = ""
        if game.get("floors"):
            floors = self._data("floors.json") or []
            items = "".join(
                '<li id="floor-%d"><span class="swatch" style="background:%s"></span>%d층 %s</li>'
                % (i, html.escape(f["theme"]), i + 1, html.escape(f["name"])) for i, f in enumerate(floors))
            floors_html = '<h2>공장의 %d개 층</h2><ul class="floors">%s</ul>' % (len(floors), items)
        return self._page("_site/store.html", {
            "id": game["id"], "app_id": game["app_id"], "name": game["name"], "icon": game["icon"],
            "pitch": game["pitch"], "genre": game["genre"], "version": game["version"], "age": game["age"],
            "rating": "%.1f" % game["rating"], "stars": stars_text(game["rating"]),
            "about_html": "".join("<p>%s</p>" % html.escape(p) for p in game["about"]),
            "features_html": "".join("<li>%s</li>" % html.escape(f) for f in game["features"]),
            "banner_html": banner_html(game),
            "floors_html": floors_html})

    def short_link(self, game_id):
        games = self._games()
        if games is None:
            return None
        if self._game(games, "id", game_id) is None:
            return Answer(404)
        return redirect(302, "/store/%s.html" % game_id)

    def install(self, app_name):
        games = self._games()
        if games is None:
            return None
        if self._game(games, "id", app_name) is None:
            return Answer(404)
        # The game counts any completed answer as done and reads no body; "ok" is for people.
        return Answer(200, "text/plain; charset=utf-8", b"ok\n")
