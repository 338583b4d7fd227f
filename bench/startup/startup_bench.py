#!/usr/bin/env python3
"""Start-up time: from process start to the window shown, TessaHost against a bare Qt program.

Runs both side by side (interleaved), 10 times each, and prints the medians and their ratio.
Usage: startup_bench.py BIN_DIR   (run it under xvfb-run, or it uses the offscreen platform)
"""
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

RUNS = 10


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

    host, bare = [], []
    for _ in range(RUNS):
        bare.append(time_to_shown([os.path.join(bin_dir, "bare_window")], b"shown", env))
        host.append(time_to_shown([os.path.join(bin_dir, "TessaHost")], b"tessa.window: shown", env))
    host_ms, bare_ms = statistics.median(host) * 1000, statistics.median(bare) * 1000
    print(f"platform: {env['QT_QPA_PLATFORM']}, runs: {RUNS}")
    print(f"bare Qt window   median {bare_ms:7.1f} ms  (min {min(bare)*1000:.1f}, max {max(bare)*1000:.1f})")
    print(f"TessaHost        median {host_ms:7.1f} ms  (min {min(host)*1000:.1f}, max {max(host)*1000:.1f})")
    print(f"ratio            {host_ms / bare_ms:.2f}x  (goal: at most 1.5x)")


if __name__ == "__main__":
    main()
