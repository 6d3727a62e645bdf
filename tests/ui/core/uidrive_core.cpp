#include "uidrive_core.h"

#include <cctype>
#include <cstdlib>
#include <map>

#include "text_tools.h"

namespace uidrive {

namespace {

using ksvlayout::text::Lower;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Expands ${NAME} in a piece of text; returns false with an error for an unknown or
// unterminated variable.
bool ExpandVar(const std::string& line, size_t* i, const VarLookup& vars, std::string* out,
               std::string* error) {
  // *i stands on the '$', so the name starts two characters later. For "${E}" at 0 the brace is
  // found at 3, the name is the one character at 2, and *i ends at 4, just past the brace.
  size_t close = line.find('}', *i + 2);
  if (close == std::string::npos) {
    *error = "unterminated ${ at column " + std::to_string(*i + 1);
    return false;
  }
  std::string name = line.substr(*i + 2, close - *i - 2);
  // An empty lookup function counts every name as unknown, since calling it would throw. The value
  // found is appended without being scanned again, so spaces, quotes or "${" inside it stay plain
  // text of the same token.
  std::optional<std::string> value = vars ? vars(name) : std::nullopt;
  if (!value) {
    *error = "unknown variable ${" + name + "}";
    return false;
  }
  *out += *value;
  *i = close + 1;
  return true;
}

}  // namespace

TokenizeResult Tokenize(const std::string& line, const VarLookup& vars) {
  TokenizeResult r;
  size_t i = 0;
  const size_t n = line.size();
  while (i < n && IsSpace(line[i])) ++i;
  if (i < n && line[i] == '#') return r;
  while (true) {
    while (i < n && IsSpace(line[i])) ++i;
    if (i >= n) break;
    std::string tok;
    while (i < n && !IsSpace(line[i])) {
      if (line[i] == '"') {
        ++i;
        bool closed = false;
        while (i < n) {
          char c = line[i];
          if (c == '"') {
            closed = true;
            ++i;
            break;
          }
          if (c == '\\') {
            if (i + 1 >= n) break;
            char e = line[i + 1];
            switch (e) {
              case 'n':
                tok += '\n';
                break;
              case 't':
                tok += '\t';
                break;
              case 'r':
                tok += '\r';
                break;
              case '\\':
                tok += '\\';
                break;
              case '"':
                tok += '"';
                break;
              case '$':
                tok += '$';
                break;
              default:
                r.ok = false;
                r.error =
                    std::string("unknown escape \\") + e + " at column " + std::to_string(i + 1);
                return r;
            }
            i += 2;
            continue;
          }
          if (c == '$' && i + 1 < n && line[i + 1] == '{') {
            if (!ExpandVar(line, &i, vars, &tok, &r.error)) {
              r.ok = false;
              return r;
            }
            continue;
          }
          tok += c;
          ++i;
        }
        if (!closed) {
          r.ok = false;
          r.error = "unterminated quoted text";
          return r;
        }
      } else if (line[i] == '\'') {
        size_t close = line.find('\'', i + 1);
        if (close == std::string::npos) {
          r.ok = false;
          r.error = "unterminated quoted text";
          return r;
        }
        size_t k = i + 1;
        while (k < close) {
          if (line[k] == '$' && k + 1 < close && line[k + 1] == '{') {
            if (!ExpandVar(line, &k, vars, &tok, &r.error)) {
              r.ok = false;
              return r;
            }
            if (k > close) {
              r.ok = false;
              r.error = "variable runs past the closing quote";
              return r;
            }
            continue;
          }
          tok += line[k++];
        }
        i = close + 1;
      } else if (line[i] == '$' && i + 1 < n && line[i + 1] == '{') {
        if (!ExpandVar(line, &i, vars, &tok, &r.error)) {
          r.ok = false;
          return r;
        }
      } else {
        tok += line[i++];
      }
    }
    r.tokens.push_back(tok);
  }
  return r;
}

std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    switch (c) {
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      default:
        out += c;
    }
  }
  return out + "\"";
}

