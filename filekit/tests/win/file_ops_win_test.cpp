// Export, Import and Unprotect on a real tree of files against a fresh demo kernel store (SYSADM
// logged on): "." and ".." reach neither the parent's tree nor the current one, names beginning
// with "." or "[" are files, and directory links neither loop nor lead out of the tree.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_ops.h"
#include "ksv.h"
#include "listing.h"
#include "system_ops_ports.h"
#include "temp_store.h"

namespace filekit {
namespace {

// The file system and the kernel as they are; the screen recorded, every question answered Yes.
class RecordingPorts : public SystemOpsPorts {
 public:
  bool ControlHeld() override { return false; }
  bool AskContinue(bool) override {
    shown.push_back("ask");
    return true;
  }
  void Progress(const std::string&) override {}
  void Show(const std::string& text, Icon) override { shown.push_back(text); }
  void KernelMessage(std::uint16_t number, const std::string& path) override {
    shown.push_back("kernel " + std::to_string(number) + " " + path);
  }
  std::vector<std::string> shown;
};

void MakeFile(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
  DWORD n = 0;
  ::WriteFile(h, "text\r\n", 6, &n, nullptr);
  CloseHandle(h);
}

// Labelled for SYSADM (user 100) with read and write, as the demo's owner.
void Protect(const std::string& path) {
  std::string cmd =
      "\"" + suite_test::ExeDir() + "\\fk_label.exe\" set \"" + path + "\" owner=100 100=0/3";
  ASSERT_EQ(suite_test::RunWait(cmd), 0u) << path;
}

std::uint16_t LabelOf(const std::string& path) {
  std::uint16_t label = 0;
  if (KSV_STATUS(GetFileLabel(path.c_str(), &label)) != KSV_OK) return 0xFFFF;
  return label;
}

bool Protected(const std::string& path) { return (LabelOf(path) & kLabelRights) != 0; }
bool Exported(const std::string& path) {
  return Protected(path) && !(LabelOf(path) & KSV_LABEL_LOCAL);
}

std::string UnixName(const std::string& path) {
  using ToUnix = char*(CDECL*)(LPCWSTR);
  FARPROC found = GetProcAddress(GetModuleHandleA("kernel32"), "wine_get_unix_file_name");
  auto toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(found));
  if (!toUnix) return std::string();
  std::wstring wide(path.begin(), path.end());
  char* unix = toUnix(wide.c_str());
  if (!unix) return std::string();
  std::string out = unix;
  HeapFree(GetProcessHeap(), 0, unix);
  return out;
}

// Runs a host shell command: Wine's CreateSymbolicLink makes no link here, and a host program
// started from a Windows one runs as the host's own. Trees with links are made whole on the
// host side before this process first lists them (Wine keeps a process's listing of a
// directory, so a link added later by another process would not be seen).
// Wine gives no reliable exit code of a host program: callers check what it made.
void HostShell(const std::string& script) {
  std::string line = "sh -c \"" + script + "\"";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA("Z:\\bin\\sh", &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi))
    return;
  WaitForSingleObject(pi.hProcess, INFINITE);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
}

// TOP\WORK (the current directory) with a.doc and its tree SUB\b.doc; TOP\OTHER\KEEP.DOC and
// TOP\top.doc beside it; every file protected.
class FileOpsOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(store_.ok());
    KsvOpen();
    top_ = dir_ / "TOP";
    work_ = top_ + "\\WORK";
    for (const std::string& d : {top_, work_, work_ + "\\SUB", top_ + "\\OTHER"})
      ASSERT_TRUE(CreateDirectoryA(d.c_str(), nullptr)) << d;
    for (const std::string& f : Files()) {
      MakeFile(f);
      Protect(f);
      ASSERT_TRUE(Protected(f)) << f;
    }
    GetCurrentDirectoryA(sizeof previous_, previous_);
    ASSERT_TRUE(SetCurrentDirectoryA(work_.c_str()));
  }
  void TearDown() override {
    SetCurrentDirectoryA(previous_);
    if (!linked_.empty()) HostShell("rm -rf '" + linked_ + "'");
  }
  std::vector<std::string> Files() const {
    return {work_ + "\\a.doc", work_ + "\\SUB\\b.doc", top_ + "\\OTHER\\KEEP.DOC",
            top_ + "\\top.doc"};
  }
  // WORK\LINKED with c.doc (protected) and the links given as NAME=TARGET, made on the host.
  void MakeLinked(const std::vector<std::string>& links) {
    linked_ = UnixName(work_) + "/LINKED";
    ASSERT_NE(linked_, "/LINKED");
    std::string script = "mkdir '" + linked_ + "' && echo text > '" + linked_ + "/c.doc'";
    for (const std::string& l : links) {
      std::size_t eq = l.find('=');
      script += " && ln -s '" + l.substr(eq + 1) + "' '" + linked_ + "/" + l.substr(0, eq) + "'";
    }
    HostShell(script);
    for (const std::string& l : links) {
      std::string link = work_ + "\\LINKED\\" + l.substr(0, l.find('='));
      ASSERT_NE(GetFileAttributesA(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u) << link;
    }
    Protect(work_ + "\\LINKED\\c.doc");
  }

  suite_test::TempStore store_;
  suite_test::TempDir dir_{"fko"};
  std::string top_, work_;
  std::string linked_;  // the host name of WORK\LINKED
  char previous_[MAX_PATH] = "";
};

