#pragma once
// Runs a check in a child process that cannot override file permissions, so permission
// tests mean the same as root (CI) as for a player: as root the child drops the
// capabilities that bypass them (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER), from
// its bounding set too, so programs it starts (the game binary) cannot regain them.

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace testsupport {

/// Runs `check` in a child and returns its result (0..255), or -1 when the child could not
/// drop its file capabilities or died. `check` must not use gtest assertions.
inline int withoutRootFileAccess(const std::function<int()>& check) {
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        if (syscall(SYS_capget, &header, data) != 0) _exit(250);
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
            // Not permitted for a user who never had it; that is the same result.
            prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
            data[cap / 32].effective &= ~(1u << (cap % 32));
            data[cap / 32].permitted &= ~(1u << (cap % 32));
            data[cap / 32].inheritable &= ~(1u << (cap % 32));
        }
        if (syscall(SYS_capset, &header, data) != 0) _exit(250);
        _exit(check() & 0xff);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status) == 250 ? -1 : WEXITSTATUS(status);
}

}  // namespace testsupport
