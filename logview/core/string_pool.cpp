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
  int& head = heads_[h & 0xFF];
  for (int i = head; i != kNone; i = entries_[i].next) {
    Entry& e = entries_[i];
    if (e.hash == h && e.text.size() == length && std::memcmp(e.text.data(), s, length) == 0) {
      ++e.refs;
      return i;
    }
  }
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
  e.text.assign(s, length);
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
  if (e.refs == 0 || --e.refs > 0) return;
  int* link = &heads_[e.hash & 0xFF];
  while (*link != handle) link = &entries_[*link].next;
  *link = e.next;
  used_ -= e.text.size() + 1 + kEntryOverhead;
  --live_;
  e.text.clear();
  e.next = free_;
  free_ = handle;
}

const std::string& StringPool::Text(int handle) const {
  if (handle < 0 || static_cast<std::size_t>(handle) >= entries_.size() ||
      entries_[handle].refs == 0)
    return empty_;
  return entries_[handle].text;
}

}  // namespace logview
