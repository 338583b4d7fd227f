// srt_bench generate FILE [BYTES]   writes a large SRT file (one- and two-line cues, Chinese
//                                    and ASCII mixed), deterministically
// srt_bench parse FILE [ROUNDS]     parses the bytes in memory ROUNDS times, prints MB/s
// srt_bench once FILE               reads and parses the file once, as the page does (in pieces)
//                                    (run under a parent that measures its peak memory)
// srt_bench idle                    does nothing: the floor for peak memory
#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "subtitles/srt_parser.h"

namespace {

const char* const kChinese[] = {"你好", "世界",   "我们",   "今天",   "学习",   "语言", "电影", "朋友", "时间", "问题",
                                "明天", "为什么", "没关系", "谢谢你", "对不起", "这个", "那个", "老师", "学生", "字幕"};
const char* const kWords[] = {"hello",  "world", "we", "learn",  "the",   "movie",  "tonight", "why",  "yes", "no",
                              "friend", "time",  "OK", "really", "sorry", "thanks", "lesson",  "word", "I",   "you"};

std::string timeCode(long long ms) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld,%03lld", ms / 3'600'000, ms / 60'000 % 60,
                  ms / 1000 % 60, ms % 1000);
    return buffer;
}

int generate(const char* path, long long bytes) {
    std::mt19937 random(20261215);
    auto pick = [&](int n) { return int(random() % n); };
    std::string out;
    out.reserve(bytes + 4096);
    long long ms = 0;
    long long index = 0;
    while (static_cast<long long>(out.size()) < bytes) {
        const long long start = ms + 200 + pick(800);
        const long long end = start + 800 + pick(3000);
        ms = end;
        out += std::to_string(++index) + "\n" + timeCode(start) + " --> " + timeCode(end) + "\n";
        const int lines = pick(2) + 1;
        for (int l = 0; l < lines; ++l) {
            if (pick(2)) {  // a Chinese line with an English word or two
                out += kChinese[pick(20)];
                out += kChinese[pick(20)];
                out += " ";
                out += kWords[pick(20)];
            } else {  // an English line with a Chinese word
                out += kWords[pick(20)];
                out += " ";
                out += kWords[pick(20)];
                out += ", ";
                out += kChinese[pick(20)];
            }
            out += "\n";
        }
        out += "\n";
    }
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::WriteOnly) || file.write(out.data(), qint64(out.size())) != qint64(out.size())) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return 1;
    }
    std::printf("%s: %.1f MB, %lld cues\n", path, out.size() / 1e6, index);
    return 0;
}

QByteArray readFile(const char* path) {
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

int parse(const char* path, int rounds) {
    const QByteArray bytes = readFile(path);
    // Wall time, and the CPU time of this process: on a busy machine the second one shows
    // what the parse itself costs.
    const auto cpuNow = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return t.tv_sec + t.tv_nsec / 1e9;
    };
    std::vector<double> wall, cpu;
    std::size_t cues = 0;
    for (int i = 0; i < rounds; ++i) {
        const auto begin = std::chrono::steady_clock::now();
        const double cpuBegin = cpuNow();
        const auto subtitles = app::parseSrt(std::string_view(bytes.constData(), bytes.size()));
        cpu.push_back(cpuNow() - cpuBegin);
        wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
        cues = subtitles.size();
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    const double mb = bytes.size() / 1e6;
    std::printf("parseSrt: %.1f MB, %zu cues, %d rounds\n", mb, cues, rounds);
    std::printf("  wall: best %.1f ms (%.0f MB/s), median %.1f ms (%.0f MB/s)\n", wall.front() * 1e3, mb / wall.front(),
                wall[wall.size() / 2] * 1e3, mb / wall[wall.size() / 2]);
    std::printf("  cpu:  best %.1f ms (%.0f MB/s), median %.1f ms (%.0f MB/s)\n", cpu.front() * 1e3, mb / cpu.front(),
                cpu[cpu.size() / 2] * 1e3, mb / cpu[cpu.size() / 2]);
    return 0;
}

int once(const char* path) {
    // As the page reads it: unbuffered, in pieces, within its 64 MiB limit.
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return 1;
    const auto subtitles = app::parseSrt(file, file.fileName(), 64LL * 1024 * 1024);
    std::printf("%zu cues\n", subtitles.size());
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    const std::string mode = argc > 1 ? argv[1] : "";
    try {
        if (mode == "generate" && argc >= 3) return generate(argv[2], argc > 3 ? std::atoll(argv[3]) : 50'000'000);
        if (mode == "parse" && argc >= 3) return parse(argv[2], argc > 3 ? std::atoi(argv[3]) : 7);
        if (mode == "once" && argc >= 3) return once(argv[2]);
        if (mode == "idle") return 0;
    } catch (const app::SrtParseError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::fprintf(stderr, "usage: srt_bench generate|parse|once FILE | idle\n");
    return 2;
}
