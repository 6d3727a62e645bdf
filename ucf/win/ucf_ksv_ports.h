// The kernel ports of the configuration core over ksv.dll: the configuration exchange
// (KernelPort) and the DES key manager (KeyManagerPort).
#pragma once

#include "des_keys.h"
#include "kernel_exchange.h"

namespace ucf {

class KsvKernelPort : public KernelPort {
 public:
  void SetMark(const uint8_t* block, size_t length) override;
  bool Present() override;
  std::string StatusText(uint16_t result) override;
  uint16_t Query(uint16_t code, uint16_t sub, uint8_t* buffer, size_t length) override;
  uint16_t GetUserParameters(uint8_t* buffer18) override;
  uint16_t GetUser(uint16_t slot, uint8_t* user36) override;
  uint16_t GetUserGroupRecord(uint16_t slot, uint8_t* groups128) override;
  uint16_t GetUserAccessRecord(uint16_t slot, uint8_t* access15) override;
  uint16_t SetUser(uint16_t slot, const uint8_t* user36) override;
  uint16_t SetUserGroupRecord(uint16_t slot, const uint8_t* groups128) override;
  uint16_t SetUserAccess(uint16_t slot, const uint8_t* access15) override;
  void EndService(uint16_t group) override;
};

// KsvCallKernel with the six-word request 0xB507, 0xFFFF, the area's address words, 0, size.
class KsvKeyManagerPort : public KeyManagerPort {
 public:
  uint16_t CallKeyManager(uint8_t* area, size_t length) override;
  void MarkStreamDone() override;
};

}  // namespace ucf

#include "ucf_secure_vars.h"
#include "ucf_tokens.h"

namespace ucf {

// The token reader: KsvQuery KSVQ_READ_TOKEN reads, KSVQ_WRITE_TOKEN writes, KsvEndService
// KSV_END_TOKEN after each dialog.
class KsvTokenPort : public TokenPort {
 public:
  uint16_t Read(TokenBlock& block) override;
  uint16_t Write(const TokenBlock& block) override;
  void EndService() override;
};

// The secure variable calls of ksv.dll.
class KsvVarKernel : public VarKernel {
 public:
  uint16_t FindUserSlot(const uint8_t* user36, uint16_t* slot) override;
  uint16_t Open(uint8_t handle, const std::string& name, uint8_t* handleOut,
                uint8_t* permission) override;
  uint16_t Find(uint16_t setHandle, const std::string& pattern, uint8_t* var, uint8_t* permission,
                std::string* found) override;
  uint16_t FindNext(const std::string& pattern, uint8_t* var, std::string* found) override;
  uint16_t Read(uint8_t var, std::string& value) override;
  uint16_t Delete(uint8_t var) override;
  uint16_t Create(uint8_t set, const std::string& name, uint8_t permission, uint8_t attribute,
                  uint16_t length) override;
  uint16_t Write(uint8_t var, const std::string& value) override;
  uint16_t Close(uint8_t handle) override;
};

}  // namespace ucf
