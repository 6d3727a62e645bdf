// Test helper of File Tools' UI tests: labels files through the kernel as the logged-on user
// would have them labelled, and damages a label so that it cannot be read.
//   fk_label set PATH [owner=UUID] UUID=PRIV/USER...   masks in hex; no owner: administration
//   fk_label damage PATH                                the label in the store becomes garbage
//   fk_label touch PATH...                              last write 07-Mar-1994 13:01 (local time)
//   fk_label print-setup DIR     files to print in DIR\print, named with a token of this run
//                                (DIR\token.txt): a denied one, one page, two pages, three, one
//   fk_label print-check DIR     the PDFs of those files: pages, headers on every page, bodies
//   fk_label pdf-pages DIR NAME=PAGES...   the PDF of each token file has that many pages, each
//                                with its headers (0: no PDF)
// Exit code 0 on success; the kernel status otherwise.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "file_policy.h"
#include "ksv.h"
#include "label_log.h"
#include "printed_pdf.h"
#include "rule_set.h"
#include "text_tools.h"

namespace {

std::string UpperFull(const char* path) {
  char buf[MAX_PATH];
  DWORD n = GetFullPathNameA(path, sizeof buf, buf, nullptr);
  return ksvlayout::text::Upper(std::string(buf, n));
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
  if (KSV_STATUS(r))
    std::fprintf(stderr, "fk_label: KsvSetAppliedRules status %u\n", KSV_STATUS(r));
  return KSV_STATUS(r);
}

// Appends to the store's label log a record of the file whose label is no label: the log stays
// whole, and only this file's label cannot be read.
int Damage(const char* path) {
  char root[MAX_PATH] = "";
  if (!GetEnvironmentVariableA("KSVROOT", root, sizeof root))
    std::snprintf(root, sizeof root, "C:\\KSV");
  std::string log = std::string(root) + "\\labels.ksv";
  // Labels are kept by the file's identity: its volume serial, file index and creation time.
  HANDLE h = CreateFileA(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  BY_HANDLE_FILE_INFORMATION bi{};
  bool known = h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &bi);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  if (!known) {
    std::fprintf(stderr, "fk_label: no file %s\n", path);
    return 11;
  }
  kstore::LabelEntry e;
  e.key = kstore::FileIdentityKey(
      bi.dwVolumeSerialNumber, std::uint64_t(bi.nFileIndexHigh) << 32 | bi.nFileIndexLow,
      std::uint64_t(bi.ftCreationTime.dwHighDateTime) << 32 | bi.ftCreationTime.dwLowDateTime);
  e.name = UpperFull(path);
  e.label = {7, 7, 7};
  kstore::Bytes record = kstore::LabelSetRecord(e);
  FILE* f = std::fopen(log.c_str(), "ab");
  if (!f) {
    std::fprintf(stderr, "fk_label: no label log %s\n", log.c_str());
    return 11;
  }
  std::fwrite(record.data(), 1, record.size(), f);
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

bool WriteFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  return std::fclose(f) == 0;
}

std::string ReadToken(const std::string& dir) {
  char token[64] = "";
  if (FILE* f = std::fopen((dir + "\\token.txt").c_str(), "rb")) {
    if (!std::fgets(token, sizeof token, f)) token[0] = 0;
    std::fclose(f);
  }
  return token;
}

int PrintSetup(const std::string& dir) {
  char token[32];
  std::snprintf(token, sizeof token, "fk%05lx%04lx", GetCurrentProcessId() & 0xFFFFF,
                GetTickCount() & 0xFFFF);
  CreateDirectoryA((dir + "\\print").c_str(), nullptr);
  std::string base = dir + "\\print\\" + token;
  bool ok = WriteFile(dir + "\\token.txt", token) &&
            WriteFile(dir + "\\print\\secret.txt", "secret\r\n") &&
            WriteFile(base + "b.txt", "first line\r\n\r\n\r\nsecond line\r\n") &&
            WriteFile(base + "c.txt", "page one\r\n\fpage two\r\n") &&
            WriteFile(base + "d.txt", "d one\r\n\fd two\r\n\fd three\r\n\fd four\r\n") &&
            WriteFile(base + "e.txt", "e only\r\n") && WriteFile(base + "f.txt", "f only\r\n");
  if (!ok) return 5;
  // The first file: no access for the logged-on administrator (SYSADM, UUID 100).
  ksvlayout::Label label;
  ksvlayout::SetLabelRights(label, 100, true, 0x0200);
  label.capabilities = ksvlayout::MakeCapabilities({{100, 0}});
  std::vector<std::uint8_t> bytes;
  ksvlayout::WriteLabel(label, bytes);
  KsvOpen();
  KSVRESULT r = KsvSetAppliedRules(bytes.data(), (dir + "\\print\\secret.txt").c_str());
  KsvClose();
  return KSV_STATUS(r);
}

int g_failures = 0;
void Expect(bool ok, const std::string& what) {
  if (!ok) {
    std::fprintf(stderr, "fk_label print-check: expected %s\n", what.c_str());
    ++g_failures;
  }
}

// "Page:" followed by blanks and the number.
bool HasPageNumber(const std::string& page, int n) {
  for (std::size_t at = page.find("Page:"); at != std::string::npos;
       at = page.find("Page:", at + 1)) {
    std::size_t i = at + 5;
    while (i < page.size() && page[i] == ' ') ++i;
    if (std::atoi(page.c_str() + i) == n) return true;
  }
  return false;
}

// The project the headers must show: FK_PROJECT when the script names it, else the session's
// project as the kernel holds it (the session record's text at offset 0).
std::string SessionProject() {
  if (const char* want = std::getenv("FK_PROJECT")) return want;
  std::uint8_t session[25] = {};
  if (KSV_STATUS(KsvQuery(KSVQ_GET_SESSION, 0, session)) != KSV_OK) return "";
  return std::string(reinterpret_cast<const char*>(session),
                     strnlen(reinterpret_cast<const char*>(session), 17));
}

void CheckPdf(const std::string& token, const std::string& name, int pages,
              const std::vector<std::vector<std::string>>& bodies,
              const std::vector<std::string>& absent) {
  std::string pdf = suite_test::FindPrintedPdf(token + name, 60000);
  Expect(!pdf.empty(), "a PDF of " + token + name);
  if (pdf.empty()) return;
  Expect(suite_test::PdfPageCount(pdf) == pages, std::to_string(pages) + " page(s) in the PDF of " +
                                                     name + "; it has " +
                                                     std::to_string(suite_test::PdfPageCount(pdf)));
  std::string text = suite_test::PdfText(pdf);
  std::vector<std::string> split;
  std::size_t from = 0;
  for (std::size_t ff; (ff = text.find('\f', from)) != std::string::npos; from = ff + 1)
    split.push_back(text.substr(from, ff - from));
  for (int i = 0; i < pages && i < int(split.size()); ++i) {
    const std::string& page = split[std::size_t(i)];
    std::string where = " on page " + std::to_string(i + 1) + " of " + name + ":\n" + page;
    Expect(page.find("File: " + token + name) != std::string::npos, "the file name" + where);
    Expect(HasPageNumber(page, i + 1), "the page number" + where);
    Expect(page.find("User: SYSADM") != std::string::npos, "the user" + where);
    Expect(page.find("Proj: " + SessionProject()) != std::string::npos,
           "the session's project \"" + SessionProject() + "\"" + where);
    Expect(page.find("-----") != std::string::npos, "the rule" + where);
    if (i < int(bodies.size()))
      for (const std::string& b : bodies[std::size_t(i)])
        Expect(page.find(b) != std::string::npos, "\"" + b + "\"" + where);
  }
  for (const std::string& a : absent)
    Expect(text.find(a) == std::string::npos, "no \"" + a + "\" in the PDF of " + name);
}

int PrintCheck(const std::string& dir) {
  std::string token = ReadToken(dir);
  if (token.empty()) return 5;
  CheckPdf(token, "b.txt", 1, {{"first line", "second line"}}, {});
  CheckPdf(token, "c.txt", 2, {{"page one"}, {"page two"}}, {});
  // Cancelled after its second page (both runs): the rest never printed.
  CheckPdf(token, "d.txt", 2, {{"d one"}, {"d two"}}, {"d three", "d four"});
  CheckPdf(token, "e.txt", 1, {{"e only"}}, {});
  // After a cancel of the remaining files nothing more is printed.
  Expect(suite_test::FindPrintedPdf(token + "f.txt", 3000).empty(), "no PDF of f.txt");
  return g_failures ? 1 : 0;
}

int PdfPages(int argc, char** argv) {
  std::string token = ReadToken(argv[2]);
  if (token.empty()) return 5;
  for (int i = 3; i < argc; ++i) {
    std::string a = argv[i];
    std::size_t eq = a.find('=');
    if (eq == std::string::npos) return 2;
    std::string name = a.substr(0, eq);
    int pages = std::atoi(a.c_str() + eq + 1);
    if (pages == 0)
      Expect(suite_test::FindPrintedPdf(token + name, 3000).empty(), "no PDF of " + name);
    else
      CheckPdf(token, name, pages, {}, {});
  }
  return g_failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "set") return Set(argc, argv);
  if (argc == 3 && std::string(argv[1]) == "damage") return Damage(argv[2]);
  if (argc >= 3 && std::string(argv[1]) == "touch") return Touch(argc, argv);
  if (argc == 3 && std::string(argv[1]) == "print-setup") return PrintSetup(argv[2]);
  if (argc == 3 && std::string(argv[1]) == "print-check") return PrintCheck(argv[2]);
  if (argc >= 4 && std::string(argv[1]) == "pdf-pages") return PdfPages(argc, argv);
  std::fprintf(
      stderr,
      "usage: fk_label set PATH [owner=UUID] UUID=PRIV/USER... | damage PATH | touch PATH...\n");
  return 2;
}
