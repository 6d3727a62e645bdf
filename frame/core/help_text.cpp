#include "help_text.h"

#include <cstdlib>

#include "text_tools.h"

namespace frame {

HelpFile ParseHelpText(const std::string& text) {
  HelpFile file;
  HelpTopic* current = nullptr;
  std::size_t pos = 0;
  int lineNo = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ++lineNo;
    pos = end + 1;
    if (line.rfind("@@", 0) == 0) {
      std::string rest = ksvlayout::text::Trim(line.substr(2));
      std::size_t sp = rest.find_first_of(" \t");
      std::string key = rest.substr(0, sp);
      std::string title =
          sp == std::string::npos ? std::string() : ksvlayout::text::Trim(rest.substr(sp));
      if (key == "index") {
        if (file.index) {
          file.error = "line " + std::to_string(lineNo) + ": a second index topic";
          return file;
        }
        file.index = HelpTopic{title, {}};
        current = &*file.index;
        continue;
      }
      char* stop = nullptr;
      unsigned long ctx = std::strtoul(key.c_str(), &stop, 10);
      if (key.empty() || *stop != '\0' || ctx > 0xFFFFFFFFul) {
        file.error = "line " + std::to_string(lineNo) + ": bad context \"" + key + "\"";
        return file;
      }
      auto [it, fresh] = file.topics.emplace(std::uint32_t(ctx), HelpTopic{title, {}});
      if (!fresh) {
        file.error = "line " + std::to_string(lineNo) + ": context " + key + " twice";
        return file;
      }
      current = &it->second;
      continue;
    }
    if (!current || (!line.empty() && line[0] == '#')) continue;
    if (!current->body.empty() || !line.empty()) {
      if (!current->body.empty()) current->body += "\r\n";
      current->body += line;
    }
    if (end == text.size()) break;
  }
  // Blank lines between topics belong to no topic.
  auto trimTail = [](HelpTopic& t) {
    while (t.body.size() >= 2 && t.body.compare(t.body.size() - 2, 2, "\r\n") == 0)
      t.body.resize(t.body.size() - 2);
  };
  if (file.index) trimTail(*file.index);
  for (auto& entry : file.topics) trimTail(entry.second);
  return file;
}

namespace {

bool IsListLine(const std::string& line) {
  if (line.size() >= 2 && (line[0] == '-' || line[0] == '*') && line[1] == ' ') return true;
  std::size_t i = 0;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
  return i > 0 && i + 1 < line.size() && (line[i] == '.' || line[i] == ')') && line[i + 1] == ' ';
}

bool IsIndented(const std::string& line) {
  return !line.empty() && (line[0] == ' ' || line[0] == '\t');
}

}  // namespace

std::string ReflowHelpBody(const std::string& body) {
  std::string out;
  std::string previous;
  bool first = true;
  std::size_t pos = 0;
  while (pos <= body.size()) {
    std::size_t end = body.find('\n', pos);
    if (end == std::string::npos) end = body.size();
    std::string line = body.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    pos = end + 1;
    bool joins = !first && !line.empty() && !IsIndented(line) && !IsListLine(line) &&
                 !previous.empty() && !IsIndented(previous);
    if (joins) {
      while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
      out += ' ';
    } else if (!first) {
      out += "\r\n";
    }
    out += line;
    previous = line;
    first = false;
    if (end == body.size()) break;
  }
  return out;
}

const HelpTopic* FindHelpTopic(const HelpFile& file, std::uint32_t context, bool* isIndex) {
  auto it = file.topics.find(context);
  if (it != file.topics.end()) {
    if (isIndex) *isIndex = false;
    return &it->second;
  }
  if (isIndex) *isIndex = true;
  return file.index ? &*file.index : nullptr;
}

}  // namespace frame
