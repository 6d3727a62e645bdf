// ksv.dll: new-file rules, directory rules and the file calls (labels, rights, export and
// import, unprotect, the label of a new file) over the kernel store. Policy: file_policy.h.
#include <windows.h>

#include <cstring>

#include "file_policy.h"
#include "ksv.h"
#include "label_log.h"
#include "store_io.h"

using namespace kstore;
using namespace ksvlayout;

namespace {

// The key of a caller's path: its one name, whatever the spelling (CanonicalName), upper-cased;
// 3 for a null or empty path, 59 when it is too long for the kernel (259 characters). full
// (when given) receives the path as spelled on disk, for asking the file system.
std::uint8_t FullKey(const char* path, std::string& key, std::string* full = nullptr) {
  // The outputs come from one CanonicalName call, so key and full describe the same file. On a
  // refusal full is left as it was.
  std::string f;
  if (std::uint8_t st = CanonicalName(path, f, key)) return st;
  if (full) *full = std::move(f);
  return 0;
}

// A file's label key (its identity, whatever name reaches it) and its name (the full path
// upper-cased); 11 when no such file, 59 for a directory (directories carry no label).
std::uint8_t FileKey(const char* path, std::string& key, std::string& name) {
  return LabelKeyOf(path, key, name);
}

// The label key of a file for the calls that answer for any name: none (empty) for a
// directory, which carries no label, and for a file no label can belong to; 11 when there is no
// such file.
std::uint8_t QueryKey(const char* path, std::string& key, int call) {
  // KSV_E_BAD_PATH from the lookup has two meanings here. If FullKey accepts the same path, the
  // name itself is fine and merely cannot carry a label, so the answer is an empty key and
  // success; otherwise the lookup's status stands. Callers must test for an empty key before they
  // load labels.
  std::string name;
  std::uint8_t st = LabelKeyToLookUp(path, key, call);
  if (st == KSV_E_BAD_PATH && FullKey(path, name) == 0) {
    key.clear();
    return 0;
  }
  return st;
}

// Directory of a file key: "C:\DATA\A.TXT" -> "C:\DATA", "C:\A.TXT" -> "C:\".
std::string DirOf(const std::string& key, std::string* name = nullptr) {
  // Without a backslash the whole key comes back and name is not touched, so a caller's empty
  // string stays empty.
  std::size_t s = key.find_last_of('\\');
  if (s == std::string::npos) return key;
  if (name) *name = key.substr(s + 1);
  std::string d = key.substr(0, s);
  // "C:" alone would mean the current directory of that drive, so the root gets its backslash
  // back.
  if (d.size() == 2 && d[1] == ':') d += '\\';
  return d;
}

// A directory pattern's key; 11 when the directory does not exist.
std::uint8_t DirKey(const char* pattern, std::string& key) {
  // Works in three steps: the canonical path, the directory key made from it, then a look at the
  // disk. A name that exists but is a file is refused with the same status as a missing one.
  std::string full;
  if (std::uint8_t st = FullKey(pattern, full)) return st;
  if (std::uint8_t st = DirKeyOfPattern(full, key)) return st;
  DWORD a = FileAttributes(key);
  if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY)) return KSV_E_NO_FILE;
  return 0;
}

// ---- new-file rules ----

KSVRESULT GetActive(void* rules, uint32_t owner, bool priv) {
  if (!rules) return KSV_E_PARAM;
  return Run(false, [&](Transaction& tx) -> std::uint8_t {
    if (std::uint8_t st = tx.loadRules()) return st;
    auto& m = priv ? tx.rules.activePriv : tx.rules.activeUser;
    auto it = m.find(owner);
    // An owner without a set gets the empty set and success, whereas GetDir reports a missing set
    // as an error. No buffer length is passed, so the caller must provide room for the whole set.
    return GiveBytes(it == m.end() ? EmptyRuleSet() : it->second,
                     static_cast<std::uint8_t*>(rules));
  });
}

