#include "ucf_ksv_ports.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "ksv.h"

namespace ucf {

// The library gets a mark of exactly 8 bytes: a 3-byte block is followed by five zeros, and of a
// longer block the first 8 bytes count.
void KsvKernelPort::SetMark(const uint8_t* block, size_t length) {
  uint8_t mark[8] = {0};
  std::memcpy(mark, block, length < sizeof mark ? length : sizeof mark);
  KsvSetMark(mark);
}

bool KsvKernelPort::Present() { return KsvPresent() != 0; }

std::string KsvKernelPort::StatusText(uint16_t result) {
  char text[512] = "";
  if (KSV_STATUS(KsvStatusText(0, static_cast<uint16_t>(result & 0xFF), text, sizeof text)))
    return std::string();
  return text;
}

namespace {

// The size of the record of a KsvQuery code the exchange uses (0: no record).
size_t QueryRecordSize(uint16_t code) {
  switch (code) {
    case KSVQ_GET_CONFIG_INFO:
      return lay::kConfigInfoSize;
    case KSVQ_GET_SESSION:
      return lay::kSessionSize;
    case KSVQ_GET_PLEXA_INFO:
      return lay::kPlexaInfoSize;
    case KSVQ_GET_CONFIG:
    case KSVQ_SET_CONFIG:
      return lay::kLogonParamsSize;
    case KSVQ_GET_CUSTOM_NAMES:
    case KSVQ_SET_CUSTOM_NAMES:
      return lay::kCustomNamesSize;
    case KSVQ_GET_AUDIT_INFO:
    case KSVQ_SET_AUDIT_INFO:
      return lay::kAuditControlSize;
    case KSVQ_GET_AUDIT_PROFILE:
    case KSVQ_SET_AUDIT_PROFILE:
      return lay::kAuditProfileSize;
    case KSVQ_GET_AUDIT_CASCADE:
    case KSVQ_SET_AUDIT_CASCADE:
      return lay::kAuditCascadeSize;
    case KSVQ_GET_SESS_CTRL:
    case KSVQ_SET_SESS_CTRL:
      return lay::kSessCtrlSize;
    case KSVQ_GET_AUTH_DEV:
    case KSVQ_SET_AUTH_DEV:
      return lay::kAuthDevSize;
    case KSVQ_TOKEN_PORT:
      return lay::kTokenPortSize;
    default:
      return 0;
  }
}

}  // namespace

uint16_t KsvKernelPort::Query(uint16_t code, uint16_t sub, uint8_t* buffer, size_t length) {
  // The kernel reads or writes the whole record of the code: a shorter buffer never reaches it.
  if (length < QueryRecordSize(code)) return KSV_E_LENGTH;
  return KsvQuery(code, sub, buffer);
}

// No length comes from the caller, so the buffer must hold kUserParamsSize bytes.
uint16_t KsvKernelPort::GetUserParameters(uint8_t* buffer18) {
  return KsvGetUserParameters(buffer18, lay::kUserParamsSize);
}

uint16_t KsvKernelPort::GetUser(uint16_t slot, uint8_t* user36) { return KsvGetUser(slot, user36); }

uint16_t KsvKernelPort::GetUserGroupRecord(uint16_t slot, uint8_t* groups128) {
  // The kernel fills its G entries only; the rest of the 128 bytes are unused entries.
  std::memset(groups128, 0, lay::kGroupRecordMax);
  return KsvGetUserGroupRecord(slot, groups128);
}

uint16_t KsvKernelPort::GetUserAccessRecord(uint16_t slot, uint8_t* access15) {
  return KsvGetUserAccessRecord(slot, access15);
}

uint16_t KsvKernelPort::SetUser(uint16_t slot, const uint8_t* user36) {
  return KsvSetUser(slot, user36);
}

uint16_t KsvKernelPort::SetUserGroupRecord(uint16_t slot, const uint8_t* groups128) {
  return KsvSetUserGroupRecord(slot, groups128);
}

uint16_t KsvKernelPort::SetUserAccess(uint16_t slot, const uint8_t* access15) {
  return KsvSetUserAccess(slot, access15);
}

void KsvKernelPort::EndService(uint16_t group) { KsvEndService(group); }

uint16_t KsvKeyManagerPort::CallKeyManager(uint8_t* area, size_t length) {
  if (length > 0xFFFF) return KSV_E_LENGTH;
  const uintptr_t address = reinterpret_cast<uintptr_t>(area);
  const uint16_t request[6] = {kKeyManagerCall,
                               0xFFFF,
                               static_cast<uint16_t>(address >> 16),
                               static_cast<uint16_t>(address),
                               0,
                               static_cast<uint16_t>(length)};
  return KsvCallKernel(request, area);
}

// Sets a mark of eight 0xFF bytes, the same one the main window sets when it closes.
void KsvKeyManagerPort::MarkStreamDone() {
  const uint8_t mark[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  KsvSetMark(mark);
}

}  // namespace ucf

namespace ucf {

uint16_t KsvTokenPort::Read(TokenBlock& block) {
  return static_cast<uint16_t>(KSV_STATUS(KsvQuery(KSVQ_READ_TOKEN, 0, block.data())));
}

uint16_t KsvTokenPort::Write(const TokenBlock& block) {
  TokenBlock copy = block;
  uint16_t r = static_cast<uint16_t>(KSV_STATUS(KsvQuery(KSVQ_WRITE_TOKEN, 0, copy.data())));
  WipeBytes(copy.data(), copy.size());
  return r;
}

// Ends the token calls after each token dialog.
void KsvTokenPort::EndService() { KsvEndService(KSV_END_TOKEN); }

uint16_t KsvVarKernel::FindUserSlot(const uint8_t* user36, uint16_t* slot) {
  return static_cast<uint16_t>(KSV_STATUS(KsvFindUserSlot(user36, slot)));
}

// The attribute and the work area are needed for the call and then dropped. `permission` may be
// null; otherwise it gets 0 if the library stored none.
uint16_t KsvVarKernel::Open(uint8_t handle, const std::string& name, uint8_t* handleOut,
                            uint8_t* permission) {
  uint8_t attribute = 0, perm = 0;
  uint8_t work[64] = {};
  uint16_t r = static_cast<uint16_t>(
      KSV_STATUS(KsvVarOpen(handle, name.c_str(), handleOut, &attribute, &perm, work)));
  if (permission) *permission = perm;
  return r;
}

// `found` may be null, and then no name is asked for. A returned name is cut at 16 characters,
// with or without a terminator.
uint16_t KsvVarKernel::Find(uint16_t setHandle, const std::string& pattern, uint8_t* var,
                            uint8_t* permission, std::string* found) {
  char name[32] = {};
  uint8_t attribute = 0, perm = 0;
  uint16_t r = static_cast<uint16_t>(KSV_STATUS(
      KsvVarFind(setHandle, pattern.c_str(), var, &perm, &attribute, found ? name : nullptr)));
  if (permission) *permission = perm;
  if (found) *found = std::string(name, strnlen(name, 16));
  return r;
}

uint16_t KsvVarKernel::FindNext(const std::string& pattern, uint8_t* var, std::string* found) {
  char name[32] = {};
  uint16_t r = static_cast<uint16_t>(
      KSV_STATUS(KsvVarFindNext(pattern.c_str(), var, found ? name : nullptr)));
  if (found) *found = std::string(name, strnlen(name, 16));
  return r;
}

uint16_t KsvVarKernel::Read(uint8_t var, std::string& value) {
  std::vector<char> buffer(kVarValueMax + 1, 0);
  uint16_t length = 0;
  uint16_t r =
      static_cast<uint16_t>(KSV_STATUS(KsvVarRead(var, buffer.data(), kVarValueMax, 0, &length)));
  if (length > kVarValueMax) length = kVarValueMax;
  value.assign(buffer.data(), r == 0 ? length : 0);
  WipeBytes(buffer.data(), buffer.size());
  return r;
}

uint16_t KsvVarKernel::Delete(uint8_t var) {
  return static_cast<uint16_t>(KSV_STATUS(KsvVarDelete(var)));
}

uint16_t KsvVarKernel::Create(uint8_t set, const std::string& name, uint8_t permission,
                              uint8_t attribute, uint16_t length) {
  return static_cast<uint16_t>(
      KSV_STATUS(KsvVarCreate(set, name.c_str(), permission, attribute, length)));
}

uint16_t KsvVarKernel::Write(uint8_t var, const std::string& value) {
  uint16_t written = 0;
  uint16_t r = static_cast<uint16_t>(
      KSV_STATUS(KsvVarWrite(var, value.data(), static_cast<uint16_t>(value.size()), 0, &written)));
  if (r == 0 && written != value.size()) r = 8;
  return r;
}

uint16_t KsvVarKernel::Close(uint8_t handle) {
  return static_cast<uint16_t>(KSV_STATUS(KsvVarClose(handle)));
}

}  // namespace ucf
