// Benchmark of the kernel stand-in (ksv.dll) under Wine. Prints the figures; not a test.
//
//   kernel_bench [FILES [LOOKUPS [WRITES]]]     defaults 10000 10000 1000
//       A fresh demo store in C:\ksvbench_<pid> (SYSADM logged on): FILES empty files labelled
//       with KsvSetAppliedRules (first labels), LOOKUPS rounds of GetFileLabel plus KsvFileQuery
//       on files picked across the whole set, LOOKUPS calls of KsvPresent, WRITES calls of
//       KsvSetActiveUserRules (alternating over five owners) and WRITES label writes on labelled
//       files; then the look-ups again in a new process, once on its first reads and once more.
//       With KSV_BENCH_KEEP set the store stays and its directory is printed last ("store DIR").
//   kernel_bench --writes DIR WRITES
//       WRITES rule-set writes and WRITES label writes on the kept store DIR (the same calls as
//       above); prints "rules US" and "labels US" a call, and the files they commit (for a label
//       write, the record it appends to the label log, in label-record.bin).
//   kernel_bench --make-store
//       A fresh demo store with an empty DATA directory; prints "store DIR". kernel_bench.sh
//       fills DATA and the label log natively (creating 100,000 files under Wine slows down
//       as the directory fills) and then runs the look-ups below on it.
//   kernel_bench --lookups DIR FILES LOOKUPS [ROTATION]
//       The new process of the look-ups: the files in the order of rotation ROTATION (0 to 4,
//       each starting a fifth of the way further along the set), a first and a second pass,
//       then two GetFileAttributes of the same files; with ROTATION the figures alone
//       ("lookups FIRST SECOND ATTRIBUTES PRESENT", microseconds).
//   kernel_bench --yardstick rules FILE COUNT | --yardstick labels LOG RECORD COUNT
//       The writes of the kernel's calls without the kernel: the same bytes at the same offsets
//       (a store file's first copy into either region in turn; a label record appended after
//       another) with WriteFile + FlushFileBuffers, on a copy of the file; prints us a write.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "byte_io.h"
#include "config_records.h"
#include "file_policy.h"
#include "kernel_model.h"
#include "ksv.h"
#include "label_log.h"
#include "rule_set.h"
#include "store_io.h"
#include "temp_store.h"

using namespace ksvlayout;
using suite_test::RemoveTree;

namespace {

double Ms(LARGE_INTEGER a, LARGE_INTEGER b) {
  static LARGE_INTEGER f = [] {
    LARGE_INTEGER x;
    QueryPerformanceFrequency(&x);
    return x;
  }();
  return 1000.0 * static_cast<double>(b.QuadPart - a.QuadPart) / static_cast<double>(f.QuadPart);
}

LARGE_INTEGER Now() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t;
}

long long FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA a;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a)) return -1;
  return (static_cast<long long>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
}

std::string FileName(const std::string& dir, int i) {
  char name[32];
  std::snprintf(name, sizeof name, "\\F%06d.TXT", i);
  return dir + name;
}

// Labels: BOB reads, ALICE reads and writes, STAFF reads (mask 0x0003 or 0x0001 for ALICE).
std::vector<std::uint8_t> TheLabel(std::uint16_t alice = 0x0003) {
  Label l = EmptyLabel();
  l.records = {{0x4000000A, 0, 0x0001}, {201, 0, 0x0001}, {200, 0, alice}};
  std::vector<std::uint8_t> label;
  WriteLabel(l, label);
  return label;
}

std::vector<std::uint8_t> TheRuleSet() {
  RuleSet rs;
  for (int e = 0; e < 10; ++e)
    rs.entries.push_back(
        {"*.T" + std::to_string(e), {{200, 0x0003}, {201, 0x0001}, {0x7FFFFFFF, 0x0200}}});
  std::vector<std::uint8_t> rules;
  WriteRuleSet(rs, rules);
  return rules;
}

// A demo store in root with SYSADM logged on and an empty DATA directory.
bool MakeStore(const std::string& root) {
  SetEnvironmentVariableA("KSVROOT", root.c_str());
  kstore::KernelState s;
  kstore::SlotTable t;
  kstore::MakeDemo(s, t, root);
  KernelTime when;
  MakeKernelTime(2024, 3, 15, 8, 0, 0, when);
  kstore::Logon(s, t, "SYSADM", when);
  return kstore::CreateStore(s, t) == 0 && CreateDirectoryA((root + "\\DATA").c_str(), nullptr);
}