std::optional<KeyChord> ParseKeyChord(const std::string& text) {
  if (text.empty()) return std::nullopt;
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t plus = text.find('+', start);
    if (plus == std::string::npos) {
      parts.push_back(text.substr(start));
      break;
    }
    parts.push_back(text.substr(start, plus - start));
    start = plus + 1;
  }
  KeyChord chord;
  for (size_t k = 0; k + 1 < parts.size(); ++k) {
    std::string m = Lower(parts[k]);
    uint8_t vk;
    if (m == "ctrl" || m == "control")
      vk = 0x11;
    else if (m == "shift")
      vk = 0x10;
    else if (m == "alt")
      vk = 0x12;
    else
      return std::nullopt;
    for (uint8_t have : chord.modifiers)
      if (have == vk) return std::nullopt;
    chord.modifiers.push_back(vk);
  }
  const std::string key = Lower(parts.back());
  static const std::map<std::string, uint8_t> named = {
      {"enter", 0x0D},    {"return", 0x0D},    {"tab", 0x09},    {"esc", 0x1B},    {"escape", 0x1B},
      {"space", 0x20},    {"backspace", 0x08}, {"delete", 0x2E}, {"del", 0x2E},    {"insert", 0x2D},
      {"home", 0x24},     {"end", 0x23},       {"pgup", 0x21},   {"pageup", 0x21}, {"pgdn", 0x22},
      {"pagedown", 0x22}, {"up", 0x26},        {"down", 0x28},   {"left", 0x25},   {"right", 0x27}};
  auto it = named.find(key);
  if (it != named.end()) {
    chord.vk = it->second;
    return chord;
  }
  if (key.size() >= 2 && key[0] == 'f' && key.size() <= 3) {
    bool digits = true;
    for (size_t k = 1; k < key.size(); ++k)
      if (!std::isdigit(static_cast<unsigned char>(key[k]))) digits = false;
    if (digits) {
      int f = std::atoi(key.c_str() + 1);
      if (f >= 1 && f <= 24) {
        chord.vk = static_cast<uint8_t>(0x70 + f - 1);
        return chord;
      }
      return std::nullopt;
    }
  }
  if (key.size() == 1) {
    unsigned char c = static_cast<unsigned char>(key[0]);
    if (std::isalpha(c)) {
      chord.vk = static_cast<uint8_t>(std::toupper(c));
      return chord;
    }
    if (std::isdigit(c)) {
      chord.vk = c;
      return chord;
    }
  }
  return std::nullopt;
}

// Drops each single '&', even one at the end, and turns a pair into one: "E&xit" gives "Exit", "A
// && B" gives "A & B".
std::string StripMnemonic(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += text[i];
  }
  return out;
}

char MnemonicOf(const std::string& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      // Skips the second half of the pair as well; otherwise it would be taken as the start of a
      // mnemonic.
      ++i;
      continue;
    }
    return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
  }
  return 0;
}

bool TextMatches(const std::string& pattern, const std::string& text) {
  if (pattern == text) return true;
  // Without a tab, find returns npos and substr keeps the whole text.
  std::string shown = text.substr(0, text.find('\t'));
  if (pattern == shown) return true;
  // Only the text is stripped, not the pattern, so a pattern with a misplaced '&' such as "O&pen"
  // does not match "&Open".
  return pattern == StripMnemonic(shown);
}

std::string WindowSpec::Describe() const {
  std::string d;
  if (caption) d = std::string(prefix ? "caption starting with " : "caption ") + Quote(*caption);
  if (cls) {
    if (!d.empty()) d += " and ";
    d += "class " + Quote(*cls);
  }
  return d.empty() ? "any window" : d;
}

