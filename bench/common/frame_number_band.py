"""The band of frame numbers drawn into the benchmarks' generated videos: a black band across the
top of the 1080p picture with one box per bit of the frame's number, white when the bit is set.
The programs read it back with bench::kFrameNumberBand (bench/common/bench_common.h) through
testing_support::readFrameNumber; the layout here and there is the same, box for box."""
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
