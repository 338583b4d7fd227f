"""The band of frame numbers drawn into the benchmarks' generated videos: a black band across the
top of the 1080p picture with one box per bit of the frame's number, white when the bit is set.
The programs read it back with bench::kFrameNumberBand (bench/common/bench_common.h) through
testing_support::readFrameNumber; the layout here and there is the same, box for box. Also the
video the study benchmarks make with it, and the private environment they run their programs in."""
import os
import subprocess

BITS = 12
WIDTH = 1920
BOX_PITCH = 160
HEIGHT = 180


def frame_number_filters():
    """The ffmpeg filters that draw the band, each box a pitch wide less a margin of an eighth."""
    margin = BOX_PITCH // 8
    band = [f"drawbox=x=0:y=0:w={WIDTH}:h={HEIGHT}:color=black:t=fill"]
    for b in range(BITS):
        band.append(f"drawbox=x={b * BOX_PITCH + margin}:y={margin}:w={BOX_PITCH - 2 * margin}:"
                    f"h={HEIGHT - 2 * margin}:color=white:t=fill:enable='gt(bitand(n\\,{1 << b})\\,0)'")
    return ",".join(band)


def make_study_video(path, seconds, fps):
    """A 1080p H.264 video with a 440 Hz sound track, a keyframe every 2 s and the band of frame
    numbers, as the study benchmarks play it."""
    subprocess.run(["ffmpeg", "-v", "error", "-y",
                    "-f", "lavfi", "-i", f"testsrc2=size=1920x1080:rate={fps}:duration={seconds}",
                    "-f", "lavfi", "-i", f"sine=frequency=440:duration={seconds}",
                    "-vf", frame_number_filters(),
                    "-c:v", "libx264", "-preset", "veryfast", "-g", str(2 * fps), "-keyint_min", str(2 * fps),
                    "-sc_threshold", "0", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", "-f", "mp4", path],
                   check=True)
    return path


def private_environment(folder):
    """The environment a benchmark's program runs in: null audio, the offscreen platform when
    there is no display, and XDG folders of its own inside `folder`."""
    env = dict(os.environ, TESSA_AUDIO_NULL="1")
    if "DISPLAY" not in env:
        env.setdefault("QT_QPA_PLATFORM", "offscreen")
    for name in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"):
        path = os.path.join(folder, name.lower())
        os.makedirs(path, exist_ok=True)
        env[name] = path
    return env