// A part that is not set is not tested, so an empty specification matches every window.
bool WindowSpec::Matches(const std::string& className, const std::string& windowCaption) const {
  if (cls && Lower(*cls) != Lower(className)) return false;
  if (caption) {
    if (prefix) return windowCaption.compare(0, caption->size(), *caption) == 0;
    return windowCaption == *caption;
  }
  return true;
}

std::optional<WindowSpec> ParseWindowSpec(const std::vector<std::string>& args, size_t start,
                                          size_t* consumed, std::string* error, bool allowEmpty) {
  WindowSpec specifier;
  size_t i = start;
  while (i < args.size()) {
    if (args[i] == "--class") {
      if (i + 1 >= args.size()) {
        *error = "--class needs a class name";
        return std::nullopt;
      }
      specifier.cls = args[i + 1];
      i += 2;
    } else if (args[i] == "--prefix") {
      specifier.prefix = true;
      ++i;
    } else if (!specifier.caption) {
      specifier.caption = args[i];
      ++i;
    } else {
      break;
    }
  }
  if (specifier.prefix && !specifier.caption) {
    *error = "--prefix needs a caption text";
    return std::nullopt;
  }
  if (!allowEmpty && !specifier.caption && !specifier.cls) {
    *error = "a window needs a caption or --class CLASS";
    return std::nullopt;
  }
  *consumed = i - start;
  return specifier;
}

bool HelpCaptionShows(const std::string& caption, unsigned context) {
  std::string want = std::string(kHelpCaptionPrefix) + std::to_string(context);
  if (caption.compare(0, want.size(), want) != 0) return false;
  // For context 4530 a further digit means a longer number, such as 45301. The length test must
  // come first, because it keeps the index within the caption.
  return caption.size() == want.size() ||
         !std::isdigit(static_cast<unsigned char>(caption[want.size()]));
}

std::string MenuItem::FlagsText() const {
  std::string s;
  auto add = [&](const char* w) {
    if (!s.empty()) s += ',';
    s += w;
  };
  if (separator) return "separator";
  if (greyed)
    add("greyed");
  else if (disabled)
    add("disabled");
  else
    add("enabled");
  if (checked) add("checked");
  if (popup) add("popup");
  if (hilite) add("highlighted");
  return s;
}

std::string SerializeMenuLine(int depth, const MenuItem& item) {
  std::string flags;
  if (item.greyed) flags += 'g';
  if (item.disabled) flags += 'd';
  if (item.checked) flags += 'c';
  if (item.separator) flags += 's';
  if (item.popup) flags += 'p';
  if (item.hilite) flags += 'h';
  std::string text;
  for (char c : item.text) text += (c == '\n' || c == '\r') ? ' ' : c;  // one line per item
  return std::to_string(depth) + '\t' + std::to_string(item.id) + '\t' + flags + '\t' + text + '\n';
}

MenuDump ParseMenuDump(const std::string& text) {
  MenuDump dump;
  std::vector<std::vector<MenuItem>*> levels{&dump.bar};
  size_t pos = 0;
  int lineNo = 0;
  auto fail = [&](const std::string& why) {
    dump.ok = false;
    dump.error = "menu dump line " + std::to_string(lineNo) + ": " + why;
    dump.bar.clear();
    return dump;
  };
  while (pos < text.size()) {
    ++lineNo;
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) return fail("no line end");
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    size_t t1 = line.find('\t');
    size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
    size_t t3 = t2 == std::string::npos ? t2 : line.find('\t', t2 + 1);
    if (t3 == std::string::npos) return fail("needs four fields");
    std::optional<long> depth = ParseNumber(line.substr(0, t1));
    std::string idText = line.substr(t1 + 1, t2 - t1 - 1);
    std::optional<long> id = idText == "-1" ? std::optional<long>(-1) : ParseNumber(idText);
    if (!depth || *depth < 0 || !id) return fail("bad depth or id");
    // A line may go one level deeper than the item before it, never more.
    if (static_cast<size_t>(*depth) >= levels.size()) return fail("depth jumps");
    levels.resize(static_cast<size_t>(*depth) + 1);
    MenuItem item;
    item.id = *id;
    for (char f : line.substr(t2 + 1, t3 - t2 - 1)) {
      switch (f) {
        case 'g':
          item.greyed = true;
          break;
        case 'd':
          item.disabled = true;
          break;
        case 'c':
          item.checked = true;
          break;
        case 's':
          item.separator = true;
          break;
        case 'p':
          item.popup = true;
          break;
        case 'h':
          item.hilite = true;
          break;
        default:
          return fail(std::string("unknown flag ") + f);
      }
    }
    item.text = line.substr(t3 + 1);
    std::vector<MenuItem>* level = levels.back();
    level->push_back(item);
    if (item.popup) levels.push_back(&level->back().children);
  }
  return dump;
}

