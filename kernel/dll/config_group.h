// The configuration group of this process (KsvSetMark with the begin mark ... KsvEndService
// 0xA301) for other calls of ksv.dll that make their writes part of it: a package import stages
// its rule sets and its record of the import beside the configuration's writes, so that all of
// it is committed in one commit or none of it is.
#pragma once
#include <cstdint>
#include <functional>

#include "store_io.h"

namespace kstore {

// Opens the group (as the begin mark does), dropping any group open before.
void OpenConfigGroup();
// Checks f on the store as the group's earlier writes leave it and keeps it for the commit; a
// refusal ends the group without any of its writes.
std::uint8_t StageInConfigGroup(std::function<std::uint8_t(Transaction&)> f);
// Commits the open group in one commit; status of the commit (or of the first refusal).
std::uint8_t CommitOpenConfigGroup();
void DropOpenConfigGroup();

}  // namespace kstore
