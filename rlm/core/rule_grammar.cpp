// Rule-line grammar.
//
//   line        = user-header | rule-line
//   user-header = "#USER" name          exact, case-sensitive prefix; the name is the text
//                                       between the first two double quotes, or else the rest
//                                       of the line without blanks; at most 9 characters
//   rule-line   = { activity | list | object | rights }  separated by blanks or tabs
//   activity    = "!" | "+" | "-"       at most one per line
//   list        = "(" { any character } ")"   at most two lists, each at most 248 characters
//                                       (parentheses included); must be closed on the line
//   object      = a run of characters up to a blank or tab, at most 127 characters (the
//                 object field holds 128 bytes); a backslash only for types 3 and 4; not
//                 read for types 7 and 8, where the first such run is the rights token
//   rights      = everything from its first character to the end of the line, at most 16
//                 characters, none of "!()+-*?" after the first; a token after the object
//
// Every character is printable ASCII or a tab. Between tokens, a double quote and any of
// "&,/;<>[]" are refused. The first list is list A, the second list B. When there is no rights
// token and either the activity is not "-" or (no list closed after the object and the type is
// neither 7 nor 8), only list A is used: as the users list when some list closed after the
// object, else as the owners list. Otherwise two lists are owners (A) and users (B), and a
// single list is the users list when it closed after the object or the type is 7 or 8, else
// the owners list.
//
// Line kinds, tested in this order over the tokens counted (activity, object, rights and each
// closed list count one each):
//   no token                                      BlankLine
//   the object alone, or the object and an owners list   ObjectOnly (CheckObjectName != 0)
//   type 7 or 8: two tokens, a users list, and rights or "-"   Rule
//   activity "!"                                  ClearAll
//   one owners list alone                         OwnerList
//   three or more tokens with an object, a users list and an activity or rights   Rule
//   anything else                                 error 5026
// An owners list with type 3, 4, 7 or 8 is refused (5120).
//
// Rights: every token of strings 4030-4038 found in the text as a substring adds its bits,
// tested as "GX", "GRX", "GA", "GRWX", "GRW", "GR", "GN", "M", "C". A text with a comma keeps
// its result only when it holds a capability bit (M or C): "GR,GX" decodes to 0, while "GRW,M"
// and "M,C" (the text written for a mask of both capabilities) keep theirs. 0 is refused (5027).
#include "rule_grammar.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "rlm_messages.h"
#include "text_tools.h"

namespace rlm {
namespace {

using frame::MakeStatus;
using frame::StatusCode;
using ksvlayout::text::IsBlank;
using ksvlayout::text::Upper;

StatusCode Error(std::uint16_t id) { return MakeStatus(id, frame::kSevInfo); }

bool IsLineChar(unsigned char c) { return c == '\t' || (c >= 0x20 && c < 0x7F); }
bool In(char c, const char* set) { return c != 0 && std::strchr(set, c) != nullptr; }
bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || In(c, kTextNameCharacters);
}

// Bits of the tokens in string-id order (4030..4038).
constexpr std::uint16_t kTokenBits[9] = {0x0009, 0x0008, 0x007F, 0x0003, 0x0001,
                                         0x0200, 0x000B, 0x8000, 0x4000};
// Order in which the decoder tests the tokens, as indexes into the string-id order.
constexpr int kDecodeOrder[9] = {1, 0, 2, 6, 3, 4, 5, 7, 8};

}  // namespace

RightsTokens RightsTokens::Default() {
  return RightsTokens{{"GRX", "GX", "GA", "GRW", "GR", "GN", "GRWX", "M", "C"}};
}

std::uint16_t DecodeRights(const std::string& rights, const RightsTokens& tokens) {
  std::uint16_t mask = 0;
  for (int i : kDecodeOrder) {
    const std::string& t = tokens.text[i];
    if (!t.empty() && rights.find(t) != std::string::npos) mask |= kTokenBits[i];
  }
  if (rights.find(',') != std::string::npos && (mask & kRightsCapabilities) == 0) mask = 0;
  return mask;
}

