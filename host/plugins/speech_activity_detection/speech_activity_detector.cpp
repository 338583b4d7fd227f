#include "speech_activity_detector.h"

#include <tessa/channels/speech_activity.h>
#include <webrtc/modules/audio_processing/include/audio_processing.h>
#include <webrtc/modules/interface/module_common_types.h>

#include <algorithm>
#include <cstring>

#include "speech_activity_failure.h"

namespace errors = tessa::channels::speech_activity::error;

namespace host::speech_activity {

namespace {

// The most demanding of the four likelihoods. On espeak-ng phrases over white, pink and brown
// noise, faint to loud, it found 93 to 99% of the spoken frames and called 3 to 12% of the silence
// speech, nearly all of that its hang-over after a phrase; the laxer likelihoods called up to 15,
// 24 and 40% of it speech. For matching subtitles to the sound, noise taken for speech does more
// harm than a syllable missed.
constexpr auto kLikelihood = webrtc::VoiceDetection::kVeryLowLikelihood;

}  // namespace

VoiceDetector::VoiceDetector() : _frame(std::make_unique<webrtc::AudioFrame>()) {
    webrtc::Config config;
    // Enabled by default in this version; only the voice detection is wanted.
    config.Set<webrtc::ExperimentalAgc>(new webrtc::ExperimentalAgc(false));
    _processing.reset(webrtc::AudioProcessing::Create(config));
    webrtc::VoiceDetection* detection = _processing ? _processing->voice_detection() : nullptr;
    if (!detection || detection->Enable(true) != webrtc::AudioProcessing::kNoError ||
        detection->set_likelihood(kLikelihood) != webrtc::AudioProcessing::kNoError ||
        detection->set_frame_size_ms(10) != webrtc::AudioProcessing::kNoError)
        throw Failure(errors::kUnreadable, QStringLiteral("the voice detector cannot be set up"));
    _frame->sample_rate_hz_ = kSampleRate;
    _frame->num_channels_ = 1;
    _frame->samples_per_channel_ = kFrameSamples;
}

VoiceDetector::~VoiceDetector() = default;

void VoiceDetector::push(const std::int16_t* samples, int count, QByteArray& activity) {
    while (count > 0) {
        const int taken = std::min(count, kFrameSamples - _filled);
        std::memcpy(_frame->data_ + _filled, samples, taken * sizeof(std::int16_t));
        _filled += taken;
        samples += taken;
        count -= taken;
        if (_filled == kFrameSamples) detect(activity);
    }
}

void VoiceDetector::finish(QByteArray& activity) {
    if (_filled == 0) return;
    std::fill(_frame->data_ + _filled, _frame->data_ + kFrameSamples, std::int16_t(0));
    detect(activity);
}

void VoiceDetector::detect(QByteArray& activity) {
    _filled = 0;
    // The frame's shape is set again each time: nothing promises that processing leaves it be.
    _frame->sample_rate_hz_ = kSampleRate;
    _frame->num_channels_ = 1;
    _frame->samples_per_channel_ = kFrameSamples;
    if (_processing->ProcessStream(_frame.get()) != webrtc::AudioProcessing::kNoError)
        throw Failure(errors::kUnreadable, QStringLiteral("the voice detector refused the sound"));
    activity.append(_processing->voice_detection()->stream_has_voice() ? '\1' : '\0');
}

}  // namespace host::speech_activity
