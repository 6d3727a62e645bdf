#include "default_description.h"

#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "identifiers.h"
#include "ucf_bytes.h"

namespace ucf {
namespace {

struct Words {
  std::vector<std::string> list;
  bool ok = true;
};

// Quotes may open in the middle of a word and are dropped, so sid="A B" is the single word sid=A
// B, and a pair with nothing between gives an empty word. A # starts a comment only where a word
// would begin; in A#1 or inside quotes it is an ordinary character. Treating the carriage return
// as a blank lets lines with Windows endings through.
Words Split(const std::string& line) {
  Words w;
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '#') break;
    std::string word;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
      if (line[i] == '"') {
        size_t end = line.find('"', i + 1);
        // A quote has to close on its own line, since only one line is passed in.
        if (end == std::string::npos) {
          w.ok = false;
          return w;
        }
        word += line.substr(i + 1, end - i - 1);
        i = end + 1;
      } else {
        word += line[i++];
      }
    }
    w.list.push_back(word);
  }
  return w;
}

// Only digits pass, so signs, blanks and hexadecimal are refused. The limit of ten characters
// bounds what reaches strtol. The output is not set when the text is refused, so callers use it
// only after true.
bool Number(const std::string& s, long min, long max, long& out) {
  if (s.empty() || s.size() > 10) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  out = std::strtol(s.c_str(), nullptr, 10);
  return out >= min && out <= max;
}

const std::map<std::string, uint16_t> kOptions = {
    {"no-token-needed", lay::kOptNoTokenNeeded},
    {"hide-files", lay::kOptHideFiles},
    {"secure-delete", lay::kOptSecureDelete},
    {"critical-files", lay::kOptCriticalFiles},
    {"delayed-logon", lay::kOptDelayedLogon},
    {"logon-integrity-check", lay::kOptLogonIntegrity},
    {"monochrome-logon-screen", lay::kOptMonochromeLogon},
    {"user-audit-event", lay::kOptUserAuditEvent},
    {"encryption-disabled", lay::kOptEncryptionDisabled}};
const std::map<std::string, uint8_t> kSwitches = {
    {"disk-manipulation", lay::kOptByteDiskManipulation},
    {"no-failed-password-audit", lay::kOptByteNoFailedPasswordAudit},
    {"control-break", lay::kOptByteControlBreak}};
const std::map<std::string, int> kMethods = {{"password", kMethodPassword},
                                             {"token", kMethodToken},
                                             {"token-v4", kMethodTokenV4},
                                             {"other", kMethodOther}};

class Parser {
 public:
  explicit Parser(ConfigImage& image) : image_(image) {}

  std::string Statement(const std::vector<std::string>& w) {
    const std::string& key = w[0];
    if (key != "user" && key != "group" && key != "member" && !seen_.insert(key).second)
      return "'" + key + "' is given twice";
    if (key == "slots") return Slots(w);
    if (!created_) return "'slots' must come first";
    if (key == "config-id") {
      if (w.size() != 2) return "config-id takes one text";
      if (!CheckConfigId(w[1]).ok()) return MessageText(Msg::InvalidConfigId);
      image_.SetConfigId(w[1]);
      return "";
    }
    if (key == "auto-lock") return Byte(w, 0, 120, lay::kLpAutoLock);
    if (key == "password-length") return Byte(w, 0, 10, lay::kLpPasswordLength);
    if (key == "password-life") {
      long lo, hi;
      if (w.size() != 3 || !Number(w[1], 0, 255, lo) || !Number(w[2], 0, 255, hi) || lo > hi)
        return "password-life takes a minimum and a maximum of 0 to 255 days";
      Put16(image_.logonParams.data() + lay::kLpMinLife, static_cast<uint16_t>(lo));
      Put16(image_.logonParams.data() + lay::kLpMaxLife, static_cast<uint16_t>(hi));
      return "";
    }
    if (key == "options") {
      uint16_t word = 0;
      for (size_t i = 1; i < w.size(); ++i) {
        auto it = kOptions.find(w[i]);
        if (it == kOptions.end()) return "unknown option '" + w[i] + "'";
        word |= it->second;
      }
      image_.SetOptionWord(word);
      return "";
    }
    if (key == "audio" || key == "switches") return OptionByte(w);
    if (key == "logon-method") {
      auto it = w.size() == 2 ? kMethods.find(w[1]) : kMethods.end();
      if (it == kMethods.end()) return "logon-method is password, token, token-v4 or other";
      StoreLogonMethod(image_.authentication.data(), it->second);
      image_.logonMethod = DeriveLogonMethod(image_.authentication.data());
      return "";
    }
    if (key == "token-port") {
      static const char* kPorts[] = {"lpt1", "lpt2", "lpt3", "lpt4"};
      for (int i = 0; i < 4; ++i) {
        if (w.size() == 2 && w[1] == kPorts[i]) {
          image_.tokenPort = static_cast<int16_t>(-3 - i);
          return "";
        }
      }
      return "token-port is lpt1 to lpt4";
    }
    if (key == "audit") return Audit(w);
    if (key == "audit-log")
      return Text(w, image_.auditControl.data() + lay::kAcNameOffset, lay::kAcNameSize);
    if (key == "cascade-log") return Text(w, image_.auditCascade.data(), lay::kCascadeNameSize);
    if (key == "user") return User(w);
    if (key == "group") return Group(w);
    if (key == "member") return Member(w);
    return "unknown statement '" + key + "'";
  }

