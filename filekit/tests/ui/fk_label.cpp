// Test helper of File Tools' UI tests: labels files through the kernel as the logged-on user
// would have them labelled, and damages a label so that it cannot be read.
//   fk_label set PATH [owner=UUID] UUID=PRIV/USER...   masks in hex; no owner: administration
//   fk_label damage PATH                                the label's bucket file becomes garbage
//   fk_label touch PATH...                              last write 07-Mar-1994 13:01 (local time)
// Exit code 0 on success; the kernel status otherwise.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "file_policy.h"
#include "ksv.h"
#include "rule_set.h"

namespace {

std::string UpperFull(const char* path) {
  char buf[MAX_PATH];
  DWORD n = GetFullPathNameA(path, sizeof buf, buf, nullptr);
  std::string s(buf, n);
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

int Set(int argc, char** argv) {
  const char* path = argv[2];
  ksvlayout::Label label;
  std::vector<ksvlayout::CapabilityEntry> caps;
  for (int i = 3; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("owner=", 0) == 0) {
      caps.push_back({std::uint32_t(std::strtoul(a.c_str() + 6, nullptr, 0)), 0});
      continue;
    }
    std::size_t eq = a.find('='), slash = a.find('/');
    if (eq == std::string::npos || slash == std::string::npos) {
      std::fprintf(stderr, "fk_label: bad record %s (UUID=PRIV/USER)\n", a.c_str());
      return 3;
    }
    std::uint32_t uuid = std::uint32_t(std::strtoul(a.substr(0, eq).c_str(), nullptr, 0));
    auto priv = std::uint16_t(std::strtoul(a.substr(eq + 1, slash - eq - 1).c_str(), nullptr, 16));
    auto user = std::uint16_t(std::strtoul(a.substr(slash + 1).c_str(), nullptr, 16));
    if (priv) ksvlayout::SetLabelRights(label, uuid, true, priv);
    if (user) ksvlayout::SetLabelRights(label, uuid, false, user);
  }
  label.capabilities = ksvlayout::MakeCapabilities(caps);
  ksvlayout::RebuildLabel(label);
  std::vector<std::uint8_t> bytes;
  ksvlayout::WriteLabel(label, bytes);
  KsvOpen();
  KSVRESULT r = KsvSetAppliedRules(bytes.data(), path);
  KsvClose();
  if (KSV_STATUS(r)) std::fprintf(stderr, "fk_label: KsvSetAppliedRules status %u\n", KSV_STATUS(r));
  return KSV_STATUS(r);
}

int Damage(const char* path) {
  char root[MAX_PATH] = "";
  if (!GetEnvironmentVariableA("KSVROOT", root, sizeof root)) std::snprintf(root, sizeof root, "C:\\KSV");
  std::string bucket = std::string(root) + "\\labels\\" + kstore::LabelBucketName(UpperFull(path));
  FILE* f = std::fopen(bucket.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "fk_label: no label bucket %s\n", bucket.c_str());
    return 11;
  }
  std::fputs("damaged label bucket", f);
  std::fclose(f);
  return 0;
}

int Touch(int argc, char** argv) {
  SYSTEMTIME local{};
  local.wYear = 1994;
  local.wMonth = 3;
  local.wDay = 7;
  local.wHour = 13;
  local.wMinute = 1;
  FILETIME lft, ft;
  SystemTimeToFileTime(&local, &lft);
  LocalFileTimeToFileTime(&lft, &ft);
  for (int i = 2; i < argc; ++i) {
    HANDLE h = CreateFileA(argv[i], FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE || !SetFileTime(h, nullptr, nullptr, &ft)) {
      std::fprintf(stderr, "fk_label: cannot set the time of %s\n", argv[i]);
      return 5;
    }
    CloseHandle(h);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "set") return Set(argc, argv);
  if (argc == 3 && std::string(argv[1]) == "damage") return Damage(argv[2]);
  if (argc >= 3 && std::string(argv[1]) == "touch") return Touch(argc, argv);
  std::fprintf(stderr, "usage: fk_label set PATH [owner=UUID] UUID=PRIV/USER... | damage PATH | touch PATH...\n");
  return 2;
}