// Checks the caller's right before reading the rules, and touches the table only once TakeRuleSet
// has accepted them within the store's maxRuleSet. A refusal therefore leaves the table as it was.
KSVRESULT SetActive(const void* rules, uint32_t owner, bool priv) {
  if (!rules) return KSV_E_PARAM;
  return Run(true, [&](Transaction& tx) -> std::uint8_t {
    if (std::uint8_t st = MayWriteActiveRules(CallerOf(tx.state, tx.slots), priv, owner)) return st;
    Bytes set;
    if (std::uint8_t st =
            TakeRuleSet(static_cast<const std::uint8_t*>(rules), tx.state.maxRuleSet, set))
      return st;
    if (std::uint8_t st = tx.loadRules()) return st;
    auto& m = priv ? tx.rules.activePriv : tx.rules.activeUser;
    // A set no longer than its header holds no rules. Erasing it keeps one form for "no rules",
    // which GetActive then answers with EmptyRuleSet.
    if (set.size() <= kRuleSetHeaderSize)
      m.erase(owner);  // the empty set is no set
    else
      m[owner] = set;
    tx.rulesDirty = true;
    return 0;
  });
}

KSVRESULT ClearActive(uint32_t owner, bool priv) {
  return Run(true, [&](Transaction& tx) -> std::uint8_t {
    if (std::uint8_t st = MayWriteActiveRules(CallerOf(tx.state, tx.slots), priv, owner)) return st;
    if (std::uint8_t st = tx.loadRules()) return st;
    auto& m = priv ? tx.rules.activePriv : tx.rules.activeUser;
    // Clearing a set that is not there succeeds and leaves the rules unmarked, since nothing
    // changed.
    if (m.erase(owner)) tx.rulesDirty = true;
    return 0;
  });
}

// ---- directory rules ----

KSVRESULT GetDir(void* rules, const char* pattern, bool priv) {
  if (!rules) return KSV_E_PARAM;
  std::string key;
  // The pattern is resolved before Run, so a bad path or missing directory is reported without
  // entering the store. SetDir and ClearDir do the same, which means their path errors come ahead
  // of any refusal for lack of rights.
  if (std::uint8_t st = DirKey(pattern, key)) return st;
  return Run(false, [&](Transaction& tx) -> std::uint8_t {
    if (std::uint8_t st = tx.loadRules()) return st;
    auto& m = priv ? tx.rules.dirPriv : tx.rules.dirUser;
    auto it = m.find(key);
    if (it == m.end()) return KSV_E_NO_DAC_LABEL;
    return GiveBytes(it->second, static_cast<std::uint8_t*>(rules));
  });
}

// Same order as SetActive: right, rule set, table, mark. The table is keyed by directory instead
// of owner, and a set with only a header removes the directory's entry, after which GetDir answers
// KSV_E_NO_DAC_LABEL.
KSVRESULT SetDir(const void* rules, const char* pattern, bool priv) {
  if (!rules) return KSV_E_PARAM;
  std::string key;
  if (std::uint8_t st = DirKey(pattern, key)) return st;
  return Run(true, [&](Transaction& tx) -> std::uint8_t {
    if (std::uint8_t st = MayWriteDirRules(CallerOf(tx.state, tx.slots), priv)) return st;
    Bytes set;
    if (std::uint8_t st =
            TakeRuleSet(static_cast<const std::uint8_t*>(rules), tx.state.maxRuleSet, set))
      return st;
    if (std::uint8_t st = tx.loadRules()) return st;
    auto& m = priv ? tx.rules.dirPriv : tx.rules.dirUser;
    if (set.size() <= kRuleSetHeaderSize)
      m.erase(key);
    else
      m[key] = set;
    tx.rulesDirty = true;
    return 0;
  });
}

