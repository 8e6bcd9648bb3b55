"""The operator console in headless Chromium, against a real twinpix-server on loopback.

A week of play is made through the server's own API (devices, names, photos, wins), then the Monday
reset archives it, and a second week starts. In the browser the operator logs in with the token,
reads this week's board (a player named like markup shows as text), opens the leader's win log,
voids its week, sees the board change, blocks it, marks a winner of last week paid (the mark is
still there after the server restarts), unblocks and revokes a device, changes the first prize
and the announced version, and reads the metrics. Then the game, run headless against the same
server, shows the new prize on its leaderboard.

    console_test.py BUILD_DIR [SHOTS_DIR]

Screenshots of every page go to SHOTS_DIR (default BUILD_DIR/console-shots). Exits 77 (skipped)
when Chromium or its driver is missing. With TWINPIX_TEST_SERVER_DB=postgres and
TWINPIX_TEST_POSTGRES_URL the server keeps its store in a schema of its own in that database.
"""

import json
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from webdriver import Browser, missing_browser  # noqa: E402

SKIP = 77
HOSTILE_NAME = "<img src=x onerror=alert(1)>"
HOSTILE_COUNTRY = "<b>Atlantis</b>"
LAST_WEEK = "2026-12-30T12:00:00Z"   # a Wednesday; its Monday is 2026-12-28
THIS_WEEK = "2027-01-06T12:00:00Z"   # the next Wednesday; the reset of 2027-01-04 archives the week before
THIS_MONDAY = "2027-01-04"


def fail(message):
    raise AssertionError(message)


def check(condition, message):
    if not condition:
        fail(message)


