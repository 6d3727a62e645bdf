/*
 * Exercises the driver's text logic with plain strings, so no window and no hooked program takes
 * part. Most tests walk a table of rows and stream the input into the failure message, so a broken
 * row names itself. Tokenize takes its variables from one fixed lookup, and the menu tests write a
 * dump with SerializeMenuLine, parse it back and search the result. Error texts of refused script
 * lines are compared word for word, so rewording one means changing its row too.
 */
#include "uidrive_core.h"

#include <gtest/gtest.h>

#include <map>

using namespace uidrive;

namespace {

// E is set but empty, which is not the same as unknown: it yields an empty text, while a name not
// in the map yields nullopt and so an error. The KSVROOT value holds backslashes and a space to
// show that a value goes in as it stands, neither split into tokens nor read for escapes.
std::optional<std::string> Vars(const std::string& name) {
  static const std::map<std::string, std::string> vars = {{"KSVROOT", "Z:\\tmp\\k s"}, {"E", ""}};
  auto it = vars.find(name);
  if (it == vars.end()) return std::nullopt;
  return it->second;
}

// Rows worth keeping in mind: a bare ${E} still makes a token, an empty one; a trailing carriage
// return counts as white space, so lines with Windows endings work; and ${KSVROOT} is replaced
// between single quotes as well, while the backslashes there stay plain.
TEST(Tokenize, SplitsQuotesEscapesAndVariables) {
  struct Case {
    const char* line;
    std::vector<std::string> tokens;
  } cases[] = {
      {"", {}},
      {"   # only a comment", {}},
      {"start rlm", {"start", "rlm"}},
      {"  expect-box \"File Rules\" \"File Rules is already running\"  ",
       {"expect-box", "File Rules", "File Rules is already running"}},
      {"set-text 1001 \"a \\\"b\\\"\\n\\\\\"", {"set-text", "1001", "a \"b\"\n\\"}},
      {"menu \"&File\" &New #2", {"menu", "&File", "&New", "#2"}},
      {"a\"b c\"d", {"ab cd"}},
      {"text #1", {"text", "#1"}},  // '#' inside a token is text
      {"\"\"", {""}},
      {"env X ${KSVROOT}\\store", {"env", "X", "Z:\\tmp\\k s\\store"}},
      {"\"${KSVROOT}\" \"\\${KSVROOT}\" ${E}", {"Z:\\tmp\\k s", "${KSVROOT}", ""}},
      {"tab\tseparated\r", {"tab", "separated"}},
      {"start app 'C:\\rules\\new.rul' '${KSVROOT}\\x' 'a\"b'",
       {"start", "app", "C:\\rules\\new.rul", "Z:\\tmp\\k s\\x", "a\"b"}},
  };
  for (const Case& c : cases) {
    TokenizeResult r = Tokenize(c.line, Vars);
    // A refused line ends the whole test here, because its tokens would say nothing; a mere
    // difference in tokens lets the remaining rows run.
    ASSERT_TRUE(r.ok) << c.line << ": " << r.error;
    EXPECT_EQ(r.tokens, c.tokens) << c.line;
  }
}

// Columns count from 1: in say "\q" the quote is column 5 and the backslash column 6. A backslash
// as the last character is reported as unterminated text, not as an unknown escape. A variable
// name runs to the closing brace, even across a single quote, as the last row shows.
TEST(Tokenize, RefusesBadLines) {
  struct Case {
    const char* line;
    const char* error;
  } cases[] = {
      {"say \"unterminated", "unterminated quoted text"},
      {"say \"ends in backslash\\", "unterminated quoted text"},
      {"say \"\\q\"", "unknown escape \\q at column 6"},
      {"start ${NOPE}", "unknown variable ${NOPE}"},
      {"start \"${NOPE}\"", "unknown variable ${NOPE}"},
      {"start ${KSVROOT", "unterminated ${ at column 7"},
      {"start 'open", "unterminated quoted text"},
      {"start '${KSV'ROOT}", "unknown variable ${KSV'ROOT}"},
  };
  for (const Case& c : cases) {
    TokenizeResult r = Tokenize(c.line, Vars);
    EXPECT_FALSE(r.ok) << c.line;
    EXPECT_EQ(r.error, c.error) << c.line;
  }
}

TEST(Quote, EscapesWhatTokenizeReads) {
  const std::string text = "a \"q\"\n\tb\\";
  EXPECT_EQ(Quote(text), "\"a \\\"q\\\"\\n\\tb\\\\\"");
  // The null lookup is enough because the text holds no ${; calling an empty std::function would
  // throw.
  TokenizeResult r = Tokenize(Quote(text), nullptr);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.tokens, std::vector<std::string>{text});
}

