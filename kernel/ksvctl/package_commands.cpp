// ksvctl's package commands (package_commands.h).
//
//   import PACKAGE            KsvImportPackage: the package goes in whole or not at all
//   trust add FILE            trust the public key in FILE for signed packages
//   trust list                the keys trusted, by ID, and whether unsigned packages go in
//   trust remove ID           stop trusting the key of ID
//   trust unsigned on|off     accept unsigned packages or not (off when a store is made)
//   machine-id TEXT           the store's installation ID (what packages name it by)
//   key create                a signing key pair in the station's secure directory (SECURE):
//                             SIGNING.KEY (private) and SIGNING.PUB (public)
// The trust and key commands are the security officer's (privilege class 4).
#include "package_commands.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "catalogue.h"
#include "cng.h"
#include "data_file.h"
#include "kernel_files.h"
#include "kernel_model.h"
#include "ksv.h"
#include "ksvctl_report.h"
#include "package_import.h"
#include "stdio_replace.h"
#include "store_io.h"

using namespace kstore;

namespace ksvctl {
namespace {

constexpr std::size_t kMaxName = 259;

bool SecurityOfficer(const Transaction& tx) {
  return (SessionByte19(tx.state, tx.slots) >> 4) == 4;
}

// Loads the store for a change of the security officer's; f changes it or gives the reason it
// refuses; done is printed once the change is on disk.
template <typename F>
int OfficerChange(F f) {
  Transaction tx(true);
  if (std::uint8_t st = tx.load()) return Fail("no kernel store in " + StoreRoot(), st);
  if (!SecurityOfficer(tx)) return Fail("only the security officer (privilege class 4) may", 4);
  std::string done;
  std::string err = f(tx, done);
  if (!err.empty()) {
    std::fprintf(stderr, "ksvctl: %s\n", err.c_str());
    return 1;
  }
  tx.stateDirty = true;
  if (std::uint8_t st = tx.commit()) return Fail("store not written", st);
  std::printf("%s\n", done.c_str());
  return 0;
}

// A key file's bytes: a disk file of a key file's size.
bool ReadKeyFile(const std::string& file, std::size_t size, std::vector<std::uint8_t>& out) {
  if (file.size() > kMaxName) {
    Fail("cannot read " + ShownFile(file) + ": the name is longer than 259 characters", 59);
    return false;
  }
  std::FILE* f = OpenInput(file);
  if (!f) return false;
  out.resize(size + 1);
  std::size_t n = std::fread(out.data(), 1, out.size(), f);
  std::fclose(f);
  out.resize(n);  // one byte more than a key file has shows a longer file
  return true;
}

int TrustAdd(const std::string& file) {
  std::vector<std::uint8_t> b;
  if (!ReadKeyFile(file, package::kPublicKeyFileSize, b)) return 1;
  package::PublicKey key;
  std::string why;
  if (!package::DecodePublicKeyFile(b.data(), b.size(), key, why))
    return Fail(ShownFile(file) + " is " + why, 3);
  package::KeyId id;
  if (!package::MakeKeyId(key, cng::Crypto(), id)) return Fail("the key ID cannot be made", 5);
  return OfficerChange([&](Transaction& tx, std::string& done) -> std::string {
    for (const auto& k : tx.state.trustedKeys)
      if (k == key) return "key " + package::KeyIdText(id) + " is trusted already";
    tx.state.trustedKeys.push_back(key);
    done = "key " + package::KeyIdText(id) + " trusted";
    return "";
  });
}

int TrustRemove(const std::string& idText) {
  return OfficerChange([&](Transaction& tx, std::string& done) -> std::string {
    auto& keys = tx.state.trustedKeys;
    for (auto it = keys.begin(); it != keys.end(); ++it) {
      package::KeyId id;
      if (package::MakeKeyId(*it, cng::Crypto(), id) &&
          _stricmp(package::KeyIdText(id).c_str(), idText.c_str()) == 0) {
        keys.erase(it);
        done = "key " + package::KeyIdText(id) + " no longer trusted";
        return "";
      }
    }
    return "no trusted key has the ID " + EscapedText(idText, 40);
  });
}

int TrustList() {
  Transaction tx(false);
  if (std::uint8_t st = tx.load()) return Fail("no kernel store in " + StoreRoot(), st);
  for (const auto& k : tx.state.trustedKeys) {
    package::KeyId id;
    if (package::MakeKeyId(k, cng::Crypto(), id))
      std::printf("key %s\n", package::KeyIdText(id).c_str());
  }
  std::printf("unsigned packages %s\n", tx.state.acceptUnsigned ? "accepted" : "refused");
  return 0;
}

// A new key pair: the private half into the secure directory, labelled for local use by its
// rules; the public half beside it, for the kernels that are to trust it.
int KeyCreate() {
  char dir[MAX_PATH + 1];
  DWORD n = GetEnvironmentVariableA("SECURE", dir, sizeof dir);
  if (n == 0 || n >= sizeof dir)
    return Fail("no secure directory: SECURE names the station's secure directory", 3);
  std::string base(dir, n);
  if (base.back() != '\\' && base.back() != '/') base += '\\';
  DWORD attr = GetFileAttributesA(base.c_str());
  if (attr == INVALID_FILE_ATTRIBUTES || !(attr & FILE_ATTRIBUTE_DIRECTORY))
    return Fail("the secure directory " + ShownFile(base) + " is not a directory", 11);
  {
    Transaction tx(false);
    if (std::uint8_t st = tx.load()) return Fail("no kernel store in " + StoreRoot(), st);
    if (!SecurityOfficer(tx)) return Fail("only the security officer (privilege class 4) may", 4);
  }
  package::PublicKey pub;
  std::array<std::uint8_t, 32> d;
  if (!cng::NewKeyPair(pub, d)) return Fail("no key pair could be made", 5);
  std::vector<std::uint8_t> priv = package::EncodePrivateKeyFile(pub, d);
  SecureZeroMemory(d.data(), d.size());
  std::vector<std::uint8_t> pubFile = package::EncodePublicKeyFile(pub);
  ksvfile::KernelFiles kernel{"", "", ksvfile::KernelStoreDirectory()};
  std::string privName = base + "SIGNING.KEY", pubName = base + "SIGNING.PUB";
  frame::WriteResult r =
      frame::ReplaceWithBytes(privName, std::string(priv.begin(), priv.end()), kernel);
  SecureZeroMemory(priv.data(), priv.size());
  if (r != frame::WriteResult::kOk) return Fail(ShownFile(privName) + " not written", 19);
  if (frame::ReplaceWithBytes(pubName, std::string(pubFile.begin(), pubFile.end()), kernel) !=
      frame::WriteResult::kOk)
    return Fail(ShownFile(pubName) + " not written", 19);
  // Held for local use, with the label the secure directory's rules give it.
  KSVRESULT st = KsvSetFileLabel(privName.c_str(), 0x0010);
  package::KeyId id;
  package::MakeKeyId(pub, cng::Crypto(), id);
  std::printf("key %s created: %s (private), %s (public)\n", package::KeyIdText(id).c_str(),
              privName.c_str(), pubName.c_str());
  if (st & 0xFF)
    std::fprintf(stderr,
                 "ksvctl: warning: %s is not labelled (kernel status %u): give the secure "
                 "directory rules that keep it from other users\n",
                 privName.c_str(), static_cast<unsigned>(st & 0xFF));
  return 0;
}

int Import(const std::string& file) {
  char text[512];
  KSVRESULT st = KsvImportPackage(file.c_str(), text, sizeof text);
  if (st & 0xFF) return Fail(text, st & 0xFF);
  std::printf("%s\n", text);
  return 0;
}

bool ValidMachineId(const std::string& id) {
  if (id.size() > 8) return false;
  for (unsigned char c : id)
    if (c <= 0x20 || c >= 0x7F) return false;
  return true;
}

}  // namespace

int PackageCommand(const std::vector<std::string>& a, bool& handled) {
  handled = true;
  const std::string cmd = a.size() > 1 ? a[1] : "", arg = a.size() > 2 ? a[2] : "";
  if (cmd == "import" && a.size() == 3) return Import(arg);
  if (cmd == "trust" && arg == "add" && a.size() == 4) return TrustAdd(a[3]);
  if (cmd == "trust" && arg == "list" && a.size() == 3) return TrustList();
  if (cmd == "trust" && arg == "remove" && a.size() == 4) return TrustRemove(a[3]);
  if (cmd == "trust" && arg == "unsigned" && a.size() == 4 && (a[3] == "on" || a[3] == "off"))
    return OfficerChange([&](Transaction& tx, std::string& done) -> std::string {
      tx.state.acceptUnsigned = a[3] == "on";
      done = std::string("unsigned packages ") + (a[3] == "on" ? "accepted" : "refused");
      return "";
    });
  if (cmd == "key" && arg == "create" && a.size() == 3) return KeyCreate();
  if (cmd == "machine-id" && a.size() == 3) {
    if (!ValidMachineId(arg))
      return Fail(
          "a machine ID has at most 8 printable characters, no blanks, not " + EscapedText(arg, 40),
          3);
    Transaction tx(true);
    if (std::uint8_t st = tx.load(true)) return Fail("no kernel store in " + StoreRoot(), st);
    tx.state.plexa.installId = arg;
    tx.stateDirty = true;
    if (std::uint8_t st = tx.commit()) return Fail("store not written", st);
    std::printf("machine ID %s\n", arg.c_str());
    return 0;
  }
  handled = false;
  return 0;
}

}  // namespace ksvctl