KSVRESULT ClearDir(const char* pattern, bool priv) {
  std::string key;
  if (std::uint8_t st = DirKey(pattern, key)) return st;
  return Run(true, [&](Transaction& tx) -> std::uint8_t {
    if (std::uint8_t st = MayWriteDirRules(CallerOf(tx.state, tx.slots), priv)) return st;
    if (std::uint8_t st = tx.loadRules()) return st;
    auto& m = priv ? tx.rules.dirPriv : tx.rules.dirUser;
    // Unlike ClearActive, clearing a directory that has no rules is reported as an error.
    if (!m.erase(key)) return KSV_E_NO_DAC_LABEL;
    tx.rulesDirty = true;
    return 0;
  });
}

}  // namespace

// Removes the label record that SameFileMadeAt matches to key; finding none is also success. It
// checks no rights, so a caller acting for a user must do that first, as KsvUnprotect does with
// MayChangeProtection.
std::uint8_t kstore::DropLabelOf(Transaction& tx, const std::string& key) {
  if (std::uint8_t st = tx.loadLabels(key)) return st;
  for (auto it = tx.labels.begin(); it != tx.labels.end(); ++it) {
    if (SameFileMadeAt(it->key, key)) {
      tx.labels.erase(it);
      tx.labelsDirty = true;
      // The erase has made the iterator invalid, so the loop must end here.
      break;
    }
  }
  return 0;
}

