/*
 * Builds the Android device and games objects on the one process-wide bridge, and redirects stdout
 * and stderr to the system log. The redirection puts a pipe behind both streams and leaves a
 * detached thread reading it. Off Android the redirection does nothing.
 */
#include "platform/services/jni/AndroidServices.h"

#include <utility>

#include "platform/services/jni/AndroidDevice.h"
#include "platform/services/jni/AndroidGamesServices.h"
#include "platform/services/jni/JniBridge.h"

#ifdef __ANDROID__
#include <android/log.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#endif

namespace engine::jni {

std::unique_ptr<Device> makeAndroidDevice() {
    return std::make_unique<AndroidDevice>(Bridge::process());
}

std::unique_ptr<GamesServices> makeAndroidGamesServices(
    std::shared_ptr<MainThreadQueue> mainThread) {
    // The object keeps only a weak reference, so the caller must hold its own shared_ptr for
    // answers to arrive.
    return std::make_unique<AndroidGamesServices>(Bridge::process(), std::move(mainThread));
}

void sendStdioToSystemLog() {
#ifdef __ANDROID__
    int fds[2];
    if (pipe(fds) != 0) return;
    // A pipe is not a terminal, so stdout would otherwise be fully buffered and its lines would
    // show up late.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    dup2(fds[1], STDOUT_FILENO);
    dup2(fds[1], STDERR_FILENO);
    close(fds[1]);
    // One line per log entry; the thread lives as long as the process.
    std::thread([fd = fds[0]] {
        char buffer[1024];
        std::string line;
        // `line` outlives each read, so text split across reads is joined: "ab" then "c\n" logs
        // "abc".
        for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
            for (ssize_t i = 0; i < n; ++i) {
                if (buffer[i] != '\n') {
                    line += buffer[i];
                    continue;
                }
                __android_log_write(ANDROID_LOG_INFO, "duohop", line.c_str());
                line.clear();
            }
        }
    }).detach();
#endif
}

}  // namespace engine::jni