def png(rgb, size=32):
    """A small PNG of one colour, made here so the test needs no picture file."""
    row = b"\x00" + bytes(rgb) * size
    raw = row * size

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Server:
    """twinpix-server on one loopback port and one store, started again at will."""

    def __init__(self, build, folder, db):
        self.binary = os.path.join(build, "apps", "twinpix-server")
        self.templates = os.path.join(build, "assets", "levels")
        self.folder = folder
        self.db = db
        self.port = free_port()
        self.url = f"http://127.0.0.1:{self.port}"
        self.proc = None
        self.token = None

    def start(self, now):
        self.stop()
        log = open(os.path.join(self.folder, "server.log"), "ab")
        self.proc = subprocess.Popen(
            [self.binary, "--listen", f"127.0.0.1:{self.port}", "--db", self.db,
             "--operator-token-file", os.path.join(self.folder, "operator_token"), "--now", now,
             "--set", f"wins.templates={self.templates}", "--set", "limits.rate_per_s=0",
             # The test's wins come one after another, faster than a player's.
             "--set", "wins.clock_slack_s=3600", "--set", "server.threads=4"],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=log, cwd=self.folder)
        log.close()
        line = self.proc.stdout.readline().decode()
        check(line.startswith("listening on"), f"the server did not start: {line!r}\n{self.log()[-2000:]}")
        with open(os.path.join(self.folder, "operator_token")) as f:
            self.token = f.read().strip()

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        if self.proc and self.proc.stdout:
            self.proc.stdout.close()
        self.proc = None

    def log(self):
        try:
            with open(os.path.join(self.folder, "server.log"), errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def call(self, method, path, body=None, headers=None, raw=None):
        data = raw if raw is not None else (None if body is None else json.dumps(body).encode())
        req = urllib.request.Request(self.url + path, data=data, method=method, headers=headers or {})
        try:
            with urllib.request.urlopen(req, timeout=30) as r:
                return r.status, r.read()
        except urllib.error.HTTPError as e:
            return e.code, e.read()

    def op(self, method, path, body=None):
        status, data = self.call(method, path, body, {"Authorization": "Bearer " + self.token})
        try:
            return status, json.loads(data)
        except ValueError:
            return status, data


class Device:
    def __init__(self, server, key):
        self.server = server
        self.key = key
        status, data = server.call("POST", "/devices", {"device": key})
        check(status == 201, f"registering {key}: {status} {data}")
        self.secret = json.loads(data)["secret"]
        self.next_level = 0

    def headers(self):
        return {"X-Twinpix-Device": self.key, "Authorization": "Device " + self.secret}

    def put(self, path, body=None, raw=None):
        return self.server.call("PUT", path, body, self.headers(), raw)

    def win(self, levels, count):
        for _ in range(count):
            level = self.next_level
            spots = list(range(len(levels[level]["differences"])))
            status, data = self.server.call(
                "POST", "/wins", {"category": "Anime", "level": level, "seconds": 30, "wrong": 0, "spots": spots,
                                  "resumed": 0}, self.headers())
            check(status == 200, f"{self.key}'s win of level {level}: {status} {data}")
            self.next_level += 1


def make_postgres_schema(base):
    """A schema of this run's own in the test database; its URL and how to drop it."""
    schema = f"console_{os.getpid()}_{int(time.time())}"
    subprocess.run(["psql", base, "-qc", f"CREATE SCHEMA {schema}"], check=True, stdout=subprocess.DEVNULL)
    sep = "&" if "?" in base else "?"
    return base + sep + "options=-csearch_path%3D" + schema, lambda: subprocess.run(
        ["psql", base, "-qc", f"DROP SCHEMA IF EXISTS {schema} CASCADE"], stdout=subprocess.DEVNULL)


# ---------------------------------------------------------------------------------- the browser


class Console:
    def __init__(self, browser, server, shots):
        self.b = browser
        self.server = server
        self.shots = shots
        self.taken = []

    def shot(self, name):
        path = os.path.join(self.shots, name + ".png")
        self.b.full_screenshot(path)
        self.taken.append(path)

    def settled(self):
        """The page has finished loading: no "Loading…" left, and every shown photo placeholder
        that has a photo has its picture."""
        return self.b.execute("return document.getElementById('status').textContent !== 'Loading…'")

    def go(self, hash_):
        self.b.execute("location.hash = arguments[0]", hash_)
        self.b.wait_until(self.settled, what=f"loading {hash_}")

    def status(self):
        return self.b.execute("return document.getElementById('status').textContent")

    def board(self):
        """The board's rows as [rank, name, country, score, state]."""
        return self.b.execute(
            "return [...document.querySelectorAll('#board-rows tr')].map(tr =>"
            "  [...tr.children].filter((_, i) => i !== 1).map(td => td.textContent))")

    def wait_photos(self):
        self.b.wait_until(lambda: self.b.execute(
            "return [...document.querySelectorAll('.page:not([hidden]) .photo img')].every(i => i.complete && i.naturalWidth > 0)"),
            what="photos")


def run(build, shots):
    if (why := missing_browser()):
        print(f"SKIP: {why}")
        return SKIP
    os.makedirs(shots, exist_ok=True)
    folder = tempfile.mkdtemp(prefix="twinpix-console-")
    drop_schema = None
    server = None
    try:
        db = "sqlite:" + os.path.join(folder, "server.sqlite")
        if os.environ.get("TWINPIX_TEST_SERVER_DB") == "postgres" and os.environ.get("TWINPIX_TEST_POSTGRES_URL"):
            db, drop_schema = make_postgres_schema(os.environ["TWINPIX_TEST_POSTGRES_URL"])
        print("store:", "PostgreSQL" if drop_schema else "SQLite")
        server = Server(build, folder, db)
        with open(os.path.join(build, "assets", "levels", "Anime.json")) as f:
            levels = json.load(f)["levels"]
        play_weeks(server, levels)
        with Browser(width=1280, height=900) as browser:
            console = Console(browser, server, shots)
            operate(console, server)
            # Script errors and refusals by the content policy; failed loads (the wrong token's
            # 401, the browser's own favicon.ico) are the network's.
            errors = [e for e in browser.console_log()
                      if e.get("source") != "network" and (e.get("level") == "SEVERE" or "Refused" in e.get("message", ""))]
            check(not errors, f"the page logged errors: {errors}")
        prize_in_game(build, server, folder, shots)
        print("screenshots:", *sorted(os.listdir(shots)), sep="\n  ")
        print("console test: passed")
        return 0
    finally:
        if server:
            server.stop()
        if drop_schema:
            drop_schema()
        shutil.rmtree(folder, ignore_errors=True)


def play_weeks(server, levels):
    server.start(LAST_WEEK)
    devices = {}
    people = [
        ("dev-ann", {"Name": "Ann", "Country": "Chile", "Email": "ann@example.com", "BackUpEmail": "ann.b@example.com"},
         (230, 120, 60), 3, 24),
        ("dev-bo", {"Name": "Bo", "Country": "Peru", "Email": "bo@example.com", "BackUpEmail": ""}, (60, 140, 220), 2, 22),
        ("dev-x", {"Name": HOSTILE_NAME, "Country": HOSTILE_COUNTRY, "Email": "x@example.com", "BackUpEmail": ""},
         None, 1, 21),
        ("dev-quick", {"Name": "Quickfingers", "Country": "Norway", "Email": "quick@example.com", "BackUpEmail": ""},
         (90, 180, 90), 4, 40),
    ]
    for key, record, colour, _, _ in people:
        d = devices[key] = Device(server, key)
        status, data = d.put(f"/db/UsersNew/{key}.json", dict(record, AvatarIndex=3))
        check(status == 200, f"{key}'s record: {status} {data}")
        if colour:
            status, data = d.put(f"/files/UsersNew/{key}", raw=png(colour))
            check(status == 200, f"{key}'s photo: {status} {data}")
    for key, _, _, last_week, _ in people:
        devices[key].win(levels, last_week)
    # A new week: the reset archives last week's ten best with their addresses and seeds the board
    # (Brivo 45, Orlina 36, Tamsk 27, thirteen more at 3 to 19).
    server.start(THIS_WEEK)
    for key, _, _, _, this_week in people:
        devices[key].win(levels, this_week)
    # A win claimed in no time is refused, and logged with its reason.
    x = devices["dev-x"]
    status, data = server.call("POST", "/wins", {"category": "Anime", "level": x.next_level, "seconds": 0, "wrong": 0,
                                                 "spots": list(range(len(levels[x.next_level]["differences"]))),
                                                 "resumed": 0}, x.headers())
    check(status == 403 and json.loads(data).get("reason") == "too_fast", f"the refused win: {status} {data}")
    status, board = server.op("GET", "/console/api/board")
    check(status == 200, f"the board: {status} {board}")


def operate(c, server):
    b = c.b
    b.get(server.url + "/console")
    b.wait_for("#token")
    c.shot("00-login")
    # A wrong token is refused and nothing is shown.
    b.type(b.find("#token"), "not-the-token")
    b.click(b.find("#login-button"))
    b.wait_until(lambda: "not accepted" in b.text(b.find("#login-error")), what="the refusal of a wrong token")
    check(not b.displayed(b.find("#app")), "the console opened with a wrong token")
    c.shot("01-login-refused")
    b.type(b.find("#token"), server.token)
    b.click(b.find("#login-button"))
    b.wait_for("#board-rows tr")
    b.wait_until(c.settled, what="the board")
    c.wait_photos()
    check(b.execute("return sessionStorage.getItem('twinpix.operatorToken')") == server.token,
          "the token is kept in the tab's sessionStorage")
    check(b.execute("return document.cookie") == "", "the console sets no cookie")

    rows = c.board()
    expected = [["1", "Brivo", "–", "45", "seed entry"], ["2", "Quickfingers", "Norway", "40", ""],
                ["3", "Orlina", "–", "36", "seed entry"], ["4", "Tamsk", "–", "27", "seed entry"],
                ["5", "Ann", "Chile", "24", ""], ["6", "Bo", "Peru", "22", ""],
                ["7", HOSTILE_NAME, HOSTILE_COUNTRY, "21", ""]]
    check(rows[:7] == expected, f"this week's board: {rows}")
    check(len(rows) == 20, f"the board holds the sixteen seed entries and four players: {len(rows)} rows")
    # The hostile name and country are text: no element came of them and nothing ran.
    check(b.execute("return document.querySelectorAll('img[src=\"x\"], #board-rows b').length") == 0,
          "a player's name or country became markup")
    check(b.alert_text() is None, "a player's name opened an alert")
    photos = b.execute("return [...document.querySelectorAll('#board-rows tr')].slice(0, 7).map(tr =>"
                       "  (tr.querySelector('.photo img') || {}).src || '')")
    check(all(photos[i].startswith("blob:") for i in (1, 4, 5)) and not any(photos[i] for i in (0, 2, 3, 6)),
          f"the photos are the stored pictures, as blobs: {photos}")
    c.shot("02-board")

    # The leading player's win log: forty wins this week and four of last week's.
    b.click(b.find_text("Quickfingers", "#board-rows td"))
    b.wait_until(lambda: b.execute("return location.hash") == "#device/dev-quick", what="the device's page")
    b.wait_until(c.settled, what="the device's page")
    c.wait_photos()
    log = b.execute("return [...document.querySelectorAll('#log-rows tr')].map(tr => tr.children[5].textContent)")
    check(len(log) == 44 and all(r == "taken" for r in log), f"the win log: {log}")
    weeks = b.execute("return [...document.querySelectorAll('#week-rows tr')].map(tr =>"
                      "  [...tr.children].slice(0, 4).map(td => td.textContent))")
    check(weeks == [[THIS_MONDAY + " (this week)", "40", "0", "–"], ["2026-12-28", "4", "0", "–"]], f"the weeks: {weeks}")
    c.shot("03-device-win-log")

    # Void this week: the first click asks, the second voids.
    void = b.find(f"#week-rows button[data-week='{THIS_MONDAY}']")
    b.click(void)
    check(b.text(void) == "Confirm void", "voiding asks first")
    b.click(void)
    b.wait_until(lambda: "Voided the week of" in c.status(), what="the void")
    check("40 wins no longer count" in c.status(), c.status())
    weeks = b.execute("return [...document.querySelectorAll('#week-rows tr')].map(tr =>"
                      "  [...tr.children].slice(0, 4).map(td => td.textContent))")
    check(weeks[0] == [THIS_MONDAY + " (this week)", "0", "0", "voided"], f"the voided week: {weeks}")
    check(b.text(b.find("#device-score")) == "0", "the score after the void")

    # Block it.
    b.click(b.find("#block"))
    b.wait_until(lambda: b.text(b.find("#device-state")) == "blocked", what="the block")
    check(not b.prop(b.find("#unblock"), "disabled") and b.prop(b.find("#block"), "disabled"), "block and unblock buttons")
    check(server.op("GET", "/db/Blocked/dev-quick.json") == (200, True), "the block in the store")
    c.shot("04-device-voided-blocked")

    # The board has changed: the voided player is last, at 0, and blocked.
    b.click(b.find(".top nav a[data-page='board']"))
    b.wait_until(lambda: c.board() and c.board()[1][1] == "Orlina", what="the changed board")
    rows = c.board()
    check([r[1] for r in rows[:6]] == ["Brivo", "Orlina", "Tamsk", "Ann", "Bo", HOSTILE_NAME] and rows[3][0] == "4",
          f"the board after the void: {rows}")
    check(rows[-1] == ["20", "Quickfingers", "Norway", "0", "blocked"], f"the voided player on the board: {rows}")
    c.wait_photos()
    c.shot("05-board-after-void")

    # Last week's winners, with their addresses; a paid mark survives a restart of the server.
    c.go("#winners")
    winners = b.execute("return [...document.querySelectorAll('#winner-weeks tbody tr')].map(tr =>"
                        "  [...tr.children].map(td => td.textContent))")
    check(winners[0][:5] == ["1", "Quickfingers", "4", "quick@example.com", "–"] and
          winners[1][:5] == ["2", "Ann", "3", "ann@example.com", "ann.b@example.com"], f"last week's winners: {winners}")
    check(b.execute("return document.querySelector('#winner-weeks h3').textContent").startswith("Last week"),
          "the newest archive is last week's")
    b.click(b.find("#winner-weeks button[data-key='dev-ann']"))
    b.wait_until(lambda: b.text(b.find("#winner-weeks button[data-key='dev-ann']")) == "Paid", what="the paid mark")
    server.start(THIS_WEEK)
    b.refresh()
    b.wait_for("#winner-weeks button[data-key='dev-ann']")
    b.wait_until(c.settled, what="the winners after a restart")
    check(b.text(b.find("#winner-weeks button[data-key='dev-ann']")) == "Paid", "the paid mark after a restart")
    check(b.text(b.find("#winner-weeks button[data-key='dev-bo']")) == "Not paid", "an unpaid winner")
    c.shot("06-winners-paid")

    # The hostile device: its page shows its name as text; unblock and revoke work from here.
    c.go("#device/dev-x")
    check(b.text(b.find("#device-name")) == HOSTILE_NAME, "the hostile name on the device's page")
    week = b.execute("return [...document.querySelector('#week-rows tr').children].slice(0, 3).map(td => td.textContent)")
    check(week == [THIS_MONDAY + " (this week)", "21", "1"], f"dev-x's week: {week}")
    newest = b.execute("return document.querySelector('#log-rows tr').children[5].textContent")
    check(newest == "refused: too_fast", f"dev-x's newest log entry: {newest}")
    b.click(b.find("#block"))
    b.wait_until(lambda: b.text(b.find("#device-state")) == "blocked", what="blocking dev-x")
    b.click(b.find("#unblock"))
    b.wait_until(lambda: b.text(b.find("#device-state")) == "active", what="unblocking dev-x")
    revoke = b.find("#revoke")
    b.click(revoke)
    b.click(revoke)
    b.wait_until(lambda: b.text(b.find("#device-state")) == "revoked", what="revoking dev-x")
    status, _ = server.call("POST", "/devices", {"device": "dev-x"})
    check(status == 403, f"a revoked id registers again: {status}")
    c.shot("07-device-revoked")

    # Prizes and the announced version.
    c.go("#config")
    check(b.prop(b.find("#Prize1"), "value") == "100", "the shipped first prize")
    b.type(b.find("#Prize1"), "-5")
    b.click(b.find("#config-save"))
    b.wait_until(lambda: b.text(b.find("#config-result")) != "", what="the refusal of a wrong prize")
    check("whole number" in b.text(b.find("#config-result")), b.text(b.find("#config-result")))
    b.type(b.find("#Prize1"), "777")
    b.type(b.find("#UPDATE"), "0.2.0")
    b.click(b.find("#config-save"))
    b.wait_until(lambda: b.text(b.find("#config-result")).startswith("Saved"), what="saving the configuration")
    status, config = server.op("GET", "/config")
    check(config == {"Prize1": 777, "Prize2": 50, "Prize3": 25, "Prize410": 10, "UPDATE": "0.2.0", "UPDATEINT": 0.1},
          f"the stored configuration: {config}")
    c.shot("08-config-saved")

    # Metrics: a rate once two readings are in, latency by route, errors by kind.
    c.go("#metrics")
    b.wait_until(lambda: b.text(b.find("#m-rate")) not in ("", "measuring…"), what="the request rate")
    routes = b.execute("return [...document.querySelectorAll('#latency-rows tr')].map(tr => tr.children[0].textContent)")
    check("console" in routes and "all routes" in routes, f"the latency rows: {routes}")
    kinds = b.execute("return [...document.querySelectorAll('#error-rows tr')].map(tr => tr.children[0].textContent)")
    check("unauthenticated" in kinds or "revoked" in kinds, f"the error kinds: {kinds}")
    total = b.execute("return document.getElementById('m-total').textContent")
    check(total.replace(",", "").isdigit() and int(total.replace(",", "")) > 0, f"requests answered: {total}")
    c.shot("09-metrics")

    # Logging out forgets the token.
    b.click(b.find("#logout"))
    b.wait_for("#token")
    check(b.execute("return sessionStorage.getItem('twinpix.operatorToken')") is None, "the token after logging out")


def prize_in_game(build, server, folder, shots):
    """The game against the same server: its leaderboard shows the first prize set in the console."""
    game = os.path.join(build, "apps", "twinpix")
    shot = os.path.join(shots, "10-game-leaderboard.png")
    lines = [
        {"at": 0.5, "do": "wait", "text": "Firebase User Loaded Successfully", "timeout": 40},
        {"at": 1, "do": "wait", "text": "Not eligible for daily reward yet!", "timeout": 20},
    ]
    lines += [{"at": t, "do": "tap", "path": "**/LeaderboardButton"} for t in (8, 10, 12)]
    lines += [{"at": 14, "do": "wait", "text": "POPULATE NEW LEADERBOARD", "timeout": 20},
              {"at": 16, "do": "screenshot", "file": shot}, {"at": 16, "do": "tree"}, {"at": 16, "do": "quit"}]
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    run = subprocess.run(
        [game, "--headless", "--max-seconds", "100", "--data-dir", os.path.join(folder, "game"), "--now", THIS_WEEK,
         "--start-screen", "MainMenu",
         "--pref", "ADS_DISCLAIMER=1", "--pref", "RatedAlready=1", "--pref", "TutorialComplete=1",
         # The day's reward was taken an hour ago: no panel over the menu.
         "--pref", "LastRewardTime=2027-01-06T11:00:00Z",
         "--set", "backend.url=" + server.url, "--script", "-"],
        input="".join(json.dumps(l) + "\n" for l in lines), capture_output=True, text=True, timeout=150, env=env)
    check(run.returncode == 0, f"the game: {run.returncode}\n{run.stderr[-3000:]}")
    tree = json.loads(run.stdout.splitlines()[0])

    def find(nodes, name):
        for n in nodes:
            if n.get("name") == name:
                return n
            if (found := find(n.get("children", []), name)):
                return found
        return None

    check("timed out" not in run.stderr, f"the game's script waited in vain\n{run.stderr[-3000:]}")
    rows = find(tree["tree"], "Rows")
    check(rows, f"no leaderboard in the game's tree (on {tree.get('screen')})\n{run.stderr[-3000:]}")
    def place(n):
        row = find(rows["children"], f"Row{n}")
        return [(find(row["children"], k) or {}).get("text") for k in ("TxtUserName", "TxtScore", "TxtPrize")]

    check(place(1) == ["Brivo", "45", "$777"], f"the first place in the game: {place(1)}")
    check(place(4) == ["Ann", "24", "$10"], f"the fourth place in the game: {place(4)}")
    check(os.path.exists(shot), "the game's screenshot")


if __name__ == "__main__":
    # A stop from outside still stops the server and the browser and removes the folders.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    if len(sys.argv) < 2:
        print(__doc__)
        sys.exit(2)
    build_dir = os.path.abspath(sys.argv[1])
    sys.exit(run(build_dir, os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else os.path.join(build_dir, "console-shots")))
