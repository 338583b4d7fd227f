#!/usr/bin/env python3
"""Start-up time: from process start to the window shown, TessaHost against two bare Qt programs:
an empty window (no font is loaded), and a window with the same Chinese texts as the player's
first screen (the CJK font is loaded).

The three are started interleaved (bare, text, host, bare, ...), RUNS times each, in ROUNDS
rounds; each round prints its medians and both ratios, so the spread between rounds shows how
steady the figures are. The last line gives the medians over every run.
Usage: startup_bench.py BIN_DIR [ROUNDS [RUNS]]   (under xvfb-run, or on the offscreen platform)
"""
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROUNDS = 5
RUNS = 15


def time_to_shown(command, marker, env):
    start = time.perf_counter()
    process = subprocess.Popen(command, stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, env=env)
    try:
        for line in process.stderr:
            if marker in line:
                return time.perf_counter() - start
        raise RuntimeError(f"{command[0]} ended without showing its window")
    finally:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()


def main():
    bin_dir = sys.argv[1]
    home = tempfile.mkdtemp(prefix="tessa-bench-")
    env = dict(os.environ)
    env.setdefault("QT_QPA_PLATFORM", "xcb" if env.get("DISPLAY") else "offscreen")
    env.update({
        "XDG_DATA_HOME": os.path.join(home, "data"),
        "XDG_CONFIG_HOME": os.path.join(home, "config"),
        "XDG_RUNTIME_DIR": os.path.join(home, "run"),
        "QT_LOGGING_RULES": "tessa.window.debug=true",
    })
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)

    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else ROUNDS
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else RUNS
    bare_cmd = [os.path.join(bin_dir, "bare_window")]
    text_cmd = [os.path.join(bin_dir, "bare_window"), "text"]
    host_cmd = [os.path.join(bin_dir, "TessaHost")]
    print(f"platform: {env['QT_QPA_PLATFORM']}, {rounds} rounds of {runs} interleaved starts each")
    print(f"{'round':>5} {'empty ms':>9} {'text ms':>9} {'host ms':>9} {'host/empty':>11} {'host/text':>10}")
    everything = {"bare": [], "text": [], "host": []}
    for r in range(rounds):
        times = {"bare": [], "text": [], "host": []}
        for _ in range(runs):
            times["bare"].append(time_to_shown(bare_cmd, b"shown", env))
            times["text"].append(time_to_shown(text_cmd, b"shown", env))
            times["host"].append(time_to_shown(host_cmd, b"tessa.window: shown", env))
        medians = {k: statistics.median(v) * 1000 for k, v in times.items()}
        print(f"{r + 1:>5} {medians['bare']:9.1f} {medians['text']:9.1f} {medians['host']:9.1f} "
              f"{medians['host'] / medians['bare']:10.2f}x {medians['host'] / medians['text']:9.2f}x")
        for k in everything:
            everything[k] += times[k]
    m = {k: statistics.median(v) * 1000 for k, v in everything.items()}
    print(f"{'all':>5} {m['bare']:9.1f} {m['text']:9.1f} {m['host']:9.1f} "
          f"{m['host'] / m['bare']:10.2f}x {m['host'] / m['text']:9.2f}x")
    print("goals: host/text at most 1.2x (host/empty for reference: the CJK font alone is most of that gap)")
    shutil.rmtree(home, ignore_errors=True)

if __name__ == "__main__":
    main()
