// libFuzzer target: help text files. The input is the file. A file that parses has at most one
// topic per context, and every context finds its topic, or the index topic for the others.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "help_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  frame::HelpFile file = frame::ParseHelpText(text);
  if (!file.error.empty()) return 0;
  for (const auto& [context, topic] : file.topics) {
    bool isIndex = true;
    const frame::HelpTopic* found = frame::FindHelpTopic(file, context, &isIndex);
    if (found != &topic || isIndex) std::abort();
  }
  bool isIndex = false;
  const frame::HelpTopic* unknown = frame::FindHelpTopic(file, 0xFFFFFFFFu, &isIndex);
  if (!file.topics.count(0xFFFFFFFFu) && (unknown != (file.index ? &*file.index : nullptr)))
    std::abort();
  return 0;
}