// Function keys are consecutive, so F24 is 0x70 + 23 = 0x87. A letter gives its capital's code
// whatever its case in the script, and modifiers are compared in the order written.
TEST(KeyChord, ParsesNamesAndModifiers) {
  struct Case {
    const char* text;
    std::vector<uint8_t> mods;
    uint8_t vk;
  } cases[] = {
      {"F1", {}, 0x70},
      {"f12", {}, 0x7B},
      {"F24", {}, 0x87},
      {"Ctrl+O", {0x11}, 'O'},
      {"ctrl+o", {0x11}, 'O'},
      {"Alt+F", {0x12}, 'F'},
      {"Shift+Tab", {0x10}, 0x09},
      {"Ctrl+Shift+Del", {0x11, 0x10}, 0x2E},
      {"Enter", {}, 0x0D},
      {"Esc", {}, 0x1B},
      {"Down", {}, 0x28},
      {"7", {}, '7'},
      {"PgDn", {}, 0x22},
      {"Space", {}, 0x20},
  };
  for (const Case& c : cases) {
    std::optional<KeyChord> k = ParseKeyChord(c.text);
    ASSERT_TRUE(k) << c.text;
    EXPECT_EQ(k->modifiers, c.mods) << c.text;
    EXPECT_EQ(k->vk, c.vk) << c.text;
  }
  // Covers both ends of the F range, text after a valid name, a missing key, a missing, unknown or
  // repeated modifier, two letters in place of one, and a letter outside ASCII.
  for (const char* bad :
       {"", "F0", "F25", "F1x", "Ctrl+", "+O", "Hyper+O", "Ctrl+Ctrl+O", "OK", "é"})
    EXPECT_FALSE(ParseKeyChord(bad)) << bad;
}

// "Save & Exit" matches because stripping turns "&&" into "&". "O&pen..." fails because the
// stripped text is "Open...", which has no ampersand to meet the pattern's own.
TEST(TextMatches, MnemonicsAndAcceleratorText) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  } cases[] = {
      {"&Open...", "&Open...\tCtrl+O", true},
      {"Open...", "&Open...\tCtrl+O", true},
      {"&Open...\tCtrl+O", "&Open...\tCtrl+O", true},
      {"&Open", "&Open...", false},
      {"O&pen...", "&Open...", false},  // a pattern with '&' must match exactly
      {"Save & Exit", "Save && Exit", true},
      {"OK", "OK", true},
      {"ok", "OK", false},
      {"", "", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TextMatches(c.pattern, c.text), c.match) << c.pattern << " / " << c.text;
  // The letter comes back in lower case. A doubled ampersand is skipped as a pair, and one at the
  // very end marks nothing.
  EXPECT_EQ(MnemonicOf("&File"), 'f');
  EXPECT_EQ(MnemonicOf("E&xit"), 'x');
  EXPECT_EQ(MnemonicOf("Save && E&xit"), 'x');
  EXPECT_EQ(MnemonicOf("None && none"), 0);
  EXPECT_EQ(MnemonicOf("trailing&"), 0);
}