const MenuItem* FindMenuPath(const std::vector<MenuItem>& bar, const std::vector<std::string>& path,
                             std::string* missing, std::vector<std::string>* seen) {
  const std::vector<MenuItem>* level = &bar;
  const MenuItem* found = nullptr;
  for (const std::string& step : path) {
    found = nullptr;
    if (level)
      for (const MenuItem& item : *level)
        if (!item.separator && TextMatches(step, item.text)) {
          found = &item;
          break;
        }
    if (!found) {
      if (missing) *missing = step;
      if (seen) {
        seen->clear();
        if (level)
          for (const MenuItem& item : *level)
            if (!item.separator) seen->push_back(item.text);
      }
      return nullptr;
    }
    level = found->popup ? &found->children : nullptr;
  }
  return found;
}

namespace {
const struct {
  int id;
  const char* name;
} kButtons[] = {{1, "OK"},     {2, "Cancel"}, {3, "Abort"}, {4, "Retry"},
                {5, "Ignore"}, {6, "Yes"},    {7, "No"},    {129, "Help"}};
}  // namespace

std::optional<int> ButtonIdByName(const std::string& name) {
  std::string plain = Lower(StripMnemonic(name));
  for (const auto& b : kButtons)
    if (plain == Lower(b.name)) return b.id;
  return std::nullopt;
}

const char* ButtonNameById(int id) {
  for (const auto& b : kButtons)
    if (b.id == id) return b.name;
  return nullptr;
}

std::optional<long> ParseNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  size_t i = 0;
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    i = 2;
  }
  long v = 0;
  for (; i < text.size(); ++i) {
    int d;
    char c = text[i];
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return std::nullopt;
    if (v > (0x7FFFFFFFL - d) / base) return std::nullopt;
    v = v * base + d;
  }
  return v;
}

std::map<std::string, long> ParseIdDefines(const std::string& header) {
  std::map<std::string, long> names;
  size_t pos = 0;
  while (pos < header.size()) {
    size_t end = header.find('\n', pos);
    if (end == std::string::npos) end = header.size();
    std::string line = header.substr(pos, end - pos);
    pos = end + 1;
    if (size_t c = line.find("//"); c != std::string::npos) line.erase(c);
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
      size_t j = i;
      while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j]))) ++j;
      if (j > i) words.push_back(line.substr(i, j - i));
      i = j;
    }
    if (words.size() != 3 || words[0] != "#define") continue;
    if (std::optional<long> v = ParseNumber(words[2])) names.emplace(words[1], *v);
  }
  return names;
}

bool IsIdName(const std::string& word) {
  if (word.size() < 4 || word.compare(0, 2, "ID") != 0) return false;
  size_t i = 2;
  while (i < word.size() && i < 5 && std::isupper(static_cast<unsigned char>(word[i]))) ++i;
  if (i >= word.size() || word[i] != '_' || i + 1 == word.size()) return false;
  for (++i; i < word.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(word[i]);
    if (!std::isupper(c) && !std::isdigit(c) && c != '_') return false;
  }
  return true;
}

}  // namespace uidrive
