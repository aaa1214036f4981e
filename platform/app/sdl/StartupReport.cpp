#include "platform/app/sdl/StartupReport.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace engine {

void reportStartup(const char* milestone) {
    const char* fd = std::getenv("DUOHOP_STARTUP_FD");
    if (!fd || !*fd) return;
    char* end = nullptr;
    const long n = std::strtol(fd, &end, 10);
    if (*end || n < 0) return;
    const std::string line = std::string(milestone) + '\n';
    // One write per line; a parent that went away is no reason to stop the game.
    [[maybe_unused]] const ssize_t written = ::write(static_cast<int>(n), line.data(), line.size());
}

}  // namespace engine
