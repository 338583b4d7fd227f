// Decoded frames made 16 kHz mono and placed on the file's time, on frames made here: each lands
// where its own timestamp says, whatever came before it.
#include "speech_activity_frames.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace {

using host::speech_activity::FrameConverter;

constexpr AVRational kTimeBase{1, 48000};
constexpr int kUnset = std::numeric_limits<int>::min();

struct FrameRecipe {
    std::int64_t pts;  // in kTimeBase; AV_NOPTS_VALUE for none
    int rate = 48000;
    int channels = 2;
    int samples = 960;  // 20 ms at 48 kHz
    std::int16_t value = 0;
    bool converted = true;
};

struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

// A frame of interleaved 16-bit samples that all hold `value`.
std::unique_ptr<AVFrame, FrameFreer> makeFrame(const FrameRecipe& recipe) {
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    if (!frame) return frame;
    frame->format = AV_SAMPLE_FMT_S16;
    frame->sample_rate = recipe.rate;
    frame->nb_samples = recipe.samples;
    av_channel_layout_default(&frame->ch_layout, recipe.channels);
    if (av_frame_get_buffer(frame.get(), 0) < 0) return nullptr;
    auto* data = reinterpret_cast<std::int16_t*>(frame->data[0]);
    std::fill(data, data + std::size_t(recipe.samples) * recipe.channels, recipe.value);
    frame->pts = frame->best_effort_timestamp = recipe.pts;
    return frame;
}

struct Case {
    const char* name;
    std::vector<FrameRecipe> frames;
};

class PlacedFrames : public ::testing::TestWithParam<Case> {};

TEST_P(PlacedFrames, LandWhereTheirTimestampsSay) {
    FrameConverter converter(kTimeBase, 0);
    converter.expect(0);
    std::vector<int> timeline(16000, kUnset);  // one second at 16 kHz
    const FrameConverter::Placed place = [&](std::int64_t at, const std::int16_t* samples, int count) {
        for (int i = 0; i < count; ++i)
            if (at + i >= 0 && at + i < std::int64_t(timeline.size())) timeline[std::size_t(at + i)] = samples[i];
    };
    for (const FrameRecipe& recipe : GetParam().frames) {
        const auto frame = makeFrame(recipe);
        ASSERT_TRUE(frame);
        EXPECT_EQ(converter.convert(frame.get(), place), recipe.converted) << recipe.pts;
    }
    converter.flush(place);

    // The middle of each frame, at 16 kHz, holds its value (the resampler smooths only the edges).
    std::int64_t next = 0;
    for (const FrameRecipe& recipe : GetParam().frames) {
        if (!recipe.converted) continue;
        const std::int64_t at = recipe.pts == AV_NOPTS_VALUE ? next : recipe.pts / 3;
        const std::int64_t middle = at + std::int64_t(recipe.samples) * 16000 / recipe.rate / 2;
        next = at + std::int64_t(recipe.samples) * 16000 / recipe.rate;
        if (middle >= std::int64_t(timeline.size())) continue;
        SCOPED_TRACE(recipe.value);
        ASSERT_NE(timeline[std::size_t(middle)], kUnset);
        EXPECT_NEAR(timeline[std::size_t(middle)], recipe.value, 0.02 * recipe.value);
    }
}

// Where a frame was lost or skipped, nothing is placed: the decoder fills it with silence.
TEST(PlacedFramesAround, ALostFrameLeavesItsOwnTimeEmpty) {
    FrameConverter converter(kTimeBase, 0);
    std::vector<int> timeline(16000, kUnset);
    const FrameConverter::Placed place = [&](std::int64_t at, const std::int16_t* samples, int count) {
        for (int i = 0; i < count; ++i)
            if (at + i >= 0 && at + i < std::int64_t(timeline.size())) timeline[std::size_t(at + i)] = samples[i];
    };
    for (const FrameRecipe& recipe : {FrameRecipe{0, 48000, 2, 960, 1000}, FrameRecipe{960, 48000, 2, 960, 2000},
                                      FrameRecipe{2880, 48000, 2, 960, 3000}}) {
        const auto frame = makeFrame(recipe);
        ASSERT_TRUE(frame);
        ASSERT_TRUE(converter.convert(frame.get(), place));
    }
    EXPECT_EQ(timeline[640 + 160], kUnset);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, PlacedFrames,
    ::testing::Values(
        Case{"steady", {{0, 48000, 2, 960, 1000}, {960, 48000, 2, 960, 2000}, {1920, 48000, 2, 960, 3000}}},
        Case{"oneLost", {{0, 48000, 2, 960, 1000}, {960, 48000, 2, 960, 2000}, {2880, 48000, 2, 960, 3000}}},
        Case{"manyLost", {{0, 48000, 2, 960, 1000}, {960, 48000, 2, 960, 2000}, {24000, 48000, 2, 960, 3000}}},
        // More channels than any resampler takes: that frame is skipped, the next placed.
        Case{"oddLayoutInTheMiddle",
             {{0, 48000, 2, 960, 1000}, {960, 48000, 65, 960, 2000, false}, {1920, 48000, 2, 960, 3000}}},
        Case{"noRate", {{0, 48000, 2, 960, 1000}, {960, 0, 2, 960, 2000, false}, {1920, 48000, 2, 960, 3000}}},
        Case{"rateChangesMidway", {{0, 48000, 2, 960, 1000}, {960, 48000, 2, 960, 2000}, {2880, 44100, 1, 882, 3000}}},
        Case{"withoutTimestamps",
             {{AV_NOPTS_VALUE, 48000, 2, 960, 1000},
              {AV_NOPTS_VALUE, 48000, 2, 960, 2000},
              {AV_NOPTS_VALUE, 48000, 2, 960, 3000}}},
        // A crafted timestamp far beyond any sound: placed there, with no overflow on the way.
        Case{"farTimestamp",
             {{0, 48000, 2, 960, 1000}, {std::numeric_limits<std::int64_t>::max() / 2, 48000, 2, 960, 2000}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
