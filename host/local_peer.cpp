/*
 * Asks the kernel which user is at the other end of a socket and compares that with this process's
 * effective user.
 */
#include "local_peer.h"

#include <sys/socket.h>
#include <unistd.h>

namespace host {

std::optional<uid_t> peerUser(qintptr socketDescriptor) {
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    if (socketDescriptor < 0 ||
        ::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        size != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}

bool peerIsThisUser(qintptr socketDescriptor) {
    // An empty result equals no user, so an unknown peer counts as foreign.
    return peerUser(socketDescriptor) == ::geteuid();
}

}  // namespace host
