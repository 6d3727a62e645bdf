// Benchmark of the Audit Manager's browser core (not a test):
//   view_bench gen FILE ROWS            writes an accounting file of ROWS comma-delimited rows
//   view_bench index FILE WORKDIR       builds the line index (prints ms and rows)
//   view_bench qualify FILE WORKDIR PID builds the index, then times one qualification: Primary
//                                       Name EQ PID (prints ms and the rows kept)
//   view_bench page FILE WORKDIR N      builds the index, then N page-downs at random places:
//                                       each reads and formats the rows of one screen (40 rows)
//                                       through the index cache; prints the median and the
//                                       worst time of a page in ms
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "audit_view.h"
#include "qualify.h"
#include "view_columns.h"
#include "view_row.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

logview::ViewPaths Paths(const std::string& dir) {
  return {dir + "/auditidx.$$$", dir + "/audittmp.$$$", dir + "/auditsav.$$$"};
}

int Generate(const char* path, long rows) {
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return 1;
  static const char* const kCmds[] = {"EDIT", "FILEOPEN", "CHDIR", "SESSION", "LOCKED", "CALC"};
  static const char* const kTexts[] = {"C:\\DOS\\EDIT.COM C:\\REPORT.TXT",
                                       "C:\\DATA\\LEDGER.DBF",
                                       "C:\\WORK",
                                       "",
                                       "LOCKED",
                                       "C:\\APPS\\CALC.EXE"};
  std::string buf;
  char line[512];
  for (long i = 0; i < rows; ++i) {
    int u = static_cast<int>(i % 20), k = static_cast<int>(i % 6);
    int day = static_cast<int>(i / 50000 % 28) + 1, sec = static_cast<int>(i % 86400);
    int n = std::snprintf(line, sizeof line,
                          "\"USER%02d\",\"User number %02d\",\"\",\"DEMO-CONFIG\",\"QSP-0000\","
                          "\"PRJ-%d\",\"%d\",\"%s\",\"%s\",\"01/%02d/91\",\"01/%02d/91\","
                          "\"%02d:%02d:%02d\",\"%02d:%02d:%02d\",\"00:00:10\"\r\n",
                          u, u, u % 3, k + 5, kCmds[k], kTexts[k], day, day, sec / 3600,
                          sec / 60 % 60, sec % 60, sec / 3600, sec / 60 % 60, (sec + 10) % 60);
    buf.append(line, static_cast<std::size_t>(n));
    if (buf.size() > (1u << 20)) {
      std::fwrite(buf.data(), 1, buf.size(), f);
      buf.clear();
    }
  }
  std::fwrite(buf.data(), 1, buf.size(), f);
  std::fclose(f);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: view_bench gen FILE ROWS | index|qualify|page FILE WORKDIR [ARG]\n");
    return 2;
  }
  std::string mode = argv[1];
  if (mode == "gen") return Generate(argv[2], std::atol(argv[3]));
  int pages = 200;
  if (mode == "page" && argc > 4) {
    char* end = nullptr;
    long n = std::strtol(argv[4], &end, 10);
    if (end == argv[4] || *end || n < 1 || n > 1000000) {
      std::fprintf(stderr, "view_bench: the page count %s is not a number from 1 to 1000000\n",
                   argv[4]);
      return 2;
    }
    pages = static_cast<int>(n);
  }
  logview::AuditView view(Paths(argv[3]));
  auto t0 = Clock::now();
  if (view.Load(argv[2]) != logview::LoadResult::kLoaded) {
    std::fprintf(stderr, "view_bench: %s does not load\n", argv[2]);
    return 1;
  }
  auto t1 = Clock::now();
  if (mode == "index") {
    std::printf("%.1f ms %u rows\n", Ms(t0, t1), view.rows());
  } else if (mode == "qualify") {
    logview::QualifierTable table;
    table.Add(1, logview::kEQ, argc > 4 ? argv[4] : "USER07");
    auto q0 = Clock::now();
    view.Qualify(
        [&](const char* text, std::size_t n) { return table.HoldsForText(text, n, false); });
    auto q1 = Clock::now();
    std::printf("%.1f ms %u of %u rows\n", Ms(q0, q1), view.rows(), view.allRows());
  } else if (mode == "page") {
    if (view.rows() <= 40) {
      std::fprintf(stderr, "view_bench: %s holds no more than one page\n", argv[2]);
      return 2;
    }
    logview::ColumnSettings all =
        logview::SettingsFromOrder({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
    std::mt19937 rng(42);
    std::vector<double> times;
    std::string text;
    std::size_t sink = 0;
    for (int p = 0; p < pages; ++p) {
      std::uint32_t top = rng() % (view.rows() - 40);
      auto a = Clock::now();
      for (std::uint32_t r = top; r < top + 40; ++r) {
        view.ReadViewLine(r, &text);
        sink +=
            logview::FormatViewLine(logview::ParseViewRow(text.data(), text.size()), all).size();
      }
      times.push_back(Ms(a, Clock::now()));
    }
    std::sort(times.begin(), times.end());
    std::printf("median %.3f ms, worst %.3f ms a page of 40 rows (%zu bytes formatted)\n",
                times[times.size() / 2], times.back(), sink);
  }
  view.Close();
  return 0;
}
