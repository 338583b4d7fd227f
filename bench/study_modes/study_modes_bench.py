"""The study modes on the real page and engine. Makes a 1080p H.264 video with sound (30 fps, a
keyframe every 2 s, each frame's number written as a band of white boxes) with ffmpeg in a
temporary folder, then runs study_modes_bench on it, each measurement in a process of its own:
the stop at every cue (20 cues, the engine's stop and, side by side, a pause from the position
reports), then slow plays (a 10-s cue at normal and at half speed).
Usage: study_modes_bench.py BIN_DIR"""
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # the source tree stays clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from frame_number_band import frame_number_filters  # noqa: E402

SECONDS = 56
FPS = 30


def make_media(folder):
    path = os.path.join(folder, "study_modes1080.MP4")
    subprocess.run(["ffmpeg", "-v", "error", "-y",
                    "-f", "lavfi", "-i", f"testsrc2=size=1920x1080:rate={FPS}:duration={SECONDS}",
                    "-f", "lavfi", "-i", f"sine=frequency=440:duration={SECONDS}",
                    "-vf", frame_number_filters(),
                    "-c:v", "libx264", "-preset", "veryfast", "-g", str(2 * FPS), "-keyint_min", str(2 * FPS),
                    "-sc_threshold", "0", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", "-f", "mp4", path],
                   check=True)
    return path


def main():
    bin_dir = sys.argv[1] if len(sys.argv) > 1 and sys.argv[1] else "build/bin"
    binary = os.path.join(bin_dir, "study_modes_bench")
    with tempfile.TemporaryDirectory(prefix="tessa-study-modes-bench-") as folder:
        media = make_media(folder)
        env = dict(os.environ, TESSA_AUDIO_NULL="1")
        if "DISPLAY" not in env:
            env.setdefault("QT_QPA_PLATFORM", "offscreen")
        for name in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"):
            path = os.path.join(folder, name.lower())
            os.makedirs(path, exist_ok=True)
            env[name] = path
        for mode in ("stops", "slow"):
            out = subprocess.run([binary, mode, media, str(FPS)], env=env, capture_output=True, text=True,
                                 timeout=900)
            sys.stdout.write(out.stdout)
            sys.stdout.flush()
            if out.returncode != 0:
                sys.exit(f"study_modes_bench {mode} failed ({out.returncode}):\n{out.stderr[-3000:]}")


if __name__ == "__main__":
    main()
