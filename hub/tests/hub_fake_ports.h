// Test fakes of the directive checker's and the package builder's ports: messages are recorded
// as "number:argument", prompts are answered from a queue, day numbers come from the kernel's
// own day arithmetic, and every package-block and kernel call can be made to fail.
#pragma once
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "hub_messages.h"
#include "kernel_time.h"
#include "package_builder.h"
#include "text_tools.h"

namespace hub::testing {

class FakeDirectivePorts : public virtual DirectivePorts {
 public:
  void Report(std::uint16_t message, int number) override {
    messages.push_back(std::to_string(message) + ":" + std::to_string(number));
  }
  std::string Prompt(PromptKind kind, std::uint16_t keyword) override {
    prompts.push_back(std::string(kind == PromptKind::kText   ? "text"
                                  : kind == PromptKind::kDate ? "date"
                                                              : "time") +
                      ":" + std::to_string(keyword));
    if (answers.empty()) return std::string();
    std::string a = answers.front();
    answers.pop_front();
    return a;
  }
  bool DayToDate(std::uint16_t day, unsigned& y, unsigned& m, unsigned& d) override {
    return ksvlayout::DayToDate(day, y, m, d);
  }
  std::uint16_t DayNumber(unsigned y, unsigned m, unsigned d) override {
    return ksvlayout::DayNumber(y, m, d);
  }
  std::vector<std::string> messages;
  std::vector<std::string> prompts;
  std::deque<std::string> answers;
};

// The world the fakes of the file system, pkg.dll and ksv.dll share: the files that exist
// (upper-cased names), the tags of package files, and one log of every call in order.
struct FakeDisk {
  static std::string Up(const std::string& s) { return ksvlayout::text::Upper(s); }
  static std::string TagText(std::uint32_t tag) {
    std::string t;
    for (int i = 0; i < 4; ++i) t += char((tag >> (8 * i)) & 0xFF);
    return t;
  }
  void AddFile(const std::string& path, std::uint32_t tag) {
    files.insert(Up(path));
    tags[Up(path)] = tag;
  }
  std::set<std::string> files;
  std::map<std::string, std::uint32_t> tags;
  std::vector<std::string> calls;
};

// Messages recorded as "number[:text]" (a kernel status as "status:N"), questions answered Yes
// unless listed in `no`, the Confirm Package dialog's view kept and answered.
class FakeBuildScreen : public BuildScreen {
 public:
  bool Message(std::uint16_t message, std::uint8_t severity, const std::string& text,
               bool yesNo) override {
    shown.push_back(std::to_string(message) + (text.empty() ? "" : ":" + text));
    severities.push_back(severity);
    if (!yesNo) return true;
    if (no.count(message)) return false;
    return true;
  }
  void KernelStatus(std::uint8_t status) override {
    shown.push_back("status:" + std::to_string(status));
  }
  bool ConfirmPackage(const ConfirmView& view) override {
    confirmed = view;
    confirmShown = true;
    return confirmAnswer;
  }
  void Busy(bool) override {}

  std::vector<std::string> shown;
  std::vector<std::uint8_t> severities;
  std::set<std::uint16_t> no;  // questions answered No
  bool confirmAnswer = true, confirmShown = false;
  ConfirmView confirmed;
};

// A fixed clock; stamps formatted with the kernel's own date arithmetic.
class FakeBuildClock : public BuildClock {
 public:
  LocalTime Clock() override { return clock; }
  std::uint32_t UnixTime() override { return unixTime; }
  std::string FormatDate(const DateTimeStamp& s) override {
    std::string out;
    ksvlayout::FormatDate(s, out);
    return out;
  }
  std::string FormatTime(const DateTimeStamp& s) override {
    std::string out;
    ksvlayout::FormatTime(s, out);
    return out;
  }

