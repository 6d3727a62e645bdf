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
