"""A small WebDriver client for the browser tests, on Python's standard library alone.

It starts Debian's chromedriver on a free loopback port, and through it a headless Chromium with a
profile in a temporary folder; `close()` (or leaving the `with` block) ends the session, stops both
programs and removes the folder, whatever happened before.

    from webdriver import Browser, missing_browser
    if missing_browser(): skip...
    with Browser(width=1280, height=900) as b:
        b.get("http://127.0.0.1:8790/console")
        b.type(b.wait_for("#token"), "secret")
        b.click(b.find("#login"))
        b.wait_until(lambda: b.execute("return document.title") == "Board")
        b.screenshot("board.png")

Elements are the WebDriver element references (opaque dicts) that `find` returns; pass them back to
`click`, `type`, `text`, or as arguments of `execute` (the page sees them as DOM nodes).
"""

import base64
import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import urllib.error
import urllib.request

ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf"
CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"


def missing_browser():
    """Why the browser cannot run here (a text), or None when it can."""
    for path, package in ((CHROMIUM, "chromium"), (CHROMEDRIVER, "chromium-driver")):
        if not os.access(path, os.X_OK):
            return f"{path} is missing (Debian package {package}; scripts/deps installs it)"
    return None


class WebDriverError(RuntimeError):
    def __init__(self, status, error, message):
        super().__init__(f"{error}: {message}" if error else message)
        self.status = status
        self.error = error


class NoSuchElement(WebDriverError):
    pass


