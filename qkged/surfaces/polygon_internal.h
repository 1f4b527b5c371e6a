// Shared by the ring lists and the resolver: growable arrays in QKUTL
// memory blocks, so that every allocation can be made to fail in a test.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#include "qkoutline.h"

template <class T>
class QkBlock {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  QkBlock() = default;
  ~QkBlock() { UtlFree(data_); }
  QkBlock(QkBlock&& other) noexcept { Swap(other); }
  QkBlock& operator=(QkBlock&& other) noexcept {
    QkBlock moved(std::move(other));
    Swap(moved);
    return *this;
  }
  QkBlock(const QkBlock&) = delete;
  QkBlock& operator=(const QkBlock&) = delete;

  // Room for n elements; false (nothing changed) when it cannot be had.
  bool Reserve(size_t n) {
    if (n <= capacity_) return true;
    size_t grown = capacity_ < 16 ? 16 : capacity_ * 2;
    if (grown < n) grown = n;
    if (grown > std::numeric_limits<uint32_t>::max() / sizeof(T)) {
      if (n > std::numeric_limits<uint32_t>::max() / sizeof(T)) return false;
      grown = n;
    }
    void* block = UtlRealloc(data_, static_cast<uint32_t>(grown * sizeof(T)));
    if (!block) return false;
    data_ = static_cast<T*>(block);
    capacity_ = grown;
    return true;
  }
  bool Resize(size_t n) {
    if (!Reserve(n)) return false;
    size_ = n;
    return true;
  }
  // n elements of zero bytes.
  bool Zeroed(size_t n) {
    if (!Resize(n)) return false;
    if (n) std::memset(static_cast<void*>(data_), 0, n * sizeof(T));
    return true;
  }
  bool Push(T v) {  // by value: v may lie in this block
    if (size_ == capacity_ && !Reserve(size_ + 1)) return false;
    data_[size_++] = v;
    return true;
  }
  void Clear() { size_ = 0; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  T& back() { return data_[size_ - 1]; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }

 private:
  void Swap(QkBlock& other) {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }
  T* data_ = nullptr;
  size_t size_ = 0, capacity_ = 0;
};

inline bool QkSamePoint(const QkRingEntry& p, const QkRingEntry& q) { return p.a == q.a && p.b == q.b; }
