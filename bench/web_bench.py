#!/usr/bin/env python3
"""The tutor in a web page, measured, with the desktop host beside it in the same run.

    web_bench.py SITE PELORIN_HOST [RUNS]     (run through bench/web_bench.sh, which gives it a display)

Web, with the site's lesson pack on a loopback server that sends the isolation headers, keeps its
connections open and lets the browser cache (as deployed servers do), each run in a fresh headless
Chromium: a first visit, a repeat visit (every file in the browser's cache and the page's service
worker), and a visit with the network gone (server stopped, browser offline); then first visits over
a slow link emulated by Chromium (40 ms, 20 Mbit/s, service worker bypassed). For each: page load to
the status button on screen (first frame), Start to the main menu's first frame, the requests per
start; the program's memory once the menu is up and its size compressed with gzip -9.
Desktop: pelorin-host on the same kind of loopback server with the same site, from the click on Start
to its announcement of the main menu's first frame. Prints medians, ranges and the targets; exits 0
(figures, not a test).
"""
import gzip
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "web"))
from cdp import Browser  # noqa: E402

SERVER = os.path.join(HERE, "..", "tests", "web", "site_server.py")
BROWSER_SETTLE_S = 2.0
SLOW_LINK_LATENCY_MS = 40
SLOW_LINK_MBIT = 20
LEARNER_PAUSE_S = 1.0

# Page-side clock (performance.now(), from the start of navigation) at each frame: when the status
# button is first painted, the press on it, and the main window's first painted frame.
PROBE = r"""
(function () {
  var t = window.__bench = {firstFrame: null, pressed: null, menu: null};
  function painted(title, probeY) {
    var c = document.querySelector('canvas[data-title="' + title + '"]');
    if (!c || c.offsetParent === null || c.width < 2) return false;
    var d = c.getContext('2d').getImageData(c.width >> 1, probeY(c), 1, 1).data;
    return d[0] + d[1] + d[2] > 0;  // a new canvas is black until its first frame
  }
  document.addEventListener('pointerdown', function () { if (t.pressed === null) t.pressed = performance.now(); }, true);
  function frame() {
    var now = performance.now();
    if (t.firstFrame === null && painted('Pelorin panel', function (c) { return 3; })) t.firstFrame = now;
    if (t.menu === null && t.pressed !== null && painted('Pelorin', function (c) { return c.height >> 1; })) t.menu = now;
    if (t.menu === null) requestAnimationFrame(frame);
  }
  requestAnimationFrame(frame);
})();
"""


def start_server(folder, *options):
    server = subprocess.Popen([sys.executable, SERVER, folder, *options], stdout=subprocess.PIPE, text=True)
    return server, int(server.stdout.readline().split()[1])


def stop(process):
    process.terminate()
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def visit(browser, url, log, site):
    """Loads the page, waits for the status button, presses Start after a learner's pause and waits for the
    main menu. Returns (first frame s, Start to menu s, [wasm heap, JS heap], resource arrival times, requests,
    the text files asked for beside the pack)."""
    browser.console.clear()
    loaded_at = time.time()
    browser.navigate(url)
    first = browser.wait("the status button", lambda: browser.eval("window.__bench && __bench.firstFrame"), 60)
    # Where the page's time went before the first frame: the program's files as they arrived.
    loads = browser.eval("(function () { var r = {}; performance.getEntriesByType('resource').forEach("
                         "function (e) { r[e.name.split('/').pop()] = e.responseEnd / 1000; }); return r; })()")
    # Nobody presses Start the moment it appears; the page has this long to settle first.
    time.sleep(LEARNER_PAUSE_S)
    pressed_at = time.time()
    browser.click_in("Pelorin panel", 0.5, 0.5)
    menu = browser.wait("the main menu", lambda: browser.eval("__bench.menu"), 180)
    pressed = browser.eval("__bench.pressed")
    memory = browser.eval("[typeof wasmMemory === 'object' ? wasmMemory.buffer.byteLength : -1,"
                          " performance.memory ? performance.memory.usedJSHeapSize : -1]")
    return (first / 1000, (menu - pressed) / 1000, memory, loads, requests_after(log, pressed_at),
            texts_after(log, loaded_at, site))


def kept(browser):
    return browser.eval("caches.open('pelorin-files').then(c => c.keys()).then(k => k.map(r => r.url))",
                        await_promise=True) or []