frame::StatusCode Parse(const std::string& line, std::uint16_t action, RuleLine& out,
                        LineKind& kind, const RightsTokens& tokens) {
  out = RuleLine{};
  kind = kNoKind;

  // A user header.
  if (line.compare(0, std::strlen(kTextUserHeader), kTextUserHeader) == 0) {
    std::string rest = line.substr(std::strlen(kTextUserHeader));
    std::string name;
    std::size_t q = rest.find('"');
    if (q != std::string::npos) {
      std::size_t e = rest.find('"', q + 1);
      if (e == std::string::npos) return Error(kMsgMissingQuote);
      name = rest.substr(q + 1, e - q - 1);
    } else {
      for (char c : rest)
        if (c != ' ') name += c;
    }
    if (name.size() > kHeaderNameMax) return Error(kMsgUserNameTooLong);
    out.owners = name;
    kind = kUserHeader;
    return frame::kStatusSuccess;
  }

  const bool dirPermit = action == kUserDirPermit || action == kPrivDirPermit;
  const bool pathAllowed = action == kUserApplied || action == kPrivApplied;
  int state = 1;
  int tokenCount = 0;
  int lists = 0;
  std::string list[2];
  bool objectRead = false, rightsRead = false, listAfterObject = false;
  std::string object, rights;
  char activity = 0;

  auto endObject = [&]() -> bool { return pathAllowed || object.find('\\') == std::string::npos; };

  // The scan: object, rights, activity and the lists, character by character.
  for (char ch : line) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (!IsLineChar(c)) return Error(kMsgNonAscii);
    switch (state) {
      case 1:
        if (In(ch, "!+-")) {
          if (activity) return Error(kMsgMultipleActivity);
          activity = ch;
          ++tokenCount;
        } else if (In(ch, "\"&,/;<>[]")) {
          return Error(kMsgInvalidCharacters);
        } else if (ch == '(') {
          if (lists == 2) return Error(kMsgThirdList);
          list[lists++] = "(";
          state = 3;
        } else if (IsBlank(ch)) {
        } else if (!objectRead && !dirPermit) {
          object = ch;
          objectRead = true;
          ++tokenCount;
          state = 4;
        } else {
          if (rightsRead) return Error(kMsgParamAfterRights);
          rights = ch;
          rightsRead = true;
          ++tokenCount;
          state = 2;
        }
        break;
      case 2:
        if (In(ch, "!()+-*?")) return Error(kMsgInvalidCharacters);
        rights += ch;
        if (rights.size() > kRightsMax) return Error(kMsgRightsTooLong);
        break;
      case 3: {
        std::string& l = list[lists - 1];
        l += ch;
        if (l.size() > kListMax) return Error(kMsgListTooLong);
        if (ch == ')') {
          ++tokenCount;
          if (objectRead) listAfterObject = true;
          state = 1;
        }
        break;
      }
      case 4:
        if (IsBlank(ch)) {
          if (!endObject()) return Error(kMsgInvalidFileSpec);
          state = 1;
        } else {
          object += ch;
          // Refused before it is stored: the field holds 127 characters and a NUL.
          if (object.size() > kObjectField || object.size() > kObjectScanMax)
            return Error(kMsgObjectTooLongParse);
        }
        break;
    }
  }
  if (state == 4 && !endObject()) return Error(kMsgInvalidFileSpec);
  // A list left open would otherwise vanish from the line without a word.
  if (state == 3) return Error(kMsgWrongParameters);

  // The fields.
  out.rights = Upper(rights);
  if (activity) out.activity = std::string(1, activity);
  out.object = Upper(object);
  if (!rightsRead && (activity != '-' || (!listAfterObject && !dirPermit))) {
    if (lists >= 1) (listAfterObject ? out.users : out.owners) = list[0];
  } else if (lists == 2) {
    out.owners = list[0];
    out.users = list[1];
  } else if (lists == 1) {
    (listAfterObject || dirPermit ? out.users : out.owners) = list[0];
  }

  // The kind of line.
  const bool ownersList = !out.owners.empty();
  const bool usersList = !out.users.empty();
  if (tokenCount == 0) {
    kind = kBlankLine;
  } else if (objectRead && (tokenCount == 1 || (tokenCount == 2 && ownersList && lists == 1))) {
    if (CheckObjectName(out.object) == 0) return Error(kMsgInvalidFileSpec);
    kind = kObjectOnly;
  } else if (dirPermit && tokenCount == 2 && usersList && (rightsRead || activity == '-')) {
    kind = kRule;
  } else if (activity == '!') {
    kind = kClearAll;
  } else if (tokenCount == 1 && ownersList && lists == 1) {
    kind = kOwnerList;
  } else if (tokenCount > 2 && objectRead && usersList && (activity || rightsRead)) {
    kind = kRule;
  } else {
    return Error(kMsgWrongParameters);
  }

  // Owners where the type has none.
  if (ownersList && (pathAllowed || dirPermit)) {
    kind = kNoKind;
    return Error(kMsgOwnerListExtraneous);
  }

  // The rights.
  if (rightsRead) {
    out.mask = DecodeRights(out.rights, tokens);
    if (out.mask == 0) {
      kind = kNoKind;
      return Error(kMsgInvalidRights);
    }
  }
  return frame::kStatusSuccess;
}

