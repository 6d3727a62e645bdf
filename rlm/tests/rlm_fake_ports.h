// In-memory kernel and file system for the rules engine tests.
#pragma once

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "engine_ports.h"
#include "rule_text.h"
#include "text_tools.h"

namespace rlm::testing {

using ksvlayout::text::Upper;

// Keeps rule blocks in maps that a test fills and inspects directly. Calls that are logged are
// logged before any injected failure is looked up, so a failed attempt still counts.
class FakeKernel : public KernelPort {
 public:
  using Bytes = std::vector<std::uint8_t>;
  std::map<std::pair<RuleClass, std::uint32_t>, Bytes> active;
  std::map<std::pair<RuleClass, std::string>, Bytes> directory;
  std::map<std::string, Bytes> labels;                   // by upper-cased path
  std::set<std::string> owned;                           // files the caller owns
  // A status placed here is returned in place of the normal result and the stored data stays
  // untouched. Path keys must be upper case, because the lookup upper-cases the path it is given.
  std::map<std::string, KernelStatus> failGet, failSet;  // by owner name "uuid:N" or path
  std::vector<std::string> calls;
  std::vector<std::uint16_t> endServices;

  KernelStatus GetActiveRules(RuleClass c, std::uint32_t owner, Bytes& b) override {
    calls.push_back("GetActive " + std::to_string(owner));
    if (auto f = failGet.find("uuid:" + std::to_string(owner)); f != failGet.end())
      return f->second;
    auto it = active.find({c, owner});
    // An owner without a set still gets KSV_OK and a four-byte block, unlike the directory and
    // label calls, which return an error status when nothing is stored.
    b = it == active.end() ? Bytes{4, 0, 0, 0} : it->second;
    // The padding makes the returned vector longer than the block stored. Code that takes the
    // vector's size for the length of the rule set meets 0xCD bytes and fails its test. It is
    // added to the copy, so the map keeps the exact block.
    b.resize(b.size() + 16, 0xCD);  // the rest of the caller's buffer
    return KSV_OK;
  }
  KernelStatus SetActiveRules(RuleClass c, std::uint32_t owner, const Bytes& b) override {
    calls.push_back("SetActive " + std::to_string(owner));
    if (auto f = failSet.find("uuid:" + std::to_string(owner)); f != failSet.end())
      return f->second;
    active[{c, owner}] = b;
    return KSV_OK;
  }
  KernelStatus ClearActiveRules(RuleClass c, std::uint32_t owner) override {
    calls.push_back("ClearActive " + std::to_string(owner));
    active.erase({c, owner});
    return KSV_OK;
  }
  KernelStatus GetDirRules(RuleClass c, const std::string& d, Bytes& b) override {
    calls.push_back("GetDir " + d);
    auto it = directory.find({c, d});
    if (it == directory.end()) return KSV_E_NO_DAC_LABEL;
    b = it->second;
    return KSV_OK;
  }
  KernelStatus SetDirRules(RuleClass c, const std::string& d, const Bytes& b) override {
    calls.push_back("SetDir " + d);
    directory[{c, d}] = b;
    return KSV_OK;
  }
  KernelStatus ClearDirRules(RuleClass c, const std::string& d) override {
    calls.push_back("ClearDir " + d);
    // erase returns the number of entries removed, so clearing a directory that has no rules gives
    // KSV_E_NO_DAC_LABEL. ClearActiveRules, by contrast, succeeds either way.
    return directory.erase({c, d}) ? KSV_OK : KSV_E_NO_DAC_LABEL;
  }
  // Leaves no entry in calls, so Count can't be used to check label reads.
  KernelStatus GetAppliedRules(const std::string& path, Bytes& b) override {
    std::string p = Upper(path);
    if (auto f = failGet.find(p); f != failGet.end()) return f->second;
    auto it = labels.find(p);
    if (it == labels.end()) return KSV_E_NO_LABEL;
    b = it->second;
    return KSV_OK;
  }
  KernelStatus SetAppliedRules(const std::string& path, const Bytes& b) override {
    std::string p = Upper(path);
    calls.push_back("SetApplied " + p);
    if (auto f = failSet.find(p); f != failSet.end()) return f->second;
    labels[p] = b;
    return KSV_OK;
  }
  KernelStatus FileQuery(const std::string& path, bool& owns) override {
    owns = owned.count(Upper(path)) != 0;
    return KSV_OK;
  }
  void EndService(std::uint16_t code) override { endServices.push_back(code); }

