#include "kernel_exchange.h"

#include <cstring>

#include "ucf_bytes.h"

namespace ucf {

std::string KernelInfo::OptionLetters() const { return GetText(plexa.data() + 4, 8, 7); }
std::string KernelInfo::InstallationId() const { return GetText(plexa.data() + 12, 10, 9); }
std::string KernelInfo::ProductName() const { return GetText(plexa.data() + 22, 51, 50); }

void ReportKernelError(KernelPort& kernel, ExchangeNotices& notices, bool writing, uint16_t result,
                       uint16_t group, const std::string& function) {
  notices.KernelError(FormatKernelError(writing, function, result));
  if (group != 0) kernel.EndService(group);
}

namespace {
// Only the low byte marks a failure. kKernelMissing, 0x6100, has a low byte of 0 and so passes as
// success, which is why StartupGate compares it separately.
bool Failed(uint16_t result) { return (result & 0xFF) != 0; }
}  // namespace

bool StartupGate(KernelPort& kernel, ExchangeNotices& notices, ConfigImage& image, KernelInfo& info,
                 const std::function<bool()>& openArchive) {
  const uint8_t mark[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  kernel.SetMark(mark, sizeof mark);

  uint16_t r =
      kernel.Query(KSVQ_GET_CONFIG_INFO, 0, info.configInfo.data(), info.configInfo.size());
  if (!kernel.Present()) r = kKernelMissing;
  if (Failed(r)) {
    // A damaged store: the kernel names the file.
    std::string detail = (r & 0xFF) == KSV_E_READ ? kernel.StatusText(r) : std::string();
    if (detail.empty())
      notices.Stop(Msg::GetConfigInfoError);
    else
      notices.StopWith(Msg::GetConfigInfoError, detail);
    return false;
  }
  if (r == kKernelMissing) {
    notices.Stop(Msg::KernelNotInstalled);
    return false;
  }

  if (info.ActiveConfiguration()) {
    if (Failed(kernel.Query(KSVQ_GET_SESSION, 0, info.session.data(), info.session.size()))) {
      notices.Stop(Msg::GetSessionError);
      return false;
    }
  } else {
    notices.NoActiveConfiguration();
    info.session[19] = 0x30;
    uint8_t port[2] = {0, 0};
    r = kernel.Query(KSVQ_TOKEN_PORT, 0, port, sizeof port);
    if (r != 0) {
      image.tokenPort = lay::kTokenPortLpt1;
      ReportKernelError(kernel, notices, false, r, KSV_END_CONFIG, "TokenPort()");
      return false;
    }
    int16_t read = static_cast<int16_t>(Get16(port));
    image.tokenPort = CheckTokenPort(read);
    if (image.tokenPort != read) {
      Put16(port, static_cast<uint16_t>(image.tokenPort));
      r = kernel.Query(KSVQ_TOKEN_PORT, 1, port, sizeof port);
      if (r != 0) {
        ReportKernelError(kernel, notices, true, r, KSV_END_CONFIG, "TokenPort()");
        return false;
      }
    }
  }

  int privilege = info.PrivilegeClass();
  if (privilege != 0x30 && privilege != 0x40) {
    notices.Stop(Msg::InsufficientPrivilege);
    return false;
  }

  if (Failed(kernel.Query(KSVQ_GET_PLEXA_INFO, 0, info.plexa.data(), info.plexa.size()))) {
    notices.Stop(Msg::GetPlexaInfoError);
    return false;
  }
  if (Get16(info.plexa.data()) != 4) {
    notices.Stop(Msg::IncorrectVersion);
    return false;
  }

  kernel.EndService(KSV_END_CONFIG);
  // Limits that cannot describe a slot array (no guest slot 64, a loggable limit beyond the
  // slots, more groups per user than the record holds) count as a failed read.
  if (Failed(kernel.GetUserParameters(info.params.raw.data())) || !info.params.Valid()) {
    notices.Stop(Msg::GetUserParametersError);
    return false;
  }
  if (!openArchive()) {
    notices.Stop(Msg::ArchiveOpenError);
    return false;
  }
  return true;
}

namespace {

struct RecordStep {
  uint16_t code;
  const char* name;
  uint8_t* bytes;
  size_t size;
};

}  // namespace

bool GetCurrentConfiguration(KernelPort& kernel, ExchangeNotices& notices, ConfigImage& image) {
  const RecordStep first[] = {
      {KSVQ_GET_CONFIG, "GetConfig", image.logonParams.data(), image.logonParams.size()},
      {KSVQ_GET_CUSTOM_NAMES, "GetCustomNames", image.customNames.data(), image.customNames.size()},
  };
  for (const RecordStep& s : first) {
    uint16_t r = kernel.Query(s.code, 0, s.bytes, s.size);
    if (Failed(r)) {
      ReportKernelError(kernel, notices, false, r, KSV_END_CONFIG, s.name);
      return false;
    }
  }
  kernel.EndService(KSV_END_CONFIG);

  for (int i = 0; i < image.SlotCount(); ++i) {
    Slot& s = image.slots[i];
    const uint16_t slot = static_cast<uint16_t>(i);
    uint16_t r = kernel.GetUser(slot, s.user());
    const char* name = "GetUser";
    if (!Failed(r)) {
      r = kernel.GetUserGroupRecord(slot, s.groups());
      name = "GetUserGroupRecord";
    }
    if (!Failed(r)) {
      r = kernel.GetUserAccessRecord(slot, s.access());
      name = "GetUserAccessRecord";
    }
    if (Failed(r)) {
      ReportKernelError(kernel, notices, false, r, KSV_END_SLOTS, name);
      return false;
    }
    if (s.InUse()) {
      s.Set(lay::kFlagWordModified, false);
    } else {
      s.Clear();
    }
  }
  kernel.EndService(KSV_END_SLOTS);

  const RecordStep audit[] = {
      {KSVQ_GET_AUDIT_INFO, "GetAuditInfo", image.auditControl.data(), image.auditControl.size()},
      {KSVQ_GET_AUDIT_PROFILE, "GetAuditProfile", image.auditProfile.data(),
       image.auditProfile.size()},
      {KSVQ_GET_AUDIT_CASCADE, "GetAuditCascade", image.auditCascade.data(),
       image.auditCascade.size()},
      {KSVQ_GET_SESS_CTRL, "GetSessCtrl", image.sessionControl.data(), image.sessionControl.size()},
  };
  for (const RecordStep& s : audit) {
    uint16_t r = kernel.Query(s.code, 0, s.bytes, s.size);
    if (Failed(r)) {
      ReportKernelError(kernel, notices, false, r, KSV_END_CONFIG, s.name);
      return false;
    }
  }
  PresetAuthentication(image.authentication.data());
  uint16_t r =
      kernel.Query(KSVQ_GET_AUTH_DEV, 0, image.authentication.data(), image.authentication.size());
  if (Failed(r)) {
    ReportKernelError(kernel, notices, false, r, KSV_END_CONFIG, "Getauthdev");
    return false;
  }
  uint8_t port[2] = {0, 0};
  if (kernel.Query(KSVQ_TOKEN_PORT, 0, port, sizeof port) != 0) {
    image.tokenPort = lay::kTokenPortLpt1;
  } else {
    image.tokenPort = static_cast<int16_t>(Get16(port));
  }
  image.tokenPort = CheckTokenPort(image.tokenPort);
  kernel.EndService(KSV_END_CONFIG);

  image.logonMethod = DeriveLogonMethod(image.authentication.data());
  bool token = image.logonMethod == kMethodToken || image.logonMethod == kMethodTokenV4;
  uint16_t options = image.OptionWord();
  image.SetOptionWord(static_cast<uint16_t>(token ? (options & ~lay::kOptNoTokenNeeded)
                                                  : (options | lay::kOptNoTokenNeeded)));
  image.SetConfigId(image.ConfigId());
  return true;
}

// The first slot the write sends: the security officer's slot is written only by the security
// officer, or when no configuration is active.
static int FirstSlotWritten(const KernelInfo& info) {
  return (info.ActiveConfiguration() && info.SessionSlot() != 0) ? 1 : 0;
}

bool WriteKeepsTheSession(const ConfigImage& image, const KernelInfo& info) {
  if (!info.ActiveConfiguration()) return true;
  const int k = info.SessionSlot();
  if (k < FirstSlotWritten(info) || k >= image.SlotCount()) return true;
  const Slot& s = image.slots[k];
  if (!s.Modified() && image.source != ImageSource::File) return true;  // not rewritten
  return s.InUse() && !s.IsGroup() && s.ClassCode() >= 3;
}

bool WriteConfigurationToKernel(KernelPort& kernel, ExchangeNotices& notices,
                                const ConfigImage& image, const KernelInfo& info,
                                Archive& archive) {
  if (!WriteKeepsTheSession(image, info)) {
    notices.Stop(Msg::ConfigurationDropsSession);
    return false;
  }
  const uint8_t begin[8] = KSV_MARK_CONFIG_BEGIN;
  kernel.SetMark(begin, sizeof begin);
  const int first = FirstSlotWritten(info);
  const bool fromFile = image.source == ImageSource::File;
  for (int i = first; i < image.SlotCount(); ++i) {
    Slot s = image.slots[i];
    const uint16_t slot = static_cast<uint16_t>(i);
    if (s.Modified() || fromFile) {
      if (s.IsGroup()) std::memset(s.groups(), 0, lay::kGroupRecordMax);
      uint16_t r = kernel.SetUser(slot, s.user());
      if (Failed(r)) {
        ReportKernelError(kernel, notices, true, r, KSV_END_SLOTS, "SetUser");
        return false;
      }
      r = kernel.SetUserGroupRecord(slot, s.groups());
      if (Failed(r)) {
        ReportKernelError(kernel, notices, true, r, KSV_END_SLOTS, "SetUserGroupRecord");
        return false;
      }
    }
    if (i <= image.Loggable() && s.LogonEnabled()) {
      if (image.clearAccessPasswords) s.SetAccess(lay::kAccessClear);
      uint16_t kind = s.AccessKind();
      bool send = kind == lay::kAccessClear ||
                  (kind == lay::kAccessSet && !TrimTrailingSpaces(s.DefaultPassword()).empty());
      if (send) {
        uint16_t r = kernel.SetUserAccess(slot, s.access());
        if (Failed(r)) {
          ReportKernelError(kernel, notices, true, r, KSV_END_SLOTS, "SetUserAccess");
          return false;
        }
      }
    }
    WipeBytes(s.access(), lay::kUserAccessSize);
  }
  kernel.EndService(KSV_END_SLOTS);

  // The records go out from copies: the kernel calls take writable buffers, and the image stays
  // as it is.
  auto customNames = image.customNames;
  auto auditControl = image.auditControl;
  auto auditProfile = image.auditProfile;
  auto auditCascade = image.auditCascade;
  auto sessionControl = image.sessionControl;
  auto authentication = image.authentication;
  auto logonParams = image.logonParams;
  struct Step {
    uint16_t code;
    const char* name;
    uint8_t* bytes;
    size_t size;
    bool send;
  } steps[] = {
      {KSVQ_SET_CUSTOM_NAMES, "SetCustomNames", customNames.data(), customNames.size(), true},
      {KSVQ_SET_AUDIT_INFO, "SetAuditInfo", auditControl.data(), auditControl.size(), true},
      {KSVQ_SET_AUDIT_PROFILE, "SetAuditProfile", auditProfile.data(), auditProfile.size(), true},
      {KSVQ_SET_AUDIT_CASCADE, "SetAuditCascade", auditCascade.data(), auditCascade.size(), true},
      {KSVQ_SET_SESS_CTRL, "SetSessCtrl", sessionControl.data(), sessionControl.size(), true},
      {KSVQ_SET_AUTH_DEV, "Setauthdev", authentication.data(), authentication.size(),
       image.logonMethod != kMethodOther},
  };
  for (const Step& s : steps) {
    if (!s.send) continue;
    uint16_t r = kernel.Query(s.code, 0, s.bytes, s.size);
    if (Failed(r)) {
      ReportKernelError(kernel, notices, true, r, KSV_END_CONFIG, s.name);
      return false;
    }
  }
  uint8_t port[2];
  Put16(port, static_cast<uint16_t>(CheckTokenPort(image.tokenPort)));
  uint16_t r = kernel.Query(KSVQ_TOKEN_PORT, 1, port, sizeof port);
  if (r != 0) {
    ReportKernelError(kernel, notices, true, r, KSV_END_CONFIG, "TokenPort()");
    return false;
  }
  logonParams[lay::kLpFixed] = lay::kLpFixedValue;
  r = kernel.Query(KSVQ_SET_CONFIG, 0, logonParams.data(), logonParams.size());
  if (Failed(r)) {
    ReportKernelError(kernel, notices, true, r, KSV_END_CONFIG, "SetConfig");
    return false;
  }
  // Archive errors never stop the activation.
  archive.Update(image, info.InstallationId());
  kernel.EndService(KSV_END_CONFIG);
  return true;
}

void AfterKernelLoad(ConfigImage& image) {
  image.source = ImageSource::Kernel;
  image.clearAccessPasswords = false;
  ResetAccessRecords(image);
  image.officerTokenProgrammed = image.TokenNeeded();
  image.changed = false;
  Normalize(image);
}

// The File source makes the next kernel write send unmodified slots too. Access records of an
// opened file stay as loaded unless clearDefaultPasswords is set.
void AfterFileLoad(ConfigImage& image, bool isNew, bool clearDefaultPasswords) {
  if (isNew || clearDefaultPasswords) ResetAccessRecords(image);
  image.source = ImageSource::File;
  image.changed = false;
  image.des.Clear();
  image.officerTokenProgrammed = isNew ? false : image.TokenNeeded();
  Normalize(image);
}

}  // namespace ucf