TEST(WindowSpec, ParsesAndMatches) {
  std::string err;
  size_t used = 0;
  std::vector<std::string> a = {"wait-window", "--class", "RLM", "File Rules - (untitled)",
                                "extra"};
  std::optional<WindowSpec> s = ParseWindowSpec(a, 1, &used, &err);
  ASSERT_TRUE(s);
  // Counted from the start index: --class, RLM and the caption make 3, so the caller goes on at 1
  // + 3 = 4, the word "extra".
  EXPECT_EQ(used, 3u);
  EXPECT_TRUE(s->Matches("rlm", "File Rules - (untitled)"));  // class names compare without case
  EXPECT_FALSE(s->Matches("RLM", "File Rules"));
  EXPECT_FALSE(s->Matches("HUB", "File Rules - (untitled)"));

  s = ParseWindowSpec({"x", "--prefix", "Help - "}, 1, &used, &err);
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->Matches("any", "Help - 4530"));
  EXPECT_FALSE(s->Matches("any", "File Rules Help - 4530"));
  EXPECT_EQ(s->Describe(), "caption starting with \"Help - \"");

  // With no words left the result depends on allowEmpty alone. A --class without its value or a
  // --prefix without a text is refused.
  EXPECT_FALSE(ParseWindowSpec({"x"}, 1, &used, &err));
  EXPECT_EQ(err, "a window needs a caption or --class CLASS");
  EXPECT_TRUE(ParseWindowSpec({"x"}, 1, &used, &err, true));
  EXPECT_FALSE(ParseWindowSpec({"x", "--class"}, 1, &used, &err));
  EXPECT_FALSE(ParseWindowSpec({"x", "--prefix"}, 1, &used, &err));
}

TEST(HelpCaption, NamesTheWholeContextNumber) {
  EXPECT_TRUE(HelpCaptionShows("Help - 4530", 4530));
  EXPECT_TRUE(HelpCaptionShows("Help - 4530 Open and Retrieve Rules", 4530));
  // 45301 begins with 4530, so a plain prefix comparison would accept the wrong topic; the number
  // has to end where the context ends.
  EXPECT_FALSE(HelpCaptionShows("Help - 45301", 4530));
  EXPECT_FALSE(HelpCaptionShows("Help - 453", 4530));
  EXPECT_FALSE(HelpCaptionShows("File Rules", 4530));
}

TEST(MenuDump, RoundTripsAndFindsPaths) {
  // The values follow the field order of MenuItem: text, id, greyed, disabled, checked, separator,
  // popup, hilite, children. Six bools in a row mean that a reordered field would still compile
  // and silently change these items.
  MenuItem file{"&File", -1, false, false, false, false, true, false, {}};
  MenuItem open{"&Open...\tCtrl+O", 102, false, false, false, false, false, true, {}};
  MenuItem sep{"", 0, false, false, false, true, false, false, {}};
  MenuItem exitItem{"E&xit", 104, true, false, true, false, false, false, {}};
  MenuItem help{"&Help", -1, false, false, false, false, true, false, {}};
  // The items carry no children; nesting is rebuilt from the depths and the line order alone, so
  // the three lines of depth 1 must directly follow the File line.
  std::string text = SerializeMenuLine(0, file) + SerializeMenuLine(1, open) +
                     SerializeMenuLine(1, sep) + SerializeMenuLine(1, exitItem) +
                     SerializeMenuLine(0, help);
  EXPECT_EQ(text,
            "0\t-1\tp\t&File\n1\t102\th\t&Open...\tCtrl+O\n1\t0\ts\t\n1\t104\tgc\tE&xit\n0\t-"
            "1\tp\t&Help\n");
  MenuDump d = ParseMenuDump(text);
  ASSERT_TRUE(d.ok) << d.error;
  ASSERT_EQ(d.bar.size(), 2u);
  ASSERT_EQ(d.bar[0].children.size(), 3u);
  EXPECT_TRUE(d.bar[1].children.empty());

  const MenuItem* it = FindMenuPath(d.bar, {"&File", "Exit"}, nullptr, nullptr);
  ASSERT_TRUE(it);
  EXPECT_EQ(it->id, 104);
  EXPECT_EQ(it->FlagsText(), "greyed,checked");
  it = FindMenuPath(d.bar, {"File", "&Open..."}, nullptr, nullptr);
  ASSERT_TRUE(it);
  EXPECT_EQ(it->FlagsText(), "enabled,highlighted");

  std::string missing;
  std::vector<std::string> seen;
  EXPECT_FALSE(FindMenuPath(d.bar, {"&File", "&Close"}, &missing, &seen));
  EXPECT_EQ(missing, "&Close");
  EXPECT_EQ(seen, (std::vector<std::string>{"&Open...\tCtrl+O", "E&xit"}));  // no separator
  // E&xit has no children, so the third step fails with nothing to offer. The vector still holds
  // two texts from the call before, which shows that it is emptied first.
  EXPECT_FALSE(FindMenuPath(d.bar, {"&File", "E&xit", "deeper"}, &missing, &seen));
  EXPECT_EQ(missing, "deeper");
  EXPECT_TRUE(seen.empty());
}

