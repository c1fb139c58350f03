#!/usr/bin/env python3
"""Every start figure beside its target, measured in one run, so that the ratios compare like with like.

    start_figures.py NATIVE_BUILD SITE [RUNS]     (run through bench/start_figures.sh, which gives it a display)

Each figure comes from the measurement that already exists for it, run from here: the desktop stand-alone
start and the bare two-window SDL2 program from startup_bench (process start to the painted main menu),
pelorin-host and the web page's first and repeat visits from web_bench.py (the press on Start to the main
menu's first frame), the repaint against a plain copy from platform_bench at screen ratios 1 and 3. The
desktop and web starts are measured twice: on the whole machine, then with this process and everything it
starts pinned to two cores (what taskset -c does), the web also with Chromium's CPU throttling at 4x (a
mid-range phone). The desktop stand-alone start is the web's reference. Medians of RUNS (at least 7);
exits 0 once every figure is measured, met or not (figures, not a test).
"""
import json
import os
import re
import statistics
import subprocess
import sys

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import web_bench  # noqa: E402

CONTENT = os.path.join(HERE, "..", "content")
PHONE_SLOWDOWN = 4
PINNED_CORES = 2
MIN_RUNS = 7

# (figure, upper limit of the ratio)
TARGETS = {
    "repeat": ("web Start to menu, repeat visit / desktop stand-alone start", 1.0),
    "first": ("web Start to menu, first visit / desktop stand-alone start", 1.25),
    "host": ("pelorin-host / desktop stand-alone start", 1.2),
    "bare": ("desktop stand-alone start / bare two-window SDL2 program", 1.25),
    "repaint": ("BM_FullRepaint / BM_PlainCopy", 5.5),
}


def desktop_starts(build, runs):
    """startup_bench's medians in ms: the tutor with the bundled pack, and the bare SDL2 program."""
    out = subprocess.run([os.path.join(build, "bench", "startup_bench"), os.path.join(build, "shell", "pelorin"),
                          CONTENT, str(runs)], capture_output=True, text=True)
    rows = dict(re.findall(r"^(bundled pack|bare SDL2, two windows)\s+([\d.]+)", out.stdout, re.M))
    if len(rows) != 2:
        raise RuntimeError(f"startup_bench gave no figures:\n{out.stdout}{out.stderr}")
    return float(rows["bundled pack"]), float(rows["bare SDL2, two windows"])


def web_starts(site, runs, cpu_slowdown=None):
    """Start to menu in ms of the first and the repeat visits, one fresh browser each run."""
    log = os.path.join(os.environ.get("TMPDIR", "/tmp"), f"start_figures_{os.getpid()}.log")
    try:
        visits = [web_bench.web_run(site, log, offline=False, cpu_slowdown=cpu_slowdown) for _ in range(runs)]
    finally:
        if os.path.exists(log):
            os.remove(log)
    return [v[0][1] * 1000 for v in visits], [v[1][1] * 1000 for v in visits]


def repaint_ratios(build, runs):
    """BM_FullRepaint's ratio to a plain copy of the window at each screen ratio, the median of runs."""
    out = subprocess.run([os.path.join(build, "bench", "platform_bench"), "--benchmark_filter=^BM_FullRepaint/",
                          f"--benchmark_repetitions={runs}", "--benchmark_format=json"],
                         capture_output=True, text=True)
    try:
        found = json.loads(out.stdout)["benchmarks"]
    except (ValueError, KeyError):
        raise RuntimeError(f"platform_bench gave no figures:\n{out.stdout}{out.stderr}")
    by_scale = {}
    for b in found:
        if b.get("run_type") == "iteration" and "ratio_to_plain_copy" in b:
            scale = int(re.search(r"scale:(\d+)", b["run_name"]).group(1))
            by_scale.setdefault(scale, []).append((b["ratio_to_plain_copy"], b["plain_copy_us"]))
    if not by_scale:
        raise RuntimeError(f"platform_bench reported no ratio:\n{out.stdout}{out.stderr}")
    return {scale: (statistics.median(r for r, _ in runs_), statistics.median(c for _, c in runs_))
            for scale, runs_ in by_scale.items()}


def spread(values):
    return f"median {statistics.median(values):6.1f} ms (min {min(values):.1f}, max {max(values):.1f}, n={len(values)})"


def main():
    build, site = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 9
    host = os.path.join(build, "tools", "pelorin-host")
    allowed = sorted(os.sched_getaffinity(0))
    pinned = set(allowed[:PINNED_CORES])
    print(f"Start figures: medians of {runs} runs each, all in this run; {len(allowed)} cores, "
          f"pinned runs on cores {','.join(map(str, sorted(pinned)))}")
    if runs < MIN_RUNS:
        print(f"  (the targets are for medians of at least {MIN_RUNS} runs)")

    # The whole machine.
    desk, bare = desktop_starts(build, runs)
    hosted = [web_bench.desktop_run(host, site) * 1000 for _ in range(runs)]
    first, repeat = web_starts(site, runs)
    repaint = repaint_ratios(build, runs)
    # Two cores, for this process and all it starts from here on, Chromium included.
    os.sched_setaffinity(0, pinned)
    desk2, bare2 = desktop_starts(build, runs)
    first2, repeat2 = web_starts(site, runs)
    first4, repeat4 = web_starts(site, runs, PHONE_SLOWDOWN)
    os.sched_setaffinity(0, allowed)

    print()
    print(f"{'desktop stand-alone, start to painted menu:':58} {desk:6.1f} ms; 2 cores {desk2:6.1f} ms"
          "   (the web's reference)")
    print(f"{'bare two-window SDL2 program, start to painted windows:':58} {bare:6.1f} ms; 2 cores {bare2:6.1f} ms")
    for label, values in (("pelorin-host, Start to menu (loopback server)", hosted),
                          ("web, first visit, Start to menu", first), ("web, repeat visit, Start to menu", repeat),
                          ("web, first visit, 2 cores", first2), ("web, repeat visit, 2 cores", repeat2),
                          (f"web, first visit, 2 cores, CPU throttled {PHONE_SLOWDOWN}x", first4),
                          (f"web, repeat visit, 2 cores, CPU throttled {PHONE_SLOWDOWN}x", repeat4)):
        print(f"{label + ':':58} {spread(values)}")
    for scale, (_, copy_us) in sorted(repaint.items()):
        print(f"{f'plain copy of the window at scale {scale}:':58} {copy_us:6.1f} us")

    rows = [
        ("repeat", "", statistics.median(repeat) / desk),
        ("first", "", statistics.median(first) / desk),
        ("repeat", ", both on 2 cores", statistics.median(repeat2) / desk2),
        ("first", ", both on 2 cores", statistics.median(first2) / desk2),
        ("repeat", f", both on 2 cores, web CPU throttled {PHONE_SLOWDOWN}x", statistics.median(repeat4) / desk2),
        ("first", f", both on 2 cores, web CPU throttled {PHONE_SLOWDOWN}x", statistics.median(first4) / desk2),
        ("host", "", statistics.median(hosted) / desk),
        ("bare", "", desk / bare),
        ("bare", ", both on 2 cores", desk2 / bare2),
    ] + [("repaint", f", scale {scale}", ratio) for scale, (ratio, _) in sorted(repaint.items())]
    width = max(len(TARGETS[key][0] + condition) for key, condition, _ in rows)
    print()
    print(f"{'figure':{width}} {'ratio':>6}  target")
    for key, condition, ratio in rows:
        name, limit = TARGETS[key]
        print(f"{name + condition:{width}} {ratio:6.2f}  <= {limit:<5} {'met' if ratio <= limit else 'MISSED'}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
