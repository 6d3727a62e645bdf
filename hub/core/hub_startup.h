// The start-up checks of Central Administration: whether the program may run, whether the
// build is allowed, and the facts that go into every package header. Pure code over the
// kernel calls it makes (StartupPorts), so the decisions are tested without a kernel.
#pragma once
#include <cstdint>

#include "package_builder.h"

namespace hub {

class StartupPorts {
 public:
  virtual ~StartupPorts() = default;
  // KsvQuery(code, 0, buffer); a kernel status.
  virtual std::uint8_t Query(std::uint16_t code, std::uint8_t* buffer) = 0;
  virtual std::uint8_t GetUser(std::uint16_t slot, std::uint8_t* record36) = 0;
  virtual void EndService(std::uint16_t code) = 0;
  virtual bool KernelPresent() = 0;
  // A message of the program (severity), or a kernel status's text.
  virtual void Message(std::uint16_t message, std::uint8_t severity) = 0;
  virtual void KernelStatus(std::uint8_t status) = 0;
};

struct StartupResult {
  bool run = false;  // false: the program ends (its message was shown)
  bool administrator = false;
  bool buildAllowed = false;
  StartupFacts facts;
};

// The facts of the header from the ConfigInfoRecord (18 bytes), the PlexaInfoRecord (73) and
// the administrator's user record (36).
StartupFacts FactsFromRecords(const std::uint8_t* configInfo, const std::uint8_t* plexa,
                              const std::uint8_t* user);

StartupResult RunStartupChecks(StartupPorts& ports);

}  // namespace hub