  bool created() const { return created_; }

 private:
  std::string Slots(const std::vector<std::string>& w) {
    long n;
    if (w.size() != 2 || !Number(w[1], kGuestSlot + 1, 4096, n))
      return "slots takes a number from 65 to 4096";
    // The loggable limit has to fit in one byte, hence the cap at 255: 100 slots may all be
    // loggable, while 4096 slots leave 3841 for groups and logon-disabled users. The result of
    // Create is not tested because a count of 65 to 4096 gives limits that Valid accepts.
    image_.Create(UserParameters::Make(static_cast<int>(lay::kGroupEntriesMax),
                                       static_cast<int>(n > 255 ? 255 : n), static_cast<int>(n)));
    PresetAuthentication(image_.authentication.data());
    created_ = true;
    return "";
  }

  // The caller's maximum must not exceed 255, since the value is stored in a single byte.
  std::string Byte(const std::vector<std::string>& w, long min, long max, size_t offset) {
    long v;
    if (w.size() != 2 || !Number(w[1], min, max, v))
      return w[0] + " takes a number from " + std::to_string(min) + " to " + std::to_string(max);
    image_.logonParams[offset] = static_cast<uint8_t>(v);
    return "";
  }

  std::string OptionByte(const std::vector<std::string>& w) {
    uint8_t& b = image_.logonParams[lay::kLpOptionByte];
    if (w[0] == "audio") {
      b &= static_cast<uint8_t>(~(lay::kOptByteAudioNone | lay::kOptByteAudioBeep));
      if (w.size() == 2 && w[1] == "none")
        b |= lay::kOptByteAudioNone;
      else if (w.size() == 2 && w[1] == "beep")
        b |= lay::kOptByteAudioBeep;
      else if (!(w.size() == 2 && w[1] == "jingle"))
        return "audio is none, beep or jingle";
      return "";
    }
    for (size_t i = 1; i < w.size(); ++i) {
      auto it = kSwitches.find(w[i]);
      if (it == kSwitches.end()) return "unknown switch '" + w[i] + "'";
      b |= it->second;
    }
    return "";
  }

  std::string Audit(const std::vector<std::string>& w) {
    for (size_t i = 1; i < w.size(); ++i) {
      if (w[i] == "enabled") {
        image_.auditControl[0] |= 0x01;
      } else if (w[i] == "stop-when-full") {
        image_.auditControl[0] |= 0x02;
      } else if (w[i] == "auto-flush") {
        image_.auditControl[1] |= 0x01;
      } else if (w[i] == "file-opens") {
        image_.auditProfile[0] |= 0x01 | 0x02 | 0x20;
        // The mask clears bit 0x02 whatever the byte held, so 0x00 and 0x03 both become 0x21.
        image_.auditProfile[2] = static_cast<uint8_t>((image_.auditProfile[2] | 0x21) & ~0x02);
      } else {
        return "unknown audit switch '" + w[i] + "'";
      }
    }
    // Applies to every accepted audit line, even one without switches. Together with file-opens,
    // which sets 0x23, the byte becomes 0x7F.
    image_.auditProfile[0] |= 0x7C;
    return "";
  }

  std::string Text(const std::vector<std::string>& w, uint8_t* field, size_t size) {
    // The limit is one less than the field, so the last byte is never taken by the name.
    if (w.size() != 2 || w[1].empty() || w[1].size() > size - 1)
      return w[0] + " takes one name of at most " + std::to_string(size - 1) + " characters";
    PutText(field, size, w[1]);
    return "";
  }

  // Accepts 0 to the slot count less one, apart from the guest's slot, whose identity Normalize
  // writes itself. With 100 slots, 99 is the last index accepted.
  std::string SlotIndex(const std::string& s, long& index) {
    if (!Number(s, 0, image_.SlotCount() - 1, index)) return "slot '" + s + "' is out of range";
    if (index == kGuestSlot) return "slot 64 is the guest's";
    return "";
  }

