#pragma once
// Two users of one computer sharing the office's group, as tests that may start programs under
// other uids (run as root) have them: each user with a group of its own and the office's, and
// the umask of a desktop session.
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>

namespace harness {

constexpr gid_t kOfficeGroup = 64100;
constexpr uid_t kFirstOfficeUser = 64101;
constexpr uid_t kSecondOfficeUser = 64102;
// The exit code of a child that could not become its user.
constexpr int kNoSuchUser = 97;

// Whether this test may start programs under other uids.
inline bool can_start_programs_as_others() { return ::geteuid() == 0; }

// The process, once started, runs as `user` in its own group and the office's, umask 022.
inline void start_as_office_user(QProcess& process, uid_t user) {
    process.setChildProcessModifier([user] {
        const gid_t groups[] = {kOfficeGroup};
        if (::setgroups(1, groups) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0)
            ::_exit(kNoSuchUser);
        ::umask(022);
    });
}

}  // namespace harness
