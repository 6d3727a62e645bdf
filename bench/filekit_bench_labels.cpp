// Benchmark data for File Tools and the kernel benchmark: labels every file of a directory in a kernel store, writing
// the label buckets the way the kernel stores them (one bucket per file), natively, so that
// 100,000 labelled files are made in seconds rather than through 100,000 kernel writes (and
// file creations under Wine, which slow down as the bucket directory fills).
// Each label: owner SYSADM (UUID 100), user rights read/write for SYSADM.
//   filekit_bench_labels WINDIR DIR LABELS
// WINDIR is DIR as Windows programs name it (the kernel's keys are upper-cased full Windows
// paths); LABELS is the store's labels directory (made when missing).
#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "file_policy.h"
#include "rule_set.h"
#include "store_codec.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: filekit_bench_labels WINDIR DIR LABELS\n");
    return 2;
  }
  std::string winDir = argv[1], dir = argv[2], labels = argv[3];
  mkdir(labels.c_str(), 0755);
  ksvlayout::Label label;
  ksvlayout::SetLabelRights(label, 100, false, 0x0003);
  label.capabilities = ksvlayout::MakeCapabilities({{100, 0}});
  std::vector<std::uint8_t> bytes;
  ksvlayout::WriteLabel(label, bytes);
  DIR* d = opendir(dir.c_str());
  if (!d) return 11;
  unsigned count = 0;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    kstore::LabelEntry entry;
    entry.key = kstore::UpperKey(winDir + "\\" + name);
    entry.label = bytes;
    // Framed as the kernel commits a new bucket (the first of its two copies).
    kstore::Bytes file = kstore::PlanCommit(kstore::CopyLayout{}, kstore::EncodeLabels({entry})).bytes;
    std::string bucket = labels + "/" + kstore::LabelBucketName(entry.key);
    FILE* f = std::fopen(bucket.c_str(), "wb");
    if (!f) return 5;
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
    ++count;
  }
  closedir(d);
  std::printf("%u files labelled\n", count);
  return 0;
}
