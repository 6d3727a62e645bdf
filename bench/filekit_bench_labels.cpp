// Benchmark data for File Tools and the kernel benchmark: labels every file of a directory in a
// kernel store, writing the store's label log (labels.ksv) as the kernel writes it anew,
// natively, so that 100,000 labelled files are made in seconds rather than through 100,000
// kernel writes (and file creations under Wine, which slow down as a directory fills).
// Each label: owner SYSADM (UUID 100), user rights read/write for SYSADM.
//   filekit_bench_labels WINDIR DIR LOG
// WINDIR is DIR as Windows programs name it; LOG is the store's labels.ksv (replaced). The log
// is of the earlier format kept by path (upper-cased full Windows paths), since a file's
// identity is Wine's to tell: the kernel takes it in at its first look-up (kernel_bench.sh does
// that before it measures).
#include <dirent.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "file_policy.h"
#include "label_log.h"
#include "rule_set.h"
#include "store_codec.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: filekit_bench_labels WINDIR DIR LOG\n");
    return 2;
  }
  std::string winDir = argv[1], dir = argv[2], logPath = argv[3];
  ksvlayout::Label label;
  ksvlayout::SetLabelRights(label, 100, false, 0x0003);
  label.capabilities = ksvlayout::MakeCapabilities({{100, 0}});
  std::vector<std::uint8_t> bytes;
  ksvlayout::WriteLabel(label, bytes);
  DIR* d = opendir(dir.c_str());
  if (!d) return 11;
  unsigned count = 0;
  kstore::LabelLog log;
  log.Reset(0, kstore::kLabelLogPathVersion);
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    kstore::LabelEntry entry;
    entry.key = kstore::UpperKey(winDir + "\\" + name);
    entry.label = bytes;
    log.Append(kstore::LabelSetRecord(entry, kstore::kLabelLogPathVersion));
    ++count;
  }
  closedir(d);
  kstore::Bytes file =
      log.Rewritten((std::uint64_t(std::random_device{}()) << 32) | std::random_device{}() | 1);
  FILE* f = std::fopen(logPath.c_str(), "wb");
  if (!f) return 5;
  std::fwrite(file.data(), 1, file.size(), f);
  if (std::fclose(f) != 0) return 5;
  std::printf("%u files labelled\n", count);
  return 0;
}
