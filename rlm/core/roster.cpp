/*
 * Sorts the roster once on construction, then answers look-ups by name or UUID with binary
 * searches over the two sorted vectors.
 */
#include "roster.h"

#include <algorithm>

namespace rlm {

Roster::Roster(std::vector<RosterEntry> entries) : entries_(std::move(entries)) {
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const RosterEntry& a, const RosterEntry& b) { return a.name < b.name; });
  byUuid_.reserve(entries_.size());
  // Must follow the sort by name, because the index stores positions in entries_; reordering
  // entries_ afterwards would make FindByUuid return the wrong entry.
  for (std::size_t i = 0; i < entries_.size(); ++i) byUuid_.emplace_back(entries_[i].uuid, i);
  // By UUID, and among equal UUIDs in name order, so the first by name is found.
  std::stable_sort(byUuid_.begin(), byUuid_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
}

const RosterEntry* Roster::FindByName(const std::string& name) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), name,
                             [](const RosterEntry& e, const std::string& n) { return e.name < n; });
  // The search yields the first name not less than the one sought, so "BEN" may land on "BOB" and
  // equality must be tested.
  return it != entries_.end() && it->name == name ? &*it : nullptr;
}

const RosterEntry* Roster::FindByUuid(std::uint32_t uuid) const {
  auto it = std::lower_bound(byUuid_.begin(), byUuid_.end(), uuid,
                             [](const auto& e, std::uint32_t u) { return e.first < u; });
  return it != byUuid_.end() && it->first == uuid ? &entries_[it->second] : nullptr;
}

}  // namespace rlm