def web_run(site, log, offline=True, cpu_slowdown=None):
    """One learner's browser: a first visit, a repeat visit (the browser's cache and the page's service
    worker hold every file), and unless offline is false a visit with the network gone (the server
    stopped, the browser offline; None in its place otherwise). cpu_slowdown: Chromium's CPU throttling
    rate for the page (4 is a mid-range phone), or None for the machine's own speed."""
    open(log, "w").close()
    server, port = start_server(site, "--keep-alive", "--cacheable", "--log", log)
    browser = Browser()
    url = f"http://127.0.0.1:{port}/pelorin.html"
    try:
        # A fresh Chromium goes on starting its helper processes for a while after its DevTools port
        # opens, on the same two cores; a learner's browser is already running when the page loads.
        time.sleep(BROWSER_SETTLE_S)
        browser.call("Page.addScriptToEvaluateOnNewDocument", source=PROBE)
        if cpu_slowdown is not None:
            browser.call("Emulation.setCPUThrottlingRate", rate=cpu_slowdown)
        first = visit(browser, url, log, site)
        wanted = {f"http://127.0.0.1:{port}/{name}" for name in ("pelorin.html", "pelorin.wasm", "lessons.tar")}
        browser.wait("the page's files kept", lambda: wanted <= set(kept(browser)), 60)
        repeat = visit(browser, url, log, site)
        if not offline:
            return first, repeat, None
        stop(server)
        server = None
        browser.call("Network.enable")
        browser.call("Network.emulateNetworkConditions", offline=True, latency=0, downloadThroughput=-1,
                     uploadThroughput=-1)
        offline = visit(browser, url, log, site)
        return first, repeat, offline
    finally:
        browser.close()
        if server is not None:
            stop(server)


def slow_run(site, log):
    """A first visit over a slow link (40 ms each way, 20 Mbit/s), as Chromium emulates it. The service
    worker is bypassed, so that every request goes through the emulated link."""
    open(log, "w").close()
    server, port = start_server(site, "--keep-alive", "--cacheable", "--log", log)
    browser = Browser()
    try:
        time.sleep(BROWSER_SETTLE_S)
        browser.call("Page.addScriptToEvaluateOnNewDocument", source=PROBE)
        browser.call("Network.enable")
        browser.call("Network.setBypassServiceWorker", bypass=True)
        rate = SLOW_LINK_MBIT * 1e6 / 8
        browser.call("Network.emulateNetworkConditions", offline=False, latency=SLOW_LINK_LATENCY_MS,
                     downloadThroughput=rate, uploadThroughput=rate)
        return visit(browser, f"http://127.0.0.1:{port}/pelorin.html", log, site)
    finally:
        browser.close()
        stop(server)


def texts_after(log, since, site):
    """The text files asked for on their own since a moment (the pack holds them too; the server's may be
    newer): how many requests, how many of them answered "not modified", and the bytes sent in full."""
    asked = not_modified = sent = 0
    with open(log) as f:
        for line in f:
            parts = line.split()
            if len(parts) < 5 or '"GET' not in line or float(parts[0]) < since or not parts[2].endswith(".txt"):
                continue
            asked += 1
            if parts[4] == "304":
                not_modified += 1
            elif parts[4] == "200":
                sent += os.path.getsize(os.path.join(site, parts[2].lstrip("/")))
    return asked, not_modified, sent


def requests_after(log, since):
    """How many files the server sent after a moment, and the median time between two of them."""
    with open(log) as f:
        times = [float(line.split()[0]) for line in f if '"GET ' in line and float(line.split()[0]) >= since]
    gaps = [b - a for a, b in zip(times, times[1:])]
    return len(times), statistics.median(gaps) if gaps else 0.0


def xdotool(*args):
    return subprocess.run(["xdotool", *args], check=True, capture_output=True, text=True).stdout