  // Compares by prefix: "SetActive" counts the calls for any owner, but "SetActive 1" also counts
  // those for owner 10.
  std::size_t Count(const std::string& prefix) const {
    return std::size_t(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) {
      return c.compare(0, prefix.size(), prefix) == 0;
    }));
  }
};

// A flat map of full paths stands for the disk. Lookups upper-case their argument, so paths put
// straight into these containers must be upper case and complete.
class FakeFiles : public FilePort {
 public:
  std::map<std::string, std::string> files;  // upper-cased full path -> contents
  std::set<std::string> dirs;                // upper-cased full paths
  std::set<std::string> unreadable, unwritable;
  std::string current = "C:\\WORK";
  std::string secure = "C:\\SECURE";

  // A path without a drive is taken relative to current: "x.txt" becomes "C:\WORK\X.TXT".
  std::string Qualify(const std::string& p) const {
    std::string u = Upper(p);
    return u.find(':') == std::string::npos ? current + "\\" + u : u;
  }
  // Cuts at the last backslash: "C:\WORK\X.TXT" gives "C:\WORK" and "X.TXT". Without a backslash
  // the directory part is empty.
  static std::pair<std::string, std::string> Split(const std::string& p) {
    std::size_t s = p.rfind('\\');
    return s == std::string::npos ? std::make_pair(std::string(), p)
                                  : std::make_pair(p.substr(0, s), p.substr(s + 1));
  }
  // Upper-cases the path but does not add the current directory, so pass a full path.
  void AddFile(const std::string& path, const std::string& text = "") { files[Upper(path)] = text; }

  bool IsDirectory(const std::string& p) override { return dirs.count(Qualify(p)) != 0; }
  std::vector<std::string> ListFiles(const std::string& specifier) override {
    auto [dir, pattern] = Split(Qualify(specifier));
    std::vector<std::string> out;
    for (const auto& [path, text] : files) {
      auto [d, n] = Split(path);
      // The directory must be equal and only the name is matched against the pattern, so files in
      // subdirectories are not listed. The map's order makes the result sorted.
      if (d == dir && MatchPattern(pattern, n)) out.push_back(path);
    }
    return out;
  }
  std::vector<std::string> ListSubdirectories(const std::string& dir) override {
    std::vector<std::string> out;
    std::string q = Qualify(dir);
    // Stored directories have no trailing backslash after Split, so "C:\" must become "C:" to
    // equal the parent of "C:\DATA".
    if (!q.empty() && q.back() == '\\') q.pop_back();
    for (const std::string& d : dirs) {
      auto [parent, name] = Split(d);
      if (parent == q) out.push_back(name);
    }
    return out;
  }
  std::optional<std::string> FindFile(const std::string& name) override {
    // The order matters: a file in the current directory hides one of the same name in the secure
    // directory.
    for (const std::string& dir : {current, secure}) {
      std::string p = Upper(dir + "\\" + name);
      if (files.count(p)) return p;
    }
    return std::nullopt;
  }
  std::optional<std::string> ReadText(const std::string& path, std::size_t max) override {
    std::string p = Qualify(path);
    auto it = files.find(p);
    if (it == files.end() || unreadable.count(p)) return std::nullopt;
    // Text beyond max is cut off without an error. An empty file gives an empty string, which
    // differs from the nullopt of a missing or unreadable one.
    return it->second.substr(0, max);
  }
  class Out : public OutputFile {
   public:
    Out(std::string& target) : t_(target) {}
    bool Write(const std::string& b) override {
      t_ += b;
      return true;
    }

   private:
    // Refers to the string inside the files map. Adding other files leaves the reference valid,
    // but it ends when this entry is erased, so release the Out before calling Remove on its path.
    std::string& t_;
  };
  std::unique_ptr<OutputFile> OpenForWrite(const std::string& path) override {
    std::string p = Qualify(path);
    // Tested before the entry is touched, so a refused open keeps the old contents. A successful
    // one empties the file, or creates it, even if nothing is written afterwards.
    if (unwritable.count(p)) return nullptr;
    files[p].clear();
    return std::make_unique<Out>(files[p]);
  }
  void Remove(const std::string& path) override { files.erase(Qualify(path)); }
};

// Keeps a copy of each block in the order of arrival and reports success.
class FakeRemote : public RemoteRulesSink {
 public:
  std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> blocks;
  frame::StatusCode WriteRuleSet(std::uint32_t owner, const std::vector<std::uint8_t>& b) override {
    blocks.push_back({owner, b});
    return frame::kStatusSuccess;
  }
};

}  // namespace rlm::testing
