// Export, import and unprotect over a fake file system and kernel: the walk, the questions, the
// findings and what is changed.
#include "file_ops.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <set>

#include "path_utils.h"
#include "text_tools.h"

namespace filekit {
namespace {

// Tests fill this by position, as in {kProtected} or {0, 0x7F}, so label and rights must stay the
// first two fields. The defaults describe a file whose changes succeed; a nonzero status makes the
// matching call refuse.
struct FakeFile {
  std::uint16_t label = 0;      // label word
  std::uint32_t rights = 0x7F;  // caller's rights
  bool readOnly = false;
  std::uint8_t modeStatus = 0;  // status of KsvSetFileMode
  std::uint8_t unprotectStatus = 0;
  bool labelFails = false;
};

class FakePorts : public FileOpsPorts {
 public:
  // Paths are upper-case full paths "C:\\D\\NAME"; directories are listed in `dirs`.
  std::map<std::string, FakeFile> files;
  // Directories are not inferred from file paths: a test with C:\D\TREE\DEEP\B.TXT has to insert
  // both TREE and TREE\DEEP for them to be found.
  std::set<std::string> dirs;
  std::vector<std::string> shown;  // messages, in order
  std::vector<std::string> calls;  // kernel changes, in order
  std::vector<bool> answers;       // answers to 2055, in order (default yes)
  int asked = 0;
  int controlAfter = -1;  // the Control key is held from this call of ControlHeld on
  int controlCalls = 0;

