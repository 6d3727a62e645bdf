// How the pure cores of File Rules report to the user: one call per message, which the Win32
// shell turns into ReportStatus (the program's string table, the program title as caption).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "status_code.h"

namespace rlm {

enum class ArgKind : std::uint8_t { kNone = 0, kText = 1, kNumber = 2 };
enum class Buttons : std::uint8_t { kOk, kYesNo };
enum class Answer : std::uint8_t { kOk, kYes, kNo };

struct Report {
  frame::StatusCode code = 0;  // 0: a plain box whose message is `text`
  ArgKind kind = ArgKind::kNone;
  std::string text;          // the text argument (kText), or the whole message (code 0)
  std::uint32_t number = 0;  // the number argument (kNumber)
  Buttons buttons = Buttons::kOk;
};

// Shows one message and returns the button pressed (kOk for plain boxes).
using ReportFn = std::function<Answer(const Report&)>;

// The message as ReportStatus would show it, from the texts of messages.h; "%s" takes the
// text argument, "%lu", "%ld", "%d" and "%u" take the number. For tests and traces.
std::string RenderReport(const Report& report);

}  // namespace rlm
