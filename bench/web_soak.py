#!/usr/bin/env python3
"""Long use of the tutor in a web page on an emulated phone, with its memory sampled every minute.

    web_soak.py SITE [MINUTES] [--device NAME] [--out DIR]     (MINUTES: 30; NAME: phone-portrait)

Serves the site on a loopback server as deployed servers do, opens it in headless Chromium emulating the
device of the browser tests (a phone: 390 x 844 CSS px at pixel ratio 3, touch), taps Start and then,
over and over until the time is up: every drill with answers until one is right, its hints and Skip;
the introduction paged forward and back; the About box; Exit and Redisplay. Each minute it prints the
program's memory (the wasm heap, which never shrinks) and the page's JS heap, then the peak against the
memory at the first main menu. Every step waits for what the screen must show; a step that does not
come, or a page that does not answer the DevTools protocol, ends the soak with status 1 and the page's
last console lines. A benchmark, not a test: it runs for as long as it is told.
"""
import argparse
import os
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "web"))
from web_test import (ABOUT, ABOUT_CLOSE, DEVICES, DRILL_CHOICES, DRILL_GLYPHS, DRILL_HINT, DRILL_INSTRUCTION,  # noqa: E402
                      DRILL_MAIN, DRILL_SKIP, DRILLS, INTRO_MAIN, INTRO_NEXT, INTRO_PREVIOUS, MAIN, MENU_BUTTONS,
                      MENU_TITLE, PANEL, STEP_TIMEOUT, MENU_TIMEOUT, Session, centre)

# A page whose thread is stuck answers no DevTools call; this long without an answer is a hang, not a
# slow moment (the page's slowest step here, a screen change, takes well under a second).
DEVTOOLS_TIMEOUT_S = 60
# Pages of the introduction read forward each round, then back again.
INTRO_PAGES = 6
SAMPLE_EVERY_S = 60
MEMORY = ("[typeof wasmMemory === 'object' ? wasmMemory.buffer.byteLength : -1,"
          " performance.memory ? performance.memory.usedJSHeapSize : -1]")


