/*
 * Searches, extends and retires lines of the archive text through the storage interface. FindUuid,
 * FindPid and Update each read the whole content afresh and split it with SplitArchiveLines, so no
 * state is kept between calls and offsets belong to the content just read. ApplyArchiveRules runs
 * both searches and may retire a line, but writes no new one; Update adds the missing lines. The
 * memory storage at the end keeps the bytes in a string and can be told to fail.
 */
#include "archive.h"

#include <cstdio>
#include <set>

#include "ucf_bytes.h"

namespace ucf {

std::vector<ArchiveLine> SplitArchiveLines(const std::string& content) {
  std::vector<ArchiveLine> lines;
  size_t start = 0;
  while (start < content.size()) {
    size_t lf = content.find('\n', start);
    size_t end = lf == std::string::npos ? content.size() : lf;
    // The test end > start keeps an empty line from looking at the byte before it. "M1", CR, LF,
    // "P2:3" gives "M1" at offset 0 and "P2:3" at 4.
    size_t textEnd = (end > start && content[end - 1] == '\r') ? end - 1 : end;
    lines.push_back(ArchiveLine{content.substr(start, textEnd - start), start});
    if (lf == std::string::npos) break;
    start = lf + 1;
  }
  return lines;
}

std::string ArchiveUuidText(uint32_t uuid) {
  char buf[16];
  // 42 becomes "000000042", while 4294967295 keeps its ten digits; both fit the buffer.
  std::snprintf(buf, sizeof buf, "%09lu", static_cast<unsigned long>(uuid));
  return buf;
}

bool ArchiveTextSafe(const std::string& text) {
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    // The cast keeps bytes from 0x80 up from looking negative, so they pass. An empty text passes
    // too.
    if (u < 0x20 || u == 0x7F || c == ':') return false;
  }
  return true;
}

// R lines count as well, so a retired UUID stays taken. The outputs are set only when a line is
// found.
ArchiveFind Archive::FindUuid(uint32_t uuid, std::string& pid, uint64_t& offset) {
  std::string content;
  if (!storage_.Read(content)) return ArchiveFind::ReadError;
  const std::string wanted = ArchiveUuidText(uuid);
  for (const ArchiveLine& line : SplitArchiveLines(content)) {
    if (line.text.empty() || (line.text[0] != 'P' && line.text[0] != 'R')) continue;
    size_t colon = line.text.find(':');
    // Compares text and not numbers: an archived "42" without its leading zeros does not match 42.
    if (colon == std::string::npos || line.text.compare(colon + 1, std::string::npos, wanted) != 0)
      continue;
    pid = line.text.substr(1, colon - 1);
    offset = line.offset;
    return ArchiveFind::Found;
  }
  return ArchiveFind::NotFound;
}

ArchiveFind Archive::FindPid(const std::string& pid, uint32_t& uuid, uint64_t& offset) {
  std::string content;
  if (!storage_.Read(content)) return ArchiveFind::ReadError;
  for (const ArchiveLine& line : SplitArchiveLines(content)) {
    if (line.text.empty() || line.text[0] != 'P') continue;
    size_t colon = line.text.find(':');
    // The comparison is exact, so the caller must have trimmed trailing spaces from the PID.
    if (colon == std::string::npos || line.text.compare(1, colon - 1, pid) != 0) continue;
    // The decimal number after the ':'; a damaged number reads as far as it is digits.
    uint64_t value = 0;
    for (size_t i = colon + 1; i < line.text.size(); ++i) {
      char c = line.text[i];
      if (c < '0' || c > '9') break;
      value = value * 10 + static_cast<uint64_t>(c - '0');
      // Checking after each digit keeps the 64-bit value from overflowing. 4294967296 reads as 0,
      // yet the line still counts as found.
      if (value > 0xFFFFFFFFu) {
        value = 0;
        break;
      }
    }
    uuid = static_cast<uint32_t>(value);
    offset = line.offset;
    return ArchiveFind::Found;
  }
  return ArchiveFind::NotFound;
}

bool Archive::Retire(uint64_t offset) {
  // Overwriting one byte leaves the file's length and the offsets of all lines unchanged.
  if (!storage_.WriteByte(offset, 'R')) return false;
  return storage_.Reopen();
}

