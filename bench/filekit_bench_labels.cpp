// Benchmark data for File Tools: labels every file of a directory in the kernel store of
// KSVROOT, writing the label buckets the way the kernel stores them (one bucket per file), so
// that 100,000 labelled files are made in seconds rather than through 100,000 kernel writes.
// Each label: owner SYSADM (UUID 100), user rights read/write for SYSADM.
//   filekit_bench_labels.exe DIR      (under Wine, after ksvctl create --demo)
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "file_policy.h"
#include "rule_set.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: filekit_bench_labels DIR\n");
    return 2;
  }
  char root[MAX_PATH] = "";
  if (!GetEnvironmentVariableA("KSVROOT", root, sizeof root)) {
    std::fprintf(stderr, "filekit_bench_labels: KSVROOT is not set\n");
    return 2;
  }
  std::string labels = std::string(root) + "\\labels";
  CreateDirectoryA(labels.c_str(), nullptr);
  ksvlayout::Label label;
  ksvlayout::SetLabelRights(label, 100, false, 0x0003);
  label.capabilities = ksvlayout::MakeCapabilities({{100, 0}});
  std::vector<std::uint8_t> bytes;
  ksvlayout::WriteLabel(label, bytes);
  std::string pattern = std::string(argv[1]) + "\\*";
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA(pattern.c_str(), &d);
  if (h == INVALID_HANDLE_VALUE) return 11;
  unsigned count = 0;
  do {
    if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    std::string path = std::string(argv[1]) + "\\" + d.cFileName;
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    kstore::LabelEntry e;
    e.key = kstore::UpperKey(std::string(full, n));
    e.label = bytes;
    kstore::Bytes file = kstore::EncodeLabels({e});
    std::string bucket = labels + "\\" + kstore::LabelBucketName(e.key);
    FILE* f = std::fopen(bucket.c_str(), "wb");
    if (!f) return 5;
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
    ++count;
  } while (FindNextFileA(h, &d));
  FindClose(h);
  // The program starts in the Name view (the view kept in WIN.INI).
  WriteProfileStringA("FILEKIT", "View", "3219");
  std::printf("%u files labelled\n", count);
  return 0;
}
