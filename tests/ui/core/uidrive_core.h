// Pure logic of the UI driver: the script language, key names, text matching, window
// specifications and the menu dump exchanged with the in-process hook. No <windows.h>.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace uidrive {

// ---- Script lines -------------------------------------------------------------------------
// Grammar of one line:
//   line    := ws* '#' anything  |  ws* (token (ws+ token)*)? ws*
//             (a '#' later in the line is text: "select 1003 #2" names item 2)
//   token   := (bare | quoted | literal)+   (adjacent pieces join: a"b c"d is one token)
//   bare    := any run of characters other than space, tab, '"', '\''
//   quoted  := '"' (char | '\' esc)* '"'     esc: n t r \ " $
//   literal := '\'' char* '\''                backslashes are plain (Windows paths)
// ${NAME} in bare or quoted text is replaced by the variable's value (lookup given by the
// caller); an unknown variable is an error, so a missing setting never passes silently.
struct TokenizeResult {
  bool ok = true;
  std::vector<std::string> tokens;
  std::string error;  // when !ok
};
using VarLookup = std::function<std::optional<std::string>(const std::string&)>;
TokenizeResult Tokenize(const std::string& line, const VarLookup& vars);

// Quotes a text for display in messages: "text" with \n, \t, \r, \\ and \" escaped.
std::string Quote(const std::string& s);

// ---- Keys ---------------------------------------------------------------------------------
// A key chord written as Mod+...+Key: modifiers Ctrl, Shift, Alt (any case); keys F1..F24,
// Enter, Tab, Esc, Space, Backspace, Delete, Insert, Home, End, PgUp, PgDn, Up, Down, Left,
// Right, a letter or a digit. Virtual-key numbers are the Windows ones.
struct KeyChord {
  std::vector<uint8_t> modifiers;  // VK_CONTROL 0x11, VK_SHIFT 0x10, VK_MENU 0x12, in order
  uint8_t vk = 0;
};
std::optional<KeyChord> ParseKeyChord(const std::string& text);

// ---- Text matching ------------------------------------------------------------------------
// Does a control or menu text match what a test wrote? Equal texts match. Menu texts are
// compared without their accelerator part (from a tab on). A pattern also matches the text
// as shown, without its mnemonic ampersands ("Open..." matches "&Open...", "A & B" matches
// "A && B").
bool TextMatches(const std::string& pattern, const std::string& text);
std::string StripMnemonic(const std::string& text);  // "&&" stays "&"
// The mnemonic letter of a text ("&File" -> 'f'), 0 when none.
char MnemonicOf(const std::string& text);

// ---- Window specifications ----------------------------------------------------------------
// Words:  [--class CLASS] [--prefix] [TEXT]
// TEXT matches the caption exactly (or, with --prefix, its beginning); --class the class name
// (case-insensitive, as Windows compares class names). At least one of the two is needed.
struct WindowSpec {
  std::optional<std::string> cls;
  std::optional<std::string> caption;
  bool prefix = false;
  std::string Describe() const;
  bool Matches(const std::string& className, const std::string& windowCaption) const;
};
// Parses from args[start..]; consumed is set to the number of words used. Empty optional
// with error text on bad input.
std::optional<WindowSpec> ParseWindowSpec(const std::vector<std::string>& args, size_t start,
                                          size_t* consumed, std::string* error,
                                          bool allowEmpty = false);

// The caption of a help viewer window shows its context number after this text.
inline const char kHelpCaptionPrefix[] = "Help - ";
// Does a help window caption show this context? "Help - 4530" and "Help - 4530 ..." do,
// "Help - 45301" does not.
bool HelpCaptionShows(const std::string& caption, unsigned context);

// ---- Menu dump ----------------------------------------------------------------------------
// The hook inside the program writes its menu bar as lines  DEPTH<TAB>ID<TAB>FLAGS<TAB>TEXT
// (depth 0 = menu bar item; ID decimal, -1 for a pop-up; FLAGS a set of letters:
// g greyed, d disabled, c checked, s separator, p pop-up, h highlighted).
struct MenuItem {
  std::string text;
  long id = -1;
  bool greyed = false, disabled = false, checked = false, separator = false, popup = false,
       hilite = false;
  std::vector<MenuItem> children;
  std::string FlagsText() const;  // "enabled", "greyed,checked", ...
};
struct MenuDump {
  bool ok = true;
  std::string error;
  std::vector<MenuItem> bar;
};
std::string SerializeMenuLine(int depth, const MenuItem& item);
MenuDump ParseMenuDump(const std::string& text);

// Follows a path of item texts from the bar; null when some step has no match. On failure
// *missing gets the step that failed and *seen the texts available at that level.
const MenuItem* FindMenuPath(const std::vector<MenuItem>& bar, const std::vector<std::string>& path,
                             std::string* missing, std::vector<std::string>* seen);

// Buttons of a message box by id, and back.
std::optional<int> ButtonIdByName(const std::string& name);  // "OK" -> 1, "&Yes" -> 6 ...
const char* ButtonNameById(int id);                          // 1 -> "OK"; null when unknown

// Parses a number: decimal or 0x hex; the whole text must be a number.
std::optional<long> ParseNumber(const std::string& text);

// ---- Resource id names ----------------------------------------------------------------------
// A script may name a control or a command by its name in the program's resource header
// (press IDC_SAVE_EXISTING, command IDM_OPEN). The header is read as "#define NAME VALUE" lines
// whose VALUE is a plain number (decimal or 0x hex, an optional trailing comment); every other
// line (includes, expressions, pragmas) is left out. A name defined twice keeps its first value.
std::map<std::string, long> ParseIdDefines(const std::string& header);

// Whether a script word has the shape of such a name: "ID", up to three capitals, "_", then
// capitals, digits and underscores (IDC_X, IDM_SAVE_AS, IDD_ABOUT, IDS_TITLE).
bool IsIdName(const std::string& word);

}  // namespace uidrive
