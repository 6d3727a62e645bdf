/*
 * Cuts a caption from the left until it fits, and joins a caption from its parts.
 */
#include "title_fit.h"

namespace frame {

std::size_t FitTitleStart(const std::string& title, long available,
                          const std::function<long(const char*, std::size_t)>& measure) {
  // At 10 units per character, "ABCDE" with 30 available measures 50, 40, then 30, so i is 2.
  std::size_t i = 0;
  while (i < title.size() && measure(title.data() + i, title.size() - i) > available) ++i;
  return i;
}

std::string BuildProgramTitle(const std::string& program, const std::string& stringText,
                              bool haveString, const char* text) {
  std::string t = program + " - ";
  if (haveString) t += stringText;
  if (text) {
    if (haveString) t += " - ";
    t += text;
  }
  return t;
}

}  // namespace frame