TEST_F(FileOpsOnDisk, DotAndDotDotNeverReachBeyondTheNamedFiles) {
  for (Operation op : {Operation::kExport, Operation::kUnprotect}) {
    for (const char* list : {"[..]", "..", ".", "sub\\..", "..\\."}) {
      RecordingPorts ports;
      OperationResult r = ProcessFileList(op, list, ports);
      EXPECT_EQ(r.modified, 0) << list;
      EXPECT_TRUE(ports.shown.empty()) << list << ": " << ports.shown.front();
      for (const std::string& f : Files()) {
        EXPECT_TRUE(Protected(f)) << list << " " << f;
        EXPECT_FALSE(Exported(f)) << list << " " << f;
      }
    }
  }
}

TEST_F(FileOpsOnDisk, SelectAllThenUnprotectTouchesOnlyTheCurrentDirectory) {
  // Select All in the Name view puts "[..]" first.
  RecordingPorts ports;
  std::string list = JoinSelected({"[..]", "[sub]", "a.doc"});
  OperationResult r = ProcessFileList(Operation::kUnprotect, list, ports);
  EXPECT_EQ(r.modified, 2);
  EXPECT_EQ(ports.shown, (std::vector<std::string>{"2 file(s) were modified."}));
  EXPECT_FALSE(Protected(work_ + "\\a.doc"));
  EXPECT_FALSE(Protected(work_ + "\\SUB\\b.doc"));
  EXPECT_TRUE(Protected(top_ + "\\OTHER\\KEEP.DOC"));
  EXPECT_TRUE(Protected(top_ + "\\top.doc"));
}

TEST_F(FileOpsOnDisk, ANamedPathOutsideIsWhatTheUserNamed) {
  RecordingPorts ports;
  EXPECT_EQ(ProcessFileList(Operation::kExport, "..\\other", ports).modified, 1);
  EXPECT_TRUE(Exported(top_ + "\\OTHER\\KEEP.DOC"));
  EXPECT_FALSE(Exported(top_ + "\\top.doc"));
  EXPECT_FALSE(Exported(work_ + "\\a.doc"));
}

TEST_F(FileOpsOnDisk, NamesBeginningWithADotOrABracketAreFiles) {
  std::string brk = work_ + "\\brk";
  ASSERT_TRUE(CreateDirectoryA(brk.c_str(), nullptr));
  for (const std::string& f : {brk + "\\[x].doc", brk + "\\.hidden.doc", work_ + "\\.dot.doc"}) {
    MakeFile(f);
    Protect(f);
  }
  RecordingPorts ports;
  EXPECT_EQ(ProcessFileList(Operation::kExport, "brk", ports).modified, 2);
  EXPECT_EQ(ProcessFileList(Operation::kExport, ".dot.doc", ports).modified, 1);
  EXPECT_TRUE(ports.shown.empty()) << ports.shown.front();
  EXPECT_TRUE(Exported(brk + "\\[x].doc"));
  EXPECT_TRUE(Exported(brk + "\\.hidden.doc"));
  EXPECT_TRUE(Exported(work_ + "\\.dot.doc"));
}

TEST_F(FileOpsOnDisk, TwoLinksToDotAreReportedAndTheTreeWalkedOnce) {
  MakeLinked({"l1=.", "l2=."});
  RecordingPorts ports;
  OperationResult r = ProcessFileList(Operation::kExport, "linked", ports);
  EXPECT_EQ(r.modified, 1);
  EXPECT_TRUE(Exported(work_ + "\\LINKED\\c.doc"));
  const std::string loop = ".\nThe directory links back into itself; it is skipped.";
  EXPECT_EQ(ports.shown,
            (std::vector<std::string>{"Cannot change " + work_ + "\\LINKED\\l1" + loop,
                                      "Cannot change " + work_ + "\\LINKED\\l2" + loop}));
}

TEST_F(FileOpsOnDisk, ALinkInTheTreeDoesNotLeadOutOfIt) {
  MakeLinked({"out=../../OTHER"});
  RecordingPorts ports;
  EXPECT_EQ(ProcessFileList(Operation::kExport, "linked", ports).modified, 1);
  EXPECT_EQ(ports.shown,
            (std::vector<std::string>{"Cannot change " + work_ +
                                      "\\LINKED\\out.\nThe directory is a link to another "
                                      "directory; it is skipped."}));
  EXPECT_FALSE(Exported(top_ + "\\OTHER\\KEEP.DOC"));
}

}  // namespace
}  // namespace filekit
