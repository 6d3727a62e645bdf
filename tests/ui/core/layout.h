// The layout check of the UI driver: does a dialog show everything it holds? The hook inside
// the program measures each control's text in the control's own font and writes the facts as
// a layout dump; the driver reads the dump and reports every control whose text is wider (or
// taller) than the room the control gives it, every control that lies outside the client area
// every list tab stop beyond the list's width and every list column that cannot show at its
// tab stop. No <windows.h>.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace uidrive {

// How a control shows its text, told from its class and style.
enum class LayoutKind {
  kNone,        // no text of its own to measure (edit boxes, combo boxes, pictures)
  kPush,        // push button: one line, centred, clipped 2 px inside the border
  kCheck,       // check box or radio button: box, a gap, then the text
  kGroup,       // group box: the text in the frame's top line
  kStaticLine,  // static text without word wrap
  kStaticWrap,  // static text that wraps at word ends
  kMultiline,   // button with BS_MULTILINE: wraps like a static
  kList,        // list box: tab stops and tabbed items
};
LayoutKind LayoutKindOf(const std::string& className, uint32_t style);
// Pixels of a control's width its text cannot use (borders, the check box and its gap).
// zeroWidth is the width of the digit 0 in the control's font.
int LayoutHorizontalMargin(LayoutKind kind, int zeroWidth);
// Pixels of a control's height its text cannot use.
int LayoutVerticalMargin(LayoutKind kind);
// Does the control's text show its mnemonic ampersands as underlines (not as text)?
bool LayoutUsesPrefix(const std::string& className, uint32_t style);

struct LayoutControl {
  long id = 0;
  std::string cls, text;
  LayoutKind kind = LayoutKind::kNone;
  int left = 0, top = 0, right = 0, bottom = 0;  // in the container's client area
  int needWidth = 0, needHeight = 0;             // what the text takes in the control's font
  int roomWidth = 0, roomHeight = 0;             // what the control gives its text
};
struct LayoutList {
  long id = 0;
  int clientWidth = 0;
  std::vector<int> tabStops;  // pixels from the item's left edge, as the list has them
  bool repeating = false;     // one tab stop set: every multiple of it
};
struct LayoutItem {
  long id = 0;  // of the list
  int index = 0;
  // How far the item's last column reaches when it starts at the tab stop meant for it (each
  // column before it within its own stop): a long name that pushes the rest on is the data,
  // a column that cannot show at its tab stop is the layout.
  int width = 0;
  std::string text;
};
struct LayoutDump {
  bool ok = true;
  std::string error;
  int clientWidth = 0, clientHeight = 0;
  std::vector<LayoutControl> controls;
  std::vector<LayoutList> lists;
  std::vector<LayoutItem> items;
};

// Lines, fields separated by tabs, texts escaped (\t \n \r \\):
//   W  clientWidth clientHeight
//   C  id kind left top right bottom needW needH roomW roomH class text
//   L  id clientWidth repeating tab,tab,...
//   I  id index width text
std::string SerializeLayout(const LayoutDump& dump);
LayoutDump ParseLayout(const std::string& text);

// Every problem found, one message each, naming the control by id, class and text.
std::vector<std::string> CheckLayout(const LayoutDump& dump);

}  // namespace uidrive
