"""A small driver for headless Chromium over the DevTools protocol, for the browser tests and the web
benchmark: one browser with a fresh profile, one page, input as the page's own pointer and key events,
and the pixels of the tutor's windows read back from their canvases."""
import base64
import json
import os
import shutil
import subprocess
import tempfile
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
        # A page under a hostile server (a dozen gzip bombs streaming at once) has kept its thread from
        # answering for over a minute on a busy two-core machine; the waits of the cases bound the rest.
        self.ws = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=180,
                                              suppress_origin=True)
        self.call("Runtime.enable")
        self.call("Page.enable")

    def _note(self, msg):
        method = msg.get("method")
        if method == "Runtime.consoleAPICalled":
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in msg["params"]["args"])
            self.console.append((time.monotonic(), text))
        elif method == "Runtime.exceptionThrown":
            self.exceptions.append(msg["params"]["exceptionDetails"])

    def call(self, method, **params):
        self._id += 1
        self.ws.send(json.dumps({"id": self._id, "method": method, "params": params}))
        while True:
            msg = json.loads(self.ws.recv())
            if msg.get("id") == self._id:
                if "error" in msg:
                    raise RuntimeError(f"{method}: {msg['error']}")
                return msg.get("result", {})
            self._note(msg)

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
