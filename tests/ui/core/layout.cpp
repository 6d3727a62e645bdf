#include "layout.h"

#include <cstdlib>

#include "text_tools.h"
#include "uidrive_core.h"

namespace uidrive {

namespace {

using ksvlayout::text::Lower;

std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// A backslash at the very end stays as it is, and an unknown escape gives its second character,
// which is also how a doubled backslash becomes one.
std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    char n = s[++i];
    out += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
  }
  return out;
}

// Gives one field more than there are separators, empty ones included: "a,,b" gives three, and an
// empty string gives one empty field. The result is never empty, so ParseLayout may read f[0].
std::vector<std::string> Split(const std::string& line, char sep) {
  std::vector<std::string> f;
  size_t start = 0;
  while (true) {
    size_t p = line.find(sep, start);
    f.push_back(line.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  return f;
}

bool Int(const std::string& s, long* v) {
  if (s.empty()) return false;
  char* end = nullptr;
  *v = std::strtol(s.c_str(), &end, 10);
  return end && *end == '\0';
}

std::string Name(long id, const std::string& cls, const std::string& text) {
  return "control " + std::to_string(id) + " (" + cls + " " + Quote(text) + ")";
}

}  // namespace

LayoutKind LayoutKindOf(const std::string& className, uint32_t style) {
  const std::string cls = Lower(className);
  if (cls == "button") {
    if (style & (0x40u | 0x80u)) return LayoutKind::kNone;  // BS_ICON, BS_BITMAP
    switch (style & 0x0Fu) {
      case 0x0:
      case 0x1:  // BS_PUSHBUTTON, BS_DEFPUSHBUTTON
        return (style & 0x2000u) ? LayoutKind::kMultiline : LayoutKind::kPush;
      case 0x2:
      case 0x3:
      case 0x4:
      case 0x5:
      case 0x6:
      case 0x9:  // check boxes, radios
        return LayoutKind::kCheck;
      case 0x7:
        return LayoutKind::kGroup;
      default:  // user and owner-drawn buttons draw their own
        return LayoutKind::kNone;
    }
  }
  if (cls == "static") {
    if (style & 0xC000u) return LayoutKind::kNone;  // an ellipsis style shortens on purpose
    switch (style & 0x1Fu) {
      case 0x0:
      case 0x1:
      case 0x2:  // SS_LEFT, SS_CENTER, SS_RIGHT wrap at word ends
        return LayoutKind::kStaticWrap;
      case 0xB:
      case 0xC:  // SS_SIMPLE, SS_LEFTNOWORDWRAP
        return LayoutKind::kStaticLine;
      default:  // icons, bitmaps, frames, rectangles, owner-drawn
        return LayoutKind::kNone;
    }
  }
  if (cls == "listbox") return LayoutKind::kList;
  return LayoutKind::kNone;
}

// The part of a control's width that its label cannot use. With a digit width of 7, a check box
// gives 13 + 7 / 2 = 16, the half rounded down.
int LayoutHorizontalMargin(LayoutKind kind, int zeroWidth) {
  switch (kind) {
    case LayoutKind::kPush:
    case LayoutKind::kMultiline:
      return 4;  // the label is clipped 2 px inside the border on each side
    case LayoutKind::kCheck:
      return 13 + zeroWidth / 2;  // the 13 px box and half a digit of gap
    case LayoutKind::kGroup:
      return 14;  // 7 px before the text and 7 px at the frame's right end
    default:
      return 0;
  }
}

int LayoutVerticalMargin(LayoutKind kind) {
  return kind == LayoutKind::kPush || kind == LayoutKind::kMultiline ? 4 : 0;
}

bool LayoutUsesPrefix(const std::string& className, uint32_t style) {
  if (Lower(className) == "static") return (style & 0x80u) == 0;  // SS_NOPREFIX
  return true;
}

std::string SerializeLayout(const LayoutDump& d) {
  std::string s =
      "W\t" + std::to_string(d.clientWidth) + "\t" + std::to_string(d.clientHeight) + "\n";
  for (const LayoutControl& c : d.controls) {
    s += "C\t" + std::to_string(c.id) + "\t" + std::to_string(static_cast<int>(c.kind));
    for (int v :
         {c.left, c.top, c.right, c.bottom, c.needWidth, c.needHeight, c.roomWidth, c.roomHeight})
      s += "\t" + std::to_string(v);
    s += "\t" + Escape(c.cls) + "\t" + Escape(c.text) + "\n";
  }
  for (const LayoutList& l : d.lists) {
    s += "L\t" + std::to_string(l.id) + "\t" + std::to_string(l.clientWidth) + "\t" +
         (l.repeating ? "1" : "0") + "\t";
    for (size_t i = 0; i < l.tabStops.size(); ++i)
      s += (i ? "," : "") + std::to_string(l.tabStops[i]);
    s += "\n";
  }
  for (const LayoutItem& it : d.items)
    s += "I\t" + std::to_string(it.id) + "\t" + std::to_string(it.index) + "\t" +
         std::to_string(it.width) + "\t" + Escape(it.text) + "\n";
  return s;
}

LayoutDump ParseLayout(const std::string& text) {
  LayoutDump d;
  int lineNo = 0;
  // Returns a copy of d that keeps whatever the earlier lines filled in, so callers must look at
  // ok before using it.
  auto fail = [&](const std::string& why) {
    d.ok = false;
    d.error = "layout dump line " + std::to_string(lineNo) + ": " + why;
    return d;
  };
  for (const std::string& line : Split(text, '\n')) {
    ++lineNo;
    // SerializeLayout ends every line with a newline, so Split yields an empty piece at the end.
    if (line.empty()) continue;
    std::vector<std::string> f = Split(line, '\t');
    std::vector<long> n;
    auto ints = [&](size_t from, size_t count) {
      n.clear();
      for (size_t i = from; i < from + count; ++i) {
        long v;
        if (i >= f.size() || !Int(f[i], &v)) return false;
        n.push_back(v);
      }
      return true;
    };
    const std::string& tag = f[0];
    if (tag == "W") {
      if (f.size() != 3 || !ints(1, 2)) return fail("bad client size");
      d.clientWidth = static_cast<int>(n[0]);
      d.clientHeight = static_cast<int>(n[1]);
    } else if (tag == "C") {
      // Thirteen fields: the tag, ten numbers in f[1] to f[10], then class and text. Tabs inside
      // the text arrive escaped and do not add fields.
      if (f.size() != 13 || !ints(1, 10)) return fail("bad control line");
      LayoutControl c;
      c.id = n[0];
      // Checked before the cast; kList is taken as the highest kind, so a kind placed after it
      // would be rejected here.
      if (n[1] < 0 || n[1] > static_cast<long>(LayoutKind::kList)) return fail("bad kind");
      c.kind = static_cast<LayoutKind>(n[1]);
      c.left = static_cast<int>(n[2]);
      c.top = static_cast<int>(n[3]);
      c.right = static_cast<int>(n[4]);
      c.bottom = static_cast<int>(n[5]);
      c.needWidth = static_cast<int>(n[6]);
      c.needHeight = static_cast<int>(n[7]);
      c.roomWidth = static_cast<int>(n[8]);
      c.roomHeight = static_cast<int>(n[9]);
      c.cls = Unescape(f[11]);
      c.text = Unescape(f[12]);
      d.controls.push_back(c);
    } else if (tag == "L") {
      if (f.size() != 5 || !ints(1, 3)) return fail("bad list line");
      LayoutList l;
      l.id = n[0];
      l.clientWidth = static_cast<int>(n[1]);
      l.repeating = n[2] != 0;
      // Split would give one empty field for an empty list, and Int would reject it.
      if (!f[4].empty())
        for (const std::string& t : Split(f[4], ',')) {
          long v;
          if (!Int(t, &v)) return fail("bad tab stop");
          l.tabStops.push_back(static_cast<int>(v));
        }
      d.lists.push_back(l);
    } else if (tag == "I") {
      if (f.size() != 5 || !ints(1, 3)) return fail("bad item line");
      d.items.push_back({n[0], static_cast<int>(n[1]), static_cast<int>(n[2]), Unescape(f[4])});
    } else {
      return fail("unknown line " + Quote(tag));
    }
  }
  return d;
}

std::vector<std::string> CheckLayout(const LayoutDump& d) {
  std::vector<std::string> out;
  for (const LayoutControl& c : d.controls) {
    const std::string name = Name(c.id, c.cls, c.text);
    if (c.left < 0 || c.top < 0 || c.right > d.clientWidth || c.bottom > d.clientHeight)
      out.push_back(name + " lies outside the client area: it spans " + std::to_string(c.left) +
                    "," + std::to_string(c.top) + " to " + std::to_string(c.right) + "," +
                    std::to_string(c.bottom) + ", the client area is " +
                    std::to_string(d.clientWidth) + "x" + std::to_string(d.clientHeight));
    if (c.kind == LayoutKind::kNone || c.kind == LayoutKind::kList || c.text.empty()) continue;
    if (c.needWidth > c.roomWidth)
      out.push_back(name + " cuts its text: it needs " + std::to_string(c.needWidth) +
                    " px wide, the control gives it " + std::to_string(c.roomWidth));
    if (c.needHeight > c.roomHeight)
      out.push_back(name + " cuts its text: it needs " + std::to_string(c.needHeight) +
                    " px high, the control gives it " + std::to_string(c.roomHeight));
  }
  for (const LayoutList& l : d.lists) {
    std::string cls = "ListBox";
    for (const LayoutControl& c : d.controls)
      if (c.id == l.id) cls = c.cls;
    if (!l.repeating)
      for (size_t i = 0; i < l.tabStops.size(); ++i)
        if (l.tabStops[i] >= l.clientWidth)
          out.push_back("list " + std::to_string(l.id) + " (" + cls + "): tab stop " +
                        std::to_string(i + 1) + " at " + std::to_string(l.tabStops[i]) +
                        " px lies beyond the list's width of " + std::to_string(l.clientWidth) +
                        " px");
    for (const LayoutItem& it : d.items)
      if (it.id == l.id && it.text.find('\t') != std::string::npos && it.width > l.clientWidth)
        out.push_back("list " + std::to_string(l.id) + " (" + cls +
                      ") cuts the last column of item " + std::to_string(it.index) + " " +
                      Quote(it.text) + ": it needs " + std::to_string(it.width) +
                      " px, the list shows " + std::to_string(l.clientWidth));
  }
  return out;
}

}  // namespace uidrive
