#pragma once

#include <QByteArray>
#include <cstdint>
#include <memory>

#include "speech_activity_decoder.h"

namespace webrtc {
class AudioProcessing;
class AudioFrame;
}  // namespace webrtc

namespace host::speech_activity {

// Whether someone speaks, every 10 ms of 16 kHz mono sound, by the voice detection of WebRTC's
// audio processing (and nothing else of it). It adapts to the sound it has heard, so one
// detector follows one stretch of sound from its start.
class VoiceDetector {
public:
    static constexpr int kFrameSamples = kSampleRate / 100;

    VoiceDetector();
    ~VoiceDetector();
    VoiceDetector(const VoiceDetector&) = delete;
    VoiceDetector& operator=(const VoiceDetector&) = delete;

    // Appends to `activity` one byte (1 speech, 0 not) for each 10 ms completed by `samples`;
    // what is left over waits for the next call.
    void push(const std::int16_t* samples, int count, QByteArray& activity);
    // Completes a waiting partial frame with silence and appends its byte.
    void finish(QByteArray& activity);

private:
    void detect(QByteArray& activity);

    std::unique_ptr<webrtc::AudioProcessing> _processing;
    std::unique_ptr<webrtc::AudioFrame> _frame;
    int _filled = 0;
};

}  // namespace host::speech_activity
