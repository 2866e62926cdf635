// Test helper: a second local user for the tests of what another user can do to ours. Made by
// the test when it runs as root (useradd); without root there is none, and the test is skipped
// with the reason.
#pragma once
#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace othertest {

inline constexpr const char* kUserName = "morvane-other";

// The second user's number, made when it does not exist yet; false with the reason when there
// can be none.
inline bool other_user(uid_t& uid, gid_t& gid, std::string& why) {
  if (::geteuid() != 0) {
    why = "a second local user is made only when the tests run as root";
    return false;
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (const passwd* p = ::getpwnam(kUserName)) {
      uid = p->pw_uid;
      gid = p->pw_gid;
      return true;
    }
    // Parallel tests may make it at the same moment: one of them does, the others find it.
    const std::string cmd = std::string("useradd --system --no-create-home --user-group --shell /usr/sbin/nologin ") +
                            kUserName + " > /dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) ::usleep(200000);
  }
  why = std::string("the user ") + kUserName + " could not be made (useradd)";
  return false;
}

// Runs `work` in a child process as the user; its exit value (work's result), -1 when the
// child could not become the user.
inline int as_user(uid_t uid, gid_t gid, const std::function<int()>& work) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0) ::_exit(255);
    ::_exit(work() & 0xff);
  }
  int ws = 0;
  if (::waitpid(pid, &ws, 0) != pid || !WIFEXITED(ws) || WEXITSTATUS(ws) == 255) return -1;
  return WEXITSTATUS(ws);
}

}  // namespace othertest
