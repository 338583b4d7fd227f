#pragma once

#include <QtGlobal>
#include <functional>
#include <initializer_list>
#include <map>

struct mpv_handle;
struct mpv_event;

namespace host::mpv {

// mpv's answer to one asynchronous request.
struct Reply {
    quint64 id = 0;
    int error = 0;  // below zero when the request failed
    const void* data = nullptr;
    int format = 0;  // MPV_FORMAT_NONE when there is no value

    bool failed() const { return error < 0; }
    // The value of a property read as a double, when there is one.
    const double* number() const;
    const qint64* integer() const;
};

// The asynchronous requests of an instance's cores, each with what to do once mpv answers.
// Ids count up across every core of the instance: a reply that arrives after the cores swapped
// still finds its request.
class MpvRequests {
public:
    using Then = std::function<void(const Reply&)>;

    quint64 command(mpv_handle* core, std::initializer_list<const char*> args, Then then = {});
    quint64 getProperty(mpv_handle* core, const char* name, int format, Then then);
    quint64 setFlag(mpv_handle* core, const char* name, bool value, Then then = {});
    quint64 setText(mpv_handle* core, const char* name, const char* value, Then then = {});
    quint64 setNumber(mpv_handle* core, const char* name, double value, Then then = {});

    // Runs what waits on the reply `event` carries; false when the event is no reply.
    bool answer(const mpv_event& event);
    // Forgets every request still waiting: their cores will never answer.
    void clear() { _waiting.clear(); }

private:
    quint64 add(Then then);

    std::map<quint64, Then> _waiting;
    quint64 _next = 1000;
};

}  // namespace host::mpv