Archive::UpdateResult Archive::Update(const ConfigImage& image, const std::string& installationId) {
  UpdateResult result;
  std::string content;
  if (!storage_.Read(content)) {
    result.ok = false;
    return result;
  }
  std::set<std::string> lines;
  std::set<std::string> uuids;  // UUID texts of P and R lines
  for (const ArchiveLine& line : SplitArchiveLines(content)) {
    lines.insert(line.text);
    if (!line.text.empty() && (line.text[0] == 'P' || line.text[0] == 'R')) {
      size_t colon = line.text.find(':');
      if (colon != std::string::npos) uuids.insert(line.text.substr(colon + 1));
    }
  }

  std::vector<std::string> pending;
  auto addOnce = [&](const std::string& text) {
    if (!ArchiveTextSafe(text.substr(1))) {
      ++result.skipped;
      return;
    }
    // insert reports false for a line that is in the file or already queued, so it is added just
    // once.
    if (lines.insert(text).second) pending.push_back(text);
  };
  addOnce("M" + TrimTrailingSpaces(installationId));
  addOnce("C" + image.ConfigId());
  for (int i = 0; i < image.SlotCount(); ++i) {
    if (i == kGuestSlot) continue;
    const Slot& s = image.slots[i];
    if (!s.InUse()) continue;
    std::string uuidText = ArchiveUuidText(s.Uuid());
    // A UUID already on a P or R line gets no second one, even under another PID. The insert below
    // does the same for two slots that share a UUID.
    if (uuids.count(uuidText)) continue;
    std::string pid = s.Pid();
    if (!ArchiveTextSafe(pid)) {
      ++result.skipped;
      continue;
    }
    uuids.insert(uuidText);
    pending.push_back("P" + pid + ":" + uuidText);
  }

  for (const std::string& text : pending) {
    std::string line = text + "\r\n";
    // Stops at the first short write; lines before it remain and are counted in added.
    if (storage_.Append(line) != line.size()) {
      result.ok = false;
      break;
    }
    ++result.added;
  }
  // The file is reopened even after a failed append, and ok then stays false.
  if (!storage_.Reopen()) result.ok = false;
  return result;
}

// With "PANN:000000007" archived, 7 with ANN passes, 7 with BOB is refused, and 9 with ANN asks;
// Yes turns the line into "RANN:000000007". The UUID is tested first because that clash cannot be
// replaced.
RuleResult ApplyArchiveRules(Archive& archive, uint32_t uuid, const std::string& rawPid, bool group,
                             const std::function<bool()>& askReplace) {
  const Field field = group ? Field::GroupId : Field::Uuid;
  const std::string pid = TrimTrailingSpaces(rawPid);
  std::string archivedPid;
  uint64_t offset = 0;
  ArchiveFind found = archive.FindUuid(uuid, archivedPid, offset);
  if (found == ArchiveFind::ReadError) return RuleResult{Msg::ArchiveUpdateError, field, 0};
  if (found == ArchiveFind::Found && archivedPid != pid)
    return RuleResult{Msg::DuplicateArchivedUuid, field, 0};

  uint32_t archivedUuid = 0;
  found = archive.FindPid(pid, archivedUuid, offset);
  if (found == ArchiveFind::ReadError) return RuleResult{Msg::ArchiveUpdateError, field, 0};
  if (found == ArchiveFind::Found && archivedUuid != uuid) {
    if (!askReplace()) {
      return RuleResult{group ? Msg::DuplicateArchivedGroupName : Msg::DuplicateArchivedPid, field,
                        0};
    }
    // The offset is the one FindPid has just set, so the PID's old line is retired and not the one
    // FindUuid matched.
    if (!archive.Retire(offset)) return RuleResult{Msg::ArchiveUpdateError, field, 0};
  }
  return {};
}

bool MemoryArchiveStorage::Read(std::string& out) {
  if (failRead) return false;
  out = content;
  return true;
}

bool MemoryArchiveStorage::WriteByte(uint64_t offset, char c) {
  if (failWrite || offset >= content.size()) return false;
  content[static_cast<size_t>(offset)] = c;
  return true;
}

size_t MemoryArchiveStorage::Append(const std::string& bytes) {
  // A limit of 5 lets two appends of 4 bytes write 4 and then 1; SIZE_MAX means no limit and is
  // not counted down.
  size_t n = bytes.size() < appendLimit ? bytes.size() : appendLimit;
  if (appendLimit != SIZE_MAX) appendLimit -= n;
  content.append(bytes, 0, n);
  return n;
}

bool MemoryArchiveStorage::Reopen() {
  ++reopens;
  return !failReopen;
}

}  // namespace ucf
