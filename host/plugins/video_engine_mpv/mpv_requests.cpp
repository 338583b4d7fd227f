/*
 * Sends asynchronous commands and property accesses to mpv under a unique id, and runs the
 * matching callback when the reply event comes back. The senders share add(), which stores the
 * callback before the request leaves; answer() looks it up by the id that mpv returns as
 * reply_userdata.
 */
#include "mpv_requests.h"

#include <mpv/client.h>

#include <vector>

namespace host::mpv {

// The pointer leads into the event's own data, so read it within the callback and don't keep it.
const double* Reply::number() const {
    return !failed() && format == MPV_FORMAT_DOUBLE && data ? static_cast<const double*>(data) : nullptr;
}

const qint64* Reply::integer() const {
    return !failed() && format == MPV_FORMAT_INT64 && data ? static_cast<const qint64*>(data) : nullptr;
}

quint64 MpvRequests::add(Then then) {
    const quint64 id = _next++;
    // A request without a callback still uses up an id but leaves no entry; answer() then consumes
    // its reply silently.
    if (then) _waiting.emplace(id, std::move(then));
    return id;
}

quint64 MpvRequests::command(mpv_handle* core, std::initializer_list<const char*> args, Then then) {
    std::vector<const char*> argv(args);
    // mpv reads the arguments up to a null pointer.
    argv.push_back(nullptr);
    const quint64 id = add(std::move(then));
    mpv_command_async(core, id, argv.data());
    return id;
}

quint64 MpvRequests::getProperty(mpv_handle* core, const char* name, int format, Then then) {
    const quint64 id = add(std::move(then));
    mpv_get_property_async(core, id, name, mpv_format(format));
    return id;
}

quint64 MpvRequests::setFlag(mpv_handle* core, const char* name, bool value, Then then) {
    const quint64 id = add(std::move(then));
    // MPV_FORMAT_FLAG is an int, not a bool. mpv copies the value during the call, so a local is
    // enough.
    int flag = value ? 1 : 0;
    mpv_set_property_async(core, id, name, MPV_FORMAT_FLAG, &flag);
    return id;
}

quint64 MpvRequests::setText(mpv_handle* core, const char* name, const char* value, Then then) {
    const quint64 id = add(std::move(then));
    mpv_set_property_async(core, id, name, MPV_FORMAT_STRING, &value);
    return id;
}

quint64 MpvRequests::setNumber(mpv_handle* core, const char* name, double value, Then then) {
    const quint64 id = add(std::move(then));
    mpv_set_property_async(core, id, name, MPV_FORMAT_DOUBLE, &value);
    return id;
}

bool MpvRequests::answer(const mpv_event& event) {
    Reply reply{event.reply_userdata, event.error, nullptr, MPV_FORMAT_NONE};
    if (event.event_id == MPV_EVENT_GET_PROPERTY_REPLY) {
        const auto* property = static_cast<const mpv_event_property*>(event.data);
        reply.data = property->data;
        reply.format = property->format;
    } else if (event.event_id != MPV_EVENT_SET_PROPERTY_REPLY && event.event_id != MPV_EVENT_COMMAND_REPLY) {
        return false;
    }
    const auto waiting = _waiting.find(reply.id);
    if (waiting == _waiting.end()) return true;
    // Taken out of the map before it runs, since a callback may send new requests or clear the
    // map.
    const Then then = std::move(waiting->second);
    _waiting.erase(waiting);
    then(reply);
    return true;
}

}  // namespace host::mpv
