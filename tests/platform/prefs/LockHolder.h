#pragma once
// Another process that holds an SQLite file's write lock (BEGIN EXCLUSIVE) until the holder
// goes out of scope: the "locked by another program" case, with a real second process.

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace testsupport {

class LockHolder {
public:
    explicit LockHolder(const std::string& path) {
        if (pipe(ready_) != 0 || pipe(done_) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            sqlite3* db = nullptr;
            sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
            char c = sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK
                         ? 'y'
                         : 'n';
            (void)!write(ready_[1], &c, 1);
            (void)!read(done_[0], &c, 1);
            _exit(0);
        }
        char c = 0;
        locked_ = pid_ > 0 && read(ready_[0], &c, 1) == 1 && c == 'y';
    }
    ~LockHolder() {
        if (pid_ > 0) {
            const char c = 'x';
            (void)!write(done_[1], &c, 1);
            waitpid(pid_, nullptr, 0);
        }
        for (int fd : {ready_[0], ready_[1], done_[0], done_[1]})
            if (fd >= 0) close(fd);
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    /// The other process holds the lock now.
    bool locked() const { return locked_; }

private:
    int ready_[2] = {-1, -1};
    int done_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool locked_ = false;
};

}  // namespace testsupport