extern "C" {

// The twelve exports from here to KsvClearDirPrivRules differ only in the table they reach: the
// last argument is false for the user tables and true for the privileged ones.
KSVRESULT KSVAPI KsvGetActiveUserRules(void* rules, uint32_t owner) {
  return GetActive(rules, owner, false);
}
KSVRESULT KSVAPI KsvSetActiveUserRules(const void* rules, uint32_t owner) {
  return SetActive(rules, owner, false);
}
KSVRESULT KSVAPI KsvClearActiveUserRules(uint32_t owner) { return ClearActive(owner, false); }
KSVRESULT KSVAPI KsvGetActivePrivRules(void* rules, uint32_t owner) {
  return GetActive(rules, owner, true);
}
KSVRESULT KSVAPI KsvSetActivePrivRules(const void* rules, uint32_t owner) {
  return SetActive(rules, owner, true);
}
KSVRESULT KSVAPI KsvClearActivePrivRules(uint32_t owner) { return ClearActive(owner, true); }

KSVRESULT KSVAPI KsvGetDirUserRules(void* rules, const char* pattern) {
  return GetDir(rules, pattern, false);
}
KSVRESULT KSVAPI KsvSetDirUserRules(const void* rules, const char* pattern) {
  return SetDir(rules, pattern, false);
}
KSVRESULT KSVAPI KsvClearDirUserRules(const char* pattern) { return ClearDir(pattern, false); }
KSVRESULT KSVAPI KsvGetDirPrivRules(void* rules, const char* pattern) {
  return GetDir(rules, pattern, true);
}
KSVRESULT KSVAPI KsvSetDirPrivRules(const void* rules, const char* pattern) {
  return SetDir(rules, pattern, true);
}
KSVRESULT KSVAPI KsvClearDirPrivRules(const char* pattern) { return ClearDir(pattern, true); }

KSVRESULT KSVAPI KsvGetAppliedRules(void* label, const char* path) {
  if (!label) return KSV_E_PARAM;
  std::string key;
  // The lookup's status is passed on unchanged here, without QueryKey's turning of some bad paths
  // into "no label". An empty key ends in KSV_E_NO_LABEL.
  if (std::uint8_t st = LabelKeyToLookUp(path, key)) return st;
  return Run(false, [&](Transaction& tx) -> std::uint8_t {
    if (key.empty()) return KSV_E_NO_LABEL;
    if (std::uint8_t st = tx.loadLabels(key)) return st;
    const LabelEntry* e = tx.label(key);
    if (!e) return KSV_E_NO_LABEL;
    return GiveBytes(e->label, static_cast<std::uint8_t*>(label));
  });
}

KSVRESULT KSVAPI KsvSetAppliedRules(const void* label, const char* path) {
  if (!label) return KSV_E_PARAM;
  std::string key, name;
  if (std::uint8_t st = FileKey(path, key, name)) return st;
  return Run(true, [&](Transaction& tx) -> std::uint8_t {
    if (std::uint8_t st = tx.loadLabels(key)) return st;
    LabelEntry* e = tx.label(key);
    Bytes b;
    // CheckAppliedRules gets the present entry, or null for a file without one, and fills b with
    // the label to store. Nothing in the table changes before it agrees.
    if (std::uint8_t st =
            CheckAppliedRules(e, CallerOf(tx.state, tx.slots),
                              static_cast<const std::uint8_t*>(label), tx.state.labelSize, b))
      return st;
    if (e) {
      // Only the label and name are replaced; the entry's flags, such as KSV_LABEL_LOCAL, stay as
      // they were.
      e->label = std::move(b);
      e->name = name;  // the record carries the name the file has now
    } else {
      LabelEntry n;
      n.key = key;
      n.name = name;
      n.label = std::move(b);
      tx.labels.push_back(std::move(n));
    }
    tx.labelsDirty = true;
    return 0;
  });
}

KSVRESULT KSVAPI GetFileLabel(const char* path, uint16_t* labelWord) {
  if (!labelWord) return KSV_E_PARAM;
  // A null path asks about the kernel instead of a file: the word then tells whether override mode
  // is on.
  if (!path) {
    return Run(false, [&](Transaction& tx) -> std::uint8_t {
      *labelWord = tx.state.overrideMode ? KSV_LABEL_OVERRIDE : 0;
      return 0;
    });
  }
  std::string key;
  if (std::uint8_t st = QueryKey(path, key, 1)) return st;
  return Run(false, [&](Transaction& tx) -> std::uint8_t {
    // A file that cannot carry a label gets the same word as one that merely has none, and no
    // labels are loaded for it.
    if (key.empty()) {
      *labelWord = LabelWord(nullptr);
      return 0;
    }
    if (std::uint8_t st = tx.loadLabels(key)) return st;
    *labelWord = LabelWord(tx.label(key));
    return 0;
  });
}

// Sets or clears KSV_LABEL_LOCAL on a file, first making a label if it has none. The other bits of
// labelWord are ignored.
KSVRESULT KSVAPI KsvSetFileLabel(const char* path, uint16_t labelWord) {
  std::string key, name;
  if (std::uint8_t st = FileKey(path, key, name)) return st;
  return Run(true, [&](Transaction& tx) -> std::uint8_t {
    Caller c = CallerOf(tx.state, tx.slots);
    if (std::uint8_t st = tx.loadLabels(key)) return st;
    LabelEntry* e = tx.label(key);
    if (e) {
      if (std::uint8_t st = MayChangeProtection(*e, c)) return st;
    } else {
      // A file the kernel has not labelled yet gets the label the rules in force give a
      // new file of its name in its directory, as if it had been created now.
      if (!c.loggedOn && !c.admin) return KSV_E_PRIVILEGE;
      // The rules are needed only on this path. Directory and file name are split from name,
      // because key is the file's identity and not a path to match rules against: "C:\DATA\A.TXT"
      // gives "C:\DATA" and "A.TXT".
      if (std::uint8_t st = tx.loadRules()) return st;
      std::string file;
      std::string dir = DirOf(name, &file);
      Label l;
      if (std::uint8_t st = NewFileLabel(tx.rules, c, dir, file, l)) return st;
      LabelEntry n;
      n.key = key;
      n.name = name;
      // The encoded label must also fit the store's labelSize. The check comes before the push, so
      // a refusal adds no entry.
      if (WriteLabel(l, n.label) != LayoutResult::kOk || n.label.size() > tx.state.labelSize)
        return KSV_E_RULE_SIZE;
      tx.labels.push_back(std::move(n));
      // The entry was moved into the table, so the flag below must be set on the stored one, not
      // on n.
      e = &tx.labels.back();
    }
    // Clears the local bit, then takes it from labelWord, leaving the entry's other flags alone.
    e->flags =
        static_cast<std::uint16_t>((e->flags & ~KSV_LABEL_LOCAL) | (labelWord & KSV_LABEL_LOCAL));
    e->name = name;
    tx.labelsDirty = true;
    return 0;
  });
}

KSVRESULT KSVAPI KsvFileQuery(const char* path, void* block) {
  if (!block) return KSV_E_PARAM;
  std::string key;
  if (std::uint8_t st = QueryKey(path, key, 2)) return st;
  return Run(false, [&](Transaction& tx) -> std::uint8_t {
    if (!key.empty())
      if (std::uint8_t st = tx.loadLabels(key)) return st;
    // An empty key and a file without a label both reach RightsValue as null, so the call answers
    // for them too instead of failing. The result is written to block as one 32-bit value.
    Put32(static_cast<std::uint8_t*>(block),
          RightsValue(key.empty() ? nullptr : tx.label(key), CallerOf(tx.state, tx.slots),
                      tx.state.overrideMode));
    return 0;
  });
}

// Mode 1 sets KSV_LABEL_LOCAL and mode 0 clears it. Unlike KsvSetFileLabel it never makes a label:
// a file without one is refused.
KSVRESULT KSVAPI KsvSetFileMode(const char* path, uint16_t mode) {
  if (mode > 1) return KSV_E_PARAM;
  std::string key, name;
  if (std::uint8_t st = FileKey(path, key, name)) return st;
  return Run(true, [&](Transaction& tx) -> std::uint8_t {
    if (std::uint8_t st = tx.loadLabels(key)) return st;
    LabelEntry* e = tx.label(key);
    if (!e) return KSV_E_NO_LABEL;
    if (std::uint8_t st = MayChangeProtection(*e, CallerOf(tx.state, tx.slots))) return st;
    if (mode == 0)
      e->flags &= static_cast<std::uint16_t>(~KSV_LABEL_LOCAL);
    else
      e->flags |= KSV_LABEL_LOCAL;
    e->name = name;
    tx.labelsDirty = true;
    return 0;
  });
}

KSVRESULT KSVAPI KsvUnprotect(const char* path) {
  std::string key, name;
  if (std::uint8_t st = FileKey(path, key, name)) return st;
  return Run(true, [&](Transaction& tx) -> std::uint8_t {
    if (std::uint8_t st = tx.loadLabels(key)) return st;
    LabelEntry* e = tx.label(key);
    if (!e) return KSV_E_NO_LABEL;
    // The right is judged from the entry itself, so this must come before DropLabelOf erases it; e
    // must not be used after that call.
    if (std::uint8_t st = MayChangeProtection(*e, CallerOf(tx.state, tx.slots))) return st;
    return DropLabelOf(tx, key);
  });
}

// Shows the label a new file of this name would get, using the same NewFileLabel step as
// KsvSetFileLabel, but stores nothing.
KSVRESULT KSVAPI KsvTryDacLabel(void* label, const char* name) {
  if (!label || !name || !*name) return KSV_E_PARAM;
  // The name must stand for one file, so wildcards are refused before the path is resolved.
  if (std::strpbrk(name, "*?")) return KSV_E_PARAM;
  std::string key;
  if (std::uint8_t st = FullKey(name, key)) return st;
  std::string file;
  std::string dir = DirOf(key, &file);
  // A root such as "C:\" has nothing after its last backslash and so names no file to make a label
  // for.
  if (file.empty()) return KSV_E_PARAM;
  return Run(false, [&](Transaction& tx) -> std::uint8_t {
    if (std::uint8_t st = tx.loadRules()) return st;
    Label l;
    if (std::uint8_t st = NewFileLabel(tx.rules, CallerOf(tx.state, tx.slots), dir, file, l))
      return st;
    Bytes b;
    if (WriteLabel(l, b) != LayoutResult::kOk) return KSV_E_RULE_SIZE;
    return GiveBytes(b, static_cast<std::uint8_t*>(label));
  });
}

}  // extern "C"
