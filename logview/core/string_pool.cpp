/*
 * Stores each distinct string once and hands out its index in entries_ as the handle. An entry is
 * either linked in the chain of its hash or, once its count reaches 0, on the free list; both use
 * the same next field, so it can never be on both.
 */
#include "string_pool.h"

#include <cstring>

namespace logview {

std::uint16_t StringPool::Hash(const char* s, std::size_t length) {
  std::uint16_t h = 0;
  for (std::size_t i = 0; i < length; ++i)
    h = static_cast<std::uint16_t>(static_cast<unsigned char>(s[i]) ^ (h << 1));
  return h;
}

StringPool::StringPool() {
  for (int& h : heads_) h = kNone;
}

int StringPool::Intern(const char* s, std::size_t length) {
  std::uint16_t h = Hash(s, length);
  // This refers into heads_, not entries_, so it stays valid when emplace_back below moves the
  // entries.
  int& head = heads_[h & 0xFF];
  for (int i = head; i != kNone; i = entries_[i].next) {
    Entry& e = entries_[i];
    if (e.hash == h && e.length == length &&
        (length == 0 || std::memcmp(e.text.get(), s, length) == 0)) {
      ++e.refs;
      return i;
    }
  }
  // "ABC" costs 3 + 1 + 6 = 10 bytes. The test comes before any change, so a refused string leaves
  // the pool as it was.
  std::size_t cost = length + 1 + kEntryOverhead;
  if (used_ + cost > kCapacity) return kNone;
  int i;
  if (free_ != kNone) {
    i = free_;
    free_ = entries_[i].next;
  } else {
    i = static_cast<int>(entries_.size());
    entries_.emplace_back();
  }
  Entry& e = entries_[i];
  if (e.capacity < length) {
    e.capacity = length < 32 ? 32 : length;
    e.text.reset(new char[e.capacity]);
  }
  if (length) std::memcpy(e.text.get(), s, length);
  e.length = length;
  e.hash = h;
  e.refs = 1;
  e.next = head;
  head = i;
  used_ += cost;
  ++live_;
  return i;
}

void StringPool::Release(int handle) {
  if (handle < 0 || static_cast<std::size_t>(handle) >= entries_.size()) return;
  Entry& e = entries_[handle];
  // A handle already freed is ignored; otherwise only the last reference goes on to unlink the
  // entry.
  if (e.refs == 0 || --e.refs > 0) return;
  int* link = &heads_[e.hash & 0xFF];
  while (*link != handle) link = &entries_[*link].next;
  *link = e.next;
  used_ -= e.length + 1 + kEntryOverhead;
  --live_;
  e.length = 0;
  e.next = free_;
  free_ = handle;
}

std::string_view StringPool::Text(int handle) const {
  if (handle < 0 || static_cast<std::size_t>(handle) >= entries_.size() ||
      entries_[handle].refs == 0)
    return std::string_view();
  return std::string_view(entries_[handle].text.get(), entries_[handle].length);
}

}  // namespace logview
