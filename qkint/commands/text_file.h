// The data readers' text files: a small buffered reader that reads a file
// as the text mode of the system the files come from does. A CR LF pair
// reads as one LF, and a run of Ctrl-Z (0x1A) bytes at the end of the file
// ends it. Lines and n-byte reads are bytes as read: a NUL is an ordinary
// byte. Only regular files open, so a directory or a pipe never blocks or
// feeds a read without end.
#pragma once

#include <cstdint>

class TextFile {
 public:
  enum Read { kLine, kEnd, kError };

  TextFile() = default;
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // 0; -24 when the file cannot be opened or is not a regular file; 20046
  // when memory is short.
  int Open(const char* path);
  // 0, or -1 when closing failed (a file never opened closes without fault).
  int Close();
  // Back to the first byte; false on a failure.
  bool Rewind();

  // One line as the C library's line read gives it: at most size - 1 bytes,
  // ending after the line end when that fits, then a NUL. kLine with
  // *length the bytes stored, kEnd when no byte was left, kError when the
  // file cannot be read.
  Read ReadLine(char* buffer, uint32_t size, uint32_t* length);
  // Up to n bytes; *length is less than n only at the end of the file.
  Read ReadBytes(char* buffer, uint32_t n, uint32_t* length);
  // True when no byte is left (reading ahead if need be); false also on a
  // read failure, which the next read then gives.
  bool AtEnd();

 private:
  bool Fill();  // more bytes after the unread ones; false at the end or on a failure
  bool TakeLineEnd();  // after a CR: the LF that follows it, consumed

  int fd_ = -1;
  int64_t end_ = 0;    // where the file ends for reading
  int64_t taken_ = 0;  // bytes of the file read into the buffer so far
  char* buffer_ = nullptr;
  uint32_t start_ = 0;  // the next unread byte of the buffer
  uint32_t filled_ = 0;
  bool failed_ = false;
};

// Test hook: the k-th of the following file operations (a read of the disk,
// a rewind or a close) fails; 0 disarms.
void TextFileFailOperationAt(int k);
