#include "parameters.h"

#include <cctype>

#include "ucf_bytes.h"

namespace ucf {

namespace {

// Bits of the option word and option byte that BuildAuthen carries over from the image. Boxes
// there only set bits, so a bit owned by the form must lie outside these masks, or unchecking its
// box would not clear it.
constexpr uint16_t kWordKept = 0x78AC;
constexpr uint8_t kByteKept = 0x17;

bool Empty(const std::string& s) { return TrimTrailingSpaces(s).empty(); }

// Decimal digits of a field, saturated far above any range checked.
unsigned ReadNumber(const std::string& s) {
  unsigned v = 0;
  // Reading stops at the first other character: "12a" gives 12 and "abc" gives 0. Capping inside
  // the loop keeps the next step in range, at most 1000009.
  for (char c : s) {
    if (c < '0' || c > '9') break;
    v = v * 10 + static_cast<unsigned>(c - '0');
    if (v > 100000) v = 100000;
  }
  return v;
}

using ksvlayout::text::Upper;

// One path component: printable characters other than the ones Windows reserves, not "." or
// "..", not ending in a dot or a blank.
bool PathComponent(const std::string& part) {
  if (part.empty() || part == "." || part == ".." || part.back() == '.' || part.back() == ' ')
    return false;
  for (char c : part) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || std::string("\"*?<>|:/").find(c) != std::string::npos)
      return false;
  }
  return true;
}

}  // namespace

int MethodIndex(int method) {
  if (method == kMethodPassword) return 0;
  if (method == kMethodToken || method == kMethodTokenV4) return 1;
  return 2;
}

// Ports count down from LPT1: the constant itself gives 0, one less gives 1, and a value outside
// the four falls back to 0. BuildAuthen reverses this by subtracting the index.
int PortIndex(int16_t port) {
  int i = lay::kTokenPortLpt1 - port;
  return i >= 0 && i <= 3 ? i : 0;
}

AuthenForm AuthenFormOf(const ConfigImage& image) {
  AuthenForm f;
  const uint8_t* lp = image.logonParams.data();
  uint16_t w = image.OptionWord();
  uint8_t b = lp[lay::kLpOptionByte];
  // The none bit wins when both audio bits are set; neither bit gives 2, for which BuildAuthen
  // sets no bit.
  f.audio = (b & lay::kOptByteAudioNone) ? 0 : (b & lay::kOptByteAudioBeep) ? 1 : 2;
  f.encryption = !(w & lay::kOptEncryptionDisabled);
  f.disk = b & lay::kOptByteDiskManipulation;
  f.secureDelete = w & lay::kOptSecureDelete;
  f.hideFiles = w & lay::kOptHideFiles;
  f.controlBreak = b & lay::kOptByteControlBreak;
  f.criticalFiles = w & lay::kOptCriticalFiles;
  f.length = std::to_string(lp[lay::kLpPasswordLength]);
  f.minLife = std::to_string(Get16(lp + lay::kLpMinLife));
  f.maxLife = std::to_string(Get16(lp + lay::kLpMaxLife));
  f.autoLock = std::to_string(lp[lay::kLpAutoLock]);
  f.method = MethodIndex(image.logonMethod);
  f.port = PortIndex(image.tokenPort);
  f.clearPasswords = image.clearAccessPasswords;
  f.colorScreen = !(w & lay::kOptMonochromeLogon);
  f.integrity = w & lay::kOptLogonIntegrity;
  f.delayed = w & lay::kOptDelayedLogon;
  return f;
}

