// Field-by-field encoders and decoders of the kernel records (layouts in config_records.h).
#include "config_records.h"

#include <cstring>

namespace ksvlayout {

// Converts five kinds of record between structs and fixed-size byte images, with one encoder and
// one decoder for each. An encoder zeroes the whole image first, so bytes that belong to no field
// are 0, and its decoder skips them. Nothing here checks lengths: the caller's buffer must hold
// the full record. The offsets are repeated in both halves of a pair, so a change to one must be
// made in the other.
void EncodeConfigInfo(const ConfigInfo& r, std::uint8_t* out) {
  std::memset(out, 0, kConfigInfoSize);
  PutText(out, 17, r.configId);
  out[17] = r.active ? 1 : 0;
}
ConfigInfo DecodeConfigInfo(const std::uint8_t* in) {
  ConfigInfo r;
  r.configId = GetText(in, 17);
  // Any nonzero byte reads as true, and encoding it again gives 1.
  r.active = in[17] != 0;
  return r;
}

void EncodeSession(const SessionInfo& r, std::uint8_t* out) {
  std::memset(out, 0, kSessionSize);
  PutText(out, 17, r.project);
  out[17] = r.slot;
  out[18] = r.userClass;
  out[19] = r.byte19;
  std::memcpy(out + 20, r.logonTime.data(), kKernelTimeSize);
}
SessionInfo DecodeSession(const std::uint8_t* in) {
  SessionInfo r;
  r.project = GetText(in, 17);
  r.slot = in[17];
  r.userClass = in[18];
  r.byte19 = in[19];
  std::memcpy(r.logonTime.data(), in + 20, kKernelTimeSize);
  return r;
}

void EncodePlexaInfo(const PlexaInfo& r, std::uint8_t* out) {
  std::memset(out, 0, kPlexaInfoSize);
  Put16(out, r.productType);
  PutText(out + 4, 8, r.options);
  PutText(out + 12, 10, r.installId);
  PutText(out + 22, 51, r.productName);
}
PlexaInfo DecodePlexaInfo(const std::uint8_t* in) {
  PlexaInfo r;
  r.productType = Get16(in);
  r.options = GetText(in + 4, 8);
  r.installId = GetText(in + 12, 10);
  r.productName = GetText(in + 22, 51);
  return r;
}

void EncodeUserParams(const UserParams& r, std::uint8_t* out) {
  std::memset(out, 0, kUserParamsSize);
  out[2] = r.groupsPerUser;
  // Derived from byte 2, so the decoder does not read it back: 5 groups give 20. The product fits
  // the byte up to 63 groups (252).
  out[10] = static_cast<std::uint8_t>(4 * r.groupsPerUser);
  out[11] = r.loggableLimit;
  Put16(out + 12, r.slots);
  out[17] = r.guestSlot;
}
UserParams DecodeUserParams(const std::uint8_t* in) {
  UserParams r;
  r.groupsPerUser = in[2];
  r.loggableLimit = in[11];
  r.slots = Get16(in + 12);
  r.guestSlot = in[17];
  return r;
}

void EncodeRosterEntry(const RosterEntry& r, std::uint8_t* out) {
  std::memset(out, 0, kRosterEntrySize);
  // This pid field is one byte wider than the session record's, so a 9-character pid is kept whole
  // here but cut to 8 there.
  PutText(out, 10, r.pid);
  out[10] = r.flags;
  out[11] = r.userClass;
  Put32(out + 12, r.uuid);
  Put16(out + 16, r.slot);
}
RosterEntry DecodeRosterEntry(const std::uint8_t* in) {
  RosterEntry r;
  r.pid = GetText(in, 10);
  r.flags = in[10];
  r.userClass = in[11];
  r.uuid = Get32(in + 12);
  r.slot = Get16(in + 16);
  return r;
}

}  // namespace ksvlayout
