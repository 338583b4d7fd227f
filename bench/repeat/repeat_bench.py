"""Repeats of a cue: the engine with its standby core side by side with libmpv alone. Makes two
1080p H.264 videos (24 fps, keyframes 2 s and 10 s apart, each frame's number written as a band of
white boxes) with ffmpeg in a temporary folder, then runs each measurement in a process of its own:
libmpv alone repeating 10 cues three times, the engine doing the same, and the engine's plain
playback of the same spans (no seek, so no standby core).
Usage: repeat_bench.py BIN_DIR"""
import os
import re
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # the source tree stays clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from frame_number_band import frame_number_filters  # noqa: E402

SECONDS = 44
FPS = 24


def make_media(folder, gop):
    # REPEAT_BENCH_MEDIA names a folder that keeps the videos between runs.
    folder = os.environ.get("REPEAT_BENCH_MEDIA", folder)
    path = os.path.join(folder, f"repeat1080_gop{gop}.MP4")
    if os.path.exists(path):
        return path
    subprocess.run(["ffmpeg", "-v", "error", "-y",
                    "-f", "lavfi", "-i", f"testsrc2=size=1920x1080:rate={FPS}:duration={SECONDS}",
                    "-f", "lavfi", "-i", f"sine=frequency=440:duration={SECONDS}",
                    "-vf", frame_number_filters(),
                    "-c:v", "libx264", "-preset", "veryfast", "-g", str(gop), "-keyint_min", str(gop),
                    "-sc_threshold", "0", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", "-f", "mp4", path],
                   check=True)
    return path


def run(binary, mode, media, env):
    out = subprocess.run([binary, mode, media, str(FPS)], env=env, capture_output=True, text=True, timeout=900)
    if out.returncode != 0:
        sys.exit(f"repeat_bench {mode} failed ({out.returncode}):\n{out.stderr[-3000:]}")
    return out.stdout.splitlines()


def field(lines, prefix, name):
    for line in lines:
        if line.startswith(prefix):
            m = re.search(rf"{name}=([\d.-]+)", line)
            if m:
                return float(m.group(1))
    return float("nan")


def main():
    bin_dir = sys.argv[1] if len(sys.argv) > 1 and sys.argv[1] else "build/bin"
    binary = os.path.join(bin_dir, "repeat_bench")
    with tempfile.TemporaryDirectory(prefix="tessa-repeat-bench-") as folder:
        env = dict(os.environ, TESSA_AUDIO_NULL="1")
        if "DISPLAY" not in env:
            env.setdefault("QT_QPA_PLATFORM", "offscreen")
        for name in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"):
            path = os.path.join(folder, name.lower())
            os.makedirs(path, exist_ok=True)
            env[name] = path
        # REPEAT_BENCH_GAPS picks keyframe gaps in seconds (default "2 10").
        gaps = [int(g) for g in os.environ.get("REPEAT_BENCH_GAPS", "2 10").split()]
        for gop in (g * FPS for g in gaps):
            media = make_media(folder, gop)
            print(f"== keyframes {gop // FPS} s apart (1080p, {FPS} fps, 10 cues of 1 s, three plays each)")
            floor = run(binary, "floor-repeat", media, env)
            engine = run(binary, "engine-repeat", media, env)
            plain = run(binary, "engine-plain", media, env)
            for line in floor + engine + plain:
                print(line)
            for play in (1, 2, 3):
                tag = f" play{play} "
                f = [l for l in floor if tag in l]
                e = [l for l in engine if tag in l]
                print(f"play {play}: first frame median engine {field(e, 'engine', 'median_ms'):.1f} ms vs libmpv alone "
                      f"{field(f, 'floor', 'median_ms'):.1f} ms; shown engine {field(e, 'engine', 'median'):.1f} % "
                      f"vs {field(f, 'floor', 'median'):.1f} %")
            repeat_cpu = field(engine, "engine repeat", "median")
            plain_cpu = field(plain, "engine plain", "median")
            print(f"CPU of a three-play repeat: engine {repeat_cpu:.3f} s, libmpv alone "
                  f"{field(floor, 'floor repeat', 'median'):.3f} s, plain playback {plain_cpu:.3f} s; "
                  f"engine repeat / plain = {repeat_cpu / plain_cpu:.2f} (goal <= 1.6)")
            print(f"peak memory: engine repeat {field(engine, 'engine repeat', 'peak_rss_mb'):.1f} MB, engine without "
                  f"standby (plain) {field(plain, 'engine plain', 'peak_rss_mb'):.1f} MB, libmpv alone "
                  f"{field(floor, 'floor repeat', 'peak_rss_mb'):.1f} MB (goal: engine repeat - plain <= 150)")


if __name__ == "__main__":
    main()
