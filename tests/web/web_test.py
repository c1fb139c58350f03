#!/usr/bin/env python3
"""The tutor in a real browser: headless Chromium against the built site on a loopback server.

    web_test.py SITE OUT_DIR [--desktop-menu PNG] [--only NAME]...

Each case starts its own browser with a fresh profile (one browser at a time) and its own server, waits
for real conditions (the status lines the page prints on its console, pixels of the windows' canvases),
and leaves screenshots in OUT_DIR. --desktop-menu is the desktop's frame of the main menu, which the
main menu in the browser must match in layout. Exits 1 if any case fails.
"""
import argparse
import collections
import io
import os
import re
import shutil
import signal
import subprocess
import sys
import tarfile
import tempfile
import time
import traceback
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp import Browser, WaitTimeout  # noqa: E402
import layout  # noqa: E402

MAIN = "Pelorin"
PANEL = "Pelorin panel"
ABOUT = "About Tutor"
LOADING = "Preparing"

# Waits are generous: two shared cores and a browser compiling the program.
START_TIMEOUT = 60
MENU_TIMEOUT = 180
STEP_TIMEOUT = 20

# Colours of the status button: its text when active and when inactive, and its face.
STATUS_TEXT = (68, 44, 20)
STATUS_TEXT_INACTIVE = (138, 114, 90)
STATUS_FACE = (202, 178, 154)
# The answer message of a drill.
GREEN = (0, 140, 80)
RED = (200, 0, 0)

# Places in the windows, as fractions of the canvas (left, top, right, bottom): the layouts' own
# placement strings. The status button's text area keeps clear of its bevel, whose bottom edge has
# the inactive text colour.
STATUS_TEXT_AREA = (0.1, 0.2, 0.9, 0.8)
MENU_TITLE = (0.15, 0.03, 0.85, 0.11)


def drill_rows():
    """The rows of the tutor's drill table (screens/drills.tsv), each a list of its tab-separated fields."""
    table = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "screens", "drills.tsv")
    with open(table, encoding="utf-8") as f:
        return [line.rstrip("\n").split("\t") for line in f if line.strip() and not line.startswith("#")]


def placement(text):
    """A placement string ("13% 47% 43% 56%") as fractions of the canvas."""
    return tuple(int(part.rstrip("%")) / 100 for part in text.split())


# The drills' buttons stand where the drill table places them (its fields 7 and 8: text and place).
MENU_BUTTONS = {
    "Introduction": (0.35, 0.30, 0.65, 0.39),
    **{row[6]: placement(row[7]) for row in drill_rows()},
    "About": (0.08, 0.88, 0.24, 0.96),
    "Exit": (0.76, 0.88, 0.92, 0.96),
}
# The main menu's rows of buttons: one for each top edge.
MENU_ROWS = len({box[1] for box in MENU_BUTTONS.values()})
DRILL_GLYPHS = (0.02, 0.23, 0.98, 0.49)
DRILL_RESPONSE = (0.10, 0.49, 0.90, 0.59)
DRILL_CHOICES = [(0.07, 0.61, 0.47, 0.69), (0.53, 0.61, 0.93, 0.69),
                 (0.07, 0.71, 0.47, 0.79), (0.53, 0.71, 0.93, 0.79)]
DRILL_CHOICE_AREA = (0.07, 0.61, 0.93, 0.79)
DRILL_MAIN = (0.07, 0.88, 0.24, 0.96)
DRILL_SKIP = (0.30, 0.88, 0.47, 0.96)
DRILL_HINT = (0.53, 0.88, 0.70, 0.96)
DRILL_INSTRUCTION = (0.10, 0.10, 0.90, 0.22)
# The introduction's buttons stand where the drill's Main, Skip and Hint do.
INTRO_MAIN = DRILL_MAIN
INTRO_PREVIOUS = DRILL_SKIP
INTRO_NEXT = DRILL_HINT
ABOUT_CLOSE = (0.38, 0.70, 0.62, 0.79)

# The tutor's windows take this picture of the site as their icon.
ICON_FILE = "square2.gif"
# The title-bar icon against the picture fitted into the same square by the browser itself: smooth
# scaling in other steps may differ a little at every edge; a picture upside down, with red and blue
# swapped or without its transparent corners is far off.
ICON_MEAN_DIFFERENCE = 6

# The answer message stays 1.3 s after the press, so it cannot be seen gone sooner after the click
# (a little less for the two clocks' ticks); seeing it gone late only means a slow poll.
PAUSE_MIN = 1.25
PAUSE_MAX = 8.0


def centre(box):
    return (box[0] + box[2]) / 2, (box[1] + box[3]) / 2


class Session:
    """One browser on one server, with the steps the cases share."""

    def __init__(self, site, out, name, server_options=()):
        self.site = site
        self.out = out
        self.name = name
        self.server_log = os.path.join(out, f"{name}-server.log")
        open(self.server_log, "w").close()
        self.server = None
        self.serve(site, *server_options)
        self.browser = None
        try:
            self.browser = Browser(log_path=os.path.join(out, f"{name}-chromium.log"))
        except Exception:
            self.close()
            raise
        self.shots = 0

    def close(self):
        if self.browser is not None:
            self.browser.close()
        self.stop_server()

    def stop_server(self):
        if self.server is not None:
            self.server.terminate()
            self.server.wait()
            self.server = None

    def serve(self, site, *options, port=0):
        """Serves a folder (the session's, or another in its place) with site_server.py's options, on the
        given port (0: a free one); returns the port."""
        self.stop_server()
        self.site = site
        self.server = subprocess.Popen(
            [sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "site_server.py"), site,
             "--log", self.server_log, "--port", str(port), *options],
            stdout=subprocess.PIPE, text=True)
        line = self.server.stdout.readline().split()
        if len(line) != 2 or line[0] != "port":
            self.stop_server()
            raise RuntimeError("the site server did not start")
        self.url = f"http://127.0.0.1:{line[1]}/pelorin.html"
        return int(line[1])

    def release_held(self):
        """Lets the requests the server holds (--hold) go on."""
        origin = self.url.rsplit("/", 1)[0]
        urllib.request.urlopen(f"{origin}/release-held", timeout=STEP_TIMEOUT).read()

    def requests(self):
        """The paths the server was asked for, with the status it answered, in order."""
        with open(self.server_log) as log:
            # time "GET /path HTTP/1.x" status size
            return [(parts[2], parts[4]) for parts in (line.split() for line in log if '"GET /' in line)]

    def shot(self, label):
        self.shots += 1
        self.browser.screenshot(os.path.join(self.out, f"{self.name}-{self.shots}-{label}.png"))

    def statuses(self):
        return [line[len("pelorin: status "):] for line in self.browser.lines("pelorin: status ")]

    def wait_status(self, text, nth=1, timeout=STEP_TIMEOUT):
        """Waits until the status button has put the text on screen for the nth time."""
        try:
            self.browser.wait(f"status '{text}' (#{nth})", lambda: self.statuses().count(text) >= nth, timeout)
        except WaitTimeout as e:
            raise WaitTimeout(f"{e}; the statuses were {self.statuses()}") from None

    def away(self):
        """Moves the pointer off every window, so that no button shows its pointer-over look."""
        self.browser.move(5, 5)

    def stable(self, title, box=(0, 0, 1, 1)):
        """Waits until a window's pixels stop changing for a moment; returns their digest."""
        b = self.browser
        last = [None]

        def settled():
            now = b.digest(title, box)
            same = now is not None and now == last[0]
            last[0] = now
            if not same:
                time.sleep(0.25)
            return now if same else None
        return b.wait(f"'{title}' to settle", settled, STEP_TIMEOUT)

    def open_page(self):
        """Loads the page and waits for the status button on screen."""
        b = self.browser
        b.navigate(self.url)
        b.wait("the status panel painted",
               lambda: (b.count(PANEL, STATUS_TEXT_AREA, STATUS_FACE, 2) or 0) > 1000, START_TIMEOUT)
        self.wait_status("Start Pelorin")

    def press_status(self):
        self.browser.click_in(PANEL, 0.5, 0.5)

    def start_to_menu(self):
        """Start Pelorin, then waits for the main menu; returns the menu's digest."""
        self.open_page()
        self.press_status()
        self.wait_status("Pelorin is Running", timeout=MENU_TIMEOUT)
        self.away()
        return self.stable(MAIN)

    def status_ink(self):
        b = self.browser
        return (b.count(PANEL, STATUS_TEXT_AREA, STATUS_TEXT, 3),
                b.count(PANEL, STATUS_TEXT_AREA, STATUS_TEXT_INACTIVE, 3))

    def open_from_menu(self, button):
        """From the main menu on screen, opens a screen; returns the menu title's digest, to come back to."""
        menu_title = self.browser.digest(MAIN, MENU_TITLE)
        self.open_screen(button, menu_title)
        return menu_title

    def open_screen(self, button, menu_title):
        """Clicks a main menu button and waits until the screen has changed and settled."""
        b = self.browser
        b.click_in(MAIN, *centre(MENU_BUTTONS[button]))
        b.wait(f"the {button} screen", lambda: b.digest(MAIN, MENU_TITLE) not in (None, menu_title), STEP_TIMEOUT)
        self.away()
        self.stable(MAIN)

    def message(self):
        """Pixels of the drill's answer message in green and in red."""
        b = self.browser
        return (b.count(MAIN, DRILL_RESPONSE, GREEN, 12), b.count(MAIN, DRILL_RESPONSE, RED, 12))


