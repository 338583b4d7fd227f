#pragma once

#include <sys/types.h>

#include <QtGlobal>
#include <optional>

namespace host {

// The user of the process at the other end of a connected local socket, as the kernel tells it;
// none when it does not.
std::optional<uid_t> peerUser(qintptr socketDescriptor);

// Whether that is this process's own user.
bool peerIsThisUser(qintptr socketDescriptor);

}  // namespace host
