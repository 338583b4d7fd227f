// Another user's program that listens where a player of this user might look for its socket, and
// answers every request as a player would ("ok"), writing what it got to a log file. It writes
// the log's first line ("listening") once it listens.
//   foreign_listener SOCKET LOG
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, argv[1], sizeof address.sun_path - 1);
    ::unlink(argv[1]);
    if (::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(server, 16) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    ::chmod(argv[1], 0777);  // anyone may connect, as a trap would have it
    std::FILE* log = std::fopen(argv[2], "a");
    if (!log) return 1;
    std::fputs("listening\n", log);
    std::fflush(log);
    while (true) {
        const int client = ::accept(server, nullptr, nullptr);
        if (client < 0) continue;
        std::string line;
        char c;
        while (::read(client, &c, 1) == 1 && c != '\n') line += c;
        std::fprintf(log, "%s\n", line.c_str());
        std::fflush(log);
        [[maybe_unused]] auto written = ::write(client, "ok\n", 3);
        ::close(client);
    }
}
