// The conversion's open files: at most 256, in the order they were opened, each found by its
// handle through a bucket of the entries whose handles hash alike, kept in the same order (a
// close scans the entries of its handle in the table's order without looking at the others).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "accounting_record.h"

namespace logview {
namespace convert_internal {

// The first 16 characters of a handle text, NUL-padded: two handles match when their keys do.
struct HandleKey {
  char text[16];
  static HandleKey Of(const char* s, std::size_t length) {
    HandleKey k{};
    std::memcpy(k.text, s, length < 16 ? length : 16);
    return k;
  }
  bool operator==(const HandleKey& o) const { return std::memcmp(text, o.text, 16) == 0; }
  std::size_t Bucket(std::size_t buckets) const {
    std::uint64_t a, b;
    std::memcpy(&a, text, 8);
    std::memcpy(&b, text + 8, 8);
    return static_cast<std::size_t>(((a ^ (b * 0x9E3779B97F4A7C15ull)) * 0xC2B2AE3D27D4EB4Full) >>
                                    40) %
           buckets;
  }
};

// An open file. Its path and handle are pooled (the pool decides whether they are stored at
// all); what the conversion reads of them is kept beside them, as the pool gave them: the path's
// first 160 characters and the handle's key. The open time's texts are kept as its file row
// will show them.
struct OpenFile {
  int level;  // stack depth minus 1 when opened; -1 with no command pending
  bool alternate;
  int path;    // pooled
  int handle;  // pooled
  HandleKey handleKey;
  std::uint8_t mode;  // line 3, hexadecimal
  unsigned count;
  std::size_t pathLength, dateLength, timeLength;
  char pathText[kAccountFieldWidth[kActivityText]];
  char date[kAccountFieldWidth[kDateIn]], time[kAccountFieldWidth[kTimeIn]];
};

class OpenFileTable {
 public:
  static constexpr int kNone = -1;
  static constexpr std::size_t kMax = 256;

  std::size_t size() const { return size_; }
  OpenFile& operator[](int i) { return slots_[i].file; }
  // The entries in the table's order: First(), then Next(i) until kNone.
  int First() const { return first_; }
  int Next(int i) const { return slots_[i].next; }
  // The entries whose handles share key's bucket, in the table's order (compare the key).
  int FirstWith(const HandleKey& key) const {
    return slots_ ? buckets_[key.Bucket(kBuckets)].first : kNone;
  }
  int NextWith(int i) const { return slots_[i].nextWith; }

  // A new entry at the end with this handle key (the rest for the caller to fill); kNone when
  // the table is full.
  int Add(const HandleKey& key) {
    if (size_ >= kMax) return kNone;
    if (!slots_) Reset();
    int i = free_;
    free_ = slots_[i].next;
    Slot& s = slots_[i];
    s.file.handleKey = key;
    s.bucket = key.Bucket(kBuckets);
    Append(first_, last_, i, s.prev, s.next, [this](int j) -> Links { return Order(j); });
    Bucket& b = buckets_[s.bucket];
    Append(b.first, b.last, i, s.prevWith, s.nextWith, [this](int j) -> Links { return With(j); });
    ++size_;
    return i;
  }
  void Remove(int i) {
    Slot& s = slots_[i];
    Unlink(first_, last_, s.prev, s.next, [this](int j) -> Links { return Order(j); });
    Bucket& b = buckets_[s.bucket];
    Unlink(b.first, b.last, s.prevWith, s.nextWith, [this](int j) -> Links { return With(j); });
    s.next = free_;
    free_ = i;
    --size_;
  }
  void Clear() {
    while (first_ != kNone) Remove(first_);
  }

 private:
  static constexpr std::size_t kBuckets = 512;
  struct Slot {
    OpenFile file;
    int prev, next;          // the table's order (next: the free list while free)
    int prevWith, nextWith;  // the bucket's order
    std::size_t bucket;
  };
  struct Bucket {
    int first = kNone, last = kNone;
  };
  struct Links {
    int& prev;
    int& next;
  };
  Links Order(int j) { return {slots_[j].prev, slots_[j].next}; }
  Links With(int j) { return {slots_[j].prevWith, slots_[j].nextWith}; }
  template <class Of>
  static void Append(int& first, int& last, int i, int& prev, int& next, Of of) {
    prev = last;
    next = kNone;
    if (last != kNone)
      of(last).next = i;
    else
      first = i;
    last = i;
  }
  template <class Of>
  static void Unlink(int& first, int& last, int prev, int next, Of of) {
    if (prev != kNone)
      of(prev).next = next;
    else
      first = next;
    if (next != kNone)
      of(next).prev = prev;
    else
      last = prev;
  }
  // The slots, made on the first open file: every slot free, every list empty.
  void Reset() {
    if (!slots_) slots_.reset(new Slot[kMax]);
    for (std::size_t i = 0; i < kMax; ++i)
      slots_[i].next = i + 1 < kMax ? static_cast<int>(i + 1) : kNone;
    free_ = 0;
    first_ = last_ = kNone;
    for (Bucket& b : buckets_) b = Bucket();
    size_ = 0;
  }

  std::unique_ptr<Slot[]> slots_;
  Bucket buckets_[kBuckets];
  int first_ = kNone, last_ = kNone, free_ = kNone;
  std::size_t size_ = 0;
};

}  // namespace convert_internal
}  // namespace logview
