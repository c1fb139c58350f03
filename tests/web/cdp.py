"""A small driver for headless Chromium over the DevTools protocol, for the browser tests and the web
benchmark: one browser with a fresh profile, one page, input as the page's own pointer and key events,
and the pixels of the tutor's windows read back from their canvases."""
import base64
import json
import os
import shutil
import socket
import subprocess
import tempfile
import threading
import time
import urllib.request

import websocket

# Finds a window's canvas by its title; a hidden window (its frame not displayed) counts as absent.
# Pixel helpers take a rectangle in the canvas's own pixels.
_HELPERS = r"""
(function () {
  if (window.__pelorinTest) return;
  function canvas(title) {
    var all = document.querySelectorAll('canvas[data-title]');
    for (var i = 0; i < all.length; ++i) {
      var c = all[i];
      if (c.getAttribute('data-title') === title && c.offsetParent !== null) return c;
    }
    return null;
  }
  function pixels(title, x, y, w, h) {
    var c = canvas(title);
    if (!c) return null;
    x = Math.max(0, Math.floor(x)); y = Math.max(0, Math.floor(y));
    w = Math.min(c.width - x, Math.floor(w)); h = Math.min(c.height - y, Math.floor(h));
    if (w <= 0 || h <= 0) return null;
    return c.getContext('2d').getImageData(x, y, w, h).data;
  }
  window.__pelorinTest = {
    canvas: canvas,
    rect: function (title) {
      var c = canvas(title);
      if (!c) return null;
      var r = c.getBoundingClientRect();
      return [r.left, r.top, r.width, r.height, c.width, c.height];
    },
    // How many pixels lie within tol (per channel) of the colour.
    count: function (title, x, y, w, h, r, g, b, tol) {
      var d = pixels(title, x, y, w, h);
      if (!d) return -1;
      var n = 0;
      for (var i = 0; i < d.length; i += 4) {
        if (Math.abs(d[i] - r) <= tol && Math.abs(d[i + 1] - g) <= tol && Math.abs(d[i + 2] - b) <= tol) ++n;
      }
      return n;
    },
    // How many pixels are dark: every channel below the limit (glyph outlines).
    dark: function (title, x, y, w, h, limit) {
      var d = pixels(title, x, y, w, h);
      if (!d) return -1;
      var n = 0;
      for (var i = 0; i < d.length; i += 4) if (d[i] < limit && d[i + 1] < limit && d[i + 2] < limit) ++n;
      return n;
    },
    // A digest of a rectangle's pixels, to tell whether it changed.
    digest: function (title, x, y, w, h) {
      var d = pixels(title, x, y, w, h);
      if (!d) return null;
      var a = 2166136261 >>> 0;
      for (var i = 0; i < d.length; ++i) a = Math.imul(a ^ d[i], 16777619) >>> 0;
      return a.toString(16);
    },
    // The frame around a floating window's canvas: page rectangles [left, top, width, height] of its
    // title bar, icon, title text and resize grips, each null when not shown.
    frame: function (title) {
      var c = canvas(title);
      if (!c || !c.parentNode.classList.contains('pelorin-window')) return null;
      var f = c.parentNode;
      function box(selector) {
        var e = f.querySelector(selector);
        if (!e || e.offsetParent === null) return null;
        var r = e.getBoundingClientRect();
        return [r.left, r.top, r.width, r.height];
      }
      return {bar: box('.pelorin-titlebar'), icon: box('.pelorin-icon'), title: box('.pelorin-title'),
              corner: box('.pelorin-grip'), right: box('.pelorin-grip-right'), bottom: box('.pelorin-grip-bottom')};
    },
    // How far a window's title-bar icon is from a picture of the site fitted into the same square:
    // the mean and the largest difference over all channels, alpha included. A promise.
    iconDistance: function (title, url) {
      var c = canvas(title);
      var icon = c && c.parentNode.querySelector('.pelorin-icon');
      if (!icon || icon.offsetParent === null) return Promise.resolve(null);
      var img = new Image();
      img.src = url;
      return img.decode().then(function () {
        var n = icon.width, ref = document.createElement('canvas');
        ref.width = ref.height = n;
        var ctx = ref.getContext('2d');
        ctx.imageSmoothingQuality = 'high';
        var s = Math.min(n / img.naturalWidth, n / img.naturalHeight);
        var w = Math.round(img.naturalWidth * s), h = Math.round(img.naturalHeight * s);
        ctx.drawImage(img, Math.floor((n - w) / 2), Math.floor((n - h) / 2), w, h);
        var a = ctx.getImageData(0, 0, n, n).data, b = icon.getContext('2d').getImageData(0, 0, n, n).data;
        var sum = 0, most = 0;
        for (var i = 0; i < a.length; ++i) {
          var d = Math.abs(a[i] - b[i]);
          sum += d;
          most = Math.max(most, d);
        }
        return [sum / a.length, most, n];
      });
    },
    // The whole canvas as RGB bytes, base64.
    rgb: function (title) {
      var c = canvas(title);
      if (!c) return null;
      var d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      var s = '';
      for (var i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
      return [c.width, c.height, btoa(s)];
    },
  };
})();
"""