// Among the damage are a missing last newline, a missing field, an ID that is no number, and a
// depth that is negative, starts at 1 or jumps from 0 to 2. The jump follows a good line, yet the
// bar must come back empty: no partial menu is handed out.
TEST(MenuDump, RefusesDamagedDumps) {
  for (const char* bad : {"0\t1\t\tno newline", "0\t1\tx\n", "1\t1\t\tA\n", "0\tp\t\tA\n",
                          "0\t1\tA\n", "0\t-1\tp\tA\n2\t1\t\tB\n", "-1\t1\t\tA\n"}) {
    MenuDump d = ParseMenuDump(bad);
    EXPECT_FALSE(d.ok) << bad;
    EXPECT_TRUE(d.bar.empty()) << bad;
  }
}

TEST(Numbers, DecimalHexAndButtons) {
  EXPECT_EQ(ParseNumber("4530"), 4530);
  EXPECT_EQ(ParseNumber("0xFFFF"), 0xFFFF);
  EXPECT_FALSE(ParseNumber(""));
  // Signs are refused, although a menu dump writes -1 as the ID of a pop-up.
  EXPECT_FALSE(ParseNumber("-1"));
  EXPECT_FALSE(ParseNumber("12a"));
  EXPECT_FALSE(ParseNumber("0x"));
  EXPECT_FALSE(ParseNumber("99999999999"));
  EXPECT_EQ(ButtonIdByName("&Yes"), 6);
  EXPECT_EQ(ButtonIdByName("cancel"), 2);
  EXPECT_FALSE(ButtonIdByName("Maybe"));
  EXPECT_STREQ(ButtonNameById(7), "No");
  EXPECT_EQ(ButtonNameById(42), nullptr);
}

// IDC_SAVE keeps 1793 although a later line says 1, and the last define counts without a newline
// after it. For names, IDCXYZ_A fails with four capitals between "ID" and the underscore, while
// ID_X passes with none.
TEST(IdNames, HeaderDefinesAndTheShapeOfANameInAScript) {
  std::map<std::string, long> names = ParseIdDefines(
      "// ids\n#pragma once\n#include \"other.h\"\n#define IDC_SAVE 1793\n"
      "  #define   IDM_OPEN   0x0FBE   // Open...\r\n#define IDS_MODULE (0x2000 | 1004)\n"
      "#define WM_LOCK_NOW (WM_USER + 1)\n#define IDC_SAVE 1\n#define IDC_EMPTY\n"
      "#define IDD_LAST 42");
  std::map<std::string, long> want = {{"IDC_SAVE", 1793}, {"IDM_OPEN", 0xFBE}, {"IDD_LAST", 42}};
  EXPECT_EQ(names, want);
  for (const char* yes : {"IDC_X", "IDM_SAVE_AS", "IDD_ABOUT2", "IDOK_X", "ID_X"})
    EXPECT_TRUE(IsIdName(yes)) << yes;
  for (const char* no : {"IDOK", "IDC_", "IDC_save", "IDCXYZ_A", "1793", "OK", "\"IDC_X\"", ""})
    EXPECT_FALSE(IsIdName(no)) << no;
}

}  // namespace
