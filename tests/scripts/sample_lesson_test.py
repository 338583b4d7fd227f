"""The sample lesson: scripts/make-sample-lesson writes a video whose sound speaks each cue within
the cue's own times, and is silent between them, and a subtitle file of its cues.
Usage: sample_lesson_test.py SCRIPT"""
import array
import math
import os
import subprocess
import sys
import re
import tempfile

TIMES = re.compile(r"(\d+):(\d+):(\d+),(\d+) --> (\d+):(\d+):(\d+),(\d+)")


def cues_of(text):
    """(index, start, end, text) of each cue, times in seconds."""
    cues = []
    for block in text.strip().split("\n\n"):
        lines = block.split("\n")
        m = TIMES.fullmatch(lines[1])
        assert m, f"no times in {block!r}"
        h1, m1, s1, ms1, h2, m2, s2, ms2 = map(int, m.groups())
        cues.append((int(lines[0]), h1 * 3600 + m1 * 60 + s1 + ms1 / 1000, h2 * 3600 + m2 * 60 + s2 + ms2 / 1000,
                     "\n".join(lines[2:])))
    return cues


def rms(samples):
    return math.sqrt(sum(s * s for s in samples) / len(samples)) if samples else 0.0


def main():
    script = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="tessa-sample-test-") as folder:
        subprocess.run([script, folder], check=True, stdout=subprocess.DEVNULL)
        video = os.path.join(folder, "Sample lesson.MP4")
        with open(os.path.join(folder, "Sample lesson.srt"), encoding="utf-8") as f:
            cues = cues_of(f.read())
        assert len(cues) == 12, f"{len(cues)} cues"
        assert [c[0] for c in cues] == list(range(1, 13))
        assert any("火车站" in c[3] for c in cues)
        rate = 16000
        raw = subprocess.run(["ffmpeg", "-v", "error", "-i", video, "-vn", "-ac", "1", "-ar", str(rate),
                              "-f", "s16le", "-"], check=True, capture_output=True).stdout
        pcm = array.array("h", raw)
        seconds = len(pcm) / rate
        assert seconds >= cues[-1][2], f"the sound ends at {seconds:.2f} s"

        def span(a, b):
            return pcm[int(a * rate):int(b * rate)]

        previous_end = 0.0
        quietest_cue = math.inf
        loudest_gap = 0.0
        for index, start, end, _ in cues:
            assert start >= previous_end and end > start, f"cue {index} at {start}-{end}"
            quietest_cue = min(quietest_cue, rms(span(start, end)))
            # Between cues, away from their edges (the encoder smears a few milliseconds).
            if start - previous_end > 0.2:
                loudest_gap = max(loudest_gap, rms(span(previous_end + 0.08, start - 0.08)))
            previous_end = end
        print(f"quietest cue rms {quietest_cue:.0f}, loudest gap rms {loudest_gap:.0f}")
        assert quietest_cue > 300, "a cue is silent"
        assert loudest_gap * 10 < quietest_cue, "speech outside the cues"


if __name__ == "__main__":
    main()
