"""The video engine side by side with the floor (libmpv driven directly, same options,
same software rendering at 600 x 338). Makes its own 1080p H.264 media with ffmpeg in a
temporary folder, runs each measurement in fresh processes of both programs, prints figures.
Usage: video_bench.py BIN_DIR"""
import os
import re
import subprocess
import sys
import tempfile

SECONDS = 24  # 20 s of playback plus room for the seek targets
OPENS = 20


def make_media(folder):
    path = os.path.join(folder, "bench1080.MP4")
    subprocess.run(["ffmpeg", "-v", "error", "-y",
                    "-f", "lavfi", "-i", f"testsrc2=size=1920x1080:rate=30:duration={SECONDS}",
                    "-f", "lavfi", "-i", f"sine=frequency=440:duration={SECONDS}",
                    "-c:v", "libx264", "-preset", "veryfast", "-g", "60", "-keyint_min", "60", "-sc_threshold", "0",
                    "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", "-f", "mp4", path], check=True)
    return path


def run(binary, mode, media):
    env = dict(os.environ, TESSA_AUDIO_NULL="1")
    out = subprocess.run([binary, mode, media, str(SECONDS)], env=env, capture_output=True, text=True, timeout=600)
    lines = [l for l in out.stdout.splitlines() if l.startswith(("engine", "floor"))]
    if not lines:
        sys.exit(f"{binary} {mode} printed nothing:\n{out.stderr[-2000:]}")
    return lines


def line(lines, what):
    return next((l for l in lines if f" {what} " in l), "")


def field(line, name):
    m = re.search(rf"{name}=([\d.]+)", line)
    return float(m.group(1)) if m else float("nan")


def main():
    bin_dir = sys.argv[1] if len(sys.argv) > 1 else "build/bin"
    engine = os.path.join(bin_dir, "video_bench_engine")
    floor = os.path.join(bin_dir, "video_bench_floor")
    with tempfile.TemporaryDirectory(prefix="tessa-video-bench-") as folder:
        media = make_media(folder)
        results = {}
        for mode in ("open", "seek", "play"):
            # Floor first, then the engine, for each measurement.
            results[mode] = (run(floor, mode, media), run(engine, mode, media))
            for printed in results[mode][0] + results[mode][1]:
                print(printed)
        f, e = results["open"]
        ratio = field(line(e, "open_to_first_frame"), "median_ms") / field(line(f, "open_to_first_frame"), "median_ms")
        print(f"open to first frame (opens 2-{OPENS}): engine/floor median = {ratio:.2f} (goal <= 1.2)")
        first_e, first_f = field(line(e, "first_open_to_first_frame"), "ms"), field(line(f, "first_open_to_first_frame"), "ms")
        print(f"first open to first frame: engine {first_e:.1f} ms, floor {first_f:.1f} ms, engine/floor = {first_e / first_f:.2f}")
        f, e = results["seek"]
        print(f"exact seek to frame: engine/floor median = {field(e[-1], 'median_ms') / field(f[-1], 'median_ms'):.2f} (goal <= 1.2)")
        f, e = results["play"]
        fp, ep = line(f, "play"), line(e, "play")
        print(f"20 s playback CPU: engine/floor = {field(ep, 'cpu_s') / field(fp, 'cpu_s'):.2f} (goal <= 1.3)")
        print(f"peak memory: engine - floor = {field(ep, 'peak_rss_mb') - field(fp, 'peak_rss_mb'):.1f} MB (goal <= 60)")
        print(f"UI thread per painted frame: engine {field(ep, 'ui_ms_per_frame'):.2f} ms, floor {field(fp, 'ui_ms_per_frame'):.2f} ms")
        print(f"idle CPU while paused: engine {field(line(e, 'paused_idle'), 'cpu_ms_per_s'):.2f} ms/s, "
              f"floor {field(line(f, 'paused_idle'), 'cpu_ms_per_s'):.2f} ms/s")

if __name__ == "__main__":
    main()
