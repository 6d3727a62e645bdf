#include "rlm_report.h"

#include "rlm_messages.h"

namespace rlm {

std::string RenderReport(const Report& r) {
  if (r.code == 0) return r.text;
  std::uint16_t id = frame::StatusMessage(r.code);
  const char* text = MessageText(id);
  if (!*text) return "No string found to match for error code of " + std::to_string(id) + ".";
  std::string s = text;
  if (r.kind == ArgKind::kText) {
    std::size_t at = s.find("%s");
    if (at != std::string::npos) s.replace(at, 2, r.text);
  } else if (r.kind == ArgKind::kNumber) {
    for (const char* conv : {"%lu", "%ld", "%d", "%u"}) {
      std::size_t at = s.find(conv);
      if (at != std::string::npos) {
        s.replace(at, std::string(conv).size(), std::to_string(r.number));
        break;
      }
    }
  }
  return s;
}

}  // namespace rlm