bool CreateFiles(const std::string& data, int files) {
  for (int i = 0; i < files; ++i) {
    HANDLE h = CreateFileA(FileName(data, i).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
  }
  return true;
}

// A directory name of this process that is not taken (an earlier run may have left one behind
// under the same process id).
std::string RootName(const char* tag) {
  char name[64];
  for (int n = 0;; ++n) {
    std::snprintf(name, sizeof name, "C:\\ksvbench_%s%lx%s%d", tag, GetCurrentProcessId(),
                  n ? "_" : "", n);
    if (n == 0) name[std::strlen(name) - 1] = 0;  // the plain name first
    if (GetFileAttributesA(name) == INVALID_FILE_ATTRIBUTES) return name;
  }
}

// Runs this program with args and waits; its exit code.
DWORD RunSelf(const std::string& args) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string cl = std::string("\"") + self + "\" " + args;
  std::vector<char> buf(cl.begin(), cl.end());
  buf.push_back(0);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, buf.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
    return 1;
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return code;
}

int g_rotation = 0;  // the order of the look-ups: 0 to 4

// The file of look-up k: spread over the whole set (a stride prime to the count), starting
// g_rotation fifths of the way along.
std::string LookedUp(const std::string& data, int files, int k) {
  long long start = static_cast<long long>(files) * g_rotation / 5;
  return FileName(data, static_cast<int>(((k + start) * 7919) % files));
}

// One pass of look-ups; the microseconds a pair, or a negative value when a call failed.
double LookupPass(const std::string& data, int files, int lookups, unsigned& sum) {
  LARGE_INTEGER a = Now();
  for (int k = 0; k < lookups; ++k) {
    std::string f = LookedUp(data, files, k);
    std::uint16_t word = 0;
    std::uint8_t block[8] = {0};
    if (KSV_STATUS(GetFileLabel(f.c_str(), &word)) || KSV_STATUS(KsvFileQuery(f.c_str(), block)))
      return -1;
    sum += word + block[0];
  }
  LARGE_INTEGER b = Now();
  return 1000 * Ms(a, b) / (lookups ? lookups : 1);
}

// The file system's part of a pair: each call asks whether its file exists, so two
// GetFileAttributes of the same files are what the kernel's calls cannot go below.
double AttributesPass(const std::string& data, int files, int lookups, unsigned& sum) {
  LARGE_INTEGER a = Now();
  for (int k = 0; k < lookups; ++k) {
    std::string f = LookedUp(data, files, k);
    sum += GetFileAttributesA(f.c_str()) & 1;
    sum += GetFileAttributesA(f.c_str()) & 1;
  }
  LARGE_INTEGER b = Now();
  return 1000 * Ms(a, b) / (lookups ? lookups : 1);
}

int Lookups(const std::string& root, int files, int lookups, bool figuresOnly) {
  SetEnvironmentVariableA("KSVROOT", root.c_str());
  std::string data = root + "\\DATA";
  unsigned sum = 0;
  double first = LookupPass(data, files, lookups, sum);
  double second = LookupPass(data, files, lookups, sum);
  double attributes = AttributesPass(data, files, lookups, sum);
  LARGE_INTEGER a = Now();
  for (int k = 0; k < lookups; ++k) sum += KsvPresent();
  LARGE_INTEGER b = Now();
  if (first < 0 || second < 0) {
    std::fprintf(stderr, "kernel_bench: a look-up failed\n");
    return 1;
  }
  if (figuresOnly) {
    std::printf("lookups %.2f %.2f %.2f %.3f\n", first, second, attributes,
                1000 * Ms(a, b) / (lookups ? lookups : 1));
    return 0;
  }
  std::printf(
      "  new process: GetFileLabel+FileQuery first pass %6.1f us/pair, second pass %6.1f us/pair "
      "(two GetFileAttributes %5.1f us), KsvPresent %5.2f us/call  (check %u)\n",
      first, second, attributes, 1000 * Ms(a, b) / (lookups ? lookups : 1), sum);
  return 0;
}

