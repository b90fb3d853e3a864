#pragma once
// An action and its log row are one commit, the log row its last write. The check runs the action
// three times on the same state: with its commit refused, and with a log row whose failure ends
// the transaction (as a full disk may), it must report failure and leave neither its change nor a
// log row; then it must succeed, change what it meant to, and add exactly one log row in exactly
// one commit.
#include <QString>
#include <functional>

#include "platform/db.h"

namespace harness {

struct LoggedAction {
    const char* item;           // the 当前项目 of its log row
    QString rows;               // a query reading what the action changes
    std::function<bool()> run;  // runs the action; true when it reports success
};

void expect_one_commit_with_its_log_row(platform::Connection& connection,
                                        const LoggedAction& action);

}  // namespace harness
