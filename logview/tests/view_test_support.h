// Shared pieces of the browser core's tests: a scratch directory with the work-file names, and
// accounting rows written as the conversion writes them.
#pragma once

#include <cstdio>
#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif
#include <filesystem>
#include <string>
#include <vector>

#include "audit_view.h"

namespace logview::testing {

// Owns one directory for its lifetime: the destructor deletes it with everything inside, so paths
// taken from it must not be used afterwards.
class Scratch {
 public:
  Scratch() {
    // The process id keeps test programs running side by side apart, the serial keeps objects
    // within one program apart.
    static int serial = 0;
    dir_ = std::filesystem::temp_directory_path() / ("lvview_" +
                                                     std::to_string(
#ifdef _WIN32
                                                         static_cast<long>(_getpid())
#else
                                                         static_cast<long>(getpid())
#endif
                                                             ) +
                                                     "_" + std::to_string(++serial));
    std::filesystem::create_directories(dir_);
  }
  ~Scratch() {
    // With an error code, a removal that fails does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Only builds the name; nothing is created or checked.
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  logview::ViewPaths Paths() const {
    return {Path("auditidx.$$$"), Path("audittmp.$$$"), Path("auditsav.$$$")};
  }
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::string p = Path(name);
    // Binary mode, so line ends, zero bytes and Ctrl+Z reach the disk unchanged. An existing file
    // is replaced.
    std::FILE* f = std::fopen(p.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return p;
  }
  static std::string Read(const std::string& path) {
    std::string out;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    // A missing file reads as empty.
    if (!f) return out;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
  }

 private:
  std::filesystem::path dir_;
};

// One comma-delimited row of fourteen fields, CR LF ended.
inline std::string CdfRow(const std::vector<std::string>& fields) {
  std::string line;
  // Fields not given are written as "", and those past the fourteenth are ignored.
  for (std::size_t i = 0; i < 14; ++i) {
    if (i) line += ',';
    line += '"';
    // Text goes in as it is: a caller who wants a doubled quote must write both.
    line += i < fields.size() ? fields[i] : "";
    line += '"';
  }
  return line + "\r\n";
}

}  // namespace logview::testing
