// Programs started for scripts: a command line through the shell, or a
// program by its path. Programs started without waiting are reaped on later
// calls, so none is left a zombie for long.
#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>
#include <vector>

#include "qkutl.h"

extern char** environ;

namespace {

UtlRunProgramHook g_hook = nullptr;
std::vector<pid_t> g_unwaited;

void ReapFinished() {
  std::erase_if(g_unwaited, [](pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) != 0;  // ended, or no longer ours
  });
}

// The exit status of the child, or -1 when it could not be waited for.
int WaitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

}  // namespace

UtlRunProgramHook UtlSetRunProgramHook(UtlRunProgramHook hook) { return std::exchange(g_hook, hook); }

int UtlRunProgram(const char* text, int show, int mode, int nowait) {
  if (g_hook) return g_hook(text, show, mode, nowait);
  if (!text || !*text) return 0;
  UtlFlushOutput();
  ReapFinished();
  pid_t pid = 0;
  int spawned = 0;
  if (mode == 1) {
    // The text goes to the shell as one argument, as the user wrote it.
    char shell[] = "/bin/sh", flag[] = "-c";
    char* argv[] = {shell, flag, const_cast<char*>(text), nullptr};
    spawned = posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ);
  } else {
    char* argv[] = {const_cast<char*>(text), nullptr};
    spawned = posix_spawnp(&pid, text, nullptr, nullptr, argv, environ);
    nowait = 1;
  }
  if (spawned != 0) return 0;
  if (nowait) {
    g_unwaited.push_back(pid);
    return 1;
  }
  int status = WaitFor(pid);
  // The shell's own answers for a command it could not find or run.
  return status < 0 || status == 126 || status == 127 ? 0 : 1;
}