  std::string CurrentDirectory() override { return "C:\\D"; }
  // Directory links (listed as links) and mounts (listed as plain directories): a path
  // through one of these names lists its target.
  std::map<std::string, std::string> links, mounts;
  bool identities = true;  // false: IdentityOf cannot read any directory
  std::string Resolve(std::string path) const {
    for (int round = 0; round < 1000; ++round) {
      bool changed = false;
      for (const auto* m : {&links, &mounts}) {
        for (const auto& l : *m) {
          if (path == l.first || path.rfind(l.first + "\\", 0) == 0) {
            path = l.second + path.substr(l.first.size());
            changed = true;
          }
        }
      }
      if (!changed) break;
    }
    return path;
  }
  std::optional<DirectoryId> IdentityOf(const std::string& directory) override {
    if (!identities) return std::nullopt;
    std::string real = Resolve(ksvlayout::text::Upper(directory));
    auto it = ids.find(real);
    if (it == ids.end()) it = ids.emplace(real, ids.size() + 1).first;
    return DirectoryId{7, it->second};
  }
  std::map<std::string, std::uint64_t> ids;
  std::vector<FoundEntry> Find(const std::string& pattern) override {
    std::string p = ksvlayout::text::Upper(pattern);
    std::size_t cut = p.rfind('\\');
    std::string dir = Resolve(p.substr(0, cut)), name = p.substr(cut + 1);
    std::vector<FoundEntry> out;
    auto consider = [&](const std::string& path, bool directory, bool readOnly, bool link) {
      std::size_t c = path.rfind('\\');
      if (path.substr(0, c) != dir) return;
      std::string n = path.substr(c + 1);
      if (frame::MatchPattern(name.c_str(), n.c_str()) ||
          (name == "*.*" && n.find('.') == std::string::npos))
        out.push_back({n, directory, readOnly, link});
    };
    for (const auto& d : dirs) consider(d, true, false, false);
    for (const auto& m : mounts) consider(m.first, true, false, false);
    for (const auto& l : links) consider(l.first, true, false, true);
    for (const auto& f : files) consider(f.first, false, f.second.readOnly, false);
    return out;
  }
  FakeFile& At(const std::string& path) { return files.at(Resolve(ksvlayout::text::Upper(path))); }
  bool ControlHeld() override { return controlAfter >= 0 && controlCalls++ >= controlAfter; }
  bool AskContinue(bool fromControlKey) override {
    shown.push_back(fromControlKey ? "ask-control" : "ask");
    bool yes = asked < int(answers.size()) ? answers[std::size_t(asked)] : true;
    ++asked;
    return yes;
  }
  void Progress(const std::string&) override {}
  void Show(const std::string& text, Icon) override { shown.push_back(text); }
  void KernelMessage(std::uint16_t number, const std::string& path) override {
    shown.push_back("kernel " + std::to_string(number) + " " + path);
  }
  std::uint8_t GetFileLabel(const std::string& path, std::uint16_t& label) override {
    auto it = files.find(Resolve(ksvlayout::text::Upper(path)));
    if (it == files.end() || it->second.labelFails) return 16;
    label = it->second.label;
    return 0;
  }
  std::uint8_t FileQuery(const std::string& path, std::uint32_t& rights) override {
    rights = At(path).rights;
    return 0;
  }
  std::uint8_t SetFileMode(const std::string& path, std::uint16_t mode) override {
    FakeFile& f = At(path);
    if (f.modeStatus) return f.modeStatus;
    calls.push_back((mode ? "import " : "export ") + path);
    f.label = std::uint16_t(mode ? (f.label | 0x10) : (f.label & ~0x10));
    return 0;
  }
  std::uint8_t Unprotect(const std::string& path) override {
    FakeFile& f = At(path);
    if (f.unprotectStatus) return f.unprotectStatus;
    calls.push_back("unprotect " + path);
    f.label = 0;
    return 0;
  }
  std::string StatusText(std::uint8_t status) override {
    return "status " + std::to_string(status);
  }
};

// The two labels differ only in bit 0x10, the one SetFileMode changes: exporting 0x00B1 leaves
// 0x00A1.
constexpr std::uint16_t kProtected = 0x00B1;  // labelled, current, held locally
constexpr std::uint16_t kExported = 0x00A1;

TEST(SplitItems, SeparatorsCaseAndLimits) {
  EXPECT_EQ(SplitItems("  A.TXT,b.doc\tC\n d  "),
            (std::vector<std::string>{"a.txt", "b.doc", "c", "d"}));
  EXPECT_TRUE(SplitItems("   \t ").empty());
  EXPECT_EQ(SplitItems(std::string(300, 'x'))[0].size(), 260u);
  EXPECT_EQ(SplitItems("a\r\nb"), (std::vector<std::string>{"a", "b"}));
}

// The first two names differ only in the letter before the extension, so they show that the
// pattern is held against the full name. The pattern has to cover the name to its end: *.htm does
// not take page.html.
TEST(MatchesLongName, ByTheLongNameOnly) {
  EXPECT_TRUE(MatchesLongName("*d.txt", "fk0010c3207d.txt"));
  EXPECT_FALSE(MatchesLongName("*d.txt", "fk0010c3207f.txt"));
  EXPECT_TRUE(MatchesLongName("*.DOC", "a.doc"));
  EXPECT_TRUE(MatchesLongName("*.*", "README"));
  EXPECT_TRUE(MatchesLongName("*.*", "a.b.c"));
  EXPECT_TRUE(MatchesLongName("a?c", "ABC"));
  EXPECT_FALSE(MatchesLongName("*.htm", "page.html"));
}

TEST(ProcessFileList, EmptyListShowsTheMessageAndDoesNothing) {
  FakePorts p;
  OperationResult r = ProcessFileList(Operation::kExport, "   ", p);
  EXPECT_TRUE(r.empty);
  EXPECT_EQ(p.shown,
            (std::vector<std::string>{"Operation Cancelled: File Specification not complete"}));
}

// With one item there is nothing to go on to, so the finding appears alone, without a question or
// a count.
TEST(ProcessFileList, SingleFailureEndsWithoutCount) {
  FakePorts p;
  p.files["C:\\D\\A.TXT"] = {0, 0x7F};
  ProcessFileList(Operation::kExport, "a.txt", p);
  EXPECT_EQ(p.shown, (std::vector<std::string>{"C:\\D\\A.TXT is a public file."}));
}

TEST(ProcessFileList, TwoFilesGiveTheCountAlsoWhenZero) {
  FakePorts p;
  p.files["C:\\D\\A.TXT"] = {0, 0x7F};
  p.files["C:\\D\\B.TXT"] = {kExported, 0x7F};
  OperationResult r = ProcessFileList(Operation::kExport, "a.txt b.txt", p);
  EXPECT_EQ(r.modified, 0);
  EXPECT_EQ(p.shown, (std::vector<std::string>{
                         "C:\\D\\A.TXT is a public file.", "ask",
                         "Cannot set export mode on C:\\D\\B.TXT.\nFile is already exported.",
                         "ask", "0 file(s) were modified."}));
  EXPECT_TRUE(p.calls.empty());
}

// SUB.DOC matches the pattern too, but a pattern selects only files: entering the directory would
// export X.DOC and make the count 3.
TEST(ProcessFileList, PatternExportsMatchesButNeverDescends) {
  FakePorts p;
  p.files["C:\\D\\A.DOC"] = {kProtected};
  p.files["C:\\D\\B.DOC"] = {kProtected};
  p.files["C:\\D\\C.TXT"] = {kProtected};
  p.dirs.insert("C:\\D\\SUB.DOC");
  p.files["C:\\D\\SUB.DOC\\X.DOC"] = {kProtected};
  OperationResult r = ProcessFileList(Operation::kExport, "*.doc", p);
  EXPECT_EQ(r.modified, 2);
  EXPECT_EQ(p.calls, (std::vector<std::string>{"export C:\\D\\A.DOC", "export C:\\D\\B.DOC"}));
  EXPECT_EQ(p.shown.back(), "2 file(s) were modified.");
}

// A plain directory name, unlike a pattern, takes in the files at all depths below it.
TEST(ProcessFileList, DirectoryNameProcessesItsWholeTree) {
  FakePorts p;
  p.dirs.insert("C:\\D\\TREE");
  p.dirs.insert("C:\\D\\TREE\\DEEP");
  p.files["C:\\D\\TREE\\A.TXT"] = {kProtected};
  p.files["C:\\D\\TREE\\DEEP\\B.TXT"] = {kProtected};
  OperationResult r = ProcessFileList(Operation::kExport, "tree", p);
  EXPECT_EQ(r.modified, 2);
  // The fake lists directories before files.
  EXPECT_EQ(p.calls, (std::vector<std::string>{"export C:\\D\\TREE\\DEEP\\B.TXT",
                                               "export C:\\D\\TREE\\A.TXT"}));
  EXPECT_TRUE(p.shown.empty());  // one item, no pattern: no count message
}

TEST(ProcessFileList, ControlKeyAsksBeforeTheNextFileAndNoStops) {
  FakePorts p;
  p.dirs.insert("C:\\D\\TREE");
  for (char c = 'A'; c <= 'E'; ++c)
    p.files[std::string("C:\\D\\TREE\\") + c + ".TXT"] = {kProtected};
  p.controlAfter = 2;  // held while the third file comes up
  p.answers = {false};
  OperationResult r = ProcessFileList(Operation::kExport, "tree", p);
  EXPECT_TRUE(r.cancelled);
  EXPECT_EQ(r.modified, 2);
  EXPECT_EQ(p.calls.size(), 2u);
  EXPECT_EQ(p.shown, (std::vector<std::string>{"ask-control"}));
}

TEST(ProcessFileList, ControlKeyYesGoesOn) {
  FakePorts p;
  p.files["C:\\D\\A.TXT"] = {kProtected};
  p.files["C:\\D\\B.TXT"] = {kProtected};
  p.controlAfter = 0;
  OperationResult r = ProcessFileList(Operation::kExport, "*.txt", p);
  EXPECT_EQ(r.modified, 2);
  EXPECT_EQ(p.shown,
            (std::vector<std::string>{"ask-control", "ask-control", "2 file(s) were modified."}));
}

TEST(ProcessFileList, NotFoundEndsAOneItemRunAndAsksInAManyRun) {
  FakePorts p;
  ProcessFileList(Operation::kImport, "gone.txt", p);
  EXPECT_EQ(p.shown, (std::vector<std::string>{
                         "Cannot set import mode on C:\\D\\gone.txt: Cannot find file; check to "
                         "ensure the path and filename are correct."}));
  FakePorts q;
  q.files["C:\\D\\B.TXT"] = {kExported};
  q.answers = {true};
  OperationResult r = ProcessFileList(Operation::kImport, "gone.txt b.txt", q);
  EXPECT_EQ(r.modified, 1);
  EXPECT_EQ(q.shown.size(), 3u);
  EXPECT_EQ(q.shown[1], "ask");
  EXPECT_EQ(q.shown[2], "1 file(s) were modified.");
  FakePorts n;
  n.answers = {false};
  ProcessFileList(Operation::kUnprotect, "gone.txt b.txt", n);
  EXPECT_EQ(n.shown.size(), 2u);  // the finding and the question; no count
}

TEST(ItemPath, TheCurrentDirectoryABackslashAndTheName) {
  EXPECT_EQ(ItemPath("C:\\TOP\\WORK", "a.doc"), "C:\\TOP\\WORK\\a.doc");
  EXPECT_EQ(ItemPath("C:\\", "a.doc"), "C:\\a.doc");
  EXPECT_EQ(ItemPath("C:\\TOP", "sub\\a.doc"), "C:\\TOP\\sub\\a.doc");
  EXPECT_EQ(ItemPath("C:\\TOP", "d:\\x\\a.doc"), "d:\\x\\a.doc");
  EXPECT_EQ(ItemPath("C:\\TOP", "\\x\\a.doc"), "\\x\\a.doc");
}

TEST(NamesDotEntry, DotDotDotAndABareDrive) {
  const struct {
    const char* item;
    bool dot;
  } cases[] = {
      {".", true},          {"..", true},   {"sub\\..", true}, {"..\\.", true},
      {"c:", true},         {"c:..", true}, {"a.doc", false},  {".dot.doc", false},
      {"..\\x.doc", false}, {"...", false}, {"[..]", false},   {"c:\\", false},
  };
  for (const auto& c : cases) EXPECT_EQ(NamesDotEntry(c.item), c.dot) << c.item;
}

// "." and ".." never reach the parent or the current tree: Select All takes "[..]" along, and
// a typed "." or ".." changes nothing.
TEST(ProcessFileList, DotAndDotDotChangeNothing) {
  for (const char* list : {"[..]", "..", ".", "sub\\..", "c:"}) {
    FakePorts p;
    p.dirs.insert("C:\\D\\SUB");
    p.files["C:\\D\\A.TXT"] = {kProtected};
    p.files["C:\\D\\SUB\\B.TXT"] = {kProtected};
    p.files["C:\\OTHER.TXT"] = {kProtected};
    OperationResult r = ProcessFileList(Operation::kUnprotect, list, p);
    EXPECT_EQ(r.modified, 0) << list;
    EXPECT_TRUE(p.calls.empty()) << list;
    EXPECT_TRUE(p.shown.empty()) << list;
  }
  FakePorts p;
  p.files["C:\\D\\A.TXT"] = {kProtected};
  OperationResult r = ProcessFileList(Operation::kUnprotect, "[..] a.txt", p);
  EXPECT_EQ(p.calls, (std::vector<std::string>{"unprotect C:\\D\\A.TXT"}));
  EXPECT_EQ(p.shown, (std::vector<std::string>{"1 file(s) were modified."}));
  EXPECT_EQ(r.modified, 1);
}

// Only the entries "." and ".." are skipped: names beginning with "." or "[" are files.
TEST(ProcessFileList, NamesBeginningWithADotOrABracketAreFiles) {
  FakePorts p;
  p.dirs.insert("C:\\D\\BRK");
  p.dirs.insert("C:\\D\\BRK\\.HID");
  p.files["C:\\D\\BRK\\[X].DOC"] = {kProtected};
  p.files["C:\\D\\BRK\\.HID\\Y.DOC"] = {kProtected};
  p.files["C:\\D\\.DOT.DOC"] = {kProtected};
  EXPECT_EQ(ProcessFileList(Operation::kExport, "brk", p).modified, 2);
  EXPECT_EQ(ProcessFileList(Operation::kExport, ".dot.doc", p).modified, 1);
  EXPECT_EQ(p.calls,
            (std::vector<std::string>{"export C:\\D\\BRK\\.HID\\Y.DOC",
                                      "export C:\\D\\BRK\\[X].DOC", "export C:\\D\\.DOT.DOC"}));
  EXPECT_TRUE(p.shown.empty());
}

TEST(ProcessFileList, ALinkLoopIsReportedAndEachDirectoryWalkedOnce) {
  for (bool listedAsLinks : {true, false}) {
    FakePorts p;
    auto& into = listedAsLinks ? p.links : p.mounts;
    p.dirs.insert("C:\\D\\TREE");
    into["C:\\D\\TREE\\L1"] = "C:\\D\\TREE";
    into["C:\\D\\TREE\\L2"] = "C:\\D\\TREE";
    p.files["C:\\D\\TREE\\A.TXT"] = {kProtected};
    OperationResult r = ProcessFileList(Operation::kExport, "tree", p);
    EXPECT_EQ(r.modified, 1);
    EXPECT_EQ(p.calls, (std::vector<std::string>{"export C:\\D\\TREE\\A.TXT"}));
    const std::string loop = ".\nThe directory links back into itself; it is skipped.";
    EXPECT_EQ(p.shown, (std::vector<std::string>{"Cannot change C:\\D\\TREE\\L1" + loop,
                                                 "Cannot change C:\\D\\TREE\\L2" + loop}));
  }
}

// A link inside the tree never takes the run elsewhere; a link the user names is what he named.
TEST(ProcessFileList, ALinkMetInTheTreeIsNotEntered) {
  FakePorts p;
  p.dirs.insert("C:\\D\\TREE");
  p.dirs.insert("C:\\OTHER");
  p.links["C:\\D\\TREE\\OUT"] = "C:\\OTHER";
  p.links["C:\\D\\OUT"] = "C:\\OTHER";
  p.files["C:\\D\\TREE\\A.TXT"] = {kProtected};
  p.files["C:\\OTHER\\K.TXT"] = {kProtected};
  EXPECT_EQ(ProcessFileList(Operation::kExport, "tree", p).modified, 1);
  EXPECT_EQ(p.calls, (std::vector<std::string>{"export C:\\D\\TREE\\A.TXT"}));
  EXPECT_EQ(p.shown, (std::vector<std::string>{
                         "Cannot change C:\\D\\TREE\\OUT.\nThe directory is a link to another "
                         "directory; it is skipped."}));
  p.shown.clear();
  EXPECT_EQ(ProcessFileList(Operation::kExport, "out", p).modified, 1);
  EXPECT_EQ(p.calls.back(), "export C:\\D\\OUT\\K.TXT");
  EXPECT_TRUE(p.shown.empty());
}

TEST(ProcessFileList, ADirectoryReachedByTwoNamesIsWalkedOnceWithoutAWord) {
  FakePorts p;
  p.dirs.insert("C:\\D\\TREE");
  p.dirs.insert("C:\\D\\TREE\\A");
  p.dirs.insert("C:\\D\\TREE\\B");
  p.mounts["C:\\D\\TREE\\A\\TOB"] = "C:\\D\\TREE\\B";
  p.files["C:\\D\\TREE\\B\\X.TXT"] = {kProtected};
  OperationResult r = ProcessFileList(Operation::kExport, "tree tree\\b", p);
  EXPECT_EQ(r.modified, 1);
  EXPECT_EQ(p.calls, (std::vector<std::string>{"export C:\\D\\TREE\\A\\TOB\\X.TXT"}));
  EXPECT_EQ(p.shown, (std::vector<std::string>{"1 file(s) were modified."}));
}

TEST(ProcessFileList, TheDepthIsBounded) {
  for (bool identities : {true, false}) {
    FakePorts p;
    p.identities = identities;
    std::string dir = "C:\\D\\T";
    p.dirs.insert(dir);
    std::string cutAt;
    for (int level = 1; level <= kMaxTreeDepth + 3; ++level) {
      dir += "\\S";
      p.dirs.insert(dir);
      if (level == kMaxTreeDepth + 1) cutAt = dir;
      p.files[dir + "\\F.TXT"] = {kProtected};
    }
    OperationResult r = ProcessFileList(Operation::kExport, "t", p);
    EXPECT_EQ(r.modified, kMaxTreeDepth);
    EXPECT_EQ(p.shown,
              (std::vector<std::string>{"Cannot change " + cutAt +
                                        ".\nDirectories are nested too deeply; it is skipped."}));
  }
}

// One row: the file's label and rights, the status the kernel call returns, and the single message
// expected.
struct ImportCase {
  std::uint16_t label;
  std::uint32_t rights;
  std::uint8_t status;
  const char* shown;  // nullptr: imported
};

// The second and third rows share a label and differ only in rights bit 0x08000000, which decides
// whether a file that is not exported may be imported. Status 4 has its own kernel message 391,
// while 5 falls through to the general status text.
TEST(Import, FromATable) {
  const ImportCase cases[] = {
      {kExported, 0x7F, 0, nullptr},
      {kProtected, 0x0800007F, 0, nullptr},  // may be imported although not exported
      {kProtected, 0x7F, 0, "Cannot set import mode on C:\\D\\A.TXT.\nFile is not exported."},
      {0x0000, 0x7F, 0, "C:\\D\\A.TXT is a public file."},
      {kExported, 0x7F, 4, "kernel 391 C:\\D\\A.TXT"},
      {kExported, 0x7F, 5, "C:\\D\\A.TXT: status 5"},
  };
  for (const ImportCase& c : cases) {
    // Each row gets fresh ports, because a successful import changes the label and the recorded
    // lists would carry over.
    FakePorts p;
    FakeFile f;
    f.label = c.label;
    f.rights = c.rights;
    f.modeStatus = c.status;
    p.files["C:\\D\\A.TXT"] = f;
    ProcessFileList(Operation::kImport, "a.txt", p);
    if (c.shown) {
      EXPECT_EQ(p.shown, (std::vector<std::string>{c.shown}));
      EXPECT_TRUE(p.calls.empty());
    } else {
      EXPECT_TRUE(p.shown.empty());
      EXPECT_EQ(p.calls, (std::vector<std::string>{"import C:\\D\\A.TXT"}));
    }
  }
}

TEST(Export, KernelRefusals) {
  FakePorts p;
  FakeFile f;
  f.label = kProtected;
  f.modeStatus = 4;
  p.files["C:\\D\\A.TXT"] = f;
  f.modeStatus = 5;
  p.files["C:\\D\\B.TXT"] = f;
  f.labelFails = true;
  p.files["C:\\D\\C.TXT"] = f;
  ProcessFileList(Operation::kExport, "a.txt,b.txt,c.txt", p);
  EXPECT_EQ(p.shown, (std::vector<std::string>{
                         "kernel 391 C:\\D\\A.TXT", "ask", "kernel 393 C:\\D\\B.TXT", "ask",
                         "kernel 390 C:\\D\\C.TXT", "ask", "0 file(s) were modified."}));
  EXPECT_TRUE(p.calls.empty());
}

// Each row trips one check. The read-only file has a label that could be unprotected, so only its
// attribute can cause the message. Label 0x0031 is 0x00B1 without bit 0x80, which marks the
// earlier version.
TEST(Unprotect, FindingsInOrder) {
  struct Case {
    FakeFile file;
    const char* shown;
  };
  FakeFile readOnly;
  readOnly.label = kProtected;
  readOnly.readOnly = true;
  FakeFile unreadable;
  unreadable.labelFails = true;
  FakeFile refused;
  refused.label = kProtected;
  refused.unprotectStatus = 4;
  const Case cases[] = {
      {readOnly, "Cannot change C:\\D\\A.TXT.\nAccess denied by operating system."},
      {unreadable, "C:\\D\\A.TXT: GetFileLabel failed."},
      {FakeFile{0x0000}, "C:\\D\\A.TXT: File is not protected."},
      {FakeFile{0x0031}, "C:\\D\\A.TXT: File is protected under earlier version."},
      {FakeFile{kExported}, "C:\\D\\A.TXT: File is in export mode; can't unprotect."},
      {refused, "C:\\D\\A.TXT: status 4"},
      {FakeFile{kProtected}, nullptr},
  };
  for (const Case& c : cases) {
    FakePorts p;
    p.files["C:\\D\\A.TXT"] = c.file;
    ProcessFileList(Operation::kUnprotect, "a.txt", p);
    if (c.shown) {
      EXPECT_EQ(p.shown, (std::vector<std::string>{c.shown}));
      EXPECT_TRUE(p.calls.empty());
    } else {
      EXPECT_TRUE(p.shown.empty());
      EXPECT_EQ(p.calls, (std::vector<std::string>{"unprotect C:\\D\\A.TXT"}));
    }
  }
}

// Overlapping directory results must not lead to a second unprotect of the same file.
TEST(Unprotect, AFileListedTwiceInOneItemIsHandledOnce) {
  class Twice : public FakePorts {
   public:
    std::vector<FoundEntry> Find(const std::string& pattern) override {
      std::vector<FoundEntry> out = FakePorts::Find(pattern);
      // The copy is required: inserting a vector's own range into itself is undefined, since
      // growth can invalidate the source iterators.
      std::vector<FoundEntry> copy = out;
      out.insert(out.end(), copy.begin(), copy.end());
      return out;
    }
  } p;
  p.files["C:\\D\\A.TXT"] = {kProtected};
  OperationResult r = ProcessFileList(Operation::kUnprotect, "*.txt", p);
  EXPECT_EQ(r.modified, 1);
  EXPECT_EQ(p.calls.size(), 1u);
}

}  // namespace
}  // namespace filekit
