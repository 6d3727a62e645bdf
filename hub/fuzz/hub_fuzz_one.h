// One fuzz case over a directive file, shared by the libFuzzer target and the fixture replay
// test. The text is checked as the editor's lines; prompts are answered from the text's own
// lines in turn (and then with an empty answer, which ends every prompt loop). The invariants
// of the request are checked after every run; a breach traps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dialog_checks.h"
#include "directives.h"
#include "kernel_time.h"

namespace hub {

class FuzzPorts : public DirectivePorts {
 public:
  explicit FuzzPorts(const std::vector<std::string>& answers) : answers_(answers) {}
  void Report(std::uint16_t message, int number) override {
    if (message == 0 || number < 0) __builtin_trap();
    lastLine = number;
    ++reports;
  }
  std::string Prompt(PromptKind, std::uint16_t) override {
    if (next_ >= answers_.size() || next_ >= 64) return std::string();
    return answers_[next_++];
  }
  bool DayToDate(std::uint16_t day, unsigned& y, unsigned& m, unsigned& d) override {
    return ksvlayout::DayToDate(day, y, m, d);
  }
  std::uint16_t DayNumber(unsigned y, unsigned m, unsigned d) override {
    return ksvlayout::DayNumber(y, m, d);
  }
  int lastLine = 0;
  std::size_t reports = 0;

 private:
  const std::vector<std::string>& answers_;
  std::size_t next_ = 0;
};

inline void FuzzDirectives(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines = SplitEditLines(text);
  FuzzPorts ports(lines);
  PackageRequest r;
  r.now.day = 5000;
  r.now.minutes = 600;
  CheckDirectives(lines, r, ports);
  if (r.comment.empty() || r.comment.size() > kCommentMax) __builtin_trap();
  if (r.machines.size() > kMaxMachines) __builtin_trap();
  for (const MachineEntry& m : r.machines)
    if (m.id.empty() || m.id.size() > kMachineIdMax) __builtin_trap();
  if (r.packageFile.size() > kFileNameMax || r.configFile.size() > kFileNameMax ||
      r.ruleFile.size() > kFileNameMax)
    __builtin_trap();
  if (r.errorCount < 0 || std::size_t(r.errorCount) > ports.reports) __builtin_trap();
  if (ports.lastLine > int(lines.size()) && ports.lastLine != int(kMachineIdMax)) __builtin_trap();
  for (const std::string& l : lines) {
    DateTimeStamp s = r.now;
    int errors = 0;
    ParseDateTimeExpression(l, s, 1, errors, ports);
    if (s.minutes >= 1440 || s.seconds >= 60) __builtin_trap();
    CheckDirectiveFileName(l);
    ComposeDatePart(DateChoice::kDate, l, l, l, l, CurrentDate{});
    ComposeTimePart(TimeChoice::kTime, l, l, l, l);
  }
}

}  // namespace hub
