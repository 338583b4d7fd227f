// Settings that cannot be saved: the page tells the user once, the first time a write fails,
// instead of losing every change without a word; later failures go to the console only.
#include <tessa/channels/key_value_store.h>
#include <tessa/engine/event_stream.h>

#include "cue_fixture.h"

namespace cue_testing {
namespace {

class SaveFailure : public CueTest {
protected:
    static void failWrite(const QString& reason) {
        tessa::EventSink(tessa::channels::key_value_store::kEvents)
            .send(QVariantMap{{QStringLiteral("writeFailed"), reason}});
    }
};

TEST_F(SaveFailure, TheFirstFailedWriteIsShownAndTheNextAreNot) {
    EXPECT_TRUE(message().isEmpty());
    failWrite(QStringLiteral("Permission denied"));
    ASSERT_TRUE(runUntil([&] { return !message().isEmpty(); }));
    EXPECT_EQ(message(), QStringLiteral("设置无法保存: Permission denied"));
    const QPointer<QWidget> first = window->currentMessage();

    failWrite(QStringLiteral("No space left on device"));
    drainEvents();
    EXPECT_EQ(window->currentMessage(), first.data()) << "a second message for the same trouble";
}

}  // namespace
}  // namespace cue_testing
