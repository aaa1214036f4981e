#pragma once
// Another process that holds an SQLite file's locks the way an exclusive transaction does
// (every reader and writer gets SQLITE_BUSY) for as long as this object lives: a POSIX write
// lock on SQLite's lock bytes, taken by a child, so the game's process and the test's own
// connections alike see the file locked. No SQLite needed.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace testsupport {

class SqliteLock {
public:
    explicit SqliteLock(const std::string& path) {
        if (::pipe(ready_) != 0 || ::pipe(done_) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::open(path.c_str(), O_RDWR);
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            lock.l_start = 0x40000000;  // the pending byte, the reserved byte, the shared range
            lock.l_len = 512;
            char c = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
            (void)!::write(ready_[1], &c, 1);
            (void)!::read(done_[0], &c, 1);
            ::_exit(0);
        }
        char c = 0;
        locked_ = pid_ > 0 && ::read(ready_[0], &c, 1) == 1 && c == 'y';
    }
    ~SqliteLock() { release(); }
    SqliteLock(const SqliteLock&) = delete;
    SqliteLock& operator=(const SqliteLock&) = delete;

    bool locked() const { return locked_; }
    /// Lets go of the lock now.
    void release() {
        if (pid_ > 0) {
            const char c = 'x';
            (void)!::write(done_[1], &c, 1);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        for (int* fd : {&ready_[0], &ready_[1], &done_[0], &done_[1]}) {
            if (*fd >= 0) ::close(*fd);
            *fd = -1;
        }
        locked_ = false;
    }

private:
    int ready_[2] = {-1, -1};
    int done_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool locked_ = false;
};

}  // namespace testsupport