def case_status_button(s):
    """Start -> "Pelorin is Loading" (inactive, a press does nothing) -> "Pelorin is Running" with the menu.
    The server holds the lesson (the pack, and the glyph list should the tutor ask for it on its own) until
    the case has seen the loading and pressed again."""
    b = s.browser
    s.open_page()
    s.away()
    start_look = s.stable(PANEL)
    active, inactive = s.status_ink()
    # Edge pixels of the dark text blend with the face into the inactive colour, fewer than the text's own.
    assert active > 20 and inactive < active, f"'Start Pelorin' ink: {active} active, {inactive} inactive"
    s.shot("start")

    s.press_status()
    s.wait_status("Pelorin is Loading")
    b.wait("the inactive text colour", lambda: s.status_ink()[1] > 20, STEP_TIMEOUT)
    active, inactive = s.status_ink()
    print(f"    status ink while loading: {active} active, {inactive} inactive")
    assert active == 0, f"'Pelorin is Loading' shows {active} pixels in the active text colour"
    s.shot("loading")
    # A press while loading: the button is inactive and nothing may happen.
    assert not b.lines("pelorin: main menu shown"), "the menu came up while the server held the lesson"
    s.press_status()
    s.away()
    assert s.statuses() == ["Start Pelorin", "Pelorin is Loading"], f"a press while loading: {s.statuses()}"
    s.release_held()

    s.wait_status("Pelorin is Running", timeout=MENU_TIMEOUT)
    lines = b.lines("pelorin: ")
    assert lines.index("pelorin: main menu shown") < lines.index("pelorin: status Pelorin is Running"), \
        f"'Pelorin is Running' came before the main menu was on screen: {lines}"
    s.away()
    running_look = s.stable(PANEL)
    active, inactive = s.status_ink()
    assert active > 20 and inactive < active, f"'Pelorin is Running' ink: {active} active, {inactive} inactive"
    assert running_look != start_look, "the status button looks the same as 'Start Pelorin'"
    assert s.statuses() == ["Start Pelorin", "Pelorin is Loading", "Pelorin is Running"], s.statuses()
    windows = b.eval("[].map.call(document.querySelectorAll('canvas[data-title]'),"
                     " function (c) { return c.getAttribute('data-title'); })")
    assert windows.count(MAIN) == 1 and windows.count(LOADING) <= 1, f"windows after one start: {windows}"
    assert b.rect(LOADING) is None, "the loading window is still shown"
    s.stable(MAIN)
    s.shot("menu")


def case_drill_answers(s):
    """Vocabulary: a right answer shows the green message, then the next word; a wrong one the red message."""
    b = s.browser
    s.start_to_menu()
    s.open_from_menu("Vocabulary")
    assert b.dark(MAIN, DRILL_GLYPHS) > 100, "the drill shows no glyphs"
    assert s.message() == (0, 0), f"a message before any answer: {s.message()}"
    s.shot("drill")

    seen = set()
    choice = 0
    for attempt in range(16):
        glyphs, choices = b.digest(MAIN, DRILL_GLYPHS), b.digest(MAIN, DRILL_CHOICE_AREA)
        pressed = time.monotonic()
        b.click_in(MAIN, *centre(DRILL_CHOICES[choice]))
        s.away()
        kind = b.wait("the answer message", lambda: ("right" if s.message()[0] > 15 else
                                                     "wrong" if s.message()[1] > 15 else None), STEP_TIMEOUT)
        green, red = s.message()
        assert (green == 0) != (red == 0), f"the message is green ({green}) and red ({red}) at once"
        if kind not in seen:
            s.shot(f"answer-{kind}")
        seen.add(kind)
        b.wait("the message to clear", lambda: s.message() == (0, 0), STEP_TIMEOUT)
        pause = time.monotonic() - pressed
        assert PAUSE_MIN <= pause <= PAUSE_MAX, f"the {kind} message was gone {pause:.2f} s after the press"
        s.stable(MAIN)
        after_glyphs, after_choices = b.digest(MAIN, DRILL_GLYPHS), b.digest(MAIN, DRILL_CHOICE_AREA)
        if kind == "right":
            assert (after_glyphs, after_choices) != (glyphs, choices), "no next word after a right answer"
            choice = 0
        else:
            assert (after_glyphs, after_choices) == (glyphs, choices), "a wrong answer changed the word"
            choice += 1
            assert choice < 4, "none of the four answers was right"
        if seen == {"right", "wrong"}:
            break
    assert seen == {"right", "wrong"}, f"saw only {seen} in 16 answers"


def case_about_is_modal(s):
    """About opens above the main window, holds back its input, and closes with its button."""
    b = s.browser
    s.start_to_menu()
    menu_title = b.digest(MAIN, MENU_TITLE)
    b.click_in(MAIN, *centre(MENU_BUTTONS["About"]))
    b.wait("the About dialog", lambda: b.rect(ABOUT), STEP_TIMEOUT)
    s.away()
    s.stable(ABOUT)
    s.shot("about")
    z = b.eval("[%s].map(function (t) { var c = __pelorinTest.canvas(t); "
               "return +getComputedStyle(c.parentNode).zIndex; })" % f"'{ABOUT}', '{MAIN}'")
    assert z[0] > z[1], f"About is not above the main window (z-index {z})"

    # A press on the main window's Phonetics button where the dialog does not cover it.
    main, about = b.rect(MAIN), b.rect(ABOUT)
    box = MENU_BUTTONS["Phonetics"]
    x = main[0] + (box[0] + 0.02) * main[2]
    y = main[1] + centre(box)[1] * main[3]
    assert x < about[0] - 4, "the dialog covers the Phonetics button"
    assert b.eval(f"document.elementFromPoint({x}, {y}) === __pelorinTest.canvas('{MAIN}')"), \
        "the press would not reach the main window"
    b.click(x, y)
    s.away()
    s.stable(MAIN)
    assert b.rect(ABOUT), "the About dialog went away after a press on the main window"

    b.click_in(ABOUT, *centre(ABOUT_CLOSE))
    b.wait("the About dialog to close", lambda: b.rect(ABOUT) is None, STEP_TIMEOUT)
    s.away()
    s.stable(MAIN)
    assert b.digest(MAIN, MENU_TITLE) == menu_title, "the press during About reached the main window"
    # Input reaches the main window again.
    s.open_screen("Phonetics", menu_title)


def button_rows(width, height, rgb):
    """Centres of the main menu's button rings: (row centre, [column centres]) for each row of buttons."""
    found = []
    for (top, bottom), spans in layout.things(layout.Image(width, height, rgb)):
        if bottom - top + 1 >= layout.BUTTON_HEIGHT:
            found.append(((top + bottom) / 2, [(a + b) / 2 for a, b in spans]))
    return found


def wait_size(s, title, size):
    """Waits until the window's canvas has the size both in pixels and on the page (not stretched)."""
    b = s.browser
    want = [float(size[0]), float(size[1])] * 2
    b.wait(f"'{title}' to become {size[0]}x{size[1]}",
           lambda: (r := b.rect(title)) and [float(v) for v in r[2:]] == want, STEP_TIMEOUT)


# Drags on the main window's grips, each from where the last left it: (grip, distance, change of size).
# The last asks for less than the smallest size a grip makes.
RESIZES = [
    ("corner", (180, 120), (180, 120)),
    ("right", (-80, 30), (-80, 0)),
    ("bottom", (40, -40), (0, -40)),
    ("corner", (-600, -480), None),
]
SMALLEST = (100, 60)


def case_window_frame(s):
    """The title bars show the tutor's icon, also where it comes after the window; the main window's grips
    resize it, and its menu lays itself out for the new size; the About box, which is not resizable, has
    no grips."""
    b = s.browser
    s.open_page()
    s.press_status()
    # The loading window is up before it has loaded the icon it then takes.
    b.wait("the loading window", lambda: b.rect(LOADING), MENU_TIMEOUT)
    b.wait("the loading window's icon", lambda: (b.frame(LOADING) or {}).get("icon"), STEP_TIMEOUT)
    s.wait_status("Pelorin is Running", timeout=MENU_TIMEOUT)
    s.away()
    s.stable(MAIN)
    width, height, menu = b.rgb(MAIN)
    frame = b.frame(MAIN)
    bar, icon, title = frame["bar"], frame["icon"], frame["title"]
    assert icon is not None, "the main window's title bar shows no icon"
    assert icon[2:] == [16, 16], f"the icon is {icon[2]}x{icon[3]} on the page"
    assert bar[0] <= icon[0] < icon[0] + icon[2] <= title[0], f"the icon is not before the title: {frame}"
    assert bar[1] <= icon[1] and icon[1] + icon[3] <= bar[1] + bar[3], f"the icon leaves the title bar: {frame}"
    mean, most, side = b.eval(f"__pelorinTest.iconDistance({MAIN!r}, {ICON_FILE!r})", await_promise=True)
    print(f"    icon ({side}x{side}) against {ICON_FILE}: mean difference {mean:.2f}, largest {most}")
    assert mean <= ICON_MEAN_DIFFERENCE, f"the icon is not {ICON_FILE}: mean difference {mean:.2f}"
    assert all(frame[g] for g in ("corner", "right", "bottom")), f"the main window lacks grips: {frame}"
    s.shot("icon")

    # The About box: the owner's icon, no grips, and its corner is the dialog's own.
    b.click_in(MAIN, *centre(MENU_BUTTONS["About"]))
    b.wait("the About dialog", lambda: b.rect(ABOUT), STEP_TIMEOUT)
    s.away()
    s.stable(ABOUT)
    frame = b.frame(ABOUT)
    assert frame["icon"] is not None, "the About box shows no icon"
    assert not any(frame[g] for g in ("corner", "right", "bottom")), f"the About box has grips: {frame}"
    about = b.rect(ABOUT)
    assert b.eval(f"document.elementFromPoint({about[0] + about[2] - 3}, {about[1] + about[3] - 3})"
                  f" === __pelorinTest.canvas({ABOUT!r})"), "something covers the About box's corner"
    s.shot("about")
    b.click_in(ABOUT, *centre(ABOUT_CLOSE))
    b.wait("the About dialog to close", lambda: b.rect(ABOUT) is None, STEP_TIMEOUT)
    s.away()

    before = button_rows(width, height, menu)
    assert len(before) == MENU_ROWS, f"the main menu's buttons are not in {MENU_ROWS} rows: {before}"
    size = [width, height]
    for n, (grip, (dx, dy), change) in enumerate(RESIZES):
        g = b.frame(MAIN)[grip]
        # The corner's visible part lies inside the window; the edges outside it.
        x, y = g[0] + g[2] / 2, g[1] + g[3] / 2
        if grip == "corner":
            x, y = g[0] + 5, g[1] + 5
        b.drag(x, y, x + dx, y + dy)
        size = [size[0] + change[0], size[1] + change[1]] if change else list(SMALLEST)
        wait_size(s, MAIN, size)
        s.away()
        s.stable(MAIN)
        if n == 0:
            s.shot("resized")
            after = button_rows(*b.rgb(MAIN))
            print(f"    button rows at {width}x{height}: {before}")
            print(f"    button rows at {size[0]}x{size[1]}: {after}")
            assert len(after) == len(before) and [len(c) for _, c in after] == [len(c) for _, c in before], \
                "the buttons are not in the same rows after the resize"
            for (y0, xs0), (y1, xs1) in zip(before, after):
                assert abs(y1 - y0 * size[1] / height) <= 3, f"a row of buttons at {y1}, not moved with the height"
                for x0, x1 in zip(xs0, xs1):
                    assert abs(x1 - x0 * size[0] / width) <= 3, f"a button at {x1}, not moved with the width"
    s.shot("smallest")


