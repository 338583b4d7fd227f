#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <stdexcept>

namespace app {

// A value or default of a kind the store does not keep; the message is "类型异常".
class PreferenceTypeError : public std::runtime_error {
public:
    PreferenceTypeError();
};

// Typed access to the persistent key-value store, the only way the system reaches it.
// The kind is chosen from the value passed: an integer (int, qint64), a text (QString)
// or a list of texts (QStringList, or a QVariantList of texts).
class ZelPreferenceDBManager {
public:
    // The stored value of the kind `defaultValue` selects (qint64, QString or QStringList),
    // or an invalid QVariant when the key is absent: the default only selects the kind.
    // Fails with PreferenceTypeError for a default of any other kind (any list qualifies).
    static QCoro::Task<QVariant> getData(QString key, QVariant defaultValue);

    // Completes when the store has taken the value. Fails with PreferenceTypeError, touching
    // nothing, for a value of any other kind.
    static QCoro::Task<> saveData(QString key, QVariant value);

    // Completes once the removal has been requested.
    static QCoro::Task<> removeData(QString key);

    // Calls `listener` with the reason each time the store could not save to disk what it was
    // given, while `context` lives. saveData has completed by then: the value stays readable
    // until the application ends, but is lost with it.
    static void onSaveFailed(QObject* context, std::function<void(const QString& reason)> listener);
    // Calls `listener` with the reason when the stored settings could not all be read at the
    // first read, while `context` lives: some values were left out, or the whole file was set
    // aside and the store started empty.
    static void onReadFailed(QObject* context, std::function<void(const QString& reason)> listener);
};

// The keys the system keeps in the store.
namespace preference_keys {

// Text: the base name of the video last imported or opened from the records sheet.
inline const QString clickKey = QStringLiteral("click_key");
// List of texts: the base names of imported videos, most recently imported last.
inline const QString videoKey = QStringLiteral("video_key");

// The per-video key holding the number of the cue last clicked: "click_key_" followed by the
// video's base name.
inline QString clickKeyFor(const QString& baseName) {
    return QStringLiteral("click_key_") + baseName;
}

}  // namespace preference_keys

// The "video_key" rule: with no list or an empty one, a list of just `name`; otherwise
// `name` moved to (or appended at) the end, so each name appears once.
QStringList videoKeyWith(const QVariant& storedList, const QString& name);

// The import's update of "video_key": reads the list and waits, then stores it updated
// with `name` without waiting for the write.
QCoro::Task<> updateVideoKey(QString name);

}  // namespace app
