"""Study precision on the real engine. Makes a 1080p H.264 video (30 fps, a keyframe every
2 s, each frame's number written as a band of white boxes) with ffmpeg in a temporary folder,
then runs study_bench on it: taps on 30 cues against the engine's own exact seek, one run.
Usage: study_bench.py BIN_DIR"""
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # the source tree stays clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from frame_number_band import make_study_video, private_environment  # noqa: E402

SECONDS = 64
FPS = 30


def main():
    bin_dir = sys.argv[1] if len(sys.argv) > 1 and sys.argv[1] else "build/bin"
    binary = os.path.join(bin_dir, "study_bench")
    with tempfile.TemporaryDirectory(prefix="tessa-study-bench-") as folder:
        media = make_study_video(os.path.join(folder, "study1080.MP4"), SECONDS, FPS)
        env = private_environment(folder)
        out = subprocess.run([binary, media, str(FPS)], env=env, capture_output=True, text=True, timeout=900)
        sys.stdout.write(out.stdout)
        if out.returncode != 0:
            sys.exit(f"study_bench failed ({out.returncode}):\n{out.stderr[-3000:]}")


if __name__ == "__main__":
    main()
