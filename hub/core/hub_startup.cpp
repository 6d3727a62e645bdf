#include "hub_startup.h"

#include "byte_io.h"
#include "hub_messages.h"
#include "ksv_codes.h"

namespace hub {

StartupFacts FactsFromRecords(const std::uint8_t* configInfo, const std::uint8_t* plexa,
                              const std::uint8_t* user) {
  StartupFacts f;
  f.administrator = ksvlayout::GetText(user, 9);         // the PID, the record's first text
  f.installation = ksvlayout::GetText(plexa + 12, 10);   // bytes 12..21, before the name
  f.configuration = ksvlayout::GetText(configInfo, 17);  // byte 17 is the active flag
  f.productType = plexa[0];
  return f;
}

namespace {

// A failed query of the configuration service: its status shown, the service ended.
StartupResult Refuse(StartupPorts& p, const StartupResult& r, std::uint8_t status) {
  p.KernelStatus(status);
  p.EndService(KSV_END_CONFIG);
  return r;
}

}  // namespace

StartupResult RunStartupChecks(StartupPorts& p) {
  StartupResult r;
  std::uint8_t configInfo[18] = {}, session[25] = {}, plexa[73] = {}, config[28] = {},
               user[36] = {};
  std::uint8_t status = p.Query(KSVQ_GET_CONFIG_INFO, configInfo);
  if (status != KSV_OK) return Refuse(p, r, status);
  if (configInfo[17] == 0) {
    p.Message(kMsgNotConfigured, frame::kSevWarning);
    p.EndService(KSV_END_CONFIG);
    return r;
  }
  if ((status = p.Query(KSVQ_GET_SESSION, session)) != KSV_OK) return Refuse(p, r, status);
  // Administrator class is privilege class 3 and above (the security officer, class 4, too).
  r.administrator = (session[19] >> 4) >= 3;
  if ((status = p.Query(KSVQ_GET_PLEXA_INFO, plexa)) != KSV_OK) return Refuse(p, r, status);
  if (ksvlayout::Get16(plexa) != 4) {
    p.Message(kMsgWrongProduct, frame::kSevWarning);
    p.EndService(KSV_END_CONFIG);
    return r;
  }
  if ((status = p.Query(KSVQ_GET_CONFIG, config)) != KSV_OK) return Refuse(p, r, status);
  r.buildAllowed = (config[25] & 0x80) == 0;
  p.EndService(KSV_END_CONFIG);
  status = p.GetUser(session[17], user);
  p.EndService(KSV_END_SLOTS);
  if (status != KSV_OK) {
    p.KernelStatus(status);
    return r;
  }
  r.facts = FactsFromRecords(configInfo, plexa, user);
  if (!p.KernelPresent()) {
    p.Message(kMsgKernelAbsent, frame::kSevWarning);
    r.buildAllowed = false;
  }
  if (!r.administrator) {
    p.Message(kMsgNonAdministrator, frame::kSevError);
    return r;
  }
  r.run = true;
  return r;
}

}  // namespace hub