// Works on copies, so the image stays unchanged. The values go into the result before any check
// runs, so a result with a failure message still carries them, clamped to their storage.
AuthenResult BuildAuthen(const ConfigImage& image, const AuthenForm& f, bool check) {
  AuthenResult r;
  r.logonParams = image.logonParams;
  r.method = image.logonMethod;
  r.port = image.tokenPort;
  uint8_t* lp = r.logonParams.data();
  uint16_t w = static_cast<uint16_t>(image.OptionWord() & kWordKept);
  uint8_t b = static_cast<uint8_t>(lp[lay::kLpOptionByte] & kByteKept);
  if (f.audio == 0) b |= lay::kOptByteAudioNone;
  if (f.audio == 1) b |= lay::kOptByteAudioBeep;
  if (!f.encryption) w |= lay::kOptEncryptionDisabled;
  if (f.disk) b |= lay::kOptByteDiskManipulation;
  if (f.secureDelete) w |= lay::kOptSecureDelete;
  if (f.hideFiles) w |= lay::kOptHideFiles;
  if (f.controlBreak) b |= lay::kOptByteControlBreak;
  if (f.criticalFiles) w |= lay::kOptCriticalFiles;
  if (!f.colorScreen) w |= lay::kOptMonochromeLogon;
  if (f.integrity) w |= lay::kOptLogonIntegrity;
  if (f.delayed) w |= lay::kOptDelayedLogon;

  // Blank fields become the largest value of their storage, 255 or 0xFFFF. For auto lock 255 is
  // kept for blank alone, so a typed 300 becomes 254, which the check below still refuses as above
  // 120.
  unsigned length = Empty(f.length) ? 255 : ReadNumber(f.length);
  unsigned minLife = Empty(f.minLife) ? 0xFFFF : ReadNumber(f.minLife);
  unsigned maxLife = Empty(f.maxLife) ? 0xFFFF : ReadNumber(f.maxLife);
  unsigned autoLock = Empty(f.autoLock) ? 255 : ReadNumber(f.autoLock);
  if (autoLock > 254 && !Empty(f.autoLock)) autoLock = 254;
  lp[lay::kLpPasswordLength] = static_cast<uint8_t>(length > 255 ? 255 : length);
  Put16(lp + lay::kLpMinLife, static_cast<uint16_t>(minLife > 0xFFFF ? 0xFFFF : minLife));
  Put16(lp + lay::kLpMaxLife, static_cast<uint16_t>(maxLife > 0xFFFF ? 0xFFFF : maxLife));
  lp[lay::kLpAutoLock] = static_cast<uint8_t>(autoLock);

  if (f.method == 0) {
    r.method = kMethodPassword;
    w |= lay::kOptNoTokenNeeded;
  } else if (f.method == 1) {
    // Form index 1 covers both token methods but yields only this one, so an image holding
    // kMethodToken differs from the result even if nothing was edited.
    r.method = kMethodTokenV4;
    if (f.port >= 0 && f.port <= 3) r.port = static_cast<int16_t>(lay::kTokenPortLpt1 - f.port);
  } else if (f.method == 2) {
    r.method = kMethodOther;
    w |= lay::kOptNoTokenNeeded;
  }
  Put16(lp + lay::kLpOptionWord, w);
  lp[lay::kLpOptionByte] = b;
  if (!check) return r;

  auto fail = [&](Msg m, int field) {
    r.msg = m;
    r.field = field;
    return r;
  };
  // Blank is tested before range, because a blank field holds 255 or 0xFFFF by now and would get
  // the range message. Equal lives pass; a minimum of 30 with a maximum of 20 fails on the minimum
  // field.
  if (Empty(f.length)) return fail(Msg::FieldBlank, kIdLength);
  if (length > 10) return fail(Msg::PasswordLengthRange, kIdLength);
  if (Empty(f.minLife)) return fail(Msg::FieldBlank, kIdMinLife);
  if (minLife > 255) return fail(Msg::PasswordLifeRange, kIdMinLife);
  if (Empty(f.maxLife)) return fail(Msg::FieldBlank, kIdMaxLife);
  if (maxLife > 255) return fail(Msg::PasswordLifeRange, kIdMaxLife);
  if (maxLife < minLife) return fail(Msg::PasswordLifeOrder, kIdMinLife);
  if (Empty(f.autoLock)) return fail(Msg::FieldBlank, kIdAutoLock);
  if (autoLock > 120) return fail(Msg::AutoLockRange, kIdAutoLock);
  return r;
}

bool AuthenDiffers(const ConfigImage& image, const AuthenResult& r, bool clearPasswords) {
  return r.logonParams != image.logonParams || r.method != image.logonMethod ||
         r.port != image.tokenPort || clearPasswords != image.clearAccessPasswords;
}

bool StoreAuthen(ConfigImage& image, const AuthenResult& r, bool clearPasswords) {
  // Must run before the assignments below, which would make both sides equal. changed is only
  // raised here, not reset, and r.msg is not consulted, so the caller has to look at it first.
  if (AuthenDiffers(image, r, clearPasswords)) image.changed = true;
  image.logonParams = r.logonParams;
  image.tokenPort = r.port;
  image.logonMethod = r.method;
  StoreLogonMethod(image.authentication.data(), r.method);
  image.clearAccessPasswords = clearPasswords;
  return r.method == kMethodToken || r.method == kMethodTokenV4;
}

