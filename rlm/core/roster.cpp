#include "roster.h"

#include <algorithm>

namespace rlm {

Roster::Roster(std::vector<RosterEntry> entries) : entries_(std::move(entries)) {
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const RosterEntry& a, const RosterEntry& b) { return a.name < b.name; });
}

const RosterEntry* Roster::FindByName(const std::string& name) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), name,
                             [](const RosterEntry& e, const std::string& n) { return e.name < n; });
  return it != entries_.end() && it->name == name ? &*it : nullptr;
}

const RosterEntry* Roster::FindByUuid(std::uint32_t uuid) const {
  for (const RosterEntry& e : entries_)
    if (e.uuid == uuid) return &e;
  return nullptr;
}

}  // namespace rlm
