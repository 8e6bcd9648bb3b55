#!/usr/bin/env python3
"""The game's browser page against twinpix-server, in headless Chromium on a phone-sized screen.

Starts twinpix-server on loopback in a temporary folder (the page from scripts/web, level content
made by the level tool), loads /play/, plays level 0 by touch at its spot boxes, reloads and checks
that the coins and the level's progress are still there, and that a second browser profile sees
the first player on the board. Screenshots of each step go to TWINPIX_WEB_SHOTS (default: the
temporary folder, kept when the test fails). Prints the measured figures as one JSON line.

    tests/browser/web_play_test.py BUILD_DIR     (BUILD_DIR holds apps/, tools/ and web/page)
"""

import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from webdriver import Browser, missing_browser  # noqa: E402

PHONE = (390, 844)  # a phone's portrait screen in CSS pixels


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Page:
    """One browser profile on the game's page."""

    def __init__(self, browser, url, shots):
        self.b = browser
        self.url = url
        self.shots = shots
        self.step = 0

    def load(self):
        self.b.get(self.url)
        self.b.wait_until(lambda: self.b.execute("return !!(window.Module && Module.twinpixFirstFrame)"),
                          timeout=90, what="the page's first frame")
        return self.b.execute("return Module.twinpixFirstFrame")

    def shot(self, name):
        self.step += 1
        path = os.path.join(self.shots, f"{self.step:02d}-{name}.png")
        self.b.screenshot(path)
        # The object tree beside it, for a failure's diagnosis.
        with open(path[:-4] + ".json", "w") as f:
            f.write(self.call("twinpix_web_tree"))
        return path

    def call(self, fn, *args):
        types = json.dumps(["string"] * len(args))
        return self.b.execute(f"return Module.ccall('{fn}', 'string', {types}, arguments[0])", list(args))

    def wait_screen(self, name, timeout=60):
        """Until `name` is the active screen, and a moment more for its panels to open."""
        self.b.wait_until(lambda: self.tree()["screen"] == name, timeout=timeout, what=f"the {name} screen")
        time.sleep(1.5)

    def tree(self):
        return json.loads(self.call("twinpix_web_tree"))

    def where(self, pattern):
        """The CSS position of the object's centre on the page, or None."""
        found = self.call("twinpix_web_find", pattern)
        if not found:
            return None
        p = json.loads(found)
        box = self.b.execute("var r = Module.canvas.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]")
        left, top, cw, ch = box
        # The game draws its screen letterboxed into the canvas.
        scale = min(cw / p["w"], ch / p["h"])
        ox = left + (cw - p["w"] * scale) / 2
        oy = top + (ch - p["h"] * scale) / 2
        return (ox + p["x"] * scale, oy + (p["h"] - p["y"]) * scale)

    def wait_for(self, pattern, timeout=30):
        found = []
        def look():
            at = self.where(pattern)
            if at:
                found.append(at)
            return bool(at)
        self.b.wait_until(look, timeout=timeout, what=pattern)
        return found[-1]

    def tap(self, pattern, timeout=30):
        at = self.wait_for(pattern, timeout)
        self.b.tap((round(at[0]), round(at[1])), pointer="touch")
        time.sleep(0.4)
        return at

    # What stands between the menu and a level: an ad (closed once it lets us), the category
    # choice, the level grid, the ads notice.
    STEPS = ["**/CloseAdDisclaimer", "**/playbuttonAnime", "**/Row0/0"]

    def advance_to(self, goal, timeout=60, steps=None):
        end = time.time() + timeout
        while time.time() < end:
            if self.where(goal):
                return
            for step in steps or self.STEPS:
                at = self.where(step)
                if at:
                    self.b.tap((round(at[0]), round(at[1])), pointer="touch")
                    time.sleep(0.6)
                    break
            else:
                time.sleep(0.5)
        self.shot("stuck")
        raise TimeoutError(f"{goal}: not reached")

    def node(self, pattern):
        """The first active node whose path matches `pattern` (its "**/" prefix and name parts)."""
        parts = pattern.replace("**/", "").split("/")
        def walk(n):
            if not n.get("active"):
                return None
            if n["path"].split("/")[-len(parts):] == parts:
                return n
            for c in n["children"]:
                found = walk(c)
                if found:
                    return found
            return None
        for n in self.tree()["tree"]:
            found = walk(n)
            if found:
                return found
        return None

    def texts(self):
        out = []
        def walk(n):
            if n.get("active"):
                if n.get("text"):
                    out.append((n["path"], n["text"]))
                for c in n["children"]:
                    walk(c)
        for n in self.tree()["tree"]:
            walk(n)
        return out

    def text_of(self, suffix):
        for path, text in self.texts():
            if path.endswith(suffix):
                return text
        return None

    def prefs_file(self, name):
        return self.b.execute("try { return Array.from(FS.readFile(arguments[0])).length; } catch (e) { return -1; }",
                              "/data/" + name)

    def wait_saved(self):
        """Until a save of the data folder to IndexedDB has begun and ended after this call."""
        start = self.b.execute("return Module.twinpixSync.count")
        self.b.wait_until(lambda: self.b.execute("return Module.twinpixSync.count") >= start + 2 or
                          self.b.execute("return !Module.twinpixSync.dirty && !Module.twinpixSync.busy"),
                          timeout=30, what="the data folder saved to IndexedDB " +
                          json.dumps(self.b.execute("return Module.twinpixSync")))