// Rule-set writes and label writes on labelled files of a kept store.
int Writes(const std::string& root, int writes, bool print) {
  SetEnvironmentVariableA("KSVROOT", root.c_str());
  std::string data = root + "\\DATA";
  std::vector<std::uint8_t> rules = TheRuleSet();
  const std::uint32_t owners[] = {100, 101, 200, 201, 202};
  int status = 0;
  LARGE_INTEGER t0 = Now();
  for (int k = 0; k < writes && !status; ++k)
    status = KSV_STATUS(KsvSetActiveUserRules(rules.data(), owners[k % 5]));
  LARGE_INTEGER t1 = Now();
  // Label writes: the same few labelled files, their ALICE mask alternating.
  std::vector<std::uint8_t> labels[2] = {TheLabel(0x0003), TheLabel(0x000B)};
  for (int k = 0; k < writes && !status; ++k)
    status = KSV_STATUS(KsvSetAppliedRules(labels[k % 2].data(), FileName(data, k % 4).c_str()));
  LARGE_INTEGER t2 = Now();
  if (status) {
    std::fprintf(stderr, "kernel_bench: a write failed, kernel status %d\n", status);
    return 1;
  }
  double r = 1000 * Ms(t0, t1) / (writes ? writes : 1),
         l = 1000 * Ms(t1, t2) / (writes ? writes : 1);
  if (print) {
    std::printf("rules %.1f\nlabels %.1f\n", r, l);
    // A label write appends one record to the label log: the yardstick commits a file of its bytes.
    kstore::LabelEntry e;
    kstore::LabelKeyOf(FileName(data, 0).c_str(), e.key, e.name);
    e.label = labels[0];
    kstore::Bytes record = kstore::LabelSetRecord(e);
    std::string recordFile = root + "\\label-record.bin";
    if (FILE* f = std::fopen(recordFile.c_str(), "wb")) {
      std::fwrite(record.data(), 1, record.size(), f);
      std::fclose(f);
    }
    std::printf("rules-file %s\\rules.ksv\nlabel-file %s\nlabel-log %s\\labels.ksv\n", root.c_str(),
                recordFile.c_str(), root.c_str());
  } else {
    std::printf("  rule-set writes         %9.1f ms  %8.1f us/call  (%zu-byte set)\n", Ms(t0, t1),
                r, rules.size());
    std::printf("  label writes (labelled) %9.1f ms  %8.1f us/call\n", Ms(t1, t2), l);
  }
  return 0;
}

bool ReadWhole(const std::string& path, std::vector<char>& bytes) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  char buf[65536];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got)
    bytes.insert(bytes.end(), buf, buf + got);
  CloseHandle(h);
  return true;
}

