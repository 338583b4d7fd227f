#pragma once

#include <mpv/client.h>

#include <QByteArray>
#include <QtGlobal>

namespace host::mpv {

// The options every core of the engine is made with, before mpv_initialize. Header-only so that
// the benchmarks' baseline drives libmpv with exactly these: with other options it would
// measure something else.
inline void setEngineOptions(mpv_handle* core) {
    const char* options[][2] = {
        {"vo", "libmpv"},
        {"keep-open", "yes"},  // the end pauses on the last frame
        {"hr-seek", "yes"},    // seeks land on the exact target
        {"pause", "yes"},      // nothing plays before the controller says so
        // A slower or faster speed keeps the voice at its pitch (mpv's default, stated here so
        // that nothing else turns it off).
        {"audio-pitch-correction", "yes"},
        // The file's content must not make the engine read other files or the network: no user
        // configuration or scripts, no playlists, only the MP4 demuxer, only local files.
        {"config", "no"},
        {"load-scripts", "no"},
        {"ytdl", "no"},
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"osc", "no"},
        {"sub-auto", "no"},
        {"audio-file-auto", "no"},
        {"demuxer", "lavf"},
        {"demuxer-lavf-format", "mp4"},
        {"demuxer-lavf-o", "protocol_whitelist=file"},
        {"hwdec", "no"},
        {"terminal", "no"},
    };
    for (const auto& [name, value] : options) mpv_set_option_string(core, name, value);
    // Tests and benchmarks run where there is no sound card.
    if (qEnvironmentVariable("TESSA_AUDIO_NULL") == QLatin1String("1")) mpv_set_option_string(core, "ao", "null");
}

}  // namespace host::mpv
