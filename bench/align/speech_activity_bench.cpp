// speech_activity_bench [FILM]
//
// The speech activity of a two-hour film's sound: FFmpeg's decoding and WebRTC's voice detection
// timed apart, the whole analysis in one pass and in two halves at once, the peak memory each
// adds, and the second analysis, from the cache. Without FILM it makes one, once (three espeak-ng
// phrases looped over pink noise; AAC 128 kb/s, 48 kHz stereo, with a 32×32 picture), in
// $TESSA_BENCH_MEDIA or /tmp/tessa-bench-media. Run it alone: it times the machine's two cores.
#include <time.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <vector>

#include "speech_activity_analysis.h"
#include "speech_activity_decoder.h"
#include "speech_activity_detector.h"
#include "speech_activity_parts.h"

namespace {

namespace speech = host::speech_activity;

// A two-hour film is 7200 s. The noise, the picture and the output are all cut to this length, as
// the looped speech has no end of its own. A film already in the media folder is returned as it
// is, whatever this says.
constexpr int kFilmSeconds = 2 * 3600;

// Finds the line that starts with `field` and takes the first word after it: "VmRSS:   40960 kB"
// gives 40960. The colon belongs in `field`, or the number would not parse. Gives -1 when the file
// can't be opened or has no such line.
long statusKb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLong();
    return -1;
}

