// A DDE library that stands in for the statistics server of the LMS plot
// with R: it serves the one conversation that plot holds (service "Korvel",
// topic "SCommand") and fits the line with MASS::lmsreg in an Rscript run.
//
// Rscript is the program QUVA_RSCRIPT names (an absolute path; by default
// /usr/bin/Rscript). It is started without a shell on a fixed program; the
// poked values go to it on standard input, never on its command line, and
// it is killed when it has not answered within 30 seconds.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qkdde.h"

extern char** environ;

namespace {

constexpr int32_t kConversation = 1;
constexpr int kTimeoutMs = 30000;

// The conversation's state: the values poked for x and y.
struct Conversation {
  bool open = false;
  std::vector<float> x, y;
} g_conversation;

// Reads the values, fits, writes "intercept slope".
const char kProgram[] =
    "v <- scan(file(\"stdin\"), quiet = TRUE); n <- v[1]; "
    "x <- v[1 + seq_len(n)]; y <- v[1 + n + seq_len(n)]; "
    "set.seed(1); f <- MASS::lmsreg(x, y); "
    "cat(sprintf(\"%.9g %.9g\\n\", coef(f)[1], coef(f)[2]))";

std::string RscriptPath() {
  const char* path = std::getenv("QUVA_RSCRIPT");
  return path && *path ? path : "/usr/bin/Rscript";
}

std::string InputText(const std::vector<float>& x, const std::vector<float>& y) {
  std::string text = std::to_string(x.size()) + "\n";
  char number[32];
  for (const std::vector<float>* values : {&x, &y})
    for (float v : *values) {
      std::snprintf(number, sizeof number, "%.9g\n", double(v));
      text += number;
    }
  return text;
}

int RemainingMs(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Runs the program on the input: its standard output, or false when it
// could not be started, failed or ran out of time.
bool RunRscript(const std::string& input, std::string* output) {
  const std::string path = RscriptPath();
  if (path.empty() || path[0] != '/') return false;
  int in[2], out[2];
  // A socket for its input, so that writing to a program that has gone
  // raises no SIGPIPE here.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0) return false;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[1], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string program = kProgram;
  char arg0[] = "Rscript", vanilla[] = "--vanilla", expression[] = "-e";
  char* argv[] = {arg0, vanilla, expression, program.data(), nullptr};
  pid_t child = -1;
  const int spawned = posix_spawn(&child, path.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[1]);
  close(out[1]);
  if (spawned != 0) {
    close(in[0]);
    close(out[0]);
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
  bool ok = true;
  size_t sent = 0;
  int writer = in[0];
  char buffer[4096];
  while (true) {
    pollfd fds[2] = {{out[0], POLLIN, 0}, {writer, POLLOUT, 0}};
    const int wait = RemainingMs(deadline);
    if (wait == 0 || poll(fds, writer >= 0 ? 2 : 1, wait) <= 0) {
      ok = false;
      break;
    }
    if (writer >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t n = send(writer, input.data() + sent, input.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) sent += size_t(n);
      if (n < 0 || sent == input.size()) {
        close(writer);
        writer = -1;
      }
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = read(out[0], buffer, sizeof buffer);
      if (n <= 0) break;
      output->append(buffer, size_t(n));
      if (output->size() > 1024) {
        ok = false;
        break;
      }
    }
  }
  if (writer >= 0) close(writer);
  close(out[0]);
  int status = 0;
  if (!ok) kill(child, SIGKILL);
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// Every other entry answers 0.
#define QK_DDE_UNUSED_ENTRY(name) \
  extern "C" int name() { return 0; }
QK_DDE_NON_CONVERSATION_ENTRIES(QK_DDE_UNUSED_ENTRY)

extern "C" int16_t ISDDECLIENTSUPPORTON() { return 1; }

extern "C" int32_t DDEINITIATE(const char* service, const char* topic) {
  if (g_conversation.open || !service || !topic || std::strcmp(service, "Korvel") != 0 ||
      std::strcmp(topic, "SCommand") != 0)
    return 0;
  g_conversation = Conversation{};
  g_conversation.open = true;
  return kConversation;
}

extern "C" void DDETERMINATE(int32_t conversation) {
  if (conversation == kConversation) g_conversation = Conversation{};
}

// Only the commands of the plot's conversation are understood; the fit
// itself runs when the coefficients are asked for.
extern "C" int16_t DDEEXECUTE(int32_t conversation, const char* command) {
  if (conversation != kConversation || !g_conversation.open || !command) return 0;
  for (const char* known : {"\n", "x<-scan()", "y<-scan()", "stacklms<-lmsreg(x, y)"})
    if (std::strcmp(command, known) == 0) return 1;
  return 0;
}

extern "C" int16_t DDEPOKEQUVAFLOATARRAYASASCII(int32_t conversation, const float* values, int32_t count,
                                                const char* item) {
  if (conversation != kConversation || !g_conversation.open || !item || count < 0 || (count > 0 && !values))
    return 0;
  std::vector<float>* target = std::strcmp(item, "x") == 0 ? &g_conversation.x
                               : std::strcmp(item, "y") == 0 ? &g_conversation.y
                                                             : nullptr;
  if (!target) return 0;
  target->assign(values, values + count);
  return 1;
}

extern "C" int32_t DDEREQUESTQUVAFLOATARRAY(int32_t conversation, const char* item, float* buffer,
                                            int32_t capacity) {
  const Conversation& c = g_conversation;
  if (conversation != kConversation || !c.open || !item || std::strcmp(item, "stacklms$coef") != 0 || !buffer ||
      capacity < 1 || c.x.empty() || c.x.size() != c.y.size())
    return 0;
  std::string output;
  if (!RunRscript(InputText(c.x, c.y), &output)) return 0;
  double intercept = 0, slope = 0;
  if (std::sscanf(output.c_str(), "%lf %lf", &intercept, &slope) != 2) return 0;
  const double coefficients[2] = {intercept, slope};
  const int32_t written = capacity < 2 ? capacity : 2;
  for (int32_t i = 0; i < written; ++i) buffer[i] = static_cast<float>(coefficients[i]);
  return written;
}
