// The road between the configuration image and the security kernel: the start-up gate, Get
// Current Configuration and the kernel write of Save Current Configuration. Written against
// KernelPort (ksv.dll in the program, a fake in the tests) and ExchangeNotices (message boxes).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "archive.h"
#include "config_image.h"
#include "ksv_codes.h"
#include "ucf_messages.h"

namespace ucf {

constexpr uint16_t kKernelMissing = 0x6100;

// The kernel service calls the exchange makes; each returns the call's 16-bit result.
class KernelPort {
 public:
  virtual ~KernelPort() = default;
  virtual void SetMark(const uint8_t* block, size_t length) = 0;
  virtual bool Present() = 0;
  virtual uint16_t Query(uint16_t code, uint16_t sub, uint8_t* buffer, size_t length) = 0;
  virtual uint16_t GetUserParameters(uint8_t* buffer18) = 0;
  virtual uint16_t GetUser(uint16_t slot, uint8_t* user36) = 0;
  virtual uint16_t GetUserGroupRecord(uint16_t slot, uint8_t* groups128) = 0;
  virtual uint16_t GetUserAccessRecord(uint16_t slot, uint8_t* access15) = 0;
  virtual uint16_t SetUser(uint16_t slot, const uint8_t* user36) = 0;
  virtual uint16_t SetUserGroupRecord(uint16_t slot, const uint8_t* groups128) = 0;
  virtual uint16_t SetUserAccess(uint16_t slot, const uint8_t* access15) = 0;
  virtual void EndService(uint16_t group) = 0;
  // The kernel's text for a call's result (KsvStatusText): for a damaged store it names the
  // file. Empty when the port has none.
  virtual std::string StatusText(uint16_t /*result*/) { return std::string(); }
};

// The messages the exchange shows.
class ExchangeNotices {
 public:
  virtual ~ExchangeNotices() = default;
  // A stop message of the gate: caption "Global User Setup", error icon.
  virtual void Stop(Msg msg) = 0;
  // The same with the kernel's own word on what went wrong below it.
  virtual void StopWith(Msg msg, const std::string& /*detail*/) { Stop(msg); }
  // "No Active Configuration." with the caption "Global User Setup" (system-modal, information).
  virtual void NoActiveConfiguration() = 0;
  // The kernel error report, caption "Security Kernel Access Error", information icon.
  virtual void KernelError(const std::string& text) = 0;
};

// What the gate reads from the kernel for the rest of the program.
struct KernelInfo {
  std::array<uint8_t, lay::kConfigInfoSize> configInfo{};
  std::array<uint8_t, lay::kSessionSize> session{};
  std::array<uint8_t, lay::kPlexaInfoSize> plexa{};
  UserParameters params;

  bool ActiveConfiguration() const { return configInfo[17] != 0; }
  int PrivilegeClass() const { return session[19] & 0xF0; }
  int SessionSlot() const { return session[17]; }
  std::string OptionLetters() const;   // from byte 4 of the PlexaInfoRecord
  std::string InstallationId() const;  // from byte 12
  std::string ProductName() const;     // from byte 22
};

// Shows the kernel error report and ends the service group of the step (0: none).
void ReportKernelError(KernelPort& kernel, ExchangeNotices& notices, bool writing, uint16_t result,
                       uint16_t group, const std::string& function);

// The start-up gate: true when the program may run. The token port read without an active
// configuration goes into `image.tokenPort`; `openArchive` opens the archive file at the end.
bool StartupGate(KernelPort& kernel, ExchangeNotices& notices, ConfigImage& image, KernelInfo& info,
                 const std::function<bool()>& openArchive);

// Replaces the image's kernel records by the kernel's active configuration; true when every
// read succeeded (a failed read keeps the records read before it).
bool GetCurrentConfiguration(KernelPort& kernel, ExchangeNotices& notices, ConfigImage& image);

// Whether the kernel would let the write through to its end: while a configuration is active
// the session's user keeps the rights to write only when the configuration leaves an
// administrator (class code 3 or more, in use) in the session's slot. False: the write would be
// refused halfway.
bool WriteKeepsTheSession(const ConfigImage& image, const KernelInfo& info);

// Writes the image into the kernel and updates the archive; true when every write succeeded.
// The image is not changed. The writes go as one kernel transaction (KSV_MARK_CONFIG_BEGIN up
// to the configuration group's KsvEndService): a refused write leaves the kernel as it was. A
// configuration the kernel would refuse (WriteKeepsTheSession) is not begun.
bool WriteConfigurationToKernel(KernelPort& kernel, ExchangeNotices& notices,
                                const ConfigImage& image, const KernelInfo& info, Archive& archive);

// What the main window does with the image after a load.
// From the kernel: source kernel, access passwords not cleared, access records reset, the officer
// token flag following whether tokens are needed, changed flag cleared, slots normalized.
void AfterKernelLoad(ConfigImage& image);
// From a file (New when `isNew`): access records reset (always for New, else when asked), source
// file, changed flag cleared, DES keys cleared, officer token flag cleared for New and following
// whether tokens are needed for Open, slots normalized.
void AfterFileLoad(ConfigImage& image, bool isNew, bool clearDefaultPasswords);

}  // namespace ucf
