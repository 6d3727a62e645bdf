#include "package_builder.h"

#include <cstdio>
#include <cstring>

#include "byte_io.h"
#include "hub_messages.h"
#include "ksv_codes.h"
#include "text_tools.h"

namespace hub {

namespace {

// A text field of the header: the text cut to the width, NUL-padded; a text as long as the
// field fills it without a terminator.
void FillField(std::uint8_t* field, std::size_t width, const std::string& text) {
  std::memset(field, 0, width);
  std::memcpy(field, text.data(), text.size() < width ? text.size() : width);
}

using ksvlayout::text::Upper;

bool HasDot(const std::string& path) { return NamePart(path).find('.') != std::string::npos; }

bool Error(const BuildPorts& p, std::uint16_t message, const std::string& text = std::string()) {
  p.screen.Message(message, frame::kSevError, text, false);
  return false;
}

// Steps 5 and 7: the extension added when the name part has none, then the file looked for
// under its name and in the SECURE directory.
bool LocateInput(std::string& name, const char* extension, const BuildPorts& p) {
  if (!HasDot(name)) name += extension;
  if (p.files.FileExists(name)) return true;
  std::string dir = p.files.SecureDirectory();
  if (!dir.empty()) {
    if (dir.back() != '\\') dir += '\\';
    std::string other = dir + NamePart(name);
    if (p.files.FileExists(other)) {
      name = other;
      return true;
    }
  }
  return Error(p, kMsgCannotOpenFile, name);
}

std::string StampText(const DateTimeStamp& s, const BuildPorts& p) {
  std::string date = p.clock.FormatDate(s), time = p.clock.FormatTime(s);
  if (date.size() > 11) date.resize(11);  // each text goes through a 12-byte buffer
  if (time.size() > 11) time.resize(11);
  return date + " " + time;
}

// A package that failed after it may exist is removed. A file that refuses ordinary deletion
// is removed through the kernel (and one the kernel keeps, the ordinary way), so that no
// half-written package stays behind. False when it is still there.
bool RemovePackage(const std::string& package, const BuildPorts& p, bool throughKernel) {
  if (throughKernel) {
    p.kernel.DeleteThroughKernel(package);
    if (p.files.FileExists(package)) p.files.RemoveFile(package);
  } else {
    p.files.RemoveFile(package);
    if (p.files.FileExists(package)) p.kernel.DeleteThroughKernel(package);
  }
  return !p.files.FileExists(package);
}

// The final message of a failed build: 4213, unless the package could not be removed, which
// is never reported as deleted (the kernel's "Attempted File Deletion Failed" instead).
void ShowRemoved(bool removed, const BuildPorts& p) {
  if (removed)
    p.screen.Message(kMsgPackageDeleted, frame::kSevError, std::string(), false);
  else
    p.screen.KernelStatus(KSV_E_DELETE);
}

}  // namespace

std::string NamePart(const std::string& path) {
  std::size_t cut = path.find_last_of("\\:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::array<std::uint8_t, kHeaderSize> BuildHeader(const PackageRequest& r, const StartupFacts& f,
                                                  std::uint32_t unixTime) {
  std::array<std::uint8_t, kHeaderSize> h{};
  ksvlayout::Put16(&h[0], kHeaderFormat);
  ksvlayout::Put16(&h[2], r.now.minutes);
  ksvlayout::Put16(&h[4], r.now.day);
  h[6] = r.now.seconds;
  h[7] = 0;
  FillField(&h[8], 80, r.comment);
  FillField(&h[88], 9, f.administrator);
  FillField(&h[97], 9, f.installation);
  FillField(&h[106], 18, f.configuration);
  ksvlayout::Put32(&h[124], unixTime);
  return h;
}

std::string VerifyDateText(const LocalTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%02u/%02u/%02u %02u:%02u:%02u", t.month, t.day,
                t.year >= 1900 ? t.year - 1900 : t.year, t.hour, t.minute, t.second);
  return text;
}

namespace {

// A configuration or rule file added to the package after its kind is checked: 0 when it is
// added, else the message that says what failed.
std::uint16_t AppendCheckedFile(const BuildPorts& p, const std::string& package,
                                const std::string& file, std::uint32_t tag, std::uint16_t invalid,
                                std::uint16_t failed) {
  if (p.blocks.CheckFile(file, tag) < 0) return invalid;
  if (p.blocks.AppendBlock(0, package, file, 0) < 1) return failed;
  return 0;
}

// With a signing key at the station, the signature of the blocks written goes last. False
// when the station holds a key and the package could not be signed.
bool SignBlocks(const BuildPorts& p, const std::string& package, const std::string& work) {
  std::vector<std::uint8_t> keyId, signature;
  int s = p.files.SignPackage(package, keyId, signature);
  if (s == 0) return true;
  if (s < 0 || keyId.size() != kKeyIdSize || signature.size() != kSignatureSize) return false;
  p.blocks.CreateBlock(work, nullptr, 0, kTagSign);
  bool written = p.blocks.WriteRecord(keyId.data(), keyId.size()) >= 1 &&
                 p.blocks.WriteRecord(signature.data(), signature.size()) >= 1;
  bool closed = p.blocks.CloseBlock() >= 1;
  return written && closed && p.blocks.AppendBlock(0, package, work, 1) >= 1;
}

}  // namespace

WriteResult WritePackageBlocks(const PackageRequest& request, const StartupFacts& f,
                               const BuildPorts& p, const std::string& file) {
  PackageRequest r = request;
  if (!file.empty()) r.packageFile = file;
  WriteResult result;
  const std::string work = MessageText(kStrWorkFile);
  auto header = BuildHeader(r, f, p.clock.UnixTime());
  p.blocks.CreateBlock(work, header.data(), header.size(), kTagHdr);
  p.blocks.CloseBlock();
  if (p.blocks.AppendBlock(1, r.packageFile, work, 1) < 1) {
    result.status = frame::MakeStatus(kMsgBuildFailure, frame::kSevError, frame::kModuleHub);
    result.nothingCreated = true;
    return result;
  }

  p.blocks.CreateBlock(work, nullptr, 0, kTagQual);
  std::uint8_t stamp[kStampSize];
  bool written = true;
  EncodeStamp(r.expiration, stamp);
  written = p.blocks.WriteRecord(stamp, sizeof stamp) >= 1 && written;
  EncodeStamp(r.activation, stamp);
  if (written) written = p.blocks.WriteRecord(stamp, sizeof stamp) >= 1;
  for (const MachineEntry& m : r.machines) {
    if (!written) break;
    std::uint8_t entry[kMachineEntrySize];
    EncodeMachineEntry(m, entry);
    written = p.blocks.WriteRecord(entry, sizeof entry) >= 1;
  }
  bool closed = p.blocks.CloseBlock() >= 1;
  if (!written || !closed || p.blocks.AppendBlock(0, r.packageFile, work, 1) < 1) {
    result.status = frame::MakeStatus(kMsgBuildFailure, frame::kSevError, frame::kModuleHub);
    return result;
  }

  std::uint16_t failure = 0;
  if (!r.configFile.empty())
    failure = AppendCheckedFile(p, r.packageFile, r.configFile, PKG_TAG_CFG, kMsgCfgInvalid,
                                kMsgAppendCfgFailed);
  if (!failure && !r.ruleFile.empty())
    failure = AppendCheckedFile(p, r.packageFile, r.ruleFile, PKG_TAG_RULE, kMsgRuleInvalid,
                                kMsgAppendRuleFailed);
  if (!failure && !SignBlocks(p, r.packageFile, work)) failure = kMsgBuildFailure;
  if (failure) result.status = frame::MakeStatus(failure, frame::kSevError, frame::kModuleHub);
  return result;
}

std::string OldPackageName(const std::string& package) { return package + ".~old"; }

bool LabelPackage(const std::string& package, const BuildPorts& p) {
  std::uint16_t failure = 0;
  std::uint8_t status = 0;
  std::uint16_t label = 0;
  status = p.kernel.GetLabel(package, label);
  if (status != 0) {
    failure = kMsgGetLabelFailed;
  } else {
    status = p.kernel.SetLabel(package, std::uint16_t(label & ~kLabelLocalUse));
    if (status == 0) status = p.kernel.GetLabel(package, label);
    if (status == KSV_E_NO_LABEL) {
      // No rule in effect gives the package a label: it has no current protection label.
      failure = kMsgNotLabelled;
      status = 0;
    } else if (status != 0)
      failure = kMsgSetLabelFailed;
    else if (label & KSV_LABEL_LOCAL)
      failure = kMsgExportFailed;
    else if (!(label & KSV_LABEL_CURRENT))
      failure = kMsgNotLabelled;
  }
  p.kernel.EndService(KSV_END_CONFIG);
  if (failure) {
    bool removed = RemovePackage(package, p, true);
    p.screen.Message(failure, frame::kSevError, std::string(), false);
    if (status != 0) p.screen.KernelStatus(status);
    ShowRemoved(removed, p);
    return false;
  }
  return true;
}

bool PlacePackage(const std::string& package, const std::string& work, bool replacing,
                  const BuildPorts& p) {
  // A second name of an old package that a killed build left behind: deleted through the
  // kernel (the label stays while the file has another name).
  std::string old = OldPackageName(package);
  if (p.files.FileExists(old)) p.kernel.DeleteThroughKernel(old);
  bool linked = replacing && p.files.LinkFile(package, old);
  if (!p.files.CommitPackage()) {
    if (linked) p.files.RemoveFile(old);
    RemovePackage(work, p, true);
    p.screen.Message(kMsgDeleteOldFailed, frame::kSevError, std::string(), false);
    return false;
  }
  // The old package's file now has no other name: deleted through the kernel, with its label.
  if (linked) p.kernel.DeleteThroughKernel(old);
  p.screen.Message(kMsgPackageOk, frame::kSevInfo, std::string(), false);
  return true;
}

bool BuildPackage(const std::vector<std::string>& lines, const StartupFacts& facts,
                  const BuildPorts& p, PackageRequest& r) {
  // Step 1: a fresh request and the build's start.
  r = PackageRequest();
  r.productType = facts.productType;
  LocalTime t = p.clock.Clock();
  r.now.day = p.directives.DayNumber(t.year, t.month, t.day);
  r.now.minutes = std::uint16_t(t.hour * 60 + t.minute);
  r.now.seconds = std::uint8_t(t.second);
  if (!p.screen.Message(kMsgVerifyDate, frame::kSevWarning, VerifyDateText(t), true)) {
    p.screen.Message(kMsgSetDate, frame::kSevWarning, std::string(), false);
    return false;
  }
  // Step 2.
  CheckDirectives(lines, r, p.directives);
  // Step 3.
  if (r.activation.IsSet() && r.expiration.IsSet() && !StampBefore(r.activation, r.expiration))
    return Error(p, kMsgActivationNotBefore);
  // A package carries a configuration file, a rule file or both.
  if (r.configFile.empty() && r.ruleFile.empty()) return Error(p, kMsgNoConfigOrRule);
  // The configuration file.
  if (!r.configFile.empty() && !LocateInput(r.configFile, ".cfg", p)) return false;
  // The package file: ".pkg" added to a name without one, another extension confirmed.
  if (r.packageFile.empty()) return Error(p, kMsgNoPackageFile);
  std::string name = NamePart(r.packageFile);
  std::size_t dot = name.find('.');
  if (dot == std::string::npos) {
    r.packageFile += ".pkg";
  } else {
    std::string extension = Upper(name.substr(name.rfind('.')));
    if (extension != ".PKG" &&
        !p.screen.Message(kMsgExtension, frame::kSevWarning, extension, true))
      return false;
  }
  // The rule file.
  if (!r.ruleFile.empty() && !LocateInput(r.ruleFile, ".rcr", p)) return false;
  // The names in upper case; no two of the three may name one file.
  r.packageFile = Upper(r.packageFile);
  r.configFile = Upper(r.configFile);
  r.ruleFile = Upper(r.ruleFile);
  // Two spellings of one file are one name too.
  auto same = [&p](const std::string& a, const std::string& b) {
    return !a.empty() && !b.empty() && (a == b || p.files.SameFile(a, b));
  };
  if (same(r.packageFile, r.configFile)) return Error(p, kMsgSameConfig);
  if (same(r.packageFile, r.ruleFile)) return Error(p, kMsgSameRule);
  if (same(r.configFile, r.ruleFile)) return Error(p, kMsgConfigSameRule);
  // The package is written only to a file on disk, never to a device or over a directory.
  if (p.files.NotAFile(r.packageFile)) return Error(p, kMsgCannotOpenFile, r.packageFile);
  // Step 9: the dialog shows the request; without machine IDs it gets the one empty entry.
  ConfirmView view;
  view.package = r.packageFile;
  view.config = r.configFile;
  view.rule = r.ruleFile;
  view.comment = r.comment;
  if (r.activation.IsSet()) view.activation = StampText(r.activation, p);
  if (r.expiration.IsSet()) view.expiration = StampText(r.expiration, p);
  for (const MachineEntry& m : r.machines) view.machines.push_back(m.id);
  if (r.machines.empty()) r.machines.push_back(MachineEntry{std::string(), r.productType});
  if (!p.screen.ConfirmPackage(view)) return false;
  // Step 10. The old package stays as it is until the new one, whole and labelled, replaces it.
  bool replacing = p.files.FileExists(r.packageFile);
  if (replacing && !p.screen.Message(kMsgOverwrite, frame::kSevWarning, r.packageFile, true))
    return false;
  std::string work = p.files.BeginPackage(r.packageFile);
  if (work.empty()) return Error(p, kMsgCannotOpenFile, r.packageFile);
  // The blocks are written into the temporary when no directive failed; the package is then
  // labelled and takes its name, or is removed when anything failed.
  if (r.errorCount == 0) {
    p.screen.Busy(true);
    WriteResult w = WritePackageBlocks(r, facts, p, work);
    p.screen.Busy(false);
    if (!frame::StatusOk(w.status)) {
      ++r.errorCount;
      p.screen.Message(frame::StatusMessage(w.status), frame::kSevError, std::string(), false);
      if (w.nothingCreated && !p.files.FileExists(work)) {
        p.files.DiscardPackage();
        return false;
      }
    }
  }
  if (r.errorCount == 0) {
    if (!LabelPackage(work, p)) {
      p.files.DiscardPackage();
      return false;
    }
    return PlacePackage(r.packageFile, work, replacing, p);
  }
  ShowRemoved(RemovePackage(work, p, false), p);
  p.files.DiscardPackage();
  return false;
}

}  // namespace hub
