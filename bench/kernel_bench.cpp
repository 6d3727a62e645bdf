// Benchmark of the kernel stand-in (ksv.dll) under Wine: label look-ups on a store that labels
// many files, and rule-set writes. Prints the figures; not a test.
//
//   kernel_bench [FILES [LOOKUPS [WRITES]]]     defaults 10000 10000 1000
//
// Makes a fresh demo store in C:\ksvbench_<pid> (SYSADM logged on), creates FILES empty files,
// labels each with KsvSetAppliedRules, then times LOOKUPS rounds of GetFileLabel plus
// KsvFileQuery on files picked across the whole set, and WRITES calls of KsvSetActiveUserRules
// (alternating over the users' owners); as a yardstick, LOOKUPS calls of KsvPresent, which load
// the state and the slot table but no label. The store is removed at the end.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "config_records.h"
#include "kernel_model.h"
#include "ksv.h"
#include "rule_set.h"
#include "store_io.h"

using namespace ksvlayout;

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

void RemoveTree(const std::string& dir) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string n = fd.cFileName;
      if (n == "." || n == "..") continue;
      std::string p = dir + "\\" + n;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(p);
      else
        DeleteFileA(p.c_str());
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  RemoveDirectoryA(dir.c_str());
}

long long FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA a;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a)) return -1;
  return (static_cast<long long>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
}

int Count(const std::string& pattern) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA(pattern.c_str(), &fd);
  int n = 0;
  if (h == INVALID_HANDLE_VALUE) return 0;
  do ++n;
  while (FindNextFileA(h, &fd));
  FindClose(h);
  return n;
}

std::string FileName(const std::string& dir, int i) {
  char name[32];
  std::snprintf(name, sizeof name, "\\F%05d.TXT", i);
  return dir + name;
}

}  // namespace

int main(int argc, char** argv) {
  int files = argc > 1 ? std::atoi(argv[1]) : 10000;
  int lookups = argc > 2 ? std::atoi(argv[2]) : 10000;
  int writes = argc > 3 ? std::atoi(argv[3]) : 1000;
  if (files < 1 || lookups < 0 || writes < 0) {
    std::fprintf(stderr, "usage: kernel_bench [FILES [LOOKUPS [WRITES]]]\n");
    return 2;
  }
  char rootName[64];
  std::snprintf(rootName, sizeof rootName, "C:\\ksvbench_%lx", GetCurrentProcessId());
  std::string root = rootName, data = root + "\\DATA";
  SetEnvironmentVariableA("KSVROOT", root.c_str());

  kstore::KernelState s;
  kstore::SlotTable t;
  kstore::MakeDemo(s, t, root);
  KernelTime when;
  MakeKernelTime(2024, 3, 15, 8, 0, 0, when);
  kstore::Logon(s, t, "SYSADM", when);
  if (kstore::CreateStore(s, t) || !CreateDirectoryA(data.c_str(), nullptr)) {
    std::fprintf(stderr, "kernel_bench: store not created in %s\n", root.c_str());
    return 1;
  }
  int status = 0;

  // Labels: BOB reads, ALICE reads and writes, STAFF reads.
  Label l = EmptyLabel();
  l.records = {{0x4000000A, 0, 0x0001}, {201, 0, 0x0001}, {200, 0, 0x0003}};
  std::vector<std::uint8_t> label;
  WriteLabel(l, label);
  LARGE_INTEGER t0 = Now();
  for (int i = 0; i < files && !status; ++i) {
    std::string f = FileName(data, i);
    HANDLE h = CreateFileA(f.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
      status = 9;
    else
      CloseHandle(h);
  }
  LARGE_INTEGER t1 = Now();
  for (int i = 0; i < files && !status; ++i)
    status = KSV_STATUS(KsvSetAppliedRules(label.data(), FileName(data, i).c_str()));
  LARGE_INTEGER t2 = Now();
  if (status) {
    std::fprintf(stderr, "kernel_bench: labelling failed, kernel status %d\n", status);
    RemoveTree(root);
    return 1;
  }

  // Look-ups spread over the whole set (a stride prime to the count).
  unsigned sum = 0;
  LARGE_INTEGER t3 = Now();
  for (int k = 0; k < lookups && !status; ++k) {
    std::string f = FileName(data, static_cast<int>((static_cast<long long>(k) * 7919) % files));
    std::uint16_t word = 0;
    std::uint8_t block[8] = {0};
    status = KSV_STATUS(GetFileLabel(f.c_str(), &word));
    if (!status) status = KSV_STATUS(KsvFileQuery(f.c_str(), block));
    sum += word + block[0];
  }
  LARGE_INTEGER t4 = Now();
  // The same number of calls that load only the state and the slot table, for comparison.
  for (int k = 0; k < lookups; ++k) sum += KsvPresent();
  LARGE_INTEGER t4b = Now();

  // Rule-set writes.
  RuleSet rs;
  for (int e = 0; e < 10; ++e)
    rs.entries.push_back(
        {"*.T" + std::to_string(e), {{200, 0x0003}, {201, 0x0001}, {0x7FFFFFFF, 0x0200}}});
  std::vector<std::uint8_t> rules;
  WriteRuleSet(rs, rules);
  const std::uint32_t owners[] = {100, 101, 200, 201, 202};
  LARGE_INTEGER t5 = Now();
  for (int k = 0; k < writes && !status; ++k)
    status = KSV_STATUS(KsvSetActiveUserRules(rules.data(), owners[k % 5]));
  LARGE_INTEGER t6 = Now();

  std::printf("kernel_bench: %d files, %d look-ups, %d rule-set writes\n", files, lookups, writes);
  std::printf("  create files            %9.1f ms\n", Ms(t0, t1));
  std::printf("  label files             %9.1f ms  %8.1f us/call\n", Ms(t1, t2),
              1000 * Ms(t1, t2) / files);
  if (lookups)
    std::printf("  GetFileLabel+FileQuery  %9.1f ms  %8.1f us/pair  (check %u)\n", Ms(t3, t4),
                1000 * Ms(t3, t4) / lookups, sum);
  if (lookups)
    std::printf("  KsvPresent (no label)   %9.1f ms  %8.1f us/call\n", Ms(t4, t4b),
                1000 * Ms(t4, t4b) / lookups);
  if (writes)
    std::printf("  rule-set writes         %9.1f ms  %8.1f us/call  (%zu-byte set)\n", Ms(t5, t6),
                1000 * Ms(t5, t6) / writes, rules.size());
  std::printf(
      "  store.ksv %lld bytes, slots.ksv %lld bytes, rules.ksv %lld bytes, %d label buckets\n",
      FileSize(root + "\\store.ksv"), FileSize(root + "\\slots.ksv"),
      FileSize(root + "\\rules.ksv"), Count(root + "\\labels\\L*.ksv"));
  if (status) std::fprintf(stderr, "kernel_bench: a call failed, kernel status %d\n", status);
  KsvClose();
  RemoveTree(root);
  return status ? 1 : 0;
}
