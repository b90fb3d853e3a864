#pragma once
// Counts the commits of writes on a connection while it lives. Each commit is still checked as
// the program checks it (platform::db_commit_hook), and that check is the connection's commit
// hook again once the count ends.
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include "platform/db.h"

namespace harness {

class CountedCommits {
public:
    explicit CountedCommits(platform::Connection& connection) : connection_(connection) {
        sqlite3_commit_hook(platform::db_handle(connection_), &counted, this);
    }
    ~CountedCommits() {
        sqlite3_commit_hook(platform::db_handle(connection_), &platform::db_commit_hook,
                            &connection_);
    }
    CountedCommits(const CountedCommits&) = delete;
    CountedCommits& operator=(const CountedCommits&) = delete;

    int count() const { return commits_; }

private:
    static int counted(void* self) {
        auto* counter = static_cast<CountedCommits*>(self);
        ++counter->commits_;
        return platform::db_commit_hook(&counter->connection_);
    }
    platform::Connection& connection_;
    int commits_ = 0;
};

}  // namespace harness
