// The system's tick count and version, each behind a source that tests can
// replace.
#include <sys/utsname.h>
#include <time.h>

#include <charconv>
#include <cstring>
#include <utility>

#include "qkutl.h"

namespace {

// Boot time also counts while the system is suspended. A failed read gives 0.
uint32_t BootClockTicks() {
  timespec now{};
  if (clock_gettime(CLOCK_BOOTTIME, &now) != 0) return 0;
  // Widened before multiplying, so only the final cast wraps, after 4294967296 ms or about 49.7
  // days.
  uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);  // wraps like a 32-bit tick counter
}

// The kernel release's leading "major.minor".
void KernelVersion(int* major, int* minor) {
  *major = *minor = 0;
  utsname names{};
  if (uname(&names) != 0) return;
  const char* end = names.release + std::strlen(names.release);
  // For a release of "6.8.0" this stops at the dot with major 6, and the parse after the dot gives
  // minor 8. Without a dot the minor stays 0.
  auto [dot, error] = std::from_chars(names.release, end, *major);
  if (error != std::errc() || dot == end || *dot != '.') return;
  if (std::from_chars(dot + 1, end, *minor).ec != std::errc()) *minor = 0;
}

UtlTickSource g_ticks = BootClockTicks;
UtlVersionSource g_version = KernelVersion;

}  // namespace

uint32_t UtlGetTickCount() { return g_ticks(); }

UtlTickSource UtlSetTickSource(UtlTickSource source) {
  // Null puts the built-in clock back.
  return std::exchange(g_ticks, source ? source : BootClockTicks);
}

void UtlGetSystemVersion(int* major, int* minor) {
  // The source is handed two valid pointers even when the caller passes null for a part it does
  // not want.
  int a = 0, b = 0;
  g_version(&a, &b);
  if (major) *major = a;
  if (minor) *minor = b;
}

UtlVersionSource UtlSetVersionSource(UtlVersionSource source) {
  return std::exchange(g_version, source ? source : KernelVersion);
}
