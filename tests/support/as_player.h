// Runs a piece of a test as the player, a user who is not root: in a child
// process that drops to "nobody" when the tests run as root (as they do in
// CI), in this process otherwise. Root may write any file; the player not.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qo::test {

struct Player {
  uid_t uid;
  gid_t gid;
};

inline bool IsRoot() { return geteuid() == 0; }

// The user the body runs as: nobody under root, this process's user else.
inline Player ThePlayer() {
  if (!IsRoot()) return {geteuid(), getegid()};
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) return {65534, 65534};
  return {nobody->pw_uid, nobody->pw_gid};
}

// `body()` as the player: its result (0 to 255) as the child's exit status;
// 256 if the child could not become the player or did not end normally.
template <typename Body>
int RunAsPlayer(Body body) {
  if (!IsRoot()) return body();
  const Player player = ThePlayer();
  const pid_t child = fork();
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(player.gid) != 0 || setuid(player.uid) != 0 ||
        geteuid() != player.uid) {
      _exit(255);
    }
    _exit(body());
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 256;
  return WEXITSTATUS(status) == 255 ? 256 : WEXITSTATUS(status);
}

}  // namespace qo::test