AuditForm AuditFormOf(const ConfigImage& image) {
  AuditForm f;
  const uint8_t* ac = image.auditControl.data();
  f.primary = TrimTrailingSpaces(GetText(ac + lay::kAcNameOffset, lay::kAcNameSize, 41));
  f.cascade = TrimTrailingSpaces(GetText(image.auditCascade.data(), lay::kCascadeNameSize, 65));
  if (f.primary.empty()) f.primary = kDefaultPrimaryLog;
  if (f.cascade.empty()) f.cascade = kDefaultCascadeLog;
  f.fileOpens = image.auditProfile[0] & 0x01;
  f.failedLogons = !(image.logonParams[lay::kLpOptionByte] & lay::kOptByteNoFailedPasswordAudit);
  f.userEvent = image.OptionWord() & lay::kOptUserAuditEvent;
  f.flushing = ac[1] & 0x01;
  f.stopWhenFull = f.flushing && (ac[0] & 0x02);
  return f;
}

Msg CheckAuditLogName(std::string& name) {
  name = Upper(TrimTrailingSpaces(name));
  // [Drive]:\[Path\]Name
  if (name.size() < 4 || !std::isalpha(static_cast<unsigned char>(name[0])) || name[1] != ':' ||
      name[2] != '\\' || name.back() == '\\')
    return Msg::NameNotQualified;
  std::string rest = name.substr(3);
  size_t start = 0;
  while (true) {
    size_t slash = rest.find('\\', start);
    std::string part =
        rest.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (!PathComponent(part)) return Msg::NameInvalid;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  if (name[0] == 'A' || name[0] == 'B') return Msg::NameOnFloppy;
  return Msg::None;
}

AuditCheck StoreAudit(ConfigImage& image, AuditForm f) {
  AuditCheck c;
  Msg m = CheckAuditLogName(f.primary);
  if (m == Msg::None && f.primary.size() > 41) m = Msg::NameInvalid;
  if (m != Msg::None) return AuditCheck{m, kIdPrimaryLog};
  m = CheckAuditLogName(f.cascade);
  if (m == Msg::None && f.cascade.size() > 65) m = Msg::NameInvalid;
  if (m != Msg::None) return AuditCheck{m, kIdCascadeLog};

  uint8_t* ac = image.auditControl.data();
  uint8_t* ap = image.auditProfile.data();
  PutText(ac + lay::kAcNameOffset, lay::kAcNameSize, f.primary);
  PutText(image.auditCascade.data(), lay::kCascadeNameSize, f.cascade);
  if (f.fileOpens) {
    ap[0] |= 0x01 | 0x02 | 0x20;
    ap[2] = static_cast<uint8_t>((ap[2] | 0x01 | 0x20) & ~0x02);
  } else {
    ap[0] &= static_cast<uint8_t>(~(0x01 | 0x02 | 0x20));
    ap[2] &= static_cast<uint8_t>(~(0x01 | 0x02 | 0x20));
  }
  uint8_t& ob = image.logonParams[lay::kLpOptionByte];
  if (f.failedLogons)
    ob &= static_cast<uint8_t>(~lay::kOptByteNoFailedPasswordAudit);
  else
    ob |= lay::kOptByteNoFailedPasswordAudit;
  uint16_t w = image.OptionWord();
  image.SetOptionWord(f.userEvent ? (w | lay::kOptUserAuditEvent)
                                  : static_cast<uint16_t>(w & ~lay::kOptUserAuditEvent));
  // The bits the kernel always audits; file opens keep what the box chose.
  ap[0] |= 0x5C;
  uint16_t word = static_cast<uint16_t>(Get16(ac) & 0x0103);
  word |= 0x0001;
  if (f.flushing)
    word |= 0x0100;
  else
    word &= static_cast<uint16_t>(~0x0100);
  if (f.flushing && f.stopWhenFull)
    word |= 0x0002;
  else
    word &= static_cast<uint16_t>(~0x0002);
  Put16(ac, word);
  return c;
}

}  // namespace ucf
