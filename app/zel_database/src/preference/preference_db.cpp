/*
 * Stores and reads settings whose type is known only at run time. The type held by a QVariant
 * picks the matching getter or setter of the key-value store, and a type that fits none ends in
 * PreferenceTypeError. updateVideoKey() chains the pieces: getData() reads the list,
 * videoKeyWith() reorders it and saveData() writes it back.
 */
#include "zel_database/src/preference/preference_db.h"

#include <tessa/engine/unawaited.h>

#include "platform/key_value_store.h"

namespace app {

PreferenceTypeError::PreferenceTypeError() : std::runtime_error("类型异常") {}

namespace {

enum class Kind { integer, text, list, other };

// Only the exact types listed count: a bool, a double or an unsigned integer falls to other. A
// QVariantList passes here whatever it holds; textList() checks its elements.
Kind kindOf(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
            return Kind::integer;
        case QMetaType::QString:
            return Kind::text;
        case QMetaType::QStringList:
        case QMetaType::QVariantList:
            return Kind::list;
        default:
            return Kind::other;
    }
}

// A list of texts to store, or none when the value is not one.
std::optional<QStringList> textList(const QVariant& value) {
    if (value.typeId() == QMetaType::QStringList) return value.toStringList();
    if (value.typeId() != QMetaType::QVariantList) return std::nullopt;
    QStringList list;
    for (const QVariant& element : value.toList()) {
        // One element that is not a text rejects the whole list, so a list of "a" and 1 gives none
        // instead of turning 1 into "1".
        if (element.typeId() != QMetaType::QString) return std::nullopt;
        list.append(element.toString());
    }
    return list;
}

template <typename T>
QVariant orNone(const std::optional<T>& value) {
    // An invalid QVariant keeps an absent key apart from a stored 0 or empty text.
    return value ? QVariant::fromValue(*value) : QVariant();
}

}  // namespace

QCoro::Task<QVariant> ZelPreferenceDBManager::getData(QString key, QVariant defaultValue) {
    KeyValueStore* store = co_await KeyValueStore::getInstance();
    switch (kindOf(defaultValue)) {
        case Kind::integer:
            co_return orNone(store->getInt(key));
        case Kind::text:
            co_return orNone(store->getString(key));
        case Kind::list:
            co_return orNone(store->getStringList(key));
        case Kind::other:
            break;
    }
    throw PreferenceTypeError();
}

QCoro::Task<> ZelPreferenceDBManager::saveData(QString key, QVariant value) {
    KeyValueStore* store = co_await KeyValueStore::getInstance();
    const Kind kind = kindOf(value);
    if (kind == Kind::integer) {
        // An int is widened here, so both integer types are stored alike.
        co_await store->setInt(key, value.toLongLong());
        co_return;
    }
    if (kind == Kind::text) {
        co_await store->setString(key, value.toString());
        co_return;
    }
    // Lists and unsupported kinds both arrive here; the latter yield none and throw before any
    // write.
    const std::optional<QStringList> list = textList(value);
    if (!list) throw PreferenceTypeError();
    co_await store->setStringList(key, *list);
}

QCoro::Task<> ZelPreferenceDBManager::removeData(QString key) {
    KeyValueStore* store = co_await KeyValueStore::getInstance();
    tessa::unawaited(store->remove(key));
}

QStringList videoKeyWith(const QVariant& storedList, const QString& name) {
    QStringList list = storedList.toStringList();
    if (!storedList.isValid() || list.isEmpty()) return QStringList{name};
    // Removes the first match only, which is enough while the list holds no duplicates: a, b, c
    // with a becomes b, c, a.
    list.removeOne(name);
    list.append(name);
    return list;
}

// The name is taken by value because the coroutine still needs it after the wait, when a caller's
// reference might be gone.
QCoro::Task<> updateVideoKey(QString name) {
    const QVariant stored = co_await ZelPreferenceDBManager::getData(preference_keys::videoKey, QStringList());
    tessa::unawaited(ZelPreferenceDBManager::saveData(preference_keys::videoKey, videoKeyWith(stored, name)));
}

void ZelPreferenceDBManager::onSaveFailed(QObject* context, std::function<void(const QString& reason)> listener) {
    KeyValueStore::onWriteFailed(context, std::move(listener));
}

void ZelPreferenceDBManager::onReadFailed(QObject* context, std::function<void(const QString& reason)> listener) {
    KeyValueStore::onReadFailed(context, std::move(listener));
}

}  // namespace app
