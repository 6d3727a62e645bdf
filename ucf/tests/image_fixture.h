// Small images for the tests: N slots, loggable limit L, G groups per user.
#pragma once

#include <string>

#include "config_image.h"

namespace ucf {

// Builds images for the tests from three limits and fills a cleared slot as a user or a group.
// PutUser and PutGroup return the slot itself, so a test can go on changing it. Neither marks it
// modified, which tests of the kernel write do themselves.
inline ConfigImage MakeImage(int groups = 8, int loggable = 10, int slots = 80) {
  ConfigImage image;
  image.Create(UserParameters::Make(groups, loggable, slots));
  return image;
}

inline Slot& PutUser(ConfigImage& image, int index, const std::string& pid, uint32_t uuid,
                     bool logon = true) {
  Slot& s = image.slots[index];
  s.Clear();
  s.SetPid(pid);
  s.SetSid(pid + " Sid");
  s.SetClassCode(2);
  s.SetUuid(uuid);
  s.Set(ksvlayout::kFlagWordInUse, true);
  s.Set(ksvlayout::kFlagWordLogon, logon);
  s.SetAccess(ksvlayout::kAccessKeep);
  return s;
}

inline Slot& PutGroup(ConfigImage& image, int index, const std::string& name, uint32_t id) {
  Slot& s = image.slots[index];
  s.Clear();
  s.SetPid(name);
  // The class bit keeps group 5 (0x40000005) apart from user 5.
  s.SetUuid(id | ksvlayout::kUuidGroupBit);
  s.Set(ksvlayout::kFlagWordInUse, true);
  return s;
}

}  // namespace ucf