// The peak resident memory starts again from what is resident now.
void resetPeak() {
    // If this can't be opened, nothing is reported and VmHWM keeps its earlier peak, so the next
    // figure may include memory used before it.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

// Counts the CPU time of all threads of this process, so work spread over two threads can use more
// CPU seconds than wall seconds.
double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// Starts the first argument as the program, with no shell between, so the phrases and filter
// graphs need no quoting. Waits without a time limit; a program that can't be started, crashes or
// exits with another code than 0 gives false. Its error output goes straight to ours.
bool run(const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(arguments.first(), arguments.mid(1));
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Gives the film's path, or an empty string as soon as one of the programs fails, which main takes
// as having no film.
QString makeFilm() {
    const QString folder = qEnvironmentVariableIsSet("TESSA_BENCH_MEDIA") ? qEnvironmentVariable("TESSA_BENCH_MEDIA")
                                                                          : QStringLiteral("/tmp/tessa-bench-media");
    const QString film = folder + QStringLiteral("/film2h.mp4");
    if (QFileInfo::exists(film)) return film;
    QDir().mkpath(folder);
    std::printf("making %s (a few minutes, once)\n", qPrintable(film));
    QTemporaryDir work;
    const char* const phrases[][2] = {{"en", "The quick brown fox jumps over the lazy dog."},
                                      {"cmn", "你好，我们今天学习中文。"},
                                      {"en", "Please repeat after me, one more time."}};
    QStringList inputs;
    for (int i = 0; i < 3; ++i) {
        const QString wav = work.filePath(QStringLiteral("p%1.wav").arg(i));
        if (!run({"espeak-ng", "-v", phrases[i][0], "-w", wav, QString::fromUtf8(phrases[i][1])})) return {};
        inputs << "-i" << wav;
    }
    // One 15-second round: the phrases at 1, 5 and 11 s.
    const QString round = work.filePath(QStringLiteral("round.wav"));
    // The delays are in milliseconds. normalize=0 keeps each phrase at its own level instead of
    // scaling it down for the number of inputs, and apad fills the round with silence up to 15 s,
    // so that 480 rounds make the two hours.
    if (!run(QStringList{"ffmpeg", "-v", "error", "-y"}
             << inputs << "-filter_complex"
             << "[0]adelay=1000:all=1[a];[1]adelay=5000:all=1[b];[2]adelay=11000:all=1[c];"
                "[a][b][c]amix=inputs=3:normalize=0,apad=whole_dur=15"
             << "-ar"
             << "48000"
             << "-ac"
             << "2" << round))
        return {};
    const QString seconds = QString::number(kFilmSeconds);
    // Input 0 is the round, 1 the noise, 2 the picture. -stream_loop applies to the input that
    // follows it, so it must stay before the round's -i. The mix ends with the noise, the shorter
    // of its two inputs.
    if (!run({"ffmpeg",
              "-v",
              "error",
              "-y",
              "-stream_loop",
              "-1",
              "-i",
              round,
              "-f",
              "lavfi",
              "-i",
              "anoisesrc=color=pink:amplitude=0.02:sample_rate=48000:seed=3:duration=" + seconds,
              "-f",
              "lavfi",
              "-i",
              "color=c=gray:s=32x32:r=1:d=" + seconds,
              "-filter_complex",
              "[1]aformat=channel_layouts=stereo[n];[0][n]amix=inputs=2:normalize=0:duration=shortest[a]",
              "-map",
              "2:v",
              "-map",
              "[a]",
              "-c:v",
              "libx264",
              "-preset",
              "ultrafast",
              "-c:a",
              "aac",
              "-b:a",
              "128k",
              "-t",
              seconds,
              film}))
        return {};
    return film;
}

struct Figures {
    double seconds;
    double cpuSeconds;
    // The peak during the work less what was resident before it, in kB.
    long extraPeakKb;
};

// The order matters: resident memory is read first, then the peak is reset, then the clocks start.
// The braces evaluate left to right, so wall time is taken before the status file is read. With
// 40960 kB before and a peak of 61440 kB, the extra is 20480 kB, printed as 20 MB.
template <typename Work>
Figures measure(Work work) {
    const long before = statusKb("VmRSS:");
    resetPeak();
    const double cpu = processCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    work();
    return {timer.nsecsElapsed() / 1e9, processCpuSeconds() - cpu, statusKb("VmHWM:") - before};
}

void print(const char* what, const Figures& figures, double soundSeconds) {
    std::printf("%-40s %7.2f s  (%5.0fx real time, %6.2f s CPU)  peak +%ld MB\n", what, figures.seconds,
                soundSeconds / figures.seconds, figures.cpuSeconds, figures.extraPeakKb / 1024);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QString film = argc > 1 ? QString::fromLocal8Bit(argv[1]) : makeFilm();
    if (film.isEmpty()) {
        std::fprintf(stderr, "no film\n");
        return 1;
    }
    // Nothing here sets it; the decoder and the analysis take a flag to watch.
    std::atomic_bool cancelled = false;
    double soundSeconds = 0;
    {
        // Only asked for its length in samples, and closed with this block, before anything is
        // measured.
        const speech::AudioDecoder probe(film, cancelled);
        soundSeconds = double(probe.declaredLength()) / speech::kSampleRate;
    }
    std::printf("%s: %.0f s of sound\n", qPrintable(film), soundSeconds);

    // FFmpeg alone: decoded, mixed to mono and resampled to 16 kHz, and dropped.
    const Figures decoding = measure([&] {
        // Built inside the measured work, so opening the film counts too.
        speech::AudioDecoder decoder(film, cancelled);
        decoder.decode(0, -1, [](const std::int16_t*, int) {});
    });
    print("decoding (one thread)", decoding, soundSeconds);

    // WebRTC alone, on ten minutes of the film's sound held in memory.
    std::vector<std::int16_t> tenMinutes;
    {
        speech::AudioDecoder decoder(film, cancelled);
        // At 16 kHz this is 9.6 million samples, about 19 MB. They are gathered before the timer
        // starts, so that decoding stays out of the detector's time.
        decoder.decode(0, 600 * speech::kSampleRate, [&](const std::int16_t* samples, int count) {
            tenMinutes.insert(tenMinutes.end(), samples, samples + count);
        });
    }
    QByteArray detected;
    const Figures detecting = measure([&] {
        speech::VoiceDetector detector;
        detector.push(tenMinutes.data(), int(tenMinutes.size()), detected);
    });
    // Uses the samples really held, as a film may be shorter than ten minutes. The last figure
    // scales up to the whole film: 3 s for 600 s of sound makes 36 s for 7200 s.
    std::printf("%-40s %7.2f s  (%5.0fx real time; %.2f us a frame; %.1f s for the film)\n",
                "voice detection (one thread, 10 min)", detecting.seconds,
                tenMinutes.size() / double(speech::kSampleRate) / detecting.seconds,
                detecting.seconds / detected.size() * 1e6,
                detecting.seconds * soundSeconds / (tenMinutes.size() / double(speech::kSampleRate)));
    tenMinutes = {};

    QByteArray onePass, halves;
    speech::DetectionOptions one;
    one.parts = 1;
    print("whole analysis, one pass", measure([&] { onePass = speech::detectSpeech(film, cancelled, one); }),
          soundSeconds);
    print("whole analysis, two halves at once", measure([&] { halves = speech::detectSpeech(film, cancelled); }),
          soundSeconds);
    qsizetype differing = 0;
    // Compares only the frames both have; a difference in length shows in the two frame counts
    // instead.
    for (qsizetype i = 0; i < std::min(onePass.size(), halves.size()); ++i) differing += onePass[i] != halves[i];
    std::printf("frames: %lld (one pass) %lld (halves), %lld differ; speech in %.1f%%\n", (long long)onePass.size(),
                (long long)halves.size(), (long long)differing, 100.0 * onePass.count('\1') / onePass.size());

    // Through the cache, as the plug-in analyses: the first time detected and written, then read.
    QTemporaryDir cacheFolder;
    // A new temporary folder, so the first analysis can't find an entry from an earlier run.
    const speech::ActivityCache cache(cacheFolder.path());
    const QString library = speech::detectionLibraryBesideTheProgram();
    speech::Analysis first, second;
    print("analysis into an empty cache",
          measure([&] { first = speech::analyseSpeechActivity(film, cache, library, cancelled); }), soundSeconds);
    // Must come after the first analysis, which fills the cache.
    const Figures cached = measure([&] { second = speech::analyseSpeechActivity(film, cache, library, cancelled); });
    std::printf("%-40s %7.1f ms  from cache: %s, same bytes: %s, entry %lld bytes\n", "second analysis",
                cached.seconds * 1e3, second.fromCache ? "yes" : "NO", second.activity == first.activity ? "yes" : "NO",
                (long long)QFileInfo(cache.fileFor(QDir::cleanPath(QFileInfo(film).absoluteFilePath()))).size());
    return 0;
}
