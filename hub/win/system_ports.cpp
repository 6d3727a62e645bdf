/*
 * Carries out the package builder's port calls through Windows, pkg.dll and ksv.dll, mostly by
 * converting arguments and reducing a kernel result to its status byte. A build's state sits in
 * two members. The work area area_ is passed by CreateBlock to WriteRecord and CloseBlock, so
 * those calls belong in that order. The replacement file package_ is opened by BeginPackage,
 * consulted by SetLabel while the temporary exists, and ended by CommitPackage or DiscardPackage.
 * SignPackage stands apart: it reads the key and the finished file itself and returns its result
 * to the caller.
 */
#include "system_ports.h"

#include <ctime>
#include <vector>

#include "byte_io.h"
#include "cng.h"
#include "data_file.h"
#include "file_commit.h"
#include "kernel_time.h"
#include "ksv.h"
#include "package_import.h"

namespace hub {

// y, m and d are written only on success, so after false the caller's values are unchanged.
bool SystemPorts::DayToDate(std::uint16_t day, unsigned& y, unsigned& m, unsigned& d) {
  std::uint16_t yy = 0, mm = 0, dd = 0;
  if (KSV_STATUS(KsvDayToDate(day, &yy, &mm, &dd)) != KSV_OK) return false;
  y = yy;
  m = mm;
  d = dd;
  return true;
}

std::uint16_t SystemPorts::DayNumber(unsigned y, unsigned m, unsigned d) {
  return KsvDayNumber(std::uint16_t(y), std::uint16_t(m), std::uint16_t(d));
}

LocalTime SystemPorts::Clock() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return LocalTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

// Counts seconds in UTC, whereas Clock gives local time; 32 unsigned bits last until 2106.
std::uint32_t SystemPorts::UnixTime() { return std::uint32_t(std::time(nullptr)); }

std::string SystemPorts::FormatDate(const DateTimeStamp& s) {
  std::uint8_t kt[5];
  ksvlayout::EncodeKernelTime(s, kt);
  char text[12] = {};
  KsvFormatDate(kt, text);
  return text;
}

std::string SystemPorts::FormatTime(const DateTimeStamp& s) {
  std::uint8_t kt[5];
  ksvlayout::EncodeKernelTime(s, kt);
  char text[12] = {};
  KsvFormatTime(kt, text);
  return text;
}

bool SystemPorts::FileExists(const std::string& path) {
  return ksvfile::KindOf(path.c_str()) == ksvfile::FileKind::kDisk;
}

// A missing path gives false here and in FileExists too, so the two are not opposites.
bool SystemPorts::NotAFile(const std::string& path) {
  ksvfile::FileKind k = ksvfile::KindOf(path.c_str());
  return k == ksvfile::FileKind::kDevice || k == ksvfile::FileKind::kDirectory;
}

bool SystemPorts::SameFile(const std::string& a, const std::string& b) {
  return ksvfile::SameFile(a.c_str(), b.c_str());
}

bool SystemPorts::RemoveFile(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

namespace {

// A disk file of at most limit bytes, whole; false when it is none or larger.
bool ReadSmallFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& out) {
  std::FILE* f = ksvfile::OpenDataFile(path.c_str());
  if (!f) return false;
  // The one byte beyond the limit reveals a larger file without asking its size: with limit 100, a
  // file of 150 bytes reads 101 and is refused, while one of exactly 100 passes.
  out.resize(limit + 1);
  std::size_t n = std::fread(out.data(), 1, out.size(), f);
  std::fclose(f);
  out.resize(n);
  return n <= limit;
}

}  // namespace

// Returns 1 when signed, 0 when there is no secure directory or no key file, and -1 when a key
// file exists but a step fails. Callers can thus tell an unsigned build from a failed signing.
int SystemPorts::SignPackage(const std::string& file, std::vector<std::uint8_t>& keyId,
                             std::vector<std::uint8_t>& signature) {
  namespace pk = kstore::package;
  std::string dir = SecureDirectory();
  if (dir.empty()) return 0;
  if (dir.back() != '\\' && dir.back() != '/') dir += '\\';
  const std::string keyFile = dir + "SIGNING.KEY";
  if (ksvfile::KindOf(keyFile.c_str()) == ksvfile::FileKind::kMissing) return 0;
  // The key is read only when the kernel's file rules let this user read it.
  std::uint8_t rights[4] = {};
  KSVRESULT st = KsvFileQuery(keyFile.c_str(), rights);
  // A failed query, or bit 0x0200 in the returned rights, ends the call before the key file is
  // opened.
  if ((st & 0xFF) != 0 || (ksvlayout::Get32(rights) & 0x0200)) return -1;
  std::vector<std::uint8_t> bytes;
  pk::PublicKey pub;
  std::array<std::uint8_t, 32> d{};
  std::string why;
  bool ok = ReadSmallFile(keyFile, pk::kPrivateKeyFileSize, bytes) &&
            pk::DecodePrivateKeyFile(bytes.data(), bytes.size(), pub, d, why);
  // Wiped whether or not the decoding worked, as a rejected file's bytes may still hold key
  // material. The decoded key in d is needed until Sign and is wiped after it.
  SecureZeroMemory(bytes.data(), bytes.size());
  std::vector<std::uint8_t> package;
  pk::Digest digest;
  pk::Signature sig;
  pk::KeyId id;
  ok = ok && ReadSmallFile(file, pkg::kMaxFileLength, package);
  // Only the first n bytes are hashed, as SignedLength decides; 0 means there is nothing to sign
  // and counts as failure.
  std::size_t n = ok ? pk::SignedLength(package.data(), package.size()) : 0;
  ok = ok && n > 0 && kstore::cng::Sha256(package.data(), n, digest) &&
       kstore::cng::Sign(pub, d, digest, sig) && pk::MakeKeyId(pub, kstore::cng::Crypto(), id);
  // Comes before the failure return, so both outcomes pass through the wipe.
  SecureZeroMemory(d.data(), d.size());
  if (!ok) return -1;
  keyId.assign(id.begin(), id.end());
  signature.assign(sig.begin(), sig.end());
  return 1;
}

std::string SystemPorts::SecureDirectory() {
  char dir[MAX_PATH] = {};
  DWORD n = GetEnvironmentVariableA("SECURE", dir, sizeof dir);
  // For a value too long for the buffer, Windows returns the size needed, which is not below
  // sizeof dir; that case gives an empty string, like an unset variable.
  return n > 0 && n < sizeof dir ? std::string(dir) : std::string();
}

// Calls go in pairs, true then false: a second true would save the hourglass as the cursor to
// restore.
void SystemPorts::Busy(bool on) {
  if (on)
    saved_ = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  else
    SetCursor(saved_ ? saved_ : LoadCursor(nullptr, IDC_ARROW));
}

int SystemPorts::CreateBlock(const std::string& work, const std::uint8_t* header,
                             std::size_t length, std::uint32_t tag) {
  return PkgCreateBlock(&area_, work.c_str(), header, WORD(length), tag);
}

int SystemPorts::WriteRecord(const std::uint8_t* data, std::size_t length) {
  return PkgWriteRecord(&area_, nullptr, 0, data, DWORD(length));
}

int SystemPorts::CloseBlock() { return PkgCloseBlock(&area_); }

int SystemPorts::AppendBlock(int create, const std::string& target, const std::string& source,
                             int work) {
  return PkgAppendBlock(WORD(create), target.c_str(), source.c_str(), WORD(work));
}

int SystemPorts::CheckFile(const std::string& path, std::uint32_t tag) {
  return PkgCheckFile(path.c_str(), tag);
}

std::uint8_t SystemPorts::GetLabel(const std::string& path, std::uint16_t& label) {
  return KSV_STATUS(GetFileLabel(path.c_str(), &label));
}

std::uint8_t SystemPorts::SetLabel(const std::string& path, std::uint16_t label) {
  // The package's temporary is labelled as a new file of the package's own name would be: the
  // rules in force name the package, not the temporary.
  std::uint16_t word = 0;
  // The applied rules are set only for the current temporary, and only while its label can be read
  // and has bit 0x0001 clear. Other paths go straight to KsvSetFileLabel.
  if (!package_.temporary().empty() && path == package_.temporary() &&
      KSV_STATUS(GetFileLabel(path.c_str(), &word)) == KSV_OK && !(word & 0x0001)) {
    std::vector<std::uint8_t> rules(4096, 0);
    ksvlayout::Put16(rules.data(), std::uint16_t(rules.size()));
    // If KsvTryDacLabel fails, the label is still set without applied rules; if KsvSetAppliedRules
    // fails, its status is returned and no label is set.
    if (KSV_STATUS(KsvTryDacLabel(rules.data(), package_.target().c_str())) == KSV_OK)
      if (std::uint8_t st = KSV_STATUS(KsvSetAppliedRules(rules.data(), path.c_str()))) return st;
  }
  return KSV_STATUS(KsvSetFileLabel(path.c_str(), label));
}

std::uint8_t SystemPorts::DeleteThroughKernel(const std::string& path) {
  char buffer[MAX_PATH] = {};
  lstrcpynA(buffer, path.c_str(), sizeof buffer);
  return KSV_STATUS(KsvQuery(KSVQ_DELETE_FILE, 0, buffer));
}

void SystemPorts::EndService(std::uint16_t code) { KsvEndService(code); }

std::string SystemPorts::BeginPackage(const std::string& target) {
  package_.Discard();
  // A temporary a killed build left may already carry its label: deleted through the kernel,
  // the label goes with it.
  std::string stale = ksvfile::TemporaryName(ksvfile::DiskName(target.c_str()));
  if (ksvfile::KindOf(stale.c_str()) == ksvfile::FileKind::kDisk) DeleteThroughKernel(stale);
  // An empty string tells the caller that no temporary was opened.
  if (package_.BeginNamed(target.c_str()) != frame::WriteResult::kOk) return std::string();
  return package_.temporary();
}

bool SystemPorts::CommitPackage() {
  bool ok = package_.Commit();
  package_.Discard();
  return ok;
}

void SystemPorts::DiscardPackage() { package_.Discard(); }

bool SystemPorts::LinkFile(const std::string& existing, const std::string& link) {
  // CreateHardLinkA takes the new name first, the reverse of this port's order. It fails if the
  // link name exists or lies on another volume.
  return CreateHardLinkA(link.c_str(), existing.c_str(), nullptr) != 0;
}

std::uint8_t KernelStartupPorts::Query(std::uint16_t code, std::uint8_t* buffer) {
  return KSV_STATUS(KsvQuery(code, 0, buffer));
}

std::uint8_t KernelStartupPorts::GetUser(std::uint16_t slot, std::uint8_t* record36) {
  return KSV_STATUS(KsvGetUser(slot, record36));
}

void KernelStartupPorts::EndService(std::uint16_t code) { KsvEndService(code); }

bool KernelStartupPorts::KernelPresent() { return KsvPresent() != 0; }

}  // namespace hub