def close_box(s):
    b = s.browser
    r = b.eval(f"(function () {{ var c = __pelorinTest.canvas('{MAIN}');"
               " var r = c.parentNode.querySelector('.pelorin-close').getBoundingClientRect();"
               " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
    b.click(*r)


# The ways out of the main window, each followed by "Redisplay Pelorin" and a press that brings it back.
LEAVE = [
    ("escape", lambda s: s.browser.key("Escape", "Escape", 27)),
    ("exit-button", lambda s: s.browser.click_in(MAIN, *centre(MENU_BUTTONS["Exit"]))),
    ("close-box", close_box),
]


def case_leave_and_redisplay(s):
    """Escape, Exit and the close box leave "Redisplay Pelorin"; a press shows the main menu again."""
    b = s.browser
    menu = s.start_to_menu()
    running_look = s.stable(PANEL)
    for n, (name, leave) in enumerate(LEAVE, start=1):
        leave(s)
        s.wait_status("Redisplay Pelorin", nth=n)
        b.wait("the main window to go", lambda: b.rect(MAIN) is None, STEP_TIMEOUT)
        s.away()
        redisplay_look = s.stable(PANEL)
        assert redisplay_look != running_look, f"{name}: the status button still looks like 'Pelorin is Running'"
        if n == 1:
            s.shot("redisplay")
        s.press_status()
        s.wait_status("Pelorin is Running", nth=n + 1)
        b.wait("the main window back", lambda: b.rect(MAIN), STEP_TIMEOUT)
        s.away()
        assert s.stable(MAIN) == menu, f"{name}: the main window came back other than on the main menu"
        assert s.stable(PANEL) == running_look, f"{name}: the status button looks unlike 'Pelorin is Running'"
    s.shot("back")


def case_missing_files(s):
    """vocabulary.txt and a glyph answered with 404: the tutor starts, asking for each picture once (the
    glyphs are asked for ahead, and a failed answer is not fetched again); the Vocabulary drill is empty
    and everything else works."""
    b = s.browser
    s.start_to_menu()
    with open(s.server_log) as log:
        # time "GET /path HTTP/1.x" status size
        requests = [(parts[2], parts[4]) for parts in (line.split() for line in log if '"GET /' in line)]
    for missing in MISSING_FILES:
        assert ("/" + missing, "404") in requests, f"the server did not answer {missing} with 404"
    pictures = collections.Counter(path for path, _ in requests if path.endswith((".gif", ".jpg")))
    with open(os.path.join(s.site, "glyphs", "glyphs.txt")) as listed:
        glyphs = sum(1 for line in listed if line.strip())
    assert len(pictures) > glyphs, f"only {len(pictures)} pictures were asked for, the glyph list names {glyphs}"
    twice = [path for path, count in pictures.items() if count > 1]
    assert not twice, f"pictures asked for more than once: {twice}"
    menu_title = s.open_from_menu("Vocabulary")
    assert b.dark(MAIN, DRILL_GLYPHS) == 0, "the empty drill shows glyphs"
    assert b.dark(MAIN, DRILL_HINT, 140) == 0, "the empty drill shows a Hint button"
    s.shot("empty-drill")
    b.click_in(MAIN, *centre(DRILL_CHOICES[0]))
    s.away()
    b.wait("the red message", lambda: s.message()[1] > 3, STEP_TIMEOUT)
    assert s.message()[0] == 0, "an answer on the empty drill counted as right"
    b.wait("the message to clear", lambda: s.message() == (0, 0), STEP_TIMEOUT)
    b.click_in(MAIN, *centre(DRILL_MAIN))
    b.wait("the main menu", lambda: b.digest(MAIN, MENU_TITLE) == menu_title, STEP_TIMEOUT)
    s.away()
    s.stable(MAIN)
    s.open_screen("Phonetics", menu_title)
    assert b.dark(MAIN, DRILL_GLYPHS) > 100, "the Phonetics drill shows no glyphs"
    s.shot("phonetics")


def case_damaged_picture(s):
    """bigring.gif, the menu buttons' ring, whole in form but with its image data ended before the frame is
    full: nothing of it is drawn, the menu is exactly the menu of a server that lacks the file."""
    damaged = s.start_to_menu()
    assert ("/bigring.gif", "200") in s.requests(), "the damaged picture was not served"
    lacking = Session(s.site, s.out, s.name + "-missing", ("--missing", "bigring.gif"))
    try:
        missing = lacking.start_to_menu()
        lacking.shot("menu-without-the-ring")
    finally:
        lacking.close()
    s.shot("menu-with-the-damaged-ring")
    assert damaged == missing, "the menu with the damaged ring differs from the menu without it"


def case_cut_drill_file(s):
    """vocabulary.txt breaks off after its first words: the drill keeps the words that arrived."""
    b = s.browser
    s.start_to_menu()
    s.open_from_menu("Vocabulary")
    assert b.dark(MAIN, DRILL_GLYPHS) > 100, "the drill kept nothing of the file that broke off"
    s.shot("drill")


def case_plain_server(s):
    """A server without the isolation headers: the site's service worker isolates the page."""
    b = s.browser
    s.start_to_menu()
    assert b.eval("crossOriginIsolated"), "the page is not cross-origin isolated"
    assert b.eval("!!navigator.serviceWorker.controller"), "the service worker does not control the page"
    with open(s.server_log) as log:
        assert any("/coi-sw.js" in line for line in log), "the service worker was never fetched"
    s.shot("menu")


def replace_in_pack(site, name, data):
    """Gives one file of the site's lesson pack other contents, as a teacher who packs again would."""
    pack = os.path.join(site, "lessons.tar")
    with tarfile.open(pack) as old:
        members = [(m, old.extractfile(m).read()) for m in old.getmembers() if m.isfile()]
    with tarfile.open(pack + ".new", "w", format=tarfile.USTAR_FORMAT) as new:
        for member, contents in members:
            if member.name.removeprefix("./") == name:
                contents = data
            member.size = len(contents)
            new.addfile(member, io.BytesIO(contents))
    os.replace(pack + ".new", pack)


def kept_files(b):
    """The addresses the page's service worker keeps."""
    return b.eval("caches.open('pelorin-files').then(c => c.keys()).then(k => k.map(r => r.url))",
                  await_promise=True) or []


def answer_once(s):
    """On a drill, a press on the first answer brings the green or the red message."""
    b = s.browser
    b.click_in(MAIN, *centre(DRILL_CHOICES[0]))
    s.away()
    b.wait("the answer message", lambda: max(s.message()) > 15, STEP_TIMEOUT)
    b.wait("the message to clear", lambda: s.message() == (0, 0), STEP_TIMEOUT)


def case_offline_and_changed_lesson(s):
    """The lesson comes in one request (the pack). The network gone (the browser offline and the server
    stopped), a reload starts from what the page keeps and a drill works as online. Online again, a lesson
    changed on the server is what the next start shows."""
    b = s.browser
    site = tempfile.mkdtemp(prefix="pelorin-offline-")
    try:
        shutil.copytree(s.site, site, dirs_exist_ok=True)
        port = s.serve(site)
        # The page reads the pack as it loads; a start then takes it from the page, not asking again.
        s.open_page()
        b.wait("the page's reading of the pack", lambda: b.eval(EARLY_PACK), STEP_TIMEOUT)
        pressed = b.eval("performance.now()")
        s.press_status()
        s.wait_status("Pelorin is Running", timeout=MENU_TIMEOUT)
        s.away()
        online = s.stable(MAIN)
        again = b.eval(f"performance.getEntriesByType('resource').filter(e => e.name.endsWith('/lessons.tar') &&"
                       f" e.startTime > {pressed}).length")
        assert again == 0, f"the tutor fetched the pack again ({again} times) instead of taking the page's"
        # The page, the tutor and the service worker may each ask for the pack (this server forbids the
        # browser to keep anything); of the lesson files only the texts are asked for on their own (the
        # server's may be newer than the pack's): by the page, and by the service worker keeping what this
        # first visit took whole. No picture is.
        requested = [path for path, _ in s.requests()]
        single = collections.Counter(path for path in requested if path.endswith((".txt", ".gif", ".jpg")))
        texts = {"/" + name for name in TEXT_FILES}
        assert "/lessons.tar" in requested, "the pack was not asked for"
        assert set(single) <= texts and max(single.values(), default=1) <= 2, \
            f"lesson files asked for beside the pack: {sorted(single.items())[:8]}"
        base = f"http://127.0.0.1:{port}/"
        wanted = {base + name for name in ("pelorin.html", "pelorin.js", "pelorin.wasm", "pelorin.data",
                                           "pelorin-start.js", "lessons.tar")}
        b.wait("the page's files kept for offline", lambda: wanted <= set(kept_files(b)), STEP_TIMEOUT)

        s.stop_server()
        b.call("Network.enable")
        b.call("Network.emulateNetworkConditions", offline=True, latency=0, downloadThroughput=-1,
               uploadThroughput=-1)
        b.console.clear()
        offline = s.start_to_menu()
        assert offline == online, "offline, the main menu looks otherwise than online"
        s.open_from_menu("Vocabulary")
        assert b.dark(MAIN, DRILL_GLYPHS) > 100, "offline, the drill shows no glyphs"
        answer_once(s)
        s.shot("offline-drill")

        # The main menu's background changed on the server, in the pack.
        with open(os.path.join(site, "vizier3.jpg"), "rb") as f:
            replace_in_pack(site, "giza2.jpg", f.read())
        b.call("Network.emulateNetworkConditions", offline=False, latency=0, downloadThroughput=-1,
               uploadThroughput=-1)
        s.serve(site, port=port)
        b.console.clear()
        changed = s.start_to_menu()
        assert changed != online, "online again, the start shows the old lesson, not the changed one"
        s.shot("changed-menu")
    finally:
        shutil.rmtree(site, ignore_errors=True)


def case_same_layout_as_desktop(s, desktop_png):
    """The browser's main menu has the desktop's layout: text lines and buttons in the same places."""
    b = s.browser
    s.start_to_menu()
    s.shot("menu")
    width, height, pixels = b.rgb(MAIN)
    web = layout.Image(width, height, pixels)
    web.save_ppm(os.path.join(s.out, f"{s.name}-web-menu.ppm"))
    desktop = layout.Image.read(desktop_png)
    problems = layout.compare(desktop, web)
    for line in layout.describe(desktop, web):
        print("   ", line)
    assert not problems, "layouts differ:\n  " + "\n  ".join(problems)


# Page layouts: the program in one folder, the page and its lessons where a teacher puts them. Each row
# builds its own small site of links to the built one (folder: what it links to) and serves it on its
# own server, plain (no isolation headers, so the service worker must isolate the page) or not.
PROGRAM_FILES = ("pelorin-start.js", "pelorin.js", "pelorin.wasm", "pelorin.worker.js", "pelorin.data", "coi-sw.js")
# The files the program loads as it starts, each of which a row leaves out.
STARTING_FILES = ("pelorin.js", "pelorin.wasm", "pelorin.worker.js", "pelorin.data")
PAGE = """<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>Hieroglyphs for year 8</title></head>
<body><h1>Year 8</h1>
<div id="pelorin"{attributes}></div>
<script src="{script}"></script>
</body></html>
"""
SOURCE_ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
README = os.path.join(SOURCE_ROOT, "README.md")
SENTENCE = "document.querySelector('.pelorin-problem') ? document.querySelector('.pelorin-problem').textContent : ''"


def readme_snippet():
    """The embed area and script tag that the README tells teachers to copy into their page."""
    with open(README) as f:
        text = f.read()
    setting_up = text[text.index("**Setting up the page.**"):]
    begin = setting_up.index("```html\n") + len("```html\n")
    return setting_up[begin:setting_up.index("\n```", begin)]


def layout_site(root, site, lessons, helper_beside_page, left_out):
    """The program in /hieroglyphs/, a lesson folder in /year8/lessons/ and an empty /year8/nothing/; the whole
    built site, page and all, in /site/; the files named in left_out are in neither. coi-sw.js goes beside the
    page in /year8/ when asked (True), or a file of that name with the given text. A (name, path) pair in
    left_out puts the file at path in the built file's place."""
    site, lessons = os.path.abspath(site), os.path.abspath(lessons)
    replaced = dict(item for item in left_out if isinstance(item, tuple))
    for folder in ("hieroglyphs", "site", os.path.join("year8", "nothing")):
        os.makedirs(os.path.join(root, folder))
    for name in PROGRAM_FILES:
        if os.path.exists(os.path.join(site, name)) and name not in left_out:
            os.symlink(replaced.get(name, os.path.join(site, name)), os.path.join(root, "hieroglyphs", name))
    for name in os.listdir(site):
        if name not in left_out:
            os.symlink(replaced.get(name, os.path.join(site, name)), os.path.join(root, "site", name))
    os.symlink(lessons, os.path.join(root, "year8", "lessons"))
    if helper_beside_page is True:
        os.symlink(os.path.join(site, "coi-sw.js"), os.path.join(root, "year8", "coi-sw.js"))
    elif helper_beside_page:
        with open(os.path.join(root, "year8", "coi-sw.js"), "w") as f:
            f.write(helper_beside_page)


def page_layout(site, out, row, lessons):
    """One row of LAYOUTS: serves its layout, opens its page and waits for what the row expects. Returns the
    session (closed by the caller)."""
    root = os.path.join(out, f"layout-{row.name}-site")
    if os.path.exists(root):
        subprocess.run(["rm", "-rf", root], check=True)
    layout_site(root, site, lessons, row.helper, row.left_out)
    s = Session(root, out, f"layout-{row.name}", ("--plain",) if row.plain else ())
    origin = s.url.rsplit("/", 1)[0]
    if row.page == "year8/readme.html":
        with open(os.path.join(root, row.page), "w") as f:
            f.write(f"<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"></head><body>\n"
                    f"{readme_snippet()}\n</body></html>\n")
    elif row.page != "site/pelorin.html":
        attributes = ""
        if row.code_base is not None:
            base = row.code_base.format(host=origin.split("//", 1)[1])
            attributes = f' data-code-base="{base}"' + ("" if row.document_base is None else
                                                        f' data-document-base="{row.document_base or base}"')
        with open(os.path.join(root, row.page), "w") as f:
            f.write(PAGE.format(attributes=attributes + row.size, script="../hieroglyphs/pelorin-start.js"))
    s.url = f"file://{os.path.abspath(root)}/{row.page}" if row.as_file else f"{origin}/{row.page}"
    return s


def expect_layout(s, expect):
    """Waits for the main menu after Start, with the panel as large as the embed area and the Vocabulary drill
    showing signs, or for the page's sentence holding each of the expected parts."""
    b = s.browser
    if expect[0] == "menu":
        s.start_to_menu()
        assert b.eval(SENTENCE) == "", f"the page shows a problem: {b.eval(SENTENCE)}"
        # The embed area is as large as the panel the program draws, never larger.
        area = b.eval("(r => [Math.round(r.width), Math.round(r.height)])("
                      "document.getElementById('pelorin').getBoundingClientRect())")
        panel = b.rect(PANEL)
        assert area == [round(panel[2]), round(panel[3])], f"the embed area is {area}, the panel {panel}"
        s.shot("menu")
        # The lessons came from where the page says: a drill shows its signs.
        s.open_from_menu("Vocabulary")
        assert b.dark(MAIN, DRILL_GLYPHS) > 100, "the Vocabulary drill shows no signs"
        return
    b.navigate(s.url)
    # Once the page has loaded, pelorin-start.js has run or failed: until then the shipped page shows its own
    # sentence for a script that never ran.
    sentence = b.wait("the page's sentence",
                      lambda: b.eval(f"document.readyState === 'complete' ? {SENTENCE} : ''"), START_TIMEOUT)
    s.shot("sentence")
    for part in expect[1]:
        assert part in sentence, f"the sentence lacks {part!r}: {sentence}"
    for part in expect[2]:
        assert part not in sentence, f"the sentence holds {part!r}: {sentence}"
    return sentence


# name, plain server, coi-sw.js beside the page, page, code base, expected (the main menu, or the sentence with
# the parts it must and must not hold); then the rest of the embed area's attributes, the document base (""
# the code base's address, None none), the built files left out of the site, and whether the page is opened
# as a file rather than from the server. {host} is the server's host and port.
Layout = collections.namedtuple("Layout", "name plain helper page code_base expect size document_base left_out as_file",
                                defaults=("", "", (), False))
LAYOUTS = [Layout(*row) for row in [
    ("beside", True, False, "site/pelorin.html", None, ("menu",)),
    ("other-folder", True, True, "year8/family.html", "lessons/", ("menu",)),
    ("no-slash", False, False, "year8/family.html", "lessons", ("menu",)),
    ("panel-too-wide", False, False, "year8/family.html", "lessons/", ("menu",), ' data-width="100000"'),
    ("panel-sized", False, False, "year8/family.html", "lessons/", ("menu",), ' data-width="240" data-height="48"'),
    # The pictures come from the code base too, as the text files do.
    ("code-base-only", False, False, "year8/family.html", "lessons/", ("menu",), "", None),
    ("helper-not-beside-page", True, False, "year8/family.html", "lessons/",
     ("sentence", ["/year8/coi-sw.js", "404", "Copy coi-sw.js from http://127.0.0.1", "/hieroglyphs/ into", "/year8/"],
      [])),
    # A coi-sw.js beside the page that the browser will not run: no advice to copy what is there.
    ("helper-not-a-script", True, "This is not the helper.\n", "year8/family.html", "lessons/",
     ("sentence", ["/year8/coi-sw.js", "would not use", "Cross-Origin-Embedder-Policy"], ["Copy", "404"])),
    ("opened-as-file", True, False, "site/pelorin.html", None,
     ("sentence", ["file://", "web server", "scripts/serve-web.sh", "pelorin.html"], ["coi-sw.js"]), "", "", (), True),
    # The shipped page's own sentence, for a script that never ran.
    ("no-start-script", True, False, "site/pelorin.html", None,
     ("sentence", ["pelorin-start.js", "JavaScript"], []), "", "", ("pelorin-start.js",)),
    # The source tree's pelorin-start.js, a template the site's build fills in, copied by mistake.
    ("template-start-script", True, False, "site/pelorin.html", None,
     ("sentence", ["template in the source tree", "build/web/site"], []), "", "",
     (("pelorin-start.js", os.path.join(SOURCE_ROOT, "tools", "web", "pelorin-start.js")),)),
    # The same for the README's page snippet, copied into a page of a folder without the script.
    ("readme-snippet-no-start-script", True, False, "year8/readme.html", None,
     ("sentence", ["pelorin-start.js", "JavaScript"], [])),
    *((f"no-{name}", False, False, "year8/family.html", "lessons/",
       ("sentence", [f"/hieroglyphs/{name} gave the answer 404", "Copy all"],
        [f"{other} gave" for other in STARTING_FILES if other != name]), "", "", (name,))
      for name in STARTING_FILES),
    ("lessons-missing", False, False, "year8/family.html", "nothing",
     ("sentence", ["/year8/nothing/glyphs/glyphs.txt", "404"], [])),
    ("base-with-password", False, False, "year8/family.html", "http://teacher:secret@{host}/year8/lessons/",
     ("sentence", ["data-code-base", "user name or password"], ["secret"])),
    ("base-not-http", False, False, "year8/family.html", "javascript:alert(1)//",
     ("sentence", ["data-code-base", "not an http or https address"], ["alert"])),
]]


def case_page_layouts(s):
    """Every page layout of LAYOUTS reaches the main menu or says in a sentence why it cannot, within the
    time limits; never a blank page. The console names each lesson file that failed."""
    site = s.site
    failed = []
    for row in LAYOUTS:
        began = time.monotonic()
        layout = page_layout(site, s.out, row, site)
        try:
            expect_layout(layout, row.expect)
            if row.name == "lessons-missing":
                warned = layout.browser.lines("pelorin: ")
                for name in ("glyphs/glyphs.txt", "vocabulary.txt", "phonetics.txt"):
                    assert any(name in line and "404" in line for line in warned), f"the console lacks {name}"
            print(f"     {row.name}: {time.monotonic() - began:.1f} s", flush=True)
        except Exception as e:
            failed.append(f"{row.name}: {e}")
            layout.shot("failure")
        finally:
            layout.close()
    assert not failed, "; ".join(failed)


def case_teacher_page(s):
    """A teacher's lesson (PELORIN_TEST_LESSONS, else the site's own) in a page in another folder than the
    program, on a plain server: the main menu, then the Vocabulary drill shows its signs."""
    lessons = os.environ.get("PELORIN_TEST_LESSONS") or s.site
    # As the teacher's guide writes the page: the code base alone names the lesson folder.
    row = Layout("teacher", True, True, "year8/family.html", "lessons/", ("menu",), "", None)
    layout = page_layout(s.site, s.out, row, os.path.abspath(lessons))
    try:
        expect_layout(layout, ("menu",))
        assert layout.browser.eval("crossOriginIsolated"), "the page is not cross-origin isolated"
        layout.shot("vocabulary")
    finally:
        layout.close()


def hold_key(b, key, code, key_code, repeats):
    """A key held down: one press, the browser's auto-repeats, one release."""
    b.call("Input.dispatchKeyEvent", type="rawKeyDown", key=key, code=code, windowsVirtualKeyCode=key_code)
    for _ in range(repeats):
        b.call("Input.dispatchKeyEvent", type="rawKeyDown", key=key, code=code, windowsVirtualKeyCode=key_code,
               autoRepeat=True)
    b.call("Input.dispatchKeyEvent", type="keyUp", key=key, code=code, windowsVirtualKeyCode=key_code)


def uncaught(s):
    """The page's uncaught exceptions and the console lines that report one (a worker's)."""
    return s.browser.exceptions + s.browser.lines("Uncaught") + s.browser.lines("pelorin: the event loop")


def heap_sizes(b):
    """The JS heap in use and the program's memory, in MB."""
    return b.eval("[performance.memory.usedJSHeapSize / 1048576,"
                  " (typeof wasmMemory === 'object' ? wasmMemory.buffer.byteLength : 0) / 1048576]")


def start_timed(s, sample=None):
    """Start Pelorin; the seconds until the main menu is shown. sample() runs while it loads."""
    s.open_page()
    began = time.monotonic()
    s.press_status()
    b = s.browser

    def running():
        if sample:
            sample()
        return "Pelorin is Running" in s.statuses()
    b.wait("'Pelorin is Running'", running, MENU_TIMEOUT)
    return time.monotonic() - began


# Pictures that never come: the time in all is bounded by three waits of 20 s and half of one more for the
# pictures (the requests go out a dozen at a time, so the first three strikes come together), and one wait
# for the icon, which is fetched on its own.
HANG_BOUND = 20 + 20 + 10 + 15


def case_hanging_pictures(s):
    """A server that never answers a picture request: the tutor starts within a bound that does not grow
    with the number of pictures, with every picture missing; Enter and Space pressed over and over during
    the first 15 s of that slow load change nothing."""
    b = s.browser
    began = time.monotonic()
    presses = [0]

    def hammer():
        if time.monotonic() - began < 15:
            key, code = ("Enter", 13) if presses[0] % 2 == 0 else (" ", 32)
            b.key(key, "Enter" if key == "Enter" else "Space", code)
            presses[0] += 1
    took = start_timed(s, hammer)
    print(f"    main menu after {took:.1f} s (bound {HANG_BOUND} s), {presses[0]} presses of Enter and Space")
    assert presses[0] > 50, f"only {presses[0]} presses during the load"
    assert took <= HANG_BOUND, f"the menu came after {took:.1f} s"
    s.away()
    s.stable(MAIN)
    s.shot("menu")


def start_with_peak_heaps(s):
    """Start to main menu, with the largest JS heap and program memory seen on the way (MB)."""
    peak = [0, 0]

    def sample():
        js, wasm = heap_sizes(s.browser)
        peak[0], peak[1] = max(peak[0], js), max(peak[1], wasm)
    took = start_timed(s, sample)
    print(f"    main menu after {took:.1f} s; peak JS heap {peak[0]:.1f} MB, program memory {peak[1]:.1f} MB")
    return took, peak


def case_long_glyph_list(s):
    """A glyph list of 60,000 missing names: the tutor keeps the first 10,000, starts in seconds with little
    memory and nothing escapes; the main window's grip dragged far out leaves it no larger than the screen."""
    b = s.browser
    took, peak = start_with_peak_heaps(s)
    assert peak[1] < 200, f"the program grew to {peak[1]:.0f} MB"
    with open(s.server_log) as log:
        asked = [int(m.group(1)) for m in (re.search(r'"GET /glyphs/none(\d+)\.gif', line) for line in log) if m]
    assert asked and max(asked) < 10000, f"pictures past the 10,000th were asked for: {sorted(asked)[-3:]}"
    # A slow machine may come to the loading's end for pictures first: then fewer are asked for, never more.
    assert len(set(asked)) == 10000 or took >= PICTURES_BOUND, \
        f"{len(set(asked))} of the first 10,000 pictures were asked for, and the menu came after {took:.1f} s"
    s.away()
    s.stable(MAIN)
    g = b.frame(MAIN)["corner"]
    b.drag(g[0] + 5, g[1] + 5, g[0] + 5000, g[1] + 5000, steps=4)
    most = b.eval("[Math.max(screen.availWidth, document.documentElement.clientWidth),"
                  " Math.max(screen.availHeight, document.documentElement.clientHeight)]")
    b.wait("the main window to take its new size", lambda: (r := b.rect(MAIN)) and r[4] > 450, STEP_TIMEOUT)
    s.away()
    s.stable(MAIN)
    r = b.rect(MAIN)
    print(f"    after the grip went 5000 px out: {r[4]}x{r[5]} (screen {most[0]}x{most[1]}); memory {heap_sizes(b)}")
    assert r[4] <= most[0] and r[5] <= most[1], f"the window is {r[4]}x{r[5]}, larger than the screen {most}"
    assert not uncaught(s), f"the page reported failures: {uncaught(s)}"
    s.shot("large")


# A 1 x 1 GIF of pure red, which no picture of the bundled lesson has: drawn as a glyph, it fills the
# glyph's place with red.
RED_GIF = (b"GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\xff\xff\xff"
           b"\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b")


def red_pixels(b, box):
    """The pure red pixels of the main window within a box given in fractions of its size."""
    width, height, pixels = b.rgb(MAIN)
    x0, y0, x1, y1 = (int(box[0] * width), int(box[1] * height), int(box[2] * width), int(box[3] * height))
    return sum(1 for y in range(y0, y1) for x in range(x0, x1)
               if pixels[3 * (y * width + x)] > 200 and pixels[3 * (y * width + x) + 1] < 60
               and pixels[3 * (y * width + x) + 2] < 60)


def case_pack_is_a_copy(s):
    """After a first visit, the teacher changes the lesson on the server without packing it again: a new
    sign on the glyph list (its picture beside it, not in the pack) and a vocabulary of four new words spelt
    with it. The next start shows the change and the new picture, asking for the pack, each text file and
    the new picture once, and for none of the pack's pictures."""
    b = s.browser
    site = tempfile.mkdtemp(prefix="pelorin-pack-copy-")
    try:
        shutil.copytree(s.site, site, dirs_exist_ok=True)
        s.serve(site)
        s.start_to_menu()
        b.wait("the page's files kept for offline", lambda: any(u.endswith("/lessons.tar") for u in kept_files(b)),
               STEP_TIMEOUT)

        glyph_list = os.path.join(site, "glyphs", "glyphs.txt")
        with open(glyph_list) as f:
            added = 1 + sum(1 for line in f if line.strip())  # the new sign's number on the list, from 1
        with open(glyph_list, "a") as f:
            f.write("glyphs/added-after-packing.gif\n")
        with open(os.path.join(site, "glyphs", "added-after-packing.gif"), "wb") as f:
            f.write(RED_GIF)
        with open(os.path.join(site, "vocabulary.txt"), "w") as f:
            for word in ("red sign", "new sign", "added sign", "changed sign"):
                f.write(f"W:{word}\nH:Added after packing\nB:{added}:0:0:100:100\n\n")
        before = len(s.requests())
        s.start_to_menu()
        s.open_from_menu("Vocabulary")
        red = red_pixels(b, DRILL_GLYPHS)
        requested = collections.Counter(path for path, _ in s.requests()[before:])
        pictures = sorted(path for path in requested if path.endswith((".gif", ".jpg")))
        texts = {path: count for path, count in requested.items() if path.endswith(".txt")}
        print(f"    the next start: {sum(requested.values())} requests; pack {requested['/lessons.tar']}, pictures "
              f"{pictures}, texts {texts}; red pixels in the drill's glyph: {red}")
        assert red > 400, f"the drill shows no new sign (red pixels {red}): the change or its picture is missing"
        assert pictures == ["/glyphs/added-after-packing.gif"], f"pictures asked for beside the pack: {pictures}"
        assert requested["/lessons.tar"] == 1, f"the pack was asked for {requested['/lessons.tar']} times"
        assert texts == {"/" + name: 1 for name in TEXT_FILES}, f"text files asked for: {texts}"
        s.shot("changed-vocabulary")
    finally:
        shutil.rmtree(site, ignore_errors=True)


def profile_mb(s):
    """The size of the browser's profile on disk, in MB: what its caches and the service worker keep."""
    done = subprocess.run(["du", "-sk", s.browser.profile], capture_output=True, text=True)
    return int(done.stdout.split()[0]) / 1024 if done.returncode == 0 and done.stdout else -1


def program_kept(s):
    """Waits until the service worker has kept the program's files, which the page names with the lesson's
    once the main menu is up; returns every address kept."""
    b = s.browser
    base = s.url.rsplit("/", 1)[0] + "/"
    wanted = {base + name for name in ("pelorin.html", "pelorin.js", "pelorin.wasm", "pelorin.data")}
    b.wait("the service worker", lambda: b.eval("!!navigator.serviceWorker.controller"), STEP_TIMEOUT)
    b.wait("the program's files kept for offline", lambda: wanted <= set(kept_files(b)), STEP_TIMEOUT)
    return kept_files(b)


def case_gzip_bomb(s):
    """Every picture a gzip bomb: each is given up as it streams, the browser's memory stays small, and the
    service worker keeps none of them."""
    b = s.browser
    took, peak = start_with_peak_heaps(s)
    # A start with no picture at all (long-glyph-list) peaks near 90 MB here; each bomb streamed to the
    # 16 MB cap, a dozen at a time, took it past 700 MB.
    assert peak[0] < 200, f"the JS heap reached {peak[0]:.0f} MB"
    assert took <= HOSTILE_BOUND, f"the menu came after {took:.1f} s"
    s.away()
    s.stable(MAIN)
    assert not uncaught(s), f"the page reported failures: {uncaught(s)}"
    pictures = [url for url in program_kept(s) if url.endswith((".gif", ".jpg"))]
    print(f"    browser profile {profile_mb(s):.0f} MB; pictures kept {len(pictures)}")
    assert not pictures, f"the service worker kept bombs: {pictures[:3]}"


# Whatever a server does, the main menu comes within this many seconds of Start: the loading ends 45 s after
# it at the latest, and what is left (the pictures that arrived decoded, the windows made) takes seconds.
HOSTILE_BOUND = 60
# The pictures' part of the loading ends this many seconds after Start.
PICTURES_BOUND = 30
# Servers that keep the lesson pack but spoil it: the site_server options, what the page says of the pack
# on its console, and where it breaks off (the pack's bytes that arrive; None: no whole file arrives).
CUT_PACK_BYTES = 1000000
HOSTILE_PACKS = {
    "trickling-server": (("--trickle",), "no answer within 20 seconds", None),
    "cut-pack": (("--cut-pack", str(CUT_PACK_BYTES)), "a transfer that broke off", CUT_PACK_BYTES),
    "random-pack": (("--random-pack", "64"), "no tar archive", None),
}


def case_hostile_pack(s):
    """A pack that trickles, breaks off half-way or is no tar: the main menu within the bound, the pack
    asked for once, the page's check names what was wrong with it, the files that arrived whole in it are
    not asked for again, the program's memory stays small and the service worker keeps no pack."""
    b = s.browser
    _, said, arrived = HOSTILE_PACKS[s.name]
    took, peak = start_with_peak_heaps(s)
    assert took <= HOSTILE_BOUND, f"the menu came after {took:.1f} s (bound {HOSTILE_BOUND} s)"
    requested = [path for path, _ in s.requests()]
    assert requested.count("/lessons.tar") == 1, f"the pack was asked for {requested.count('/lessons.tar')} times"
    lines = b.lines("pelorin: ")
    assert any("lessons.tar gave " + said in line for line in lines), f"the page did not say '{said}': {lines}"
    if arrived is not None:
        # The entries whose data lie wholly within the bytes that came are not asked for on their own.
        whole, after = set(), set()
        with tarfile.open(os.path.join(s.site, "lessons.tar")) as pack:
            for member in pack.getmembers():
                if member.isfile():
                    name = "/" + member.name.removeprefix("./")
                    (whole if member.offset_data + member.size <= arrived else after).add(name)
        # The text files are asked for on their own all the same: by the page, which reads them beside the
        # pack, and once more by the service worker keeping what this first visit took whole (this server
        # forbids the browser's cache, from which it would otherwise take them).
        texts = {"/" + name for name in TEXT_FILES}
        again = sorted(path for path in whole if requested.count(path) > (2 if path in texts else 0))
        assert whole and not again, f"files the pack brought whole were asked for again: {again[:5]}"
        assert after & set(requested), "the files after the break were not asked for"
    # The 64 MB read whole took the program past 140 MB; a start without a pack stays near 60.
    assert peak[1] < 100, f"the program's memory reached {peak[1]:.0f} MB"
    s.away()
    s.stable(MAIN)
    kept = program_kept(s)
    print(f"    browser profile {profile_mb(s):.0f} MB; {len(kept)} files kept")
    assert not [url for url in kept if url.endswith("/lessons.tar")], "the service worker kept the spoilt pack"


def case_key_repeats(s):
    """Enter held (50 repeats) right after Start, and on a drill's answer: the tutor answers at once."""
    b = s.browser
    s.open_page()
    began = time.monotonic()
    s.press_status()
    hold_key(b, "Enter", "Enter", 13, 50)
    s.wait_status("Pelorin is Running", timeout=MENU_TIMEOUT)
    took = time.monotonic() - began
    print(f"    main menu {took:.1f} s after Start with Enter held")
    s.away()
    s.stable(MAIN)
    menu_title = s.open_from_menu("Vocabulary")
    # Enter held on the drill presses nothing there (its answers take no keys), and the drill answers the
    # click that follows at once.
    held = time.monotonic()
    hold_key(b, "Enter", "Enter", 13, 50)
    b.click_in(MAIN, *centre(DRILL_CHOICES[0]))
    s.away()
    b.wait("the answer message", lambda: sum(s.message()) > 15, STEP_TIMEOUT)
    answered = time.monotonic() - held
    print(f"    Enter held on the drill, then a click: answered {answered:.1f} s after the key went down")
    assert answered <= PAUSE_MAX, f"the drill answered {answered:.1f} s after the held Enter"
    b.wait("the message to clear", lambda: s.message() == (0, 0), STEP_TIMEOUT)
    b.click_in(MAIN, *centre(DRILL_MAIN))
    b.wait("the main menu", lambda: b.digest(MAIN, MENU_TITLE) == menu_title, STEP_TIMEOUT)

    # Escape held on the About box closes the box; its repeats are the same press, not a new one for the
    # main menu, where Escape means Exit.
    b.click_in(MAIN, *centre(MENU_BUTTONS["About"]))
    b.wait("the About dialog", lambda: b.rect(ABOUT), STEP_TIMEOUT)
    s.away()
    s.stable(ABOUT)
    hold_key(b, "Escape", "Escape", 27, 30)
    b.wait("the About dialog to close", lambda: b.rect(ABOUT) is None, STEP_TIMEOUT)
    # The click comes after the key's repeats, so once it has opened a drill they have all been handled.
    assert b.rect(MAIN), "Escape held on the About box closed the main window too"
    s.open_screen("Phonetics", menu_title)
    assert "Redisplay Pelorin" not in s.statuses(), f"Escape held on the About box ended the tutor: {s.statuses()}"


def title_drag(s, title, dx, dy):
    """Drags a window by its title bar; its frame's [left, top] on the page after."""
    b = s.browser
    bar = b.frame(title)["bar"]
    x, y = bar[0] + 40, bar[1] + bar[3] / 2
    b.drag(x, y, x + dx, y + dy, steps=4)
    s.away()
    return b.frame(title)["bar"][:2]


def case_windows_reachable(s):
    """The main window dragged far off to the right and back, or off to the left and back, answers the drag
    back at once and stays in the page, also after Redisplay; the About box stays above it while it is dragged
    over it, and closing the box gives the main window the keyboard again."""
    b = s.browser
    s.start_to_menu()
    view = b.eval("document.documentElement.clientWidth")
    for dx, back in ((20000, -200), (-5000, 100)):
        before = title_drag(s, MAIN, dx, 0)
        after = title_drag(s, MAIN, back, 0)
        print(f"    dragged {dx:+} px: bar at x {before[0]:.0f}; then {back:+} px: at x {after[0]:.0f}")
        assert 0 <= before[0] <= view - 40, f"after {dx:+} px the title bar is at x {before[0]} (page {view})"
        assert abs(after[0] - before[0] - back) <= 2, f"the drag back by {back} px moved it {after[0] - before[0]}"
    s.browser.key("Escape", "Escape", 27)
    s.wait_status("Redisplay Pelorin")
    s.press_status()
    b.wait("the main window back", lambda: b.rect(MAIN), STEP_TIMEOUT)
    back = b.frame(MAIN)["bar"][:2]
    assert abs(back[0] - after[0]) <= 2 and 0 <= back[0] <= view - 40, f"redisplayed at {back}, left at {after}"
    s.away()
    s.stable(MAIN)

    b.click_in(MAIN, *centre(MENU_BUTTONS["About"]))
    b.wait("the About dialog", lambda: b.rect(ABOUT), STEP_TIMEOUT)
    s.stable(ABOUT)
    z = "[%s].map(function (t) { return +getComputedStyle(__pelorinTest.canvas(t).parentNode).zIndex; })"
    about = b.frame(ABOUT)["bar"]
    title_drag(s, MAIN, about[0] - b.frame(MAIN)["bar"][0], about[1] - b.frame(MAIN)["bar"][1] + 30)
    b.wait("the About box above the main window", lambda: (v := b.eval(z % f"'{ABOUT}', '{MAIN}'")) and v[0] > v[1],
           STEP_TIMEOUT)
    s.stable(ABOUT)
    assert b.eval(f"(function () {{ var r = __pelorinTest.canvas('{ABOUT}').getBoundingClientRect();"
                  f" return document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2)"
                  f" === __pelorinTest.canvas('{ABOUT}'); }})()"), "the main window covers the About box"
    s.shot("about-above")
    b.click_in(ABOUT, *centre(ABOUT_CLOSE))
    b.wait("the About dialog to close", lambda: b.rect(ABOUT) is None, STEP_TIMEOUT)
    # No click: the main window has the focus back, and the keyboard reaches it.
    b.wait("the main window to have the focus",
           lambda: b.eval(f"__pelorinTest.canvas('{MAIN}').parentNode.classList.contains('pelorin-active')"),
           STEP_TIMEOUT)
    s.browser.key("Escape", "Escape", 27)
    s.wait_status("Redisplay Pelorin", nth=2)


# Phones and tablets, emulated with their screens' CSS size and pixel ratio, driven by touch alone.
DEVICES = {"phone-portrait": (390, 844, 3), "phone-landscape": (844, 390, 3), "tablet": (820, 1180, 2)}
DRILLS = ("Phonetics", "Determinants", "Transliterate", "Vocabulary")


def in_view(s, title):
    """The window, title bar and all, lies wholly in the visible viewport, and the page has nothing to the side:
    it is no wider than the device's screen (a phone's browser widens its viewport to fit a wider page)."""
    b = s.browser
    view = b.eval("[innerWidth, innerHeight, document.documentElement.scrollWidth,"
                  " visualViewport.pageLeft, visualViewport.pageTop, visualViewport.scale]")
    width = DEVICES[s.name][0]
    assert view[0] == width, f"the viewport is {view[0]} px wide on a {width} px screen"
    r = b.rect(title)
    bar = b.frame(title)["bar"]
    top = bar[1] if bar else r[1]
    assert r[0] >= 0 and top >= 0 and r[0] + r[2] <= view[0] + 0.5 and r[1] + r[3] <= view[1] + 0.5, \
        f"'{title}' at {r[:4]} (bar top {top}) is not within the {view[0]} x {view[1]} viewport"
    assert view[2] <= view[0], f"the page is {view[2]} px wide in a {view[0]} px viewport"
    assert view[5] == 1 and view[3] == 0, f"the page was zoomed or scrolled sideways: {view}"
    return r


def sharp_edges(width, height, rgb, box):
    """Pixels of a crop (fractions of the frame) whose grey differs from the next one to the right or below by
    more than half the crop's range of greys (text against its background): the crisp edges of text."""
    x0, y0, x1, y1 = (int(box[0] * width), int(box[1] * height), int(box[2] * width), int(box[3] * height))

    def grey(x, y):
        i = 3 * (y * width + x)
        return (rgb[i] + rgb[i + 1] + rgb[i + 2]) / 3
    greys = [grey(x, y) for y in range(y0, y1) for x in range(x0, x1)]
    jump = (max(greys) - min(greys)) / 2
    return sum(1 for y in range(y0, y1 - 1) for x in range(x0, x1 - 1)
               if abs(grey(x, y) - grey(x + 1, y)) > jump or abs(grey(x, y) - grey(x, y + 1)) > jump)


def enlarged(width, height, rgb, factor):
    """A frame enlarged the way a browser stretches a canvas: linear between pixel centres."""
    w, h = width * factor, height * factor
    out = bytearray(w * h * 3)
    for y in range(h):
        sy = min(max((y + 0.5) / factor - 0.5, 0), height - 1)
        y0 = int(sy)
        y1, fy = min(y0 + 1, height - 1), sy - int(sy)
        for x in range(w):
            sx = min(max((x + 0.5) / factor - 0.5, 0), width - 1)
            x0 = int(sx)
            x1, fx = min(x0 + 1, width - 1), sx - int(sx)
            for c in range(3):
                top = rgb[3 * (y0 * width + x0) + c] * (1 - fx) + rgb[3 * (y0 * width + x1) + c] * fx
                bottom = rgb[3 * (y1 * width + x0) + c] * (1 - fx) + rgb[3 * (y1 * width + x1) + c] * fx
                out[3 * (y * w + x) + c] = int(top * (1 - fy) + bottom * fy + 0.5)
    return w, h, bytes(out)


def case_device(s):
    """A phone or tablet, by touch alone: the windows fit the viewport whole and draw at its pixel ratio; Start,
    every drill and back to the menu (leaving no pointed-at look behind the finger), an answer, the About box,
    Exit and Redisplay, a title bar dragged and a window resized with a finger; taps never zoom or scroll."""
    b = s.browser
    width, height, ratio = DEVICES[s.name]
    b.emulate(width, height, ratio)
    s.open_page()
    b.tap_in(PANEL, 0.5, 0.5)
    s.wait_status("Pelorin is Running", timeout=MENU_TIMEOUT)
    menu = s.stable(MAIN)
    r = in_view(s, MAIN)
    assert (r[4], r[5]) == (450 * ratio, 400 * ratio), f"the main window's canvas is {r[4]} x {r[5]} at ratio {ratio}"
    print(f"    main window shown at {r[2]:.0f} x {r[3]:.0f} CSS px in {width} x {height}")
    s.shot("menu")
    menu_title = b.digest(MAIN, MENU_TITLE)
    for drill in DRILLS:
        b.tap_in(MAIN, *centre(MENU_BUTTONS[drill]))
        b.wait(f"the {drill} drill", lambda: b.digest(MAIN, MENU_TITLE) not in (None, menu_title), STEP_TIMEOUT)
        s.stable(MAIN)
        assert b.dark(MAIN, DRILL_GLYPHS) > 100, f"the {drill} drill shows no glyphs"
        if drill == "Vocabulary":
            s.shot("drill")
            b.tap_in(MAIN, *centre(DRILL_CHOICES[0]))
            b.wait("the answer message", lambda: max(s.message()) > 15, STEP_TIMEOUT)
            b.wait("the message to clear", lambda: s.message() == (0, 0), STEP_TIMEOUT)
        b.tap_in(MAIN, *centre(DRILL_MAIN))
        b.wait("the main menu", lambda: b.digest(MAIN, MENU_TITLE) == menu_title, STEP_TIMEOUT)
        # The finger lifted from the drill's Main button, over the menu's About button: no pointed-at look stays.
        assert s.stable(MAIN) == menu, f"the menu after the {drill} drill looks unlike the menu first shown"

    b.tap_in(MAIN, *centre(MENU_BUTTONS["About"]))
    b.wait("the About dialog", lambda: b.rect(ABOUT), STEP_TIMEOUT)
    s.stable(ABOUT)
    in_view(s, ABOUT)
    s.shot("about")
    b.tap_in(ABOUT, *centre(ABOUT_CLOSE))
    b.wait("the About dialog to close", lambda: b.rect(ABOUT) is None, STEP_TIMEOUT)

    b.tap_in(MAIN, *centre(MENU_BUTTONS["Exit"]))
    s.wait_status("Redisplay Pelorin")
    b.wait("the main window to go", lambda: b.rect(MAIN) is None, STEP_TIMEOUT)
    b.tap_in(PANEL, 0.5, 0.5)
    s.wait_status("Pelorin is Running", nth=2)
    b.wait("the main window back", lambda: b.rect(MAIN), STEP_TIMEOUT)
    assert s.stable(MAIN) == menu, "the main window came back other than on the main menu"
    in_view(s, MAIN)

    # A finger drags the corner grip in, then the title bar down.
    corner = b.frame(MAIN)["corner"]
    x, y = corner[0] + corner[2] / 2, corner[1] + corner[3] / 2
    b.touch_drag(x, y, x - 40, y - 30)
    b.wait("the main window to shrink", lambda: b.rect(MAIN)[4] < 450 * ratio, STEP_TIMEOUT)
    s.stable(MAIN)
    assert b.eval("scrollY") == 0, "the taps scrolled the page"
    in_view(s, MAIN)
    s.shot("resized")
    bar = b.frame(MAIN)["bar"]
    b.touch_drag(bar[0] + 30, bar[1] + bar[3] / 2, bar[0] + 30, bar[1] + bar[3] / 2 + 12)
    moved = b.frame(MAIN)["bar"]
    assert abs(moved[1] - bar[1] - 12) <= 1, f"a 12 px drag moved the title bar from {bar[1]} to {moved[1]}"

    if ratio == 2:
        # Sharp text: the menu title drawn at ratio 2 against the ratio-1 frame stretched to the same size.
        sharp = b.rgb(MAIN)
        # The viewport changes a little too, so the page also hears a resize, as when a window moves screens.
        b.emulate(width - 20, height, 1)
        b.wait("the canvas at ratio 1", lambda: (r := b.rect(MAIN)) and r[4] * 2 == sharp[0], STEP_TIMEOUT)
        s.stable(MAIN)
        plain = b.rgb(MAIN)
        stretched = enlarged(*plain, 2)
        edges = sharp_edges(*sharp, MENU_TITLE), sharp_edges(*stretched, MENU_TITLE)
        print(f"    sharp edge pixels of the menu title: {edges[0]} drawn at ratio 2, {edges[1]} stretched")
        assert edges[0] > 1.5 * edges[1], f"the title drawn at ratio 2 is no sharper: {edges}"


# How long the tap storm lasts, and how many taps DevTools is handed at once. Before the page's thread
# stopped taking locks, the storm froze it for good within half a minute here.
STORM_SECONDS = 60
STORM_BURST = 40


def case_tap_storm(s):
    """Touch taps as fast as DevTools sends them, on a phone, for a minute: over the drills' buttons, their
    answers, Hint and Main, and the About box's button when it is up (never Exit). The page's thread never
    stops answering (the watcher fails the case with the threads' stacks if it does), and afterwards the
    tutor answers taps as before."""
    b = s.browser
    width, height, ratio = DEVICES["phone-portrait"]
    b.emulate(width, height, ratio)
    s.open_page()
    b.tap_in(PANEL, 0.5, 0.5)
    s.wait_status("Pelorin is Running", timeout=MENU_TIMEOUT)
    s.stable(MAIN)
    menu_title = b.digest(MAIN, MENU_TITLE)
    spots = ([centre(MENU_BUTTONS[d]) for d in DRILLS] + [centre(c) for c in DRILL_CHOICES] +
             [centre(DRILL_HINT), centre(DRILL_MAIN)])
    began = time.monotonic()
    taps = 0
    while time.monotonic() - began < STORM_SECONDS:
        about = b.rect(ABOUT)
        r = about or b.rect(MAIN)
        assert r, "the main window went away during the taps"
        calls = []
        for k in range(STORM_BURST):
            fx, fy = centre(ABOUT_CLOSE) if about else spots[(taps + k) % len(spots)]
            x, y = r[0] + fx * r[2], r[1] + fy * r[3]
            calls += [("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]}),
                      ("Input.dispatchTouchEvent", {"type": "touchMove", "touchPoints": [{"x": x + 2, "y": y + 1}]}),
                      ("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})]
        b.burst(calls)
        taps += STORM_BURST
    print(f"    {taps} taps in {time.monotonic() - began:.0f} s")
    # The program takes the page's input in order, so a new pixel ratio comes after every tap: once the main
    # window is drawn at it, the taps have all been handled. Then back to the phone's own. (The viewport
    # changes a little too, so that the page hears a resize and asks for the ratio.)
    b.wait("the page to hand every tap over", lambda: b.eval("PelorinPage.handOver.waiting()") == 0, MENU_TIMEOUT)
    for sentinel, narrower in ((ratio - 1, 10), (ratio, 0)):
        b.emulate(width - narrower, height, sentinel)
        b.wait(f"the main window at ratio {sentinel}", lambda: (r := b.rect(MAIN)) and r[4] == 450 * sentinel,
               STEP_TIMEOUT)
    # Back to the main menu, and into a drill: the tutor still answers.
    if b.rect(ABOUT):
        b.tap_in(ABOUT, *centre(ABOUT_CLOSE))
        b.wait("the About dialog to close", lambda: b.rect(ABOUT) is None, STEP_TIMEOUT)
    s.stable(MAIN)
    if b.digest(MAIN, MENU_TITLE) != menu_title:
        b.tap_in(MAIN, *centre(DRILL_MAIN))
        b.wait("the main menu", lambda: b.digest(MAIN, MENU_TITLE) == menu_title, STEP_TIMEOUT)
    s.stable(MAIN)
    b.tap_in(MAIN, *centre(MENU_BUTTONS["Vocabulary"]))
    b.wait("the Vocabulary drill", lambda: b.digest(MAIN, MENU_TITLE) not in (None, menu_title), STEP_TIMEOUT)
    s.stable(MAIN)
    assert b.dark(MAIN, DRILL_GLYPHS) > 100, "the drill shows no glyphs after the taps"
    s.shot("after")


MISSING_FILES = ("vocabulary.txt", "glyphs/A2.gif")
# The drill files in the main menu's order, from the tutor's drill table.
DRILL_FILES = tuple(subprocess.run([os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                                                 "drill-files.sh")],
                                   check=True, capture_output=True, text=True).stdout.split())
# The tutor's text files, which it asks the server for even when the pack holds them.
TEXT_FILES = ("glyphs/glyphs.txt", "introduction.txt", *DRILL_FILES)
# Whether the page is reading the lesson pack ahead of Start.
EARLY_PACK = "!!window.pelorinEarly && Object.keys(window.pelorinEarly).some(u => u.endsWith('/lessons.tar'))"

CASES = [
    ("status-button", case_status_button, ("--hold", "lessons.tar", "--hold", "glyphs/glyphs.txt")),
    ("drill-answers", case_drill_answers, ()),
    ("about-modal", case_about_is_modal, ()),
    ("leave-and-redisplay", case_leave_and_redisplay, ()),
    ("missing-files", case_missing_files, tuple(a for name in MISSING_FILES for a in ("--missing", name))),
    ("damaged-picture", case_damaged_picture, ("--damage", "bigring.gif")),
    ("cut-drill-file", case_cut_drill_file, ("--cut", "vocabulary.txt:3000")),
    ("plain-server", case_plain_server, ("--plain",)),
    ("desktop-layout", case_same_layout_as_desktop, ()),
    ("window-frame", case_window_frame, ()),
    ("page-layouts", case_page_layouts, ()),
    ("teacher-page", case_teacher_page, ()),
    ("hanging-pictures", case_hanging_pictures, ("--hang-pictures",)),
    ("long-glyph-list", case_long_glyph_list, ("--glyphs", "60000")),
    ("pack-is-a-copy", case_pack_is_a_copy, ()),
    ("gzip-bomb", case_gzip_bomb, ("--bomb-pictures",)),
    *((name, case_hostile_pack, row[0]) for name, row in HOSTILE_PACKS.items()),
    ("key-repeats", case_key_repeats, ()),
    ("windows-reachable", case_windows_reachable, ()),
    ("offline-and-changed-lesson", case_offline_and_changed_lesson, ()),
    *((name, case_device, ()) for name in DEVICES),
    ("tap-storm", case_tap_storm, ()),
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("site")
    parser.add_argument("out")
    parser.add_argument("--desktop-menu")
    parser.add_argument("--only", action="append")
    args = parser.parse_args()
    # Stopped from outside (a time limit), the running case still closes its browser and server.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    os.makedirs(args.out, exist_ok=True)
    failed = []
    for name, case, server_options in CASES:
        if args.only and name not in args.only:
            continue
        extra = ()
        if case is case_same_layout_as_desktop:
            if not args.desktop_menu:
                print(f"FAIL {name}: no desktop frame given (--desktop-menu)")
                failed.append(name)
                continue
            extra = (args.desktop_menu,)
        began = time.monotonic()
        s = None
        try:
            s = Session(args.site, args.out, name, server_options)
            case(s, *extra)
            if s.browser.exceptions:
                raise AssertionError(f"the page threw: {s.browser.exceptions[0]}")
            print(f"ok   {name} ({time.monotonic() - began:.1f} s)", flush=True)
        except Exception as e:  # every failure is reported, and the next case still runs
            failed.append(name)
            print(f"FAIL {name} ({time.monotonic() - began:.1f} s): {e}", flush=True)
            traceback.print_exc()
            if s is not None and s.browser is not None:
                try:
                    s.shot("failure")
                    print("    console:", *[t for _, t in s.browser.console[-15:]], sep="\n      ")
                except Exception:
                    pass
        finally:
            if s is not None:
                s.close()
    if failed:
        print("web tests FAILED:", ", ".join(failed))
        return 1
    print("web tests passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
