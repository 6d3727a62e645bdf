// Logon tokens: the 34-byte token data block, waiting for a token, the check of a user's token
// before the user editor opens, the programming of a token after a user is stored, and the save
// check. Token contents are secrets: blocks are wiped after use and never logged or shown.
//
// Token data block (KsvQuery 46 writes it, 47 reads it):
//   offset  width     meaning
//   0       10 bytes  PID, trailing blanks removed, NUL-terminated, zero-filled
//   10      16-bit    1 when a default password follows, else 0
//   12      11 bytes  the default password of the User Access Record (kind 1 only), else zero
//   23      11 bytes  0
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "config_image.h"
#include "ksv_codes.h"
#include "ucf_messages.h"

namespace ucf {

constexpr uint16_t kTokenAbsent = 5, kTokenNotRead = KSV_E_NO_TOKEN;

using TokenBlock = std::array<uint8_t, lay::kTokenSize>;

// The block for a stored slot.
TokenBlock BuildTokenBlock(const Slot& slot);
// The PID text of a block.
std::string TokenPid(const TokenBlock& block);

class TokenPort {
 public:
  virtual ~TokenPort() = default;
  virtual uint16_t Read(TokenBlock& block) = 0;
  virtual uint16_t Write(const TokenBlock& block) = 0;
  virtual void EndService() = 0;
};

// The prompts and messages of the token dialogs.
class TokenPrompts {
 public:
  virtual ~TokenPrompts() = default;
  // The prompt with the caption "Insert Token" (OK/Cancel); true for OK.
  virtual bool Insert(Msg prompt) = 0;
  // "Warning! This token belongs to another..." (caption "Token Error"); true for OK.
  virtual bool OtherUser() = 0;
  // "Token access denied, insufficient privilege" (caption "Access Violation").
  virtual void Denied() = 0;
  // "Error # %d occurred while updating token." (caption "Token Read/Write Error").
  virtual void UpdateError(int status) = 0;
  // "Token completely updated.\nPlease remove token." (caption "Remove Token").
  virtual void Remove() = 0;
};

// Reads the token, prompting while none can be read; the last status (0: read). `cancelled`, when
// given, tells whether the wait ended by Cancel at the prompt.
uint16_t WaitForToken(TokenPort& port, TokenPrompts& prompts, Msg prompt, TokenBlock& block,
                      bool release, bool* cancelled = nullptr);

enum class TokenCheck { NoOpen, Current, NotCurrent };
// Before the user editor opens, for a user whose PID is `pid`.
TokenCheck CheckUserToken(const ConfigImage& image, const std::string& pid, TokenPort& port,
                          TokenPrompts& prompts);

// Programs the token of a stored user; the final status (0: programmed). Cancel at the prompt
// for the token ends the programming with the last status and no error message.
uint16_t ProgramToken(const Slot& slot, TokenPort& port, TokenPrompts& prompts);

// Whether a token is to be programmed for a stored user of `list`.
bool TokenProgrammingNeeded(const ConfigImage& image, const Slot& slot, bool guestList);

// The save check: false when the configuration needs tokens and the security officer's token
// has not been programmed.
bool SaveAllowedByTokens(const ConfigImage& image);

}  // namespace ucf
