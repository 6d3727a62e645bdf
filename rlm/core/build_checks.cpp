// Checks of the "Build Rule Line" fields and the texts of the rights chooser.
//
// Object field (CheckBuildObject), after trimming blanks at both ends:
//   path part   everything up to the last ":" or "\"; none of  " []|<>+=;,&  (4067)
//   name part   unless it begins with ".", none of  \ " /[]:|<>+=;,&  (4067);
//               at most 12 characters (4066); printable characters only (4067);
//               extension (from the first ".") at most 4 characters with its "." (4065);
//               name before the "." at most 8 characters, not beginning with "." (4064)
// Name lists (CheckBuildNameList): the first "(" becomes a blank, the text is cut at the last
// ")" and split at ","; each name is trimmed, its surrounding double quotes counted (none or
// two in all), and the name between them must hold 1 to 8 characters, with a blank only when
// quoted.
#include "build_checks.h"

#include "text_tools.h"

namespace rlm {
namespace {

using ksvlayout::text::IsBlank;
using ksvlayout::text::Trim;
using ksvlayout::text::Upper;

bool HoldsAny(const std::string& s, const char* set) {
  return s.find_first_of(set) != std::string::npos;
}

// Accepts 0x20 to 0x7E; control characters, 0x7F and all bytes from 0x80 up are refused.
bool Printable(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u >= 0x20 && u < 0x7F;
}

// Access levels in the order the rights check tests them.
constexpr const char* kLevelsByLength[] = {"GA", "GRWX", "GRX", "GX", "GRW", "GR", "GN"};
// Levels of the rights chooser by button (3001 to 3007).
constexpr const char* kChoiceLevels[] = {"GA", "GN", "GR", "GRW", "GX", "GRX", "GRWX"};

}  // namespace

// The first failed test decides the message, so the order of the tests matters. An empty text, or
// a path with no name after it, passes all of them; BuildRuleLine therefore tests for a missing
// object itself.
ObjectCheck CheckBuildObject(const std::string& text) {
  ObjectCheck r;
  r.text = Trim(text);
  std::size_t cut = r.text.find_last_of(":\\");
  // The separator stays with the path: "C:\DOS\EDIT.COM" splits into "C:\DOS\" and "EDIT.COM".
  std::string path = cut == std::string::npos ? std::string() : r.text.substr(0, cut + 1);
  std::string name = cut == std::string::npos ? r.text : r.text.substr(cut + 1);
  auto fail = [&](std::uint16_t m) {
    r.result = 0;
    r.message = m;
    return r;
  };
  if (HoldsAny(path, kTextPathRefused)) return fail(kMsgObjectCharacters);
  bool leadingDot = !name.empty() && name[0] == '.';
  // A name with a leading dot skips this test so that it can reach the name-part message at the
  // end, unless its length, an unprintable character or its extension fails first.
  if (!leadingDot && HoldsAny(name, kTextNameRefused)) return fail(kMsgObjectCharacters);
  if (name.size() > 12) return fail(kMsgObjectTooLongBuild);
  for (char c : name)
    if (!Printable(c)) return fail(kMsgObjectCharacters);
  std::size_t dot = name.find('.');
  // The size counts the dot: "EDIT.COM" gives 8 - 4 = 4 and passes, "EDIT.HTML" gives 5. As the
  // first dot counts, "A.B.C" has the extension ".B.C", also 4.
  if (dot != std::string::npos && name.size() - dot > 4) return fail(kMsgObjectExtension);
  std::size_t stem = dot == std::string::npos ? name.size() : dot;
  if (stem > 8 || leadingDot) return fail(kMsgObjectNamePart);
  r.result = path.empty() ? kObjectPlain : kObjectWithPath;
  return r;
}

// Returns the number of names, or 0 with a message; one bad name voids the whole list. For
// example, (SMITH, "J DOE") counts 2. The flag only chooses between the owners' and the users'
// messages.
NameListCheck CheckBuildNameList(const std::string& text, bool owners) {
  NameListCheck r;
  std::string list = text;
  std::size_t open = list.find('(');
  // Replaced rather than erased, so text before the parenthesis stays apart from the name after
  // it: AB(CD becomes "AB CD" and fails for its blank.
  if (open != std::string::npos) list[open] = ' ';
  std::size_t close = list.rfind(')');
  if (close != std::string::npos) list.erase(close);
  auto fail = [&](std::uint16_t ownersMessage, std::uint16_t usersMessage) {
    r.count = 0;
    r.message = owners ? ownersMessage : usersMessage;
    return r;
  };
  std::size_t start = 0;
  // Runs at least once, so an empty list fails as an empty name. A trailing comma fails likewise,
  // through the empty name after it.
  while (true) {
    std::size_t comma = list.find(',', start);
    std::string name =
        list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    std::size_t b = 0, e = name.size();
    while (b < e && IsBlank(name[b])) ++b;
    int leading = 0;
    while (b < e && name[b] == '"') ++b, ++leading;
    while (e > b && IsBlank(name[e - 1])) --e;
    // The bound on b keeps a quote already counted as leading from being counted again: a lone
    // quote gives 1 + 0 and is refused.
    int trailing = 0;
    while (e > b && name[e - 1] == '"') --e, ++trailing;
    if (leading + trailing != 0 && leading + trailing != 2)
      return fail(kMsgOwnersQuotes, kMsgUsersQuotes);
    // Blanks just inside the quotes do not count towards the 8 characters, and quotes around
    // blanks alone leave an empty name.
    std::string inner = Trim(name.substr(b, e - b));
    if (inner.empty() || inner.size() > 8) return fail(kMsgOwnersLength, kMsgUsersLength);
    if (leading == 0 &&
        (inner.find(' ') != std::string::npos || inner.find('\t') != std::string::npos))
      return fail(kMsgOwnersBlank, kMsgUsersBlank);
    ++r.count;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return r;
}

// Reduces free text to one level and the capabilities, whatever their case or order: "c, grwx"
// becomes "GRWX,C". It fails only when neither a level nor a capability is found.
RightsCheck CheckBuildRights(const std::string& text) {
  RightsCheck r;
  std::string upper = Upper(text);
  // The match is a plain substring search, so longer levels must come before those they contain:
  // with GR first, "GRWX" would be taken as GR.
  for (const char* level : kLevelsByLength) {
    if (upper.find(level) != std::string::npos) {
      r.text = level;
      break;
    }
  }
  for (const char* capability : {"M", "C"}) {
    if (upper.find(capability) == std::string::npos) continue;
    if (!r.text.empty()) r.text += ",";
    r.text += capability;
  }
  r.ok = !r.text.empty();
  return r;
}

// Text that already holds both parentheses is only trimmed; JOE becomes (JOE).
std::string WrapInParentheses(const std::string& text) {
  std::string t = Trim(text);
  if (t.find('(') != std::string::npos && t.find(')') != std::string::npos) return t;
  return "(" + t + ")";
}

// Checks the fields in the order they stand in the line and stops at the first fault, naming its
// message and field. Adding with owner SYS, object c:\a.txt, user JOE and rights gr gives "+ (SYS)
// c:\a.txt (JOE) GR" and CR LF for an administrator.
BuiltLine BuildRuleLine(BuildAction action, const BuildFields& fields, bool administrator) {
  BuiltLine r;
  auto fail = [&](std::uint16_t message, int field) {
    r.message = message;
    r.field = field;
    r.line.clear();
    return r;
  };
  std::string line = action == BuildAction::kAdd ? "+" : action == BuildAction::kDelete ? "-" : " ";
  std::string owners = Trim(fields.owners);
  // For anyone but an administrator the owners are left out without a message.
  if (administrator && !owners.empty()) {
    NameListCheck c = CheckBuildNameList(owners, true);
    if (!c.count) return fail(c.message, kFieldOwners);
    line += " " + WrapInParentheses(owners);
  }
  if (Trim(fields.object).empty()) return fail(kMsgObjectMissing, kFieldObject);
  ObjectCheck object = CheckBuildObject(fields.object);
  if (!object.result) return fail(object.message, kFieldObject);
  line += " " + object.text;
  std::string users = Trim(fields.users);
  if (users.empty()) return fail(kMsgUsersMissing, kFieldUsers);
  NameListCheck u = CheckBuildNameList(users, false);
  if (!u.count) return fail(u.message, kFieldUsers);
  line += " " + WrapInParentheses(users);
  // A delete line ends after the users, so its rights field is not even looked at.
  if (action != BuildAction::kDelete) {
    if (Trim(fields.rights).empty()) return fail(kMsgRightsMissing, kFieldRights);
    RightsCheck rights = CheckBuildRights(fields.rights);
    if (!rights.ok) return fail(kMsgRightsInvalid, kFieldRights);
    // The reduced text goes into the line, not what was typed.
    r.rights = rights.text;
    line += " " + rights.text;
  }
  r.line = line + "\r\n";
  return r;
}

RightsChoice PreselectRights(const std::string& text) {
  RightsChoice c;
  std::string upper = Upper(text);
  if (upper.empty()) return c;
  auto has = [&](const char* token) { return upper.find(token) != std::string::npos; };
  // The numbers index kChoiceLevels, so the two must change together. GRWX and GRW are tested
  // before GR, which they contain; text with no level, such as "M", selects 1, GN.
  c.level = has("GA")     ? 0
            : has("GRWX") ? 6
            : has("GRX")  ? 5
            : has("GRW")  ? 3
            : has("GR")   ? 2
            : has("GX")   ? 4
                          : 1;
  // A search for a single letter is enough, as no level contains an M or a C.
  c.machine = has("M");
  c.config = has("C");
  return c;
}

std::string RightsChoiceText(const RightsChoice& choice) {
  // An index outside 0 to 6 falls back to GN, which also keeps the array access in bounds.
  int level = choice.level >= 0 && choice.level < 7 ? choice.level : 1;
  std::string text = kChoiceLevels[level];
  if (choice.machine) text += ",M";
  if (choice.config) text += ",C";
  return text;
}

// Gives the upper-case file name even when it is too long; only the message tells the difference.
// One trailing dot is dropped first, so "readme." becomes "README". "README.HTML" fails for its
// extension of 5 with the dot, though it has only 11 characters.
TryName TryNameOfPath(const std::string& path) {
  TryName r;
  std::size_t cut = path.find_last_of(":\\");
  std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  if (!name.empty() && name.back() == '.') name.pop_back();
  r.name = Upper(name);
  std::size_t dot = r.name.find('.');
  if ((dot == std::string::npos && r.name.size() > 8) ||
      (dot != std::string::npos && r.name.size() - dot > 4) || r.name.size() > 12)
    r.message = kMsgObjectTooLongBuild;
  return r;
}

// Cuts at the same place as TryNameOfPath and keeps the separator, so "C:X" gives "C:"; a bare
// name gives an empty directory.
std::string TryDirectoryOfPath(const std::string& path) {
  std::size_t cut = path.find_last_of(":\\");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

}  // namespace rlm
