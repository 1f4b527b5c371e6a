/*
 * Reads a regular file in blocks into one buffer and hands it out as lines or byte runs, turning
 * CR LF into LF on the way out. Open comes first; the readers then draw on the unread span from
 * start_ to filled_ and call Fill when it is used up. Fill reads at offset taken_ and never beyond
 * end_, which Open sets before any trailing Ctrl-Z run. A failed read sets failed_, which holds
 * until Rewind or another Open.
 */
#include "commands/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "qkutl.h"

namespace {

constexpr uint32_t kChunk = 64 * 1024;
constexpr char kCtrlZ = 0x1A;

int g_failAt = 0;  // operations to go before one fails; 0 none

// Set to 2, the counter lets one operation pass, fails the next and is then disarmed at 0.
bool OperationFails() { return g_failAt > 0 && --g_failAt == 0; }

// Each read names its own offset, so the descriptor's position plays no part and Rewind needs no
// seek. The result may be shorter than n.
ssize_t ReadAt(int fd, char* buffer, size_t n, int64_t at) {
  ssize_t got;
  do got = pread(fd, buffer, n, at);
  while (got < 0 && errno == EINTR);
  return got;
}

// Where the file ends once a run of Ctrl-Z bytes at its end is dropped.
int64_t EndBeforeCtrlZ(int fd, int64_t size) {
  char tail[512];
  int64_t end = size;
  while (end > 0) {
    auto n = static_cast<size_t>(std::min<int64_t>(sizeof tail, end));
    // A failed or short read ends the search and keeps the end found so far.
    if (ReadAt(fd, tail, n, end - int64_t(n)) != ssize_t(n)) return end;
    // In a 1000-byte file ending in three Ctrl-Z, the block starts at 488 and the last other byte
    // is k = 508, so the end is 488 + 508 + 1 = 997.
    for (size_t k = n; k-- > 0;)
      if (tail[k] != kCtrlZ) return end - int64_t(n) + int64_t(k) + 1;
    end -= int64_t(n);
  }
  return 0;
}

}  // namespace

void TextFileFailOperationAt(int k) { g_failAt = k > 0 ? k : 0; }

TextFile::~TextFile() { Close(); }

int TextFile::Open(const char* path) {
  Close();
  // O_NONBLOCK lets the open of a pipe return at once instead of waiting for a writer, so the type
  // test below can refuse it.
  int fd = open(path ? path : "", O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -24;
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return -24;
  }
  buffer_ = static_cast<char*>(UtlAlloc(kChunk));
  if (!buffer_) {
    close(fd);
    return 20046;
  }
  // Set only once the buffer exists: Close goes by fd_ and frees both together.
  fd_ = fd;
  end_ = EndBeforeCtrlZ(fd, status.st_size);
  taken_ = 0;
  start_ = filled_ = 0;
  failed_ = false;
  return 0;
}

int TextFile::Close() {
  if (fd_ < 0) return 0;
  bool failed = OperationFails();
  // The close stands before the ||, so a failure forced by the test hook cannot skip it.
  failed = close(fd_) != 0 || failed;
  fd_ = -1;
  UtlFree(buffer_);
  buffer_ = nullptr;
  return failed ? -1 : 0;
}

bool TextFile::Rewind() {
  if (fd_ < 0 || OperationFails()) return false;
  taken_ = 0;
  start_ = filled_ = 0;
  failed_ = false;
  return true;
}

bool TextFile::Fill() {
  if (failed_ || fd_ < 0) return false;
  if (start_ > 0) {
    std::memmove(buffer_, buffer_ + start_, filled_ - start_);
    filled_ -= start_;
    start_ = 0;
  }
  int64_t left = end_ - taken_;
  // False here without failed_ set means the end of the file or a full buffer.
  if (filled_ == kChunk || left <= 0) return false;
  auto want = static_cast<size_t>(std::min<int64_t>(kChunk - filled_, left));
  ssize_t got = OperationFails() ? -1 : ReadAt(fd_, buffer_ + filled_, want, taken_);
  if (got < 0) {
    failed_ = true;
    return false;
  }
  if (got == 0) {
    end_ = taken_;  // the file became shorter while it was read
    return false;
  }
  taken_ += got;
  filled_ += static_cast<uint32_t>(got);
  return true;
}

bool TextFile::TakeLineEnd() {
  // The LF may be the first byte of the next block, hence the refill; the caller has already taken
  // the CR out of the buffer.
  if (start_ == filled_ && !Fill()) return false;
  if (buffer_[start_] != '\n') return false;
  ++start_;
  return true;
}

bool TextFile::AtEnd() { return start_ == filled_ && !Fill() && !failed_; }

TextFile::Read TextFile::ReadLine(char* buffer, uint32_t size, uint32_t* length) {
  const uint32_t room = size > 0 ? size - 1 : 0;
  uint32_t n = 0;
  bool ended = false;
  while (n < room) {
    if (start_ == filled_ && !Fill()) break;
    const char* from = buffer_ + start_;
    uint32_t take = std::min(filled_ - start_, room - n);
    const auto* lineEnd = static_cast<const char*>(std::memchr(from, '\n', take));
    uint32_t k = lineEnd ? uint32_t(lineEnd - from) + 1 : take;
    std::memcpy(buffer + n, from, k);
    n += k;
    start_ += k;
    if (lineEnd) {
      // Looks at the assembled line, so a CR copied from an earlier block is found too: "ab\r\n"
      // of 4 bytes becomes "ab\n" of 3.
      if (n >= 2 && buffer[n - 2] == '\r') buffer[--n - 1] = '\n';
      ended = true;
      break;
    }
  }
  // A CR LF pair is one byte of the text, so it still fits after a full line.
  if (!ended && n > 0 && buffer[n - 1] == '\r' && TakeLineEnd()) buffer[n - 1] = '\n';
  if (size > 0) buffer[n] = '\0';
  *length = n;
  if (failed_) return kError;
  if (n == 0 && AtEnd()) return kEnd;
  // AtEnd may have read ahead and failed, so the flag is tested again.
  return failed_ ? kError : kLine;
}

TextFile::Read TextFile::ReadBytes(char* buffer, uint32_t n, uint32_t* length) {
  uint32_t got = 0;
  while (got < n) {
    if (start_ == filled_ && !Fill()) break;
    const char* from = buffer_ + start_;
    uint32_t take = std::min(filled_ - start_, n - got);
    const auto* cr = static_cast<const char*>(std::memchr(from, '\r', take));
    uint32_t k = cr ? uint32_t(cr - from) : take;
    std::memcpy(buffer + got, from, k);
    got += k;
    start_ += k;
    if (cr) {
      ++start_;
      // A pair counts as one byte towards n, even when its CR fills the last place; a CR without
      // LF is kept.
      buffer[got++] = TakeLineEnd() ? '\n' : '\r';
    }
  }
  *length = got;
  if (failed_) return kError;
  return got == 0 && n > 0 ? kEnd : kLine;
}
