// Generates a large audit log for the conversion benchmark: a start record, then sessions of a
// realistic mix (logon, directory changes, program runs with the files they open and close,
// lock periods, idle periods, logoff), deterministic for a given record count.
//   audit_gen <file> [records] [machine users]   (default 1000000 records)
// With a machine ID, its logons name that machine and users drawn from USERS names (U0000,
// U0001, ...), and the log's random sequence starts from the machine ID: each machine of a fleet
// gets a log of its own. Without, the logons are of five users on PC17.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "audit_record.h"

namespace {
// Simulated wall clock that stamps the records. Advance carries whole days out of seconds, so
// seconds stays below 86400 and Now splits it into a minute of the day (at most 1439) and a
// second.
struct Clock {
  unsigned day = 16131;  // 1 March 2024
  unsigned seconds = 8 * 3600;
  void Advance(unsigned s) {
    seconds += s;
    while (seconds >= 86400) {
      seconds -= 86400;
      ++day;
    }
  }
  ksvlayout::KernelTimeBytes Now() const {
    return ksvlayout::MakeKernelTime(static_cast<std::uint16_t>(day),
                                     static_cast<std::uint16_t>(seconds / 60),
                                     static_cast<std::uint8_t>(seconds % 60));
  }
};

std::uint32_t rng = 12345;
// The fixed seed and wrapping 32-bit arithmetic repeat the same sequence on each run, so adding,
// dropping or reordering a draw changes all later output. The result comes from the high bits
// because the low bits of such a generator repeat quickly. n must not be 0.
unsigned Next(unsigned n) {
  rng = rng * 1103515245u + 12345u;
  return (rng >> 16) % n;
}

// The draws in main use a literal 5 as the length of each of these tables, and index 4 here gets
// its own arguments.
const char* const kUsers[] = {"JOE", "ANN", "MAX", "SUE", "TOM"};
const char* const kPrograms[] = {"C:\\DOS\\EDIT.COM", "C:\\WP\\WP.EXE", "C:\\UTIL\\PKZIP.EXE",
                                 "C:\\LOTUS\\123.EXE", "C:\\COMMAND.COM"};
const char* const kFiles[] = {"REPORT.TXT", "C:\\DATA\\LEDGER.DAT", "..\\MEMO.DOC", "BUDGET.WK1",
                              "\\AUTOEXEC.BAT"};
const char* const kDirs[] = {"\\DATA", "\\WP\\DOCS", "..", "SUB", "\\"};
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: audit_gen <file> [records]\n");
    return 2;
  }
  unsigned long target = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1000000ul;
  std::string machine = argc > 3 ? argv[3] : "PC17";
  unsigned long users = argc > 4 ? std::strtoul(argv[4], nullptr, 10) : 0;
  if (machine.empty() || machine.size() > 8 || (argc > 3 && (users == 0 || users > 10000))) {
    std::fprintf(stderr, "audit_gen: a machine ID of 1 to 8 characters and 1 to 10000 users\n");
    return 2;
  }
  if (argc > 3)
    for (char c : machine) rng = rng * 31u + static_cast<unsigned char>(c);
  std::FILE* f = std::fopen(argv[1], "wb");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  Clock clock;
  std::string buf;
  unsigned long count = 0;
  auto emit = [&](unsigned type, std::vector<std::string> lines, unsigned flags = 0) {
    ksvlayout::AppendAuditRecord(buf, clock.Now(), static_cast<std::uint8_t>(type | flags), lines);
    ++count;
    clock.Advance(1 + Next(20));
    if (buf.size() > (1u << 20)) {
      std::fwrite(buf.data(), 1, buf.size(), f);
      buf.clear();
    }
  };
  emit(42, {});
  while (count < target) {
    std::string user = kUsers[Next(5)];
    if (users) {
      char name[16];
      std::snprintf(name, sizeof name, "U%04u", Next(static_cast<unsigned>(users)));
      user = name;
    }
    emit(0, {user, user + " Smith", "", "CONFIG-01", machine});
    emit(5, {"PROJECT-" + std::to_string(Next(9))});
    unsigned activities = 20 + Next(40);
    for (unsigned a = 0; a < activities && count < target; ++a) {
      switch (Next(10)) {
        case 0:
          emit(14, {kDirs[Next(5)]});
          break;
        case 1:
          emit(8, {});
          clock.Advance(60 + Next(600));
          emit(9, {});
          break;
        default: {
          unsigned p = Next(5);
          if (p == 4)
            emit(6, {kPrograms[p], " /c dir *.*"});
          else
            emit(6, {kPrograms[p], kFiles[Next(5)]});
          unsigned opens = Next(4);
          for (unsigned o = 0; o < opens; ++o) {
            std::string handle = std::to_string(5 + o);
            emit(15, {kFiles[Next(5)], handle, "2"});
            emit(16, {handle});
          }
          emit(7, {}, Next(20) == 0 ? ksvlayout::kAuditFailedFlag : 0);
        }
      }
    }
    if (Next(4) == 0) {
      ksvlayout::KernelTimeBytes last = clock.Now();
      clock.Advance(900);
      emit(2, {ksvlayout::KernelTimeHexText(last)});
      clock.Advance(600);
      emit(2, {ksvlayout::KernelTimeHexText(clock.Now())});
    } else {
      emit(1, {"normal"});
    }
  }
  std::fwrite(buf.data(), 1, buf.size(), f);
  if (std::fclose(f) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  std::printf("%lu records\n", count);
  return 0;
}