  std::string User(const std::vector<std::string>& w) {
    long index = 0;
    if (w.size() < 4) return "user takes a slot, a PID and a UUID";
    std::string e = SlotIndex(w[1], index);
    if (!e.empty()) return e;
    if (image_.slots[index].InUse()) return "slot " + w[1] + " is described twice";
    RuleResult pid = CheckUserPid(image_, w[2], static_cast<int>(index));
    if (!pid.ok()) return MessageText(pid.msg);
    uint32_t uuid = 0;
    RuleResult id = ReadUuidText(w[3], false, uuid);
    if (id.ok()) id = CheckUuidUnique(image_, uuid, static_cast<int>(index), Field::Uuid);
    if (!id.ok()) return MessageText(id.msg);
    Slot s;
    s.SetPid(w[2]);
    s.SetUuid(uuid);
    s.SetClassCode(index == kOfficerSlot ? 4 : 2);
    s.Set(lay::kFlagWordInUse, true);
    s.SetAccess(lay::kAccessKeep);
    for (size_t i = 4; i < w.size(); ++i) {
      const std::string& a = w[i];
      long cls;
      if (a == "logon")
        s.Set(lay::kFlagWordLogon, true);
      else if (a == "sid-required")
        s.Set(lay::kFlagWordSidRequired, true);
      else if (a == "project-id")
        s.Set(lay::kFlagWordProjectId, true);
      else if (a.compare(0, 6, "class=") == 0 && Number(a.substr(6), 1, 4, cls))
        s.SetClassCode(static_cast<int>(cls));
      else if (a.compare(0, 4, "sid=") == 0) {
        RuleResult sid = CheckSid(a.substr(4));
        if (!sid.ok()) return MessageText(sid.msg);
        s.SetSid(a.substr(4));
      } else {
        return "unknown user attribute '" + a + "'";
      }
    }
    image_.slots[index] = s;
    return "";
  }

  std::string Group(const std::vector<std::string>& w) {
    long index = 0;
    if (w.size() != 4) return "group takes a slot, a name and an ID";
    std::string e = SlotIndex(w[1], index);
    if (!e.empty()) return e;
    if (index == kOfficerSlot) return "slot 0 is the security officer's";
    if (image_.slots[index].InUse()) return "slot " + w[1] + " is described twice";
    RuleResult name = CheckGroupName(image_, w[2], static_cast<int>(index));
    if (!name.ok()) return MessageText(name.msg);
    uint32_t uuid = 0;
    RuleResult id = ReadUuidText(w[3], true, uuid);
    if (id.ok()) id = CheckUuidUnique(image_, uuid, static_cast<int>(index), Field::GroupId);
    if (!id.ok()) return MessageText(id.msg);
    Slot s;
    s.SetPid(w[2]);
    s.SetUuid(uuid);
    s.Set(lay::kFlagWordInUse, true);
    s.SetAccess(lay::kAccessKeep);
    image_.slots[index] = s;
    return "";
  }

  std::string Member(const std::vector<std::string>& w) {
    long user = 0, group = 0;
    if (w.size() != 3) return "member takes a user slot and a group slot";
    std::string e = SlotIndex(w[1], user);
    if (e.empty()) e = SlotIndex(w[2], group);
    if (!e.empty()) return e;
    Slot& u = image_.slots[user];
    const Slot& g = image_.slots[group];
    if (!u.InUse() || u.IsGroup()) return "slot " + w[1] + " is not a user";
    if (!g.InUse() || !g.IsGroup()) return "slot " + w[2] + " is not a group";
    switch (AddGroup(u, g.Uuid(), image_.GroupsPerUser())) {
      case GroupAddResult::Added:
        return "";
      case GroupAddResult::AlreadyHeld:
        return "the user is already a member";
      default:
        return "the user's group list is full";
    }
  }

  ConfigImage& image_;
  std::set<std::string> seen_;
  bool created_ = false;
};

}  // namespace

// Line numbers count from 1 and include blank and comment lines. Errors found after the last line
// carry that line's number, or 0 for an empty text.
DescriptionResult ParseDefaultDescription(const std::string& text, ConfigImage& image) {
  DescriptionResult result;
  Parser parser(image);
  size_t start = 0;
  int lineNo = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a newline ends at the end of the text; the step past it then stops the
    // loop.
    if (end == std::string::npos) end = text.size();
    ++lineNo;
    Words w = Split(text.substr(start, end - start));
    std::string error;
    if (!w.ok) {
      error = "unterminated quoted text";
    } else if (!w.list.empty()) {
      error = parser.Statement(w.list);
    }
    if (!error.empty()) {
      result.line = lineNo;
      result.error = error;
      return result;
    }
    start = end + 1;
  }
  // This has to be tested before the officer's slot is read, since without a slots statement the
  // array may be empty.
  if (!parser.created()) {
    result.line = lineNo;
    result.error = "no 'slots' statement";
    return result;
  }
  if (!image.slots[kOfficerSlot].InUse()) {
    result.line = lineNo;
    result.error = "the security officer (user 0) is not described";
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace ucf