std::string ParseTraceText(LineKind kind, const RuleLine& l) {
  return "Parse ret(" + std::to_string(int(kind)) + ") - activity (" + l.activity + "), owners (" +
         l.owners + "), object (" + l.object + "), users (" + l.users + "), rights (" + l.rights +
         ")";
}

bool CheckNamePart(const std::string& text, std::size_t maximum) {
  if (text.size() > maximum) return false;
  int stars = 0;
  for (char c : text) {
    if (c == '*') ++stars;
    if (!IsNameChar(c)) return false;
  }
  return stars <= 1;
}

int CheckObjectName(const std::string& object) {
  if (object.find(' ') != std::string::npos) return 0;
  // A second "." in the name and extension is invalid; a directory may have its own extension
  // ("C:\DATA.OLD\X.TXT"), so the rule looks at the last component only.
  if (object.compare(0, 2, "..") != 0) {
    std::size_t start = object.find_last_of("\\/:");
    std::string last = start == std::string::npos ? object : object.substr(start + 1);
    std::size_t first = last.find('.');
    if (first != std::string::npos && last.find('.', first + 1) != std::string::npos) return 0;
  }
  // Split into drive, directory, name and extension.
  std::string rest = object;
  bool drive = rest.size() >= 2 && rest[1] == ':';
  if (drive) rest.erase(0, 2);
  std::size_t slash = rest.find_last_of("\\/");
  bool directory = slash != std::string::npos;
  if (directory) rest.erase(0, slash + 1);
  if (drive || directory) return 2;
  std::size_t dot = rest.rfind('.');
  std::string name = dot == std::string::npos ? rest : rest.substr(0, dot);
  std::string ext = dot == std::string::npos ? std::string() : rest.substr(dot);
  if (name.empty() && ext.empty()) return 0;
  if (object.size() > 13 || name.find('.') != std::string::npos) return 0;
  return CheckNamePart(name, 8) && CheckNamePart(ext, 4) ? 1 : 0;
}

std::vector<std::string> SplitNameList(const std::string& list) {
  std::vector<std::string> names;
  std::string cur;
  bool quoted = false;
  auto end = [&]() {
    std::size_t b = cur.find_first_not_of(' ');
    std::size_t e = cur.find_last_not_of(' ');
    if (b != std::string::npos) names.push_back(cur.substr(b, e - b + 1));
    cur.clear();
  };
  for (char c : list) {
    if (c == ',') {
      end();
    } else if (c == '"') {
      end();
      quoted = !quoted;
    } else if (c == '(') {
    } else if (c == ')') {
      break;
    } else if ((quoted && c == ' ') || IsNameChar(c)) {
      if (cur.size() < kListNameMax) cur += c;
    }
  }
  end();
  return names;
}

}  // namespace rlm