class WaitTimeout(AssertionError):
    """A condition a test waited for did not come in time."""


class PageStalled(AssertionError):
    """The page's own thread stopped answering; the message holds the stacks of its threads."""


# A page whose thread has not answered the watcher for this long is frozen: a healthy page answers within
# milliseconds, and even a busy two-core machine keeps it well under a second.
STALL_SECONDS = 15
# How long any single DevTools call may take before the test gives up on the browser.
ANSWER_SECONDS = 60


class Watcher(threading.Thread):
    """A second DevTools session on the page that asks it a trivial question every half second. When the page's
    thread does not answer for STALL_SECONDS it pauses the page and every worker, records their stacks, and
    cuts the test's own connection, so that the test fails at once with the stacks instead of waiting."""

    def __init__(self, url, on_stall):
        super().__init__(daemon=True)
        self.ws = websocket.create_connection(url, timeout=ANSWER_SECONDS, suppress_origin=True)
        self.on_stall = on_stall
        self.stall = None          # the report, once the page stalled
        self._done = threading.Event()
        self._id = 0
        self._answers = {}         # id -> message
        self._sessions = {}        # worker session id -> url
        self._paused = {}          # session id ("" for the page) -> call frames
        # A frozen page no longer takes a Debugger.enable, so the page's own debugger is on from the
        # start (its thread runs little of the program). The workers, which run the program, are
        # attached as they start and their debuggers only enabled when the page freezes: enabled from
        # the start they would slow the program down.
        self._send("Debugger.enable")
        self._send("Target.setAutoAttach", autoAttach=True, waitForDebuggerOnStart=False, flatten=True)
        self.ws.settimeout(0.5)
        self.start()

    def _send(self, method, session=None, **params):
        self._id += 1
        message = {"id": self._id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        self.ws.send(json.dumps(message))
        return self._id

    def _pump(self):
        """Reads what has arrived for up to half a second."""
        try:
            msg = json.loads(self.ws.recv())
        except websocket.WebSocketTimeoutException:
            return
        method = msg.get("method")
        if "id" in msg:
            self._answers[msg["id"]] = msg
        elif method == "Target.attachedToTarget":
            info = msg["params"]["targetInfo"]
            self._sessions[msg["params"]["sessionId"]] = info.get("url", info.get("type"))
        elif method == "Target.detachedFromTarget":
            self._sessions.pop(msg["params"].get("sessionId"), None)
        elif method == "Debugger.paused":
            self._paused[msg.get("sessionId", "")] = msg["params"]["callFrames"]

    def _ask(self, method, seconds, session=None, **params):
        """Sends a call and waits up to seconds for its answer; None if none came."""
        wanted = self._send(method, session, **params)
        end = time.monotonic() + seconds
        while time.monotonic() < end and wanted not in self._answers and not self._done.is_set():
            self._pump()
        return self._answers.pop(wanted, None)

    def run(self):
        try:
            while not self._done.is_set():
                if self._ask("Runtime.evaluate", STALL_SECONDS, expression="0") is None and not self._done.is_set():
                    self._report()
                    return
                self._done.wait(0.5)
        except (OSError, websocket.WebSocketException, ValueError):
            pass  # the browser went away: the test's own connection says so

    def _report(self):
        threads = [("", "the page")] + list(self._sessions.items())
        for session, _ in threads:
            if session:
                self._send("Debugger.enable", session)
            self._send("Debugger.pause", session)
        end = time.monotonic() + 10
        while time.monotonic() < end and len(self._paused) < len(threads):
            self._pump()
        lines = [f"the page's thread did not answer for {STALL_SECONDS} s; its threads' stacks, innermost first:"]
        for session, name in threads:
            frames = self._paused.get(session)
            lines.append(f"  {name}:" + ("" if frames else " (did not pause)"))
            for f in (frames or [])[:25]:
                where = f.get("url") or f["location"].get("scriptId")
                lines.append(f"    {f.get('functionName') or '(anonymous)'} {where}:{f['location']['lineNumber'] + 1}")
        self.stall = "\n".join(lines)
        self.on_stall()

    def close(self):
        self._done.set()
        if self.is_alive() and threading.current_thread() is not self:
            self.join(5)
        try:
            self.ws.close()
        except OSError:
            pass


class Browser:
    """Headless Chromium with a fresh profile and one page; close() ends it."""

    def __init__(self, width=1000, height=950, log_path=None):
        self.profile = tempfile.mkdtemp(prefix="pelorin-chromium-")
        self.log = open(log_path or os.devnull, "w")
        self.proc = subprocess.Popen(
            ["chromium", "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--no-default-browser-check", "--disable-extensions", "--force-device-scale-factor=1",
             # Containers often have a small /dev/shm.
             "--disable-dev-shm-usage",
             # A page in the background must keep its timers and frames running at full speed.
             "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
             "--disable-backgrounding-occluded-windows",
             "--remote-debugging-port=0", f"--user-data-dir={self.profile}",
             f"--window-size={width},{height}", "about:blank"],
            stdout=subprocess.DEVNULL, stderr=self.log)
        self.ws = None
        self.watcher = None
        self.console = []     # (time, text) of every console line of the page
        self.exceptions = []  # uncaught exceptions of the page
        self._id = 0
        try:
            self._connect()
        except Exception:
            self.close()
            raise

    def _connect(self):
        # Chromium writes the port it chose into the profile once it listens.
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        end = time.monotonic() + 60
        page = None
        while time.monotonic() < end and page is None:
            if self.proc.poll() is not None:
                raise RuntimeError(f"chromium ended with status {self.proc.returncode}")
            try:
                port = int(open(port_file).read().split()[0])
                tabs = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json", timeout=5))
                page = next(t for t in tabs if t["type"] == "page")
            except (OSError, ValueError, IndexError, StopIteration):
                time.sleep(0.1)
        if page is None:
            raise RuntimeError("chromium did not open its DevTools port within 60 s")
        self.ws = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=ANSWER_SECONDS,
                                              suppress_origin=True)
        self.watcher = Watcher(page["webSocketDebuggerUrl"], self._cut)
        self.call("Runtime.enable")
        self.call("Page.enable")

    def _note(self, msg):
        method = msg.get("method")
        if method == "Runtime.consoleAPICalled":
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in msg["params"]["args"])
            self.console.append((time.monotonic(), text))
        elif method == "Runtime.exceptionThrown":
            self.exceptions.append(msg["params"]["exceptionDetails"])

    def _cut(self):
        """The watcher found the page frozen: the call the test is waiting in ends now."""
        try:
            self.ws.sock.shutdown(socket.SHUT_RDWR)
        except (OSError, AttributeError):
            pass

    def call(self, method, **params):
        try:
            return self._call(method, params)
        except (OSError, websocket.WebSocketException, ValueError):
            if self.watcher is not None and self.watcher.stall:
                raise PageStalled(self.watcher.stall) from None
            raise

    def _call(self, method, params):
        return self._calls([(method, params)])[-1]

    def _calls(self, calls):
        """Sends every call before reading any answer; their results, in order."""
        if self.watcher is not None and self.watcher.stall:
            raise PageStalled(self.watcher.stall)
        first = self._id + 1
        for method, params in calls:
            self._id += 1
            self.ws.send(json.dumps({"id": self._id, "method": method, "params": params}))
        results = {}
        while len(results) < len(calls):
            msg = json.loads(self.ws.recv())
            if first <= msg.get("id", 0) <= self._id:
                if "error" in msg:
                    raise RuntimeError(f"{calls[msg['id'] - first][0]}: {msg['error']}")
                results[msg["id"]] = msg.get("result", {})
            else:
                self._note(msg)
        return [results[i] for i in range(first, self._id + 1)]

    def burst(self, calls):
        """Calls given as (method, params) pairs, all sent at once and then answered: input as fast as
        the browser takes it."""
        try:
            return self._calls(calls)
        except (OSError, websocket.WebSocketException, ValueError):
            if self.watcher is not None and self.watcher.stall:
                raise PageStalled(self.watcher.stall) from None
            raise

    def eval(self, expression, await_promise=False):
        """The value of a page expression; with await_promise, of the promise it gives."""
        result = self.call("Runtime.evaluate", expression=_HELPERS + expression, returnByValue=True,
                           awaitPromise=await_promise)
        if "exceptionDetails" in result:
            raise RuntimeError(f"page error in {expression!r}: {result['exceptionDetails']}")
        return result.get("result", {}).get("value")

    def wait(self, what, condition, timeout):
        """Polls condition() until it gives a true value, which it returns; fails after timeout seconds."""
        end = time.monotonic() + timeout
        while True:
            value = condition()
            if value:
                return value
            if time.monotonic() > end:
                raise WaitTimeout(f"gave up after {timeout} s waiting for {what}")
            time.sleep(0.05)

    def navigate(self, url):
        self.call("Page.navigate", url=url)

    def lines(self, prefix):
        """The console lines that start with prefix, in order (pumping events first)."""
        self.eval("0")
        return [text for _, text in self.console if text.startswith(prefix)]

    # Pointer and keys, in page coordinates.
    def move(self, x, y):
        self.call("Input.dispatchMouseEvent", type="mouseMoved", x=x, y=y)

    def click(self, x, y):
        self.move(x, y)
        self.call("Input.dispatchMouseEvent", type="mousePressed", x=x, y=y, button="left", clickCount=1)
        self.call("Input.dispatchMouseEvent", type="mouseReleased", x=x, y=y, button="left", clickCount=1)

    def drag(self, x0, y0, x1, y1, steps=8):
        """Presses the left button at one point, moves in steps to the other and lets go there."""
        self.move(x0, y0)
        self.call("Input.dispatchMouseEvent", type="mousePressed", x=x0, y=y0, button="left", buttons=1, clickCount=1)
        for i in range(1, steps + 1):
            self.call("Input.dispatchMouseEvent", type="mouseMoved", x=x0 + (x1 - x0) * i / steps,
                      y=y0 + (y1 - y0) * i / steps, button="left", buttons=1)
        self.call("Input.dispatchMouseEvent", type="mouseReleased", x=x1, y=y1, button="left", buttons=0, clickCount=1)

    def key(self, key, code, key_code):
        self.call("Input.dispatchKeyEvent", type="rawKeyDown", key=key, code=code, windowsVirtualKeyCode=key_code)
        self.call("Input.dispatchKeyEvent", type="keyUp", key=key, code=code, windowsVirtualKeyCode=key_code)

    # A phone or tablet: the viewport's CSS size, its device pixel ratio, and a touch screen.
    def emulate(self, width, height, ratio):
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=ratio,
                  mobile=True, screenWidth=width, screenHeight=height)
        self.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)

    def touch_drag(self, x0, y0, x1, y1, steps=6):
        """A finger put down at one point, moved in steps to the other and lifted there."""
        self.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x0, "y": y0}])
        for i in range(1, steps + 1):
            self.call("Input.dispatchTouchEvent", type="touchMove",
                      touchPoints=[{"x": x0 + (x1 - x0) * i / steps, "y": y0 + (y1 - y0) * i / steps}])
        self.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def tap(self, x, y):
        self.touch_drag(x, y, x, y, steps=0)

    def tap_in(self, title, fx, fy):
        """Taps a window at a point given as fractions of its canvas."""
        r = self.rect(title)
        if r is None:
            raise AssertionError(f"no window '{title}' to tap")
        self.tap(r[0] + fx * r[2], r[1] + fy * r[3])

    # The tutor's windows, found by title.
    def rect(self, title):
        return self.eval(f"__pelorinTest.rect({json.dumps(title)})")

    def frame(self, title):
        return self.eval(f"__pelorinTest.frame({json.dumps(title)})")

    def click_in(self, title, fx, fy):
        """Clicks a window at a point given as fractions of its canvas."""
        r = self.rect(title)
        if r is None:
            raise AssertionError(f"no window '{title}' to click")
        self.click(r[0] + fx * r[2], r[1] + fy * r[3])

    def region(self, title, box):
        """A rectangle given in fractions of the canvas (left, top, right, bottom) in canvas pixels."""
        r = self.rect(title)
        if r is None:
            return None
        w, h = r[4], r[5]
        return [box[0] * w, box[1] * h, (box[2] - box[0]) * w, (box[3] - box[1]) * h]

    def pixel_call(self, helper, title, box, *extra):
        area = self.region(title, box)
        if area is None:
            return None
        args = ", ".join(json.dumps(v) for v in [title, *area, *extra])
        return self.eval(f"__pelorinTest.{helper}({args})")

    def count(self, title, box, rgb, tol):
        return self.pixel_call("count", title, box, *rgb, tol)

    def dark(self, title, box, limit=80):
        return self.pixel_call("dark", title, box, limit)

    def digest(self, title, box=(0, 0, 1, 1)):
        return self.pixel_call("digest", title, box)

    def rgb(self, title):
        got = self.eval(f"__pelorinTest.rgb({json.dumps(title)})")
        if got is None:
            return None
        return got[0], got[1], base64.b64decode(got[2])

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def close(self):
        if self.watcher is not None:
            self.watcher.close()
        if self.ws is not None:
            try:
                self.ws.close()
            except OSError:
                pass
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)
