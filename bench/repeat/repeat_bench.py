"""Repeats of a cue: the engine with its standby cores side by side with libmpv alone. Makes two
1080p H.264 videos (24 fps, keyframes 2 s and 10 s apart, each frame's number written as a band of
white boxes) with ffmpeg in a temporary folder, then runs each measurement in a process of its own,
at each keyframe gap: 15 taps on cues at random places and 15 on cues late in a keyframe gap (three
plays each, as the page's repeat does them, the engine told of the plays to come and of the next
cue); a study of 20 consecutive cues, each tapped in turn as Right does; and the engine's plain
playback of the study's spans (no seek, so no standby core).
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


def run(binary, mode, media, gap, env, placement=None):
    args = [binary, mode, media, str(FPS), str(gap)] + ([placement] if placement else [])
    out = subprocess.run(args, env=env, capture_output=True, text=True, timeout=900)
    if out.returncode != 0:
        sys.exit(f"repeat_bench {mode} failed ({out.returncode}):\n{out.stderr[-3000:]}")
    return out.stdout.splitlines()


def field(lines, tag, name):
    for line in lines:
        if tag in line:
            m = re.search(rf"{name}=([\d.-]+)", line)
            if m:
                return float(m.group(1))
    return float("nan")


def compare(engine, floor, what):
    for play in (1, 2, 3):
        tag = f" play{play} "
        print(f"{what} play {play}: request to the start frame painted, engine median "
              f"{field(engine, tag, 'median_ms'):.1f} ms, max {field(engine, tag, 'max_ms'):.1f} ms "
              f"(start frame first {field(engine, tag, 'exact'):.0f} times), libmpv alone median "
              f"{field(floor, tag, 'median_ms'):.1f} ms, max {field(floor, tag, 'max_ms'):.1f} ms; cue shown engine "
              f"{field(engine, tag, 'median'):.1f} % (min {field(engine, tag, 'min'):.1f} %)")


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
        for gap in gaps:
            media = make_media(folder, gap * FPS)
            print(f"== keyframes {gap} s apart (1080p, {FPS} fps, cues of 1 s, three plays each)")
            for placement in ("random", "late"):
                floor = run(binary, "floor-taps", media, gap, env, placement)
                engine = run(binary, "engine-taps", media, gap, env, placement)
                for line in floor + engine:
                    print(line)
                compare(engine, floor, f"{placement} taps")
            floor = run(binary, "floor-study", media, gap, env)
            engine = run(binary, "engine-study", media, gap, env)
            plain = run(binary, "engine-plain", media, gap, env)
            for line in floor + engine + plain:
                print(line)
            compare(engine, floor, "20-cue study")
            study_cpu = field(engine, "engine-study total", "cpu_s")
            plain_cpu = field(plain, "engine-plain total", "cpu_s")
            print(f"20-cue study CPU: engine {study_cpu:.2f} s, libmpv alone "
                  f"{field(floor, 'floor-study total', 'cpu_s'):.2f} s, plain playback {plain_cpu:.2f} s; "
                  f"engine / plain = {study_cpu / plain_cpu:.2f} (goal <= 1.8)")
            study_mb = field(engine, "engine-study total", "peak_rss_mb")
            plain_mb = field(plain, "engine-plain total", "peak_rss_mb")
            print(f"peak memory: engine study {study_mb:.1f} MB, engine alone (plain) {plain_mb:.1f} MB, "
                  f"difference {study_mb - plain_mb:.1f} MB (goal <= 200); libmpv alone "
                  f"{field(floor, 'floor-study total', 'peak_rss_mb'):.1f} MB")


if __name__ == "__main__":
    main()
