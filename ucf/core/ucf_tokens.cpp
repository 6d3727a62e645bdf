/*
 * Carries a user's PID and default password to a logon token and reads tokens back, with a
 * TokenPort for the device and TokenPrompts for the dialogs. CheckUserToken and ProgramToken both
 * start with WaitForToken, which returns the last status reduced to its low byte, 0 meaning that
 * the token was read. A caller that passes release as false keeps the service and must end it
 * itself, as ProgramToken does. Both wipe their blocks before they return, so PID text needed
 * later is copied out first.
 */
#include "ucf_tokens.h"

#include "des_keys.h"
#include "ucf_bytes.h"

namespace ucf {

TokenBlock BuildTokenBlock(const Slot& slot) {
  TokenBlock b{};
  PutText(b.data() + lay::kTokenPidOffset, lay::kTokenPidSize, TrimTrailingSpaces(slot.Pid()));
  if (slot.AccessKind() == lay::kAccessSet) {
    std::string password = slot.DefaultPassword();
    if (!password.empty()) {
      Put16(b.data() + lay::kTokenFlagOffset, 1);
      PutText(b.data() + lay::kTokenPasswordOffset, lay::kTokenPasswordSize, password);
    }
    WipeBytes(&password[0], password.size());
  }
  return b;
}

std::string TokenPid(const TokenBlock& block) {
  return GetText(block.data() + lay::kTokenPidOffset, lay::kTokenPidSize, lay::kTokenPidSize - 1);
}

uint16_t WaitForToken(TokenPort& port, TokenPrompts& prompts, Msg prompt, TokenBlock& block,
                      bool release, bool* cancelled) {
  if (cancelled) *cancelled = false;
  uint16_t status = static_cast<uint16_t>(port.Read(block) & 0xFF);
  if (status == kTokenAbsent || status == kTokenNotRead) {
    // Once prompting has begun, any nonzero status asks again, not only the two that started it.
    // The wait ends with a successful read or with Cancel, which leaves the last nonzero status.
    while (status != 0) {
      if (!prompts.Insert(prompt)) {
        if (cancelled) *cancelled = true;
        break;
      }
      status = static_cast<uint16_t>(port.Read(block) & 0xFF);
    }
  }
  if (release) port.EndService();
  return status;
}

TokenCheck CheckUserToken(const ConfigImage& image, const std::string& pid, TokenPort& port,
                          TokenPrompts& prompts) {
  TokenBlock block{};
  uint16_t status = WaitForToken(port, prompts, Msg::InsertUserToken, block, true);
  std::string tokenPid = TokenPid(block);
  WipeBytes(block.data(), block.size());
  if (status == 0) {
    if (tokenPid == TrimTrailingSpaces(pid)) return TokenCheck::Current;
    for (const Slot& s : image.slots) {
      // A token with an empty PID must not match a slot, so it goes on to NotCurrent without the
      // OtherUser question.
      if (s.InUse() && !tokenPid.empty() && s.Pid() == tokenPid)
        return prompts.OtherUser() ? TokenCheck::NotCurrent : TokenCheck::NoOpen;
    }
    return TokenCheck::NotCurrent;
  }
  if (status == kTokenAbsent) return TokenCheck::NoOpen;
  if (status == kTokenNotRead) return TokenCheck::NotCurrent;
  prompts.Denied();
  return TokenCheck::NoOpen;
}

uint16_t ProgramToken(const Slot& slot, TokenPort& port, TokenPrompts& prompts) {
  TokenBlock block = BuildTokenBlock(slot);
  TokenBlock back{};
  const std::string pid = TokenPid(block);
  bool cancelled = false;
  uint16_t status = WaitForToken(port, prompts, Msg::InsertUpdateToken, back, false, &cancelled);
  for (int pass = 0; status == 0 && pass < 2; ++pass) {
    status = static_cast<uint16_t>(port.Write(block) & 0xFF);
    if (status) break;
    status = static_cast<uint16_t>(port.Read(back) & 0xFF);
    if (status || TokenPid(back) != pid) break;
  }
  WipeBytes(block.data(), block.size());
  if (status) {
    // The user who cancelled knows there was no token: no error to report.
    if (!cancelled) prompts.UpdateError(status);
  } else {
    // Asks again for as long as the token can still be read.
    for (int asked = 0; asked < 1000 && (port.Read(back) & 0xFF) == 0; ++asked) prompts.Remove();
  }
  // The removal loop reads into this block again, so the wipe has to follow it; the service ends
  // last because that loop still needs it.
  WipeBytes(back.data(), back.size());
  port.EndService();
  return status;
}

bool TokenProgrammingNeeded(const ConfigImage& image, const Slot& slot, bool guestList) {
  if (guestList || slot.IsGroup()) return false;
  return image.TokenNeeded();
}

bool SaveAllowedByTokens(const ConfigImage& image) {
  return !image.TokenNeeded() || image.officerTokenProgrammed;
}

}  // namespace ucf