class Soak:
    def __init__(self, session, minutes):
        self.s = session
        self.b = session.browser
        self.began = self.end = self.next_sample = None
        self.minutes = minutes
        self.samples = []  # (minute, wasm bytes, JS heap bytes)
        self.rounds = 0
        self.taps = 0

    def tap(self, title, box):
        self.b.tap_in(title, *centre(box))
        self.taps += 1

    def sample(self, label=None):
        minute = round((time.monotonic() - self.began) / 60)
        wasm, js = self.b.eval(MEMORY)
        self.samples.append((minute, wasm, js))
        print(f"{label or f'minute {minute:3}'}: wasm memory {wasm / 2**20:7.1f} MB   JS heap {js / 2**20:6.1f} MB"
              f"   ({self.rounds} rounds, {self.taps} taps)", flush=True)

    def tick(self):
        """Samples the memory when a minute is due; true while the soak should go on."""
        now = time.monotonic()
        if now >= self.next_sample:
            self.sample()
            while self.next_sample <= now:
                self.next_sample += SAMPLE_EVERY_S
        return now < self.end

    def start(self):
        s, b = self.s, self.b
        s.open_page()
        b.tap_in(PANEL, 0.5, 0.5)
        s.wait_status("Pelorin is Running", timeout=MENU_TIMEOUT)
        self.menu = s.stable(MAIN)
        self.menu_title = b.digest(MAIN, MENU_TITLE)
        self.redisplays = 1
        self.began = time.monotonic()
        self.end = self.began + self.minutes * 60
        self.next_sample = self.began

    def back_to_menu(self, box):
        self.tap(MAIN, box)
        self.b.wait("the main menu", lambda: self.b.digest(MAIN, MENU_TITLE) == self.menu_title, STEP_TIMEOUT)

    def open(self, button):
        self.tap(MAIN, MENU_BUTTONS[button])
        self.b.wait(f"the {button} screen", lambda: self.b.digest(MAIN, MENU_TITLE) not in (None, self.menu_title),
                    STEP_TIMEOUT)
        self.s.stable(MAIN)

    def answer(self):
        """Taps the choices in turn until one is right, waiting out each answer's message."""
        s, b = self.s, self.b
        for choice in DRILL_CHOICES:
            self.tap(MAIN, choice)
            kind = b.wait("the answer message", lambda: ("right" if s.message()[0] > 15 else
                                                         "wrong" if s.message()[1] > 15 else None), STEP_TIMEOUT)
            b.wait("the message to clear", lambda: s.message() == (0, 0), STEP_TIMEOUT)
            if kind == "right":
                return
        raise AssertionError("none of the four answers was right")

    def drill(self, name):
        s, b = self.s, self.b
        self.open(name)
        if b.dark(MAIN, DRILL_GLYPHS) <= 100:
            raise AssertionError(f"the {name} drill shows no glyphs")
        for _ in range(2):
            self.answer()
            s.stable(MAIN)
            # Two hints where the word has them: each one changes the instruction's line.
            for _ in range(2):
                before = b.digest(MAIN, DRILL_INSTRUCTION)
                self.tap(MAIN, DRILL_HINT)
                s.stable(MAIN)
                if b.digest(MAIN, DRILL_INSTRUCTION) == before:
                    break
            self.tap(MAIN, DRILL_SKIP)
            # Skip may come to a word that looks the same; the screen settling is what counts then.
            s.stable(MAIN)
            if not self.tick():
                break
        self.back_to_menu(DRILL_MAIN)

    def introduction(self):
        s = self.s
        self.open("Introduction")
        for box in [INTRO_NEXT] * INTRO_PAGES + [INTRO_PREVIOUS] * (INTRO_PAGES // 2):
            self.tap(MAIN, box)
            s.stable(MAIN)
        self.back_to_menu(INTRO_MAIN)

    def about(self):
        b = self.b
        self.tap(MAIN, MENU_BUTTONS["About"])
        b.wait("the About dialog", lambda: b.rect(ABOUT), STEP_TIMEOUT)
        self.s.stable(ABOUT)
        self.tap(ABOUT, ABOUT_CLOSE)
        b.wait("the About dialog to close", lambda: b.rect(ABOUT) is None, STEP_TIMEOUT)

    def exit_and_redisplay(self):
        s, b = self.s, self.b
        self.tap(MAIN, MENU_BUTTONS["Exit"])
        s.wait_status("Redisplay Pelorin", nth=self.redisplays)
        b.wait("the main window to go", lambda: b.rect(MAIN) is None, STEP_TIMEOUT)
        b.tap_in(PANEL, 0.5, 0.5)
        self.taps += 1
        self.redisplays += 1
        s.wait_status("Pelorin is Running", nth=self.redisplays)
        b.wait("the main window back", lambda: b.rect(MAIN), STEP_TIMEOUT)
        if s.stable(MAIN) != self.menu:
            raise AssertionError("the main window came back other than on the main menu")

    def run(self):
        steps = [*(lambda d=d: self.drill(d) for d in DRILLS), self.introduction, self.about,
                 self.exit_and_redisplay]
        while self.tick():
            for step in steps:
                step()
                if not self.tick():
                    break
            else:
                self.rounds += 1
        self.sample("  the end  ")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("site")
    parser.add_argument("minutes", nargs="?", type=float, default=30)
    parser.add_argument("--device", default="phone-portrait", choices=sorted(DEVICES))
    parser.add_argument("--out", help="where the server's and Chromium's logs and a failure's screenshot go")
    args = parser.parse_args()
    out = args.out or tempfile.mkdtemp(prefix="pelorin-soak-")
    os.makedirs(out, exist_ok=True)
    width, height, ratio = DEVICES[args.device]
    print(f"soak: {args.minutes:g} min on {args.device} ({width} x {height} CSS px, ratio {ratio}, touch); "
          f"logs in {out}", flush=True)
    session = Session(args.site, out, "soak", ("--keep-alive", "--cacheable"))
    soak = Soak(session, args.minutes)
    try:
        session.browser.ws.settimeout(DEVTOOLS_TIMEOUT_S)
        session.browser.emulate(width, height, ratio)
        soak.start()
        soak.run()
    except Exception as e:
        print(f"SOAK FAILED after {len(soak.samples)} samples, {soak.rounds} rounds, {soak.taps} taps: "
              f"{type(e).__name__}: {e}", flush=True)
        for _, text in session.browser.console[-20:]:
            print(f"  console: {text}")
        try:
            session.shot("failure")
        except Exception:
            print("  (no screenshot: the page does not answer)")
        return 1
    finally:
        session.close()
    first, peak = soak.samples[0][1], max(wasm for _, wasm, _ in soak.samples)
    js_peak = max(js for _, _, js in soak.samples)
    print(f"wasm memory: {first / 2**20:.1f} MB at the first main menu, peak {peak / 2**20:.1f} MB "
          f"({peak / first:.2f}x; target within 1.5x: {'met' if peak <= 1.5 * first else 'MISSED'})")
    print(f"JS heap: {soak.samples[0][2] / 2**20:.1f} MB at the first main menu, peak {js_peak / 2**20:.1f} MB")
    print(f"{soak.rounds} rounds, {soak.taps} taps in {args.minutes:g} min")
    return 0


if __name__ == "__main__":
    sys.exit(main())