def _free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Browser:
    # Chromium is kept off the network: no background fetches, and every host name but the
    # loopback ones resolves to nothing.
    QUIET_ARGS = [
        "--no-first-run",
        "--no-default-browser-check",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--disable-default-apps",
        "--disable-extensions",
        "--disable-domain-reliability",
        "--disable-client-side-phishing-detection",
        "--disable-features=Translate,OptimizationHints,MediaRouter,AutofillServerCommunication",
        "--no-pings",
        "--no-proxy-server",
        "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE localhost, EXCLUDE 127.0.0.1",
        "--password-store=basic",
        "--use-mock-keychain",
    ]

    def __init__(self, width=1280, height=900, headless=True, extra_args=(), timeout=30.0, scale=1.0):
        self.timeout = timeout
        self._dir = tempfile.mkdtemp(prefix="twinpix-browser-")
        self._driver = None
        self.session = None
        try:
            self._start_driver()
            args = [
                f"--user-data-dir={os.path.join(self._dir, 'profile')}",
                f"--window-size={width},{height}",
                f"--force-device-scale-factor={scale}",
                "--no-sandbox",
                "--disable-dev-shm-usage",
                "--disable-gpu",
                "--hide-scrollbars",
                *self.QUIET_ARGS,
                *extra_args,
            ]
            if headless:
                args.append("--headless=new")
            caps = {
                "capabilities": {
                    "alwaysMatch": {
                        "browserName": "chrome",
                        "goog:chromeOptions": {"binary": CHROMIUM, "args": args},
                        "goog:loggingPrefs": {"browser": "ALL"},
                        "timeouts": {"script": int(timeout * 1000), "pageLoad": int(timeout * 1000)},
                    }
                }
            }
            answer = self._call("POST", "/session", caps)
            self.session = answer["sessionId"]
        except BaseException:
            self.close()
            raise

    # ---------------------------------------------------------------- lifetime

    def _start_driver(self):
        last = None
        for _ in range(5):
            port = _free_port()
            log = open(os.path.join(self._dir, "chromedriver.log"), "ab")
            try:
                # A process group of its own, so close() can end the driver and the browsers it
                # started, and nothing else.
                self._driver = subprocess.Popen(
                    [CHROMEDRIVER, f"--port={port}", "--allowed-ips=127.0.0.1", "--allowed-origins=*",
                     f"--log-path={os.path.join(self._dir, 'chromedriver.log')}"],
                    stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True)
            finally:
                log.close()
            self._base = f"http://127.0.0.1:{port}"
            deadline = time.monotonic() + 15
            while time.monotonic() < deadline:
                if self._driver.poll() is not None:
                    break
                try:
                    ready = self._call("GET", "/status", timeout=2)
                    if ready.get("ready", True):
                        return
                except (OSError, WebDriverError) as e:
                    last = e
                time.sleep(0.1)
            self._stop_driver()
        raise RuntimeError(f"chromedriver did not start: {last}; log: {self.driver_log()[-2000:]}")

    def _stop_driver(self):
        if not self._driver:
            return
        pgid = self._driver.pid
        for sig in (signal.SIGTERM, signal.SIGKILL):
            try:
                os.killpg(pgid, sig)
            except ProcessLookupError:
                break
            try:
                self._driver.wait(timeout=5)
                # Chromium's own processes may still be closing in the group.
                time.sleep(0.2)
                os.killpg(pgid, signal.SIGKILL)
            except ProcessLookupError:
                break
            except subprocess.TimeoutExpired:
                continue
            break
        try:
            self._driver.wait(timeout=5)
        except subprocess.TimeoutExpired:
            pass
        self._driver = None

    def driver_log(self):
        try:
            with open(os.path.join(self._dir, "chromedriver.log"), "r", errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def close(self):
        try:
            if self.session and self._driver and self._driver.poll() is None:
                try:
                    self._call("DELETE", f"/session/{self.session}", timeout=10)
                except (OSError, WebDriverError):
                    pass
        finally:
            self.session = None
            self._stop_driver()
            shutil.rmtree(self._dir, ignore_errors=True)

    quit = close

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    # ---------------------------------------------------------------- protocol

    def _call(self, method, path, body=None, timeout=None):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(self._base + path, data=data, method=method,
                                     headers={"Content-Type": "application/json; charset=utf-8"})
        try:
            with urllib.request.urlopen(req, timeout=timeout or self.timeout + 10) as r:
                answer = json.loads(r.read() or b"{}")
        except urllib.error.HTTPError as e:
            try:
                answer = json.loads(e.read() or b"{}")
            except ValueError:
                raise WebDriverError(e.code, "", f"HTTP {e.code} from chromedriver") from None
            value = answer.get("value") or {}
            cls = NoSuchElement if value.get("error") == "no such element" else WebDriverError
            raise cls(e.code, value.get("error", ""), value.get("message", "")) from None
        return answer.get("value")

    def _s(self, method, path, body=None):
        return self._call(method, f"/session/{self.session}{path}", body)

    # ---------------------------------------------------------------- navigation

    def get(self, url):
        self._s("POST", "/url", {"url": url})

    @property
    def url(self):
        return self._s("GET", "/url")

    @property
    def title(self):
        return self._s("GET", "/title")

    def source(self):
        return self._s("GET", "/source")

    def refresh(self):
        self._s("POST", "/refresh", {})

    def set_window(self, width, height):
        self._s("POST", "/window/rect", {"width": width, "height": height})

    # ---------------------------------------------------------------- elements

    def find(self, css, within=None):
        path = f"/element/{within[ELEMENT_KEY]}/element" if within else "/element"
        return self._s("POST", path, {"using": "css selector", "value": css})

    def find_all(self, css, within=None):
        path = f"/element/{within[ELEMENT_KEY]}/elements" if within else "/elements"
        return self._s("POST", path, {"using": "css selector", "value": css})

    def find_text(self, text, css="*"):
        """The first element matching `css` whose own visible text is exactly `text`."""
        found = self.execute(
            "for (const e of document.querySelectorAll(arguments[0]))"
            "  if (e.offsetParent !== null && e.textContent.trim() === arguments[1]"
            "      && ![...e.children].some(c => c.textContent.trim() === arguments[1])) return e;"
            "return null;", css, text)
        if found is None:
            raise NoSuchElement(404, "no such element", f"no {css} with the text {text!r}")
        return found

    def wait_for(self, css, timeout=None, visible=True):
        """The first element matching `css` once it is there (and shown, unless visible=False)."""
        def look():
            for e in self.find_all(css):
                if not visible or self.displayed(e):
                    return e
            return None
        return self.wait_until(look, timeout, f"waiting for {css}")

    def wait_until(self, condition, timeout=None, what="waiting"):
        """Polls `condition` until it gives a true value, and returns that value."""
        deadline = time.monotonic() + (timeout or self.timeout)
        last = None
        while True:
            try:
                value = condition()
                if value:
                    return value
            except WebDriverError as e:
                last = e
            if time.monotonic() > deadline:
                raise TimeoutError(f"{what}: timed out" + (f" ({last})" if last else ""))
            time.sleep(0.1)

    def click(self, element):
        self._s("POST", f"/element/{element[ELEMENT_KEY]}/click", {})

    def clear(self, element):
        self._s("POST", f"/element/{element[ELEMENT_KEY]}/clear", {})

    def type(self, element, text, clear=True):
        if clear:
            self.clear(element)
        self._s("POST", f"/element/{element[ELEMENT_KEY]}/value", {"text": text})

    def text(self, element):
        return self._s("GET", f"/element/{element[ELEMENT_KEY]}/text")

    def attribute(self, element, name):
        return self._s("GET", f"/element/{element[ELEMENT_KEY]}/attribute/{name}")

    def prop(self, element, name):
        return self._s("GET", f"/element/{element[ELEMENT_KEY]}/property/{name}")

    def displayed(self, element):
        return self._s("GET", f"/element/{element[ELEMENT_KEY]}/displayed")

    def rect(self, element):
        return self._s("GET", f"/element/{element[ELEMENT_KEY]}/rect")

    # ---------------------------------------------------------------- scripts

    def execute(self, script, *args):
        """Runs `script` as a function body in the page; `return` gives its value back."""
        return self._s("POST", "/execute/sync", {"script": script, "args": list(args)})

    def execute_async(self, script, *args):
        """As execute; the script calls its last argument with the value when it is done."""
        return self._s("POST", "/execute/async", {"script": script, "args": list(args)})

    def console_log(self):
        """The page's console messages and errors (CSP refusals among them) since the last call."""
        try:
            return self._s("POST", "/se/log", {"type": "browser"})
        except WebDriverError:
            return []

    def alert_text(self):
        """The text of an open alert, or None when there is none."""
        try:
            return self._s("GET", "/alert/text")
        except WebDriverError:
            return None

    # ---------------------------------------------------------------- pictures

    def screenshot(self, path, element=None):
        """Writes a PNG of the viewport (or of one element) to `path`; returns the path."""
        where = f"/element/{element[ELEMENT_KEY]}/screenshot" if element else "/screenshot"
        png = base64.b64decode(self._s("GET", where))
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
        with open(path, "wb") as f:
            f.write(png)
        return path

    def full_screenshot(self, path):
        """A PNG of the whole page: the window grown to the document's height for the shot."""
        h = self.execute("return document.documentElement.scrollHeight")
        rect = self._s("GET", "/window/rect")
        self.set_window(rect["width"], max(rect["height"], h + (rect["height"] - self.execute("return window.innerHeight"))))
        try:
            return self.screenshot(path)
        finally:
            self.set_window(rect["width"], rect["height"])

    # ---------------------------------------------------------------- pointer and touch

    def actions(self, sources):
        """Sends W3C action sequences as they stand, then releases every input."""
        self._s("POST", "/actions", {"actions": sources})
        self._s("DELETE", "/actions")

    @staticmethod
    def _origin(at):
        if isinstance(at, dict):
            return at, 0, 0
        return "viewport", int(at[0]), int(at[1])

    def pointer_path(self, points, pointer="touch", step_ms=50):
        """Presses at the first point, moves through the others, releases at the last one.

        A point is (x, y) in the viewport, or an element (its centre). `pointer` is "touch",
        "mouse" or "pen".
        """
        steps = []
        for i, at in enumerate(points):
            origin, x, y = self._origin(at)
            steps.append({"type": "pointerMove", "duration": 0 if i == 0 else step_ms, "origin": origin, "x": x, "y": y})
            if i == 0:
                steps.append({"type": "pointerDown", "button": 0})
        steps.append({"type": "pointerUp", "button": 0})
        self.actions([{"type": "pointer", "id": f"{pointer}1", "parameters": {"pointerType": pointer},
                       "actions": steps}])

    def tap(self, at, pointer="touch", hold_ms=0):
        """A tap (or a click with pointer="mouse") at (x, y) in the viewport or on an element."""
        origin, x, y = self._origin(at)
        steps = [{"type": "pointerMove", "duration": 0, "origin": origin, "x": x, "y": y},
                 {"type": "pointerDown", "button": 0}]
        if hold_ms:
            steps.append({"type": "pause", "duration": hold_ms})
        steps.append({"type": "pointerUp", "button": 0})
        self.actions([{"type": "pointer", "id": f"{pointer}1", "parameters": {"pointerType": pointer},
                       "actions": steps}])

    def swipe(self, start, end, pointer="touch", duration_ms=300, steps=6):
        (x0, y0), (x1, y1) = start, end
        points = [(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps) for i in range(steps + 1)]
        self.pointer_path(points, pointer, max(1, duration_ms // steps))

    def pinch(self, centre, start_gap, end_gap, duration_ms=300, steps=6):
        """Two touches moving apart (or together) about `centre`, horizontally."""
        cx, cy = centre
        chains = []
        for n, sign in ((1, -1), (2, 1)):
            acts = []
            for i in range(steps + 1):
                gap = start_gap + (end_gap - start_gap) * i / steps
                acts.append({"type": "pointerMove", "duration": 0 if i == 0 else max(1, duration_ms // steps),
                             "origin": "viewport", "x": int(cx + sign * gap / 2), "y": int(cy)})
                if i == 0:
                    acts.append({"type": "pointerDown", "button": 0})
            acts.append({"type": "pointerUp", "button": 0})
            chains.append({"type": "pointer", "id": f"finger{n}", "parameters": {"pointerType": "touch"},
                           "actions": acts})
        self.actions(chains)

    def keys(self, text):
        """Types into whatever has the focus (WebDriver's key codes, e.g. "\\ue007" Enter)."""
        acts = []
        for ch in text:
            acts += [{"type": "keyDown", "value": ch}, {"type": "keyUp", "value": ch}]
        self.actions([{"type": "key", "id": "keyboard", "actions": acts}])


def element_id(element):
    return element[ELEMENT_KEY]
