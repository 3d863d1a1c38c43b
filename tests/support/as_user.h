// Runs a piece of a test as one of two local users that share the machine:
// spare numeric users that no account has, which only root can become. The
// body runs in a child process; its result (0 to 254) is the child's exit
// status.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>

namespace qo::test {

struct User {
  uid_t uid;
  gid_t gid;
};

// Two users no account on this machine has (their own groups too).
inline std::pair<User, User> SpareUsers() {
  User found[2] = {};
  int count = 0;
  for (uid_t id = 61001; count < 2 && id < 62000; ++id) {
    if (getpwuid(id) == nullptr && getgrgid(static_cast<gid_t>(id)) == nullptr) {
      found[count++] = {id, static_cast<gid_t>(id)};
    }
  }
  return {found[0], found[1]};
}

// What RunAs returns when the body did not end normally: it could not
// become the user, was killed, or ran out of `seconds`.
inline constexpr int DidNotFinish = 256;

// `body()` in a child process that becomes `user` (stays root when `user`
// is null), killed after `seconds` if it has not ended: nothing the body
// meets may make the test wait for ever.
template <typename Body>
int RunAs(const User* user, unsigned seconds, Body body) {
  const pid_t child = fork();
  if (child == 0) {
    if (user != nullptr && (setgroups(0, nullptr) != 0 || setgid(user->gid) != 0 ||
                            setuid(user->uid) != 0 || geteuid() != user->uid)) {
      _exit(255);
    }
    alarm(seconds);
    _exit(body());
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return DidNotFinish;
  return WEXITSTATUS(status) == 255 ? DidNotFinish : WEXITSTATUS(status);
}

}  // namespace qo::test