// The writes of the kernel's calls without the kernel (see the usage above).
int Yardstick(int argc, char** argv) {
  bool rules = argc == 5 && std::string(argv[2]) == "rules";
  bool labels = argc == 6 && std::string(argv[2]) == "labels";
  std::vector<char> whole, bytes;
  if ((!rules && !labels) || !ReadWhole(argv[3], whole) || (labels && !ReadWhole(argv[4], bytes))) {
    std::fprintf(stderr, "kernel_bench: --yardstick: no such files\n");
    return 2;
  }
  int count = std::atoi(argv[argc - 1]);
  long long region = static_cast<long long>(whole.size() / 2);
  long long at = static_cast<long long>(whole.size());
  if (rules) {
    // The copy: a 24-byte header whose length field (offset 8) counts what follows it.
    std::size_t n = whole.size() >= 24
                        ? 24 + Get32(reinterpret_cast<const std::uint8_t*>(whole.data()) + 8)
                        : 0;
    if (n == 0 || n > static_cast<std::size_t>(region)) {
      std::fprintf(stderr, "kernel_bench: %s is not a file of two copy regions\n", argv[3]);
      return 1;
    }
    bytes.assign(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
  }
  std::string target = std::string(argv[3]) + ".yardstick";
  HANDLE h = CreateFileA(target.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD put = 0;
  if (h == INVALID_HANDLE_VALUE ||
      !WriteFile(h, whole.data(), static_cast<DWORD>(whole.size()), &put, nullptr) ||
      !FlushFileBuffers(h)) {
    std::fprintf(stderr, "kernel_bench: %s not written\n", target.c_str());
    return 1;
  }
  LARGE_INTEGER t0 = Now();
  for (int i = 0; i < count; ++i) {
    long long offset = rules
                           ? (i % 2 ? 0 : region)
                           : at + static_cast<long long>(i) * static_cast<long long>(bytes.size());
    OVERLAPPED ov{};
    ov.Offset = static_cast<DWORD>(offset);
    ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
    if (!WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, &ov) ||
        put != bytes.size() || !FlushFileBuffers(h)) {
      std::fprintf(stderr, "kernel_bench: a yardstick write failed\n");
      return 1;
    }
  }
  LARGE_INTEGER t1 = Now();
  CloseHandle(h);
  DeleteFileA(target.c_str());
  std::printf("%.1f\n", 1000 * Ms(t0, t1) / (count > 0 ? count : 1));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if ((argc == 5 || argc == 6) && std::string(argv[1]) == "--lookups") {
    if (argc == 6) g_rotation = std::atoi(argv[5]) % 5;
    return Lookups(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), argc == 6);
  }
  if (argc >= 2 && std::string(argv[1]) == "--yardstick") return Yardstick(argc, argv);
  if (argc == 4 && std::string(argv[1]) == "--writes")
    return Writes(argv[2], std::atoi(argv[3]), true);
  if (argc == 2 && std::string(argv[1]) == "--make-store") {
    std::string root = RootName("f");
    if (!MakeStore(root)) {
      std::fprintf(stderr, "kernel_bench: store not created in %s\n", root.c_str());
      return 1;
    }
    std::printf("store %s\n", root.c_str());
    return 0;
  }
  int files = argc > 1 ? std::atoi(argv[1]) : 10000;
  int lookups = argc > 2 ? std::atoi(argv[2]) : 10000;
  int writes = argc > 3 ? std::atoi(argv[3]) : 1000;
  if (files < 4 || lookups < 0 || writes < 0) {
    std::fprintf(stderr, "usage: kernel_bench [FILES [LOOKUPS [WRITES]]]   (FILES at least 4)\n");
    return 2;
  }
  std::string root = RootName(""), data = root + "\\DATA";
  if (!MakeStore(root)) {
    std::fprintf(stderr, "kernel_bench: store not created in %s\n", root.c_str());
    return 1;
  }
  int status = 0;
  std::vector<std::uint8_t> label = TheLabel();
  LARGE_INTEGER t0 = Now();
  if (!CreateFiles(data, files)) status = 9;
  LARGE_INTEGER t1 = Now();
  for (int i = 0; i < files && !status; ++i)
    status = KSV_STATUS(KsvSetAppliedRules(label.data(), FileName(data, i).c_str()));
  LARGE_INTEGER t2 = Now();
  if (status) {
    std::fprintf(stderr, "kernel_bench: labelling failed, kernel status %d\n", status);
    RemoveTree(root);
    return 1;
  }
  unsigned sum = 0;
  double pair = LookupPass(data, files, lookups, sum);
  LARGE_INTEGER t4 = Now();
  for (int k = 0; k < lookups; ++k) sum += KsvPresent();
  LARGE_INTEGER t4b = Now();

  std::printf("kernel_bench: %d files, %d look-ups, %d rule-set writes\n", files, lookups, writes);
  std::printf("  create files            %9.1f ms\n", Ms(t0, t1));
  std::printf("  label files             %9.1f ms  %8.1f us/call\n", Ms(t1, t2),
              1000 * Ms(t1, t2) / files);
  if (lookups)
    std::printf("  GetFileLabel+FileQuery  %9.1f ms  %8.1f us/pair  (check %u)\n",
                pair * lookups / 1000, pair, sum);
  if (lookups)
    std::printf("  KsvPresent (no label)   %9.1f ms  %8.2f us/call\n", Ms(t4, t4b),
                1000 * Ms(t4, t4b) / lookups);
  if (writes && Writes(root, writes, false)) status = 1;
  std::printf(
      "  store.ksv %lld bytes, slots.ksv %lld bytes, rules.ksv %lld bytes, labels.ksv %lld bytes\n",
      FileSize(root + "\\store.ksv"), FileSize(root + "\\slots.ksv"),
      FileSize(root + "\\rules.ksv"), FileSize(root + "\\labels.ksv"));
  std::fflush(stdout);
  if (lookups && !status &&
      RunSelf("--lookups " + root + " " + std::to_string(files) + " " + std::to_string(lookups)))
    status = 1;
  KsvClose();
  char keep[8];
  if (GetEnvironmentVariableA("KSV_BENCH_KEEP", keep, sizeof keep))
    std::printf("store %s\n", root.c_str());
  else
    RemoveTree(root);
  return status ? 1 : 0;
}