def desktop_run(host, site):
    """pelorin-host over loopback HTTP: seconds from the click on Start to the main menu's first frame."""
    server, port = start_server(site, "--keep-alive", "--cacheable")
    app = subprocess.Popen([host, f"http://127.0.0.1:{port}/"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                           text=True, env={**os.environ, "PELORIN_ANNOUNCE_READY": "1"})
    try:
        if app.stdout.readline().strip() != "pelorin-host: status Start Pelorin":
            raise RuntimeError("pelorin-host did not show its status button")
        end = time.monotonic() + 30
        page = ""
        while not page and time.monotonic() < end:
            page = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Pelorin host - "],
                                  capture_output=True, text=True).stdout.split()
            page = page[0] if page else ""
        if not page:
            raise RuntimeError("no pelorin-host window")
        geometry = dict(line.split("=") for line in xdotool("getwindowgeometry", "--shell", page).split())
        xdotool("mousemove", str(int(geometry["X"]) + 100), str(int(geometry["Y"]) + 30))
        time.sleep(LEARNER_PAUSE_S)
        # xdotool takes about 0.1 s to exit after its click has reached the window (4 to 5 ms): the click is
        # sent without waiting for it, and the clock starts as it is sent.
        start = time.monotonic()
        click = subprocess.Popen(["xdotool", "click", "1"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            for line in app.stdout:
                if line.strip() == "pelorin-host: main menu shown":
                    return time.monotonic() - start
            raise RuntimeError("pelorin-host ended before its main menu")
        finally:
            click.wait()
    finally:
        stop(app)
        stop(server)


def gzip_size(path):
    with open(path, "rb") as f:
        return len(gzip.compress(f.read(), 9))


def summary(values, unit="s", scale=1.0):
    values = [v * scale for v in values]
    return f"median {statistics.median(values):.3f} {unit} (min {min(values):.3f}, max {max(values):.3f}, n={len(values)})"


def verdict(ok):
    return "met" if ok else "MISSED"


def main():
    site, host = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    program = [name for name in ("pelorin.wasm", "pelorin.js", "pelorin.worker.js")
               if os.path.exists(os.path.join(site, name))]
    sizes = {name: (os.path.getsize(os.path.join(site, name)), gzip_size(os.path.join(site, name)))
             for name in program + ["pelorin.data"] + (["lessons.tar"] if os.path.exists(os.path.join(site, "lessons.tar")) else [])}
    program_gzip = sum(sizes[name][1] for name in program)

    log = os.path.join(os.environ.get("TMPDIR", "/tmp"), f"web_bench_{os.getpid()}.log")
    web = [web_run(site, log) for _ in range(runs)]
    slow = [slow_run(site, log) for _ in range(runs)]
    os.remove(log)
    desktop = [desktop_run(host, site) for _ in range(runs)]
    desk = statistics.median(desktop)

    print("Program size (gzip -9):")
    for name, (raw, packed) in sizes.items():
        print(f"  {name:18} {raw / 1024:8.1f} KB raw  {packed / 1024:8.1f} KB gzip")
    print(f"  program (wasm+js)  {program_gzip / 1024:8.1f} KB gzip      target < 400 KB   "
          f"{verdict(program_gzip < 400 * 1024)}")
    first_frame = [w[0][0] for w in web]
    print(f"Web, page load to status button:   {summary(first_frame)}   target < 0.5 s   "
          f"{verdict(statistics.median(first_frame) < 0.5)}")
    for name in ("pelorin.js", "pelorin.wasm", "pelorin.worker.js"):
        arrived = [w[0][3][name] for w in web if name in w[0][3]]
        if arrived:
            print(f"  {name + ' in by':32} {summary(arrived)}")
    print(f"Desktop pelorin-host, Start to main menu (same server, same pack): {summary(desktop)}")
    rows = [
        ("first visit", [w[0] for w in web], 1.5),
        ("repeat visit (cache)", [w[1] for w in web], 1.0),
        ("offline (network gone)", [w[2] for w in web], None),
    ]
    for label, visits, limit in rows:
        start = [v[1] for v in visits]
        ratio = statistics.median(start) / desk
        target = f"target <= {limit}x desktop   {verdict(ratio <= limit)}" if limit else \
            "target: starts, as online"
        print(f"Web, Start to main menu, {label + ':':24} {summary(start)}   {ratio:.2f}x desktop   {target}")
        print(f"  requests to the server per start: {statistics.median([v[4][0] for v in visits]):.0f}")
        texts = [v[5] for v in visits]
        print(f"  of which text files beside the pack (asked before Start too): "
              f"{statistics.median([t[0] for t in texts]):.0f}, {statistics.median([t[1] for t in texts]):.0f} "
              f"of them \"not modified\", {statistics.median([t[2] for t in texts]) / 1024:.0f} KB sent in full")
    slow_start = [v[1] for v in slow]
    print(f"Web, Start to main menu, first visit over a slow link ({SLOW_LINK_LATENCY_MS} ms, {SLOW_LINK_MBIT} Mbit/s): "
          f"{summary(slow_start)}   target <= 1.5 s   {verdict(statistics.median(slow_start) <= 1.5)}")
    wasm_heap = [w[0][2][0] for w in web]
    js_heap = [w[0][2][1] for w in web]
    print(f"Web, wasm memory at the menu:      {summary(wasm_heap, 'MB', 1 / 2**20)}   target < 64 MB   "
          f"{verdict(max(wasm_heap) < 64 * 2**20)}")
    print(f"Web, page's JS heap at the menu:   {summary(js_heap, 'MB', 1 / 2**20)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