  LocalTime clock{2026, 12, 25, 10, 30, 15};
  std::uint32_t unixTime = 0x6A5B4C3D;
};

// A file system of names.
class FakeBuildFiles : public BuildFiles, public virtual FakeDisk {
 public:
  bool FileExists(const std::string& path) override { return files.count(Up(path)) != 0; }
  bool NotAFile(const std::string& path) override { return devices.count(Up(path)) != 0; }
  bool SameFile(const std::string& a, const std::string& b) override {
    return aliases.count(ksvlayout::text::Upper(a) + "=" + ksvlayout::text::Upper(b)) ||
           aliases.count(ksvlayout::text::Upper(b) + "=" + ksvlayout::text::Upper(a));
  }
  bool RemoveFile(const std::string& path) override {
    calls.push_back("delete " + path);
    if (undeletable.count(ksvlayout::text::Upper(path))) return false;
    return files.erase(ksvlayout::text::Upper(path)) != 0;
  }
  std::string SecureDirectory() override { return secure; }
  // The package's temporary is "<target>.~wr"; its commit renames it over the target, unless the
  // target is undeletable.
  std::string BeginPackage(const std::string& target) override {
    calls.push_back("begin " + target);
    if (failBegin) return std::string();
    target_ = target;
    return target + ".~wr";
  }
  bool CommitPackage() override {
    calls.push_back("commit " + target_);
    std::string temp = Up(target_ + ".~wr");
    bool ok = files.count(temp) && !undeletable.count(Up(target_));
    files.erase(temp);
    if (ok) files.insert(Up(target_));
    return ok;
  }
  void DiscardPackage() override {
    calls.push_back("discard");
    files.erase(Up(target_ + ".~wr"));
  }
  bool LinkFile(const std::string& existing, const std::string& link) override {
    calls.push_back("link " + existing + " " + link);
    if (!files.count(Up(existing))) return false;
    files.insert(Up(link));
    return true;
  }

  std::set<std::string> undeletable, devices, aliases;
  std::string secure;
  bool failBegin = false;  // no temporary can be made
  std::string target_;
};

// A package-block writer that keeps the calls it got and the records of its last block.
class FakePackageBlocks : public PackageBlocks, public virtual FakeDisk {
 public:
  int CreateBlock(const std::string& work, const std::uint8_t* header, std::size_t length,
                  std::uint32_t tag) override {
    calls.push_back("create " + work + " " + TagText(tag) + " " + std::to_string(length));
    if (header) lastHeader.assign(header, header + length);
    records.clear();
    return 1;
  }
  int WriteRecord(const std::uint8_t* data, std::size_t length) override {
    if (failRecord) return -1;
    records.emplace_back(data, data + length);
    return 1;
  }
  int CloseBlock() override {
    calls.push_back("close");
    qualRecords = records;
    return failRecord ? -1 : 1;
  }
  int AppendBlock(int create, const std::string& target, const std::string& source,
                  int work) override {
    calls.push_back("append " + std::to_string(create) + " " + target + " " + source + " " +
                    std::to_string(work));
    ++appends;
    if (failAppend == appends) return 0;
    files.insert(ksvlayout::text::Upper(target));  // the target exists from the first append on
    return 1;
  }
  int CheckFile(const std::string& path, std::uint32_t tag) override {
    calls.push_back("check " + path + " " + TagText(tag));
    auto it = tags.find(ksvlayout::text::Upper(path));
    return it != tags.end() && it->second == tag ? 0 : -1;
  }

  std::vector<std::uint8_t> lastHeader;
  std::vector<std::vector<std::uint8_t>> records, qualRecords;
  bool failRecord = false;
  int failAppend = 0, appends = 0;
};

// The kernel's label of the package, each call able to fail.
class FakeKernelLabels : public KernelLabels, public virtual FakeDisk {
 public:
  std::uint8_t GetLabel(const std::string& path, std::uint16_t& word) override {
    calls.push_back("getlabel " + path);
    if (getLabelStatus) return getLabelStatus;
    if (getLabelAgainStatus && ++labelReads > 1) return getLabelAgainStatus;
    word = label;
    return 0;
  }
  std::uint8_t SetLabel(const std::string& path, std::uint16_t word) override {
    calls.push_back("setlabel " + path + " " + std::to_string(word));
    if (setLabelStatus) return setLabelStatus;
    if (!exportSticks) label = word;
    return 0;
  }
  std::uint8_t DeleteThroughKernel(const std::string& path) override {
    calls.push_back("kerneldelete " + path);
    if (kernelKeeps) return 10;
    files.erase(ksvlayout::text::Upper(path));
    return 0;
  }
  void EndService(std::uint16_t code) override {
    calls.push_back("endservice " + std::to_string(code));
  }

  std::uint8_t getLabelStatus = 0, setLabelStatus = 0;
  std::uint8_t getLabelAgainStatus = 0;  // the status of every read after the first
  int labelReads = 0;
  std::uint16_t label = 0x00B5;  // labelled, current version, held for local use
  bool exportSticks = false;
  bool kernelKeeps = false;  // the kernel refuses to delete
};

// Every fake at once, handed to the builder as its ports.
class FakeBuildPorts : public FakeDirectivePorts,
                       public FakeBuildScreen,
                       public FakeBuildClock,
                       public FakeBuildFiles,
                       public FakePackageBlocks,
                       public FakeKernelLabels {
 public:
  operator BuildPorts() { return {*this, *this, *this, *this, *this, *this}; }
};

}  // namespace hub::testing
