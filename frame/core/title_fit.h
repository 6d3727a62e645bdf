// Fitting a caption into the width a window's title bar has: the title is cut at its start, so
// the end (a file name) stays visible.
#pragma once
#include <cstddef>
#include <functional>
#include <string>

namespace frame {

// Returns the first character index i such that measure(title from i) <= available. The whole
// title (0) when it fits; title.size() when not even the last character fits.
std::size_t FitTitleStart(const std::string& title, long available,
                          const std::function<long(const char* text, std::size_t length)>& measure);

// The caption built by the title routine: "<program title> - <string text>[ - <text>]".
// An absent string (empty) with a text gives "<program title> - <text>".
std::string BuildProgramTitle(const std::string& program, const std::string& stringText,
                              bool haveString, const char* text);

}  // namespace frame
