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
from frame_number_band import make_study_video, private_environment  # noqa: E402

SECONDS = 56
FPS = 30


def main():
    bin_dir = sys.argv[1] if len(sys.argv) > 1 and sys.argv[1] else "build/bin"
    binary = os.path.join(bin_dir, "study_modes_bench")
    with tempfile.TemporaryDirectory(prefix="tessa-study-modes-bench-") as folder:
        media = make_study_video(os.path.join(folder, "study_modes1080.MP4"), SECONDS, FPS)
        env = private_environment(folder)
        for mode in ("stops", "slow"):
            out = subprocess.run([binary, mode, media, str(FPS)], env=env, capture_output=True, text=True,
                                 timeout=900)
            sys.stdout.write(out.stdout)
            sys.stdout.flush()
            if out.returncode != 0:
                sys.exit(f"study_modes_bench {mode} failed ({out.returncode}):\n{out.stderr[-3000:]}")


if __name__ == "__main__":
    main()
