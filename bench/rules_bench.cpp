// Benchmark of the File Rules engine storing rule text (rules_bench.sh): natively, over the
// in-memory kernel and file system of the engine's tests. Each case prints its size, the time
// of the store, the time of parsing the same lines alone (the yardstick: what any store must
// do at least) and the growth exponent from the size before (1.0 is linear).
//   rules_bench [quick]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "rlm_fake_ports.h"
#include "rules_engine.h"

using namespace rlm;
using namespace rlm::testing;

namespace {

std::string Name(const char* prefix, std::size_t i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%05zu", prefix, i);
  return buf;
}

struct Machine {
  EngineSettings settings;
  FakeKernel kernel;
  FakeFiles files;
  FakeRemote remote;
  EnginePorts ports;
  std::size_t messages = 0;

  // A roster of `users` loggable users U00000... plus the owner ALICE, AAAA (sorts first) and
  // ZZZZ (sorts last).
  explicit Machine(std::size_t users) {
    std::vector<RosterEntry> roster;
    roster.push_back({"ALICE", 4, 1});
    roster.push_back({"AAAA", 4, 2});
    roster.push_back({"ZZZZ", 4, 3});
    for (std::size_t i = 0; i < users; ++i)
      roster.push_back({Name("U", i), 4, std::uint32_t(100 + i)});
    settings.currentPid = "ALICE";
    settings.administrator = true;
    settings.roster = Roster(std::move(roster));
    settings.maxRuleSetLength = 0xFFFF;
    settings.maxLabelLength = 0xFFFF;
    ports.kernel = &kernel;
    ports.files = &files;
    ports.remote = &remote;
    ports.report = [this](const Report&) {
      ++messages;
      return Answer::kOk;
    };
  }
};

double Ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Stores `text` as privileged new-file rules; the milliseconds it took.
double Store(Machine& m, const std::string& text) {
  EngineRun run;
  run.action = kPrivActive;
  run.command = 2470;
  run.text = text;
  auto start = std::chrono::steady_clock::now();
  RulesEngine(m.settings, m.ports, run);
  return Ms(std::chrono::steady_clock::now() - start);
}

// Parses every line of `text` once: the least a store has to do with it.
double ParseOnly(const std::string& text) {
  auto start = std::chrono::steady_clock::now();
  std::size_t lines = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    RuleLine l;
    LineKind kind;
    Parse(text.substr(at, end - at), kPrivActive, l, kind);
    ++lines;
    at = end + 2;
  }
  (void)lines;
  return Ms(std::chrono::steady_clock::now() - start);
}

struct Row {
  std::string what;
  std::size_t size;
  double ms, yardstick;
  std::size_t messages;
};

void Print(const std::vector<Row>& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    char growth[32] = "";
    if (i > 0 && rows[i - 1].what == r.what && rows[i - 1].ms > 0 && r.size > rows[i - 1].size)
      std::snprintf(
          growth, sizeof growth, "x%.2f",
          std::log(r.ms / rows[i - 1].ms) / std::log(double(r.size) / double(rows[i - 1].size)));
    std::printf("%-44s %7zu  %10.2f ms  (parse alone %8.2f ms)  %-6s%s\n", r.what.c_str(), r.size,
                r.ms, r.yardstick, growth, r.messages ? "  MESSAGES SHOWN" : "");
  }
}

// One owner's batch as large as the batch text allows (32768 bytes), one user a line.
Row LargestBatch() {
  Machine m(100);
  std::string text = "(ALICE)\r\n";
  std::size_t bytes = 0, lines = 0;
  for (;; ++lines) {
    std::string line = "+ " + Name("F", lines % 1000) + ".DOC (" + Name("U", lines % 100) + ") GR";
    if (bytes + line.size() + 1 + 2 > kBatchTextMax) break;
    bytes += line.size() + 1;
    text += line + "\r\n";
  }
  return {"one batch at the batch limit (lines)", lines, Store(m, text), ParseOnly(text),
          m.messages};
}

// `batches` batches of 10 lines for ALICE, each ended by a one-line batch of AAAA.
Row ManyBatches(std::size_t batches) {
  Machine m(100);
  std::string text;
  for (std::size_t b = 0; b < batches; ++b) {
    text += "(ALICE)\r\n";
    for (std::size_t i = 0; i < 10; ++i)
      text += "+ " + Name("F", (b * 10 + i) % 200) + ".DOC (" + Name("U", b % 50) + ") GR\r\n";
    text += "(AAAA)\r\n+ X.DOC (U00000) GR\r\n";
  }
  return {"batches of 10 lines for one owner", batches, Store(m, text), ParseOnly(text),
          m.messages};
}

// `owners` owners of 10 lines each, every line giving rights to `user`.
Row Owners(std::size_t owners, const char* user, const char* label) {
  Machine m(owners);
  std::string text;
  for (std::size_t o = 0; o < owners; ++o) {
    text += "(" + Name("U", o) + ")\r\n";
    for (std::size_t i = 0; i < 10; ++i) text += "+ " + Name("F", i) + ".DOC (" + user + ") GR\r\n";
  }
  return {label, owners, Store(m, text), ParseOnly(text), m.messages};
}

// One object with `users` users: lines of 30 names; a batch ends before the batch limit with a
// one-line batch of AAAA, and ALICE's next batch goes on with the same object.
Row OneObject(std::size_t users) {
  Machine m(users);
  std::string text = "(ALICE)\r\n";
  std::size_t bytes = 0;
  for (std::size_t u = 0; u < users;) {
    std::string line = "+ X.DOC (";
    for (std::size_t k = 0; k < 30 && u < users; ++k, ++u) line += (k ? "," : "") + Name("U", u);
    line += ") GR";
    if (bytes + line.size() + 1 + 2 > kBatchTextMax) {
      text += "(AAAA)\r\n+ Y.DOC (U00000) GR\r\n(ALICE)\r\n";
      bytes = 0;
    }
    bytes += line.size() + 1;
    text += line + "\r\n";
  }
  return {"one object with N users", users, Store(m, text), ParseOnly(text), m.messages};
}

}  // namespace

int main(int argc, char** argv) {
  bool quick = argc > 1 && std::strcmp(argv[1], "quick") == 0;
  std::vector<Row> rows;
  rows.push_back(LargestBatch());
  for (std::size_t b : {10, 100, 1000}) rows.push_back(ManyBatches(b));
  std::vector<std::size_t> owners = {10, 100, 1000, 10000};
  if (quick) owners.pop_back();
  for (std::size_t n : owners)
    rows.push_back(Owners(n, "AAAA", "N owners x 10 lines, user sorts first"));
  for (std::size_t n : owners)
    rows.push_back(Owners(n, "ZZZZ", "N owners x 10 lines, user sorts last"));
  for (std::size_t n : {1000, 2000, 5000, 10000}) rows.push_back(OneObject(n));
  Print(rows);
  return 0;
}
