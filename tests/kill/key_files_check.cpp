// key_files_check: judges the signing key pair a killed `ksvctl key create` left in a directory.
//
//   key_files_check DIR OLD killed|whole
//
// DIR and OLD each hold SIGNING.KEY and SIGNING.PUB; OLD's are the pair DIR held before the
// run. Each file of DIR is "old" (OLD's bytes) or "new" (another whole key file of its kind, as
// the kernel's decoders read it); anything else (missing, cut, damaged) is a fault. Two new
// files must be one pair: the private key file's public half is the public key file's key.
// "killed" accepts any mix of old and new; "whole" only a new pair. Prints what it found
// ("SIGNING.KEY new, SIGNING.PUB old"); exits 0 when accepted, 1 with the reason otherwise.
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "package_import.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

bool Read(const std::string& path, Bytes& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// "old", "new" or empty with the reason in why; key gets a new file's public key.
std::string Judge(const std::string& dir, const std::string& old, const char* name, bool priv,
                  kstore::package::PublicKey& key, std::string& why) {
  Bytes now, before;
  if (!Read(dir + "/" + name, now)) {
    why = std::string(name) + " is missing";
    return "";
  }
  if (Read(old + "/" + name, before) && now == before) return "old";
  std::string fault;
  std::array<std::uint8_t, 32> d{};
  bool ok = priv ? kstore::package::DecodePrivateKeyFile(now.data(), now.size(), key, d, fault)
                 : kstore::package::DecodePublicKeyFile(now.data(), now.size(), key, fault);
  if (!ok) {
    why = std::string(name) + " (" + std::to_string(now.size()) + " bytes) is " + fault;
    return "";
  }
  return "new";
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc == 4 ? argv[3] : "";
  if (mode != "killed" && mode != "whole") {
    std::fprintf(stderr, "usage: key_files_check DIR OLD killed|whole\n");
    return 2;
  }
  kstore::package::PublicKey priv{}, pub{};
  std::string why;
  std::string k = Judge(argv[1], argv[2], "SIGNING.KEY", true, priv, why);
  std::string p = k.empty() ? "" : Judge(argv[1], argv[2], "SIGNING.PUB", false, pub, why);
  if (k.empty() || p.empty()) {
    std::fprintf(stderr, "key_files_check: %s\n", why.c_str());
    return 1;
  }
  std::printf("SIGNING.KEY %s, SIGNING.PUB %s\n", k.c_str(), p.c_str());
  if (k == "new" && p == "new" && priv != pub) {
    std::fprintf(stderr, "key_files_check: the new SIGNING.KEY and SIGNING.PUB are no pair\n");
    return 1;
  }
  if (mode == "whole" && (k != "new" || p != "new")) {
    std::fprintf(stderr, "key_files_check: a whole run left an old key file\n");
    return 1;
  }
  return 0;
}
