#pragma once

#include <tessa/channels/key_value_store.h>
#include <tessa/engine/method_channel.h>

#include <QTemporaryDir>

#include "key_value_store_plugin.h"

namespace testing_support {

// Serves App's store channel with one real store plug-in for the whole program, over a file of
// its own: App loads its copy of the store once per process. Returns that plug-in.
inline host::KeyValueStorePlugin* installStorePlugin() {
    static QTemporaryDir dir;
    static auto* plugin = new host::KeyValueStorePlugin(dir.filePath("settings.json"), nullptr);
    tessa::ChannelRegistry::instance().setHandler(
        tessa::channels::key_value_store::kName,
        [](const tessa::MethodCall& call, const tessa::MethodResult& result) { plugin->handle(call, result); });
    return plugin;
}

}  // namespace testing_support
