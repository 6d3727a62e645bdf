// The frame's help files: plain text, one topic per help context.
//
//   # comment lines are ignored
//   @@ 4530 Open and Retrieve Rules      <- a topic: its context number and its title
//   text lines of the topic ...          <- everything up to the next "@@" line
//   @@ index Contents                    <- the index topic, shown for unknown contexts
//
// Contexts are decimal numbers; a file may hold at most one topic per context.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace frame {

struct HelpTopic {
  std::string title;
  std::string body;  // lines joined with "\r\n"
};

struct HelpFile {
  std::map<std::uint32_t, HelpTopic> topics;
  std::optional<HelpTopic> index;
  std::string error;  // empty when the file parsed; else what is wrong and where
};

HelpFile ParseHelpText(const std::string& text);

// A topic's text as the help window shows it: the hard-wrapped lines of a paragraph joined by
// one blank, so that the window's own word wrap breaks each line once. Blank lines, indented
// lines and list lines ("- ", "* ", "1. ", "1) ") keep their line breaks; a line that follows an
// indented line starts a line of its own.
std::string ReflowHelpBody(const std::string& body);

// The topic for a context, or the index topic for an unknown one (nullptr when neither exists).
const HelpTopic* FindHelpTopic(const HelpFile& file, std::uint32_t context, bool* isIndex);

}  // namespace frame
