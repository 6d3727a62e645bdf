// ksv.dll: KsvCallKernel, the door to the kernel's managers. The DES key manager (0xB507) is the
// only one; its exchange is in kernel/core/key_manager.h. Key material passes through the
// caller's area only: nothing of it is kept, traced or stored here.
#include <windows.h>

#include "kernel_model.h"
#include "key_manager.h"
#include "ksv.h"
#include "store_io.h"

using namespace kstore;

extern "C" {

KSVRESULT KSVAPI KsvCallKernel(const uint16_t* request6, void* area) {
  if (!request6 || !area) return KSV_E_PARAM;
  if (!IsKeyManagerRequest(request6)) return KSV_E_UNKNOWN_FUNCTION;
  if (request6[5] != keymgr::kAreaSize) return KSV_E_LENGTH;
  Transaction tx(false);
  std::uint8_t st = tx.load();
  if (st) return st;
  // Forming or changing the station's keys is an administrator's act once a configuration is
  // active (the first configuration of a machine is made before anyone can log on).
  if (tx.state.configured && !IsAdminClass(tx.state, tx.slots)) return KSV_E_PRIVILEGE;
  return KeyManagerStep(static_cast<std::uint8_t*>(area), request6[5]);
}

}  // extern "C"