def spots_of(templates, category, level):
    with open(os.path.join(templates, f"{category}.json")) as f:
        doc = json.load(f)
    for lv in doc["levels"]:
        if lv.get("level", lv.get("index")) == level:
            return len(lv["differences"])
    return len(doc["levels"][level]["differences"])


def native_frame_ms(build, content, tmp, spots):
    """A level's frame in the native game, in ms of real time: its window (on Xvfb) stepped
    without waiting, through two runs on level 0 that differ only by ten seconds of play with
    every spot found, so start-up cancels out. None without xvfb-run."""
    xvfb = shutil.which("xvfb-run")
    if not xvfb:
        return None
    def run(seconds, finds):
        data = tempfile.mkdtemp(dir=tmp)
        script = '{"at": 0.3, "do": "tap", "path": "**/CloseAdDisclaimer"}\n'
        if finds:
            for i in range(spots):
                side = "**/OriginalFrame/Original/" if i % 2 == 0 else "**/CopyFrame/Copy/"
                script += json.dumps({"at": 4.0 + 0.5 * i, "do": "tap", "path": side + str(i)}) + "\n"
        start = time.monotonic()
        subprocess.run([xvfb, "-a", "-s", "-screen 0 540x960x24", os.path.join(build, "apps/twinpix"), "--fast",
                        "--frame-time", "0.0166667", "--max-seconds", str(seconds), "--data-dir", data,
                        "--start-screen", "Gameplay", "--category", "Anime", "--set", "backend.enabled=false",
                        "--set", "audio.enabled=false", "--set", "content.base_url=file://" + content + "/",
                        "--script", "-"],
                       input=script.encode(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=180)
        return time.monotonic() - start
    short, long = run(2, False), run(12, True)
    return max(0.0, (long - short) * 1000 / (10 / 0.0166667))


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/release")
    page_dir = os.path.abspath(os.environ.get("TWINPIX_WEB_PAGE", os.path.join(os.path.dirname(build), "web", "page")))
    why = missing_browser()
    if why:
        print(f"skipped: {why}")
        return 77
    if not os.path.exists(os.path.join(page_dir, "twinpix.wasm")):
        print(f"skipped: no page in {page_dir} (scripts/web builds it)")
        return 77
    tmp = tempfile.mkdtemp(prefix="twinpix-web-")
    shots = os.environ.get("TWINPIX_WEB_SHOTS") or os.path.join(tmp, "shots")
    os.makedirs(shots, exist_ok=True)
    server = None
    ok = False
    try:
        content = os.path.join(tmp, "content")
        subprocess.run([os.path.join(build, "tools/levelgen/twinpix-levels"), "generate", "--out", content,
                        "--levels", "0-29", "--categories", "Anime,Lifestyle", "--jobs", "2", "--format", "jpg"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        port = free_port()
        log = open(os.path.join(tmp, "server.log"), "w")
        server = subprocess.Popen([os.path.join(build, "apps/twinpix-server"), "--listen", f"127.0.0.1:{port}",
                                   "--db", "sqlite:" + os.path.join(tmp, "server.sqlite"),
                                   "--set", "server.page=" + page_dir, "--set", "server.content=" + content,
                                   "--set", "wins.templates=" + content],
                                  cwd=tmp, stdout=log, stderr=subprocess.STDOUT)
        base = f"http://127.0.0.1:{port}"
        for _ in range(100):
            try:
                urllib.request.urlopen(base + "/healthz", timeout=1).read()
                break
            except OSError:
                time.sleep(0.1)
        figures = {}
        # The page's download, as a browser that takes gzip gets it.
        size = 0
        for name in ("index.html", "twinpix.js", "twinpix.worker.js", "twinpix.wasm", "twinpix.data"):
            req = urllib.request.Request(f"{base}/play/{name}", headers={"Accept-Encoding": "gzip"})
            with urllib.request.urlopen(req, timeout=30) as r:
                size += len(r.read())
        figures["download_bytes_gzip"] = size
        spots = spots_of(content, "Anime", 0)
        assert spots >= 5, f"level 0 has {spots} spots"

        with Browser(width=PHONE[0], height=PHONE[1], timeout=90) as b:
            p = Page(b, base + "/play/", shots)
            figures["first_frame_ms"] = round(p.load())
            # The canvas fills the phone's portrait screen.
            cw, ch = b.execute("return [Module.canvas.clientWidth, Module.canvas.clientHeight]")
            iw, ih = b.execute("return [innerWidth, innerHeight]")
            assert (cw, ch) == (iw, ih), f"canvas {cw}x{ch} in a {iw}x{ih} page"
            p.shot("splash")
            p.wait_screen("MainMenu")
            p.tap("**/CollectReward", timeout=60)
            p.tap("**/InitialTutorial/**/Later")
            p.shot("menu")
            coins_before = int(p.text_of("coinsAmount") or 0)
            p.tap("**/OnClick_playbtn")
            p.shot("after-play")
            p.advance_to("**/OriginalFrame/Original/0")
            # The first level brings the ads notice a moment after the pictures.
            try:
                p.tap("**/CloseAdDisclaimer", timeout=8)
            except TimeoutError:
                pass
            time.sleep(4)  # the welcome banner covers the top of the pictures at first
            p.shot("level-0")
            # A pinch zooms the picture and a drag pans it; then back to the whole picture.
            centre = p.where("**/OriginalFrame/Original")
            assert centre, "no picture on the level screen"
            cx, cy = round(centre[0]), round(centre[1])
            spot_before = (p.node("**/OriginalFrame/Original/0") or {}).get("rect", {})
            b.pinch((cx, cy), 40, 160)
            b.swipe((cx, cy), (cx + 40, cy + 20))
            time.sleep(0.5)
            spot_zoomed = (p.node("**/OriginalFrame/Original/0") or {}).get("rect", {})
            p.shot("zoomed")
            assert spot_zoomed.get("w", 0) > 1.2 * spot_before.get("w", 1), \
                f"the pinch did not zoom: spot 0 {spot_before} then {spot_zoomed}"
            b.pinch((cx, cy), 160, 40)
            time.sleep(0.5)
            b.execute("return Module.ccall('twinpix_web_frame_stats', 'string', [], [])")
            for i in range(spots):
                side = "**/OriginalFrame/Original/" if i % 2 == 0 else "**/CopyFrame/Copy/"
                p.tap(side + str(i))
                if i == 0:
                    p.shot("first-find")
            figures["level_frames"] = json.loads(p.call("twinpix_web_frame_stats"))
            time.sleep(3)
            p.shot("won")
            p.wait_saved()
            # Reload: the data folder comes back from IndexedDB.
            p.load()
            p.shot("reloaded")
            p.wait_screen("MainMenu")
            if p.where("**/CollectReward"):
                p.tap("**/CollectReward")
            if p.where("**/InitialTutorial/**/Later"):
                p.tap("**/InitialTutorial/**/Later")
            coins_after = int(p.text_of("coinsAmount") or 0)
            p.shot("menu-after-reload")
            assert coins_after > coins_before, f"coins {coins_before} before the win, {coins_after} after the reload"
            figures["coins"] = [coins_before, coins_after]
            p.tap("**/OnClick_playbtn")
            p.advance_to("**/LevelSelection", steps=["**/playbuttonAnime"])
            time.sleep(1.5)
            p.shot("grid-after-reload")
            # Level 0's tile shows it solved.
            tile = p.node("**/Row0/0")
            assert tile and tile.get("sprite") == "tile_solved", f"level 0's tile after the reload: {tile}"

        # A second profile sees the first player on the weekly board.
        with Browser(width=PHONE[0], height=PHONE[1], timeout=90) as b2:
            q = Page(b2, base + "/play/", shots)
            q.load()
            q.wait_screen("MainMenu")
            q.tap("**/CollectReward", timeout=60)
            q.tap("**/InitialTutorial/**/Later")
            q.step = 20  # its pictures follow the first profile's
            for _ in range(3):
                q.tap("**/LeaderboardButton")
                try:
                    q.wait_for("**/Rows/Row1", timeout=8)
                    break
                except TimeoutError:
                    pass
            time.sleep(2)
            q.shot("second-profile-board")
            row = q.node("**/Rows/Row1")
            assert row, "the board shows no row"
            texts = []
            def collect(n):
                if n.get("active"):
                    if n.get("text"):
                        texts.append(n["text"].strip())
                    for c in n["children"]:
                        collect(c)
            collect(row)
            # The first player won level 0 this week (score 1); this profile has no score.
            assert "1" in texts, f"the board's first row is not the first player: {texts}"
            figures["board_first_row"] = texts
        figures["native_level_frame_ms"] = native_frame_ms(build, content, tmp, spots)
        web = figures["level_frames"].get("mean_ms")
        if web and figures["native_level_frame_ms"]:
            figures["web_to_native_frame_ratio"] = web / figures["native_level_frame_ms"]
        print(json.dumps(figures))
        ok = True
        return 0
    finally:
        if server:
            server.terminate()
            try:
                server.wait(10)
            except subprocess.TimeoutExpired:
                server.kill()
        if ok and not os.environ.get("TWINPIX_WEB_SHOTS"):
            shutil.rmtree(tmp, ignore_errors=True)
        else:
            print(f"screenshots and logs: {shots} {tmp}", file=sys.stderr)


if __name__ == "__main__":
    sys.exit(main())
