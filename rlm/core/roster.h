// The user roster as the rules engine and the rule text writer see it: one lookup entry per
// user, group or "ALL", kept sorted by name, with an index by UUID (names are written for
// every user of every rule set stored, so neither look-up scans the roster).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace rlm {

constexpr std::uint32_t kUuidAll = 0x7FFFFFFF;
constexpr std::uint8_t kRosterLoggable = 0x04;

// A high word from 0x4000 to 0x4FFF marks a group.
constexpr bool IsGroupUuid(std::uint32_t uuid) {
  return (uuid >> 16) >= 0x4000 && (uuid >> 16) <= 0x4FFF;
}

struct RosterEntry {
  std::string name;  // the PID, at most 8 characters
  std::uint8_t flags = 0;
  std::uint32_t uuid = 0;
  bool Loggable() const { return (flags & kRosterLoggable) != 0; }
  bool Group() const { return IsGroupUuid(uuid); }
  bool All() const { return uuid == kUuidAll; }
  bool operator==(const RosterEntry& o) const {
    return name == o.name && flags == o.flags && uuid == o.uuid;
  }
};

class Roster {
 public:
  Roster() = default;
  explicit Roster(std::vector<RosterEntry> entries);
  // Exact, case-sensitive match.
  const RosterEntry* FindByName(const std::string& name) const;
  const RosterEntry* FindByUuid(std::uint32_t uuid) const;
  const std::vector<RosterEntry>& entries() const { return entries_; }
  std::size_t size() const { return entries_.size(); }

 private:
  std::vector<RosterEntry> entries_;
  // (UUID, index into entries_) sorted by UUID: a look-up by UUID is a binary search.
  std::vector<std::pair<std::uint32_t, std::size_t>> byUuid_;
};

}  // namespace rlm
