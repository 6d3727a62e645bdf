// The kernel's rule sets and file labels as kept in the store, and the pure policy of the
// new-file rule, directory rule and file calls: who may change what, how a caller's rights
// follow from a label, and how a new file's label follows from the rules. No <windows.h>;
// ksv.dll loads these under the store lock, calls these functions and saves what changed.
//
// rules.ksv (store kind 3), items, all little-endian:
//   id 1  active user rules:       owner UUID (4), rule set (its own length word)
//   id 2  active privileged rules: owner UUID (4), rule set
//   id 3  directory user rules:    directory (16-bit length, text), rule set
//   id 4  directory privileged:    directory (16-bit length, text), rule set
// labels\L<16 hex digits>.ksv (store kind 4), one bucket per 64-bit FNV-1a hash of the key:
//   id 1  label: key (16-bit length, text), flags (2; 0x0010 held for local use), label bytes
// A rule set or label that the codec of ksv/layout/rule_set.h does not accept makes the file
// damaged. Keys are full paths, upper-cased; a directory key has no trailing "\".
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kernel_model.h"
#include "rule_set.h"

namespace kstore {

// ---- the caller --------------------------------------------------------------------------

struct Caller {
  bool loggedOn = false;
  bool admin = false;                 // privilege class 3 or more
  std::uint32_t uuid = 0;             // the logged-on user
  std::vector<std::uint32_t> groups;  // its groups (nonzero entries of its Group Id Record)
};
Caller CallerOf(const KernelState& s, const SlotTable& t);

// "ALL" or a group (high word 0x4000..0x4FFF).
bool IsGroupUuid(std::uint32_t uuid);

// ---- rule sets -----------------------------------------------------------------------------

struct RuleStore {
  std::map<std::uint32_t, Bytes> activeUser, activePriv;  // by owner UUID
  std::map<std::string, Bytes> dirUser, dirPriv;          // by directory key
};

Bytes EncodeRules(const RuleStore& r);
DecodeError DecodeRules(const Bytes& file, RuleStore& r, CopyLayout* layout = nullptr);

// A rule set handed in by a caller: word 0 is its length. Status 3 when the length is below 4
// or the set is damaged, 60 when it is longer than maxLength; else 0 and the set in out. The
// caller's buffer is read only up to min(length, maxLength).
std::uint8_t TakeRuleSet(const std::uint8_t* in, std::uint16_t maxLength, Bytes& out);
// Copies a rule set or label into a caller's buffer whose word 0 holds its size: status 8
// when it does not fit.
std::uint8_t GiveBytes(const Bytes& data, std::uint8_t* buffer);
// The empty rule set (4 bytes).
Bytes EmptyRuleSet();

// May the caller write (set or clear) these rule sets? 0, 3 (user rules of a group or "ALL")
// or 4 (insufficient privilege).
std::uint8_t MayWriteActiveRules(const Caller& c, bool privileged, std::uint32_t owner);
std::uint8_t MayWriteDirRules(const Caller& c, bool privileged);

// Directory key of a "directory\*.*" pattern given as a full path: the directory upper-cased
// without the pattern. Status 59 when the pattern does not end in "*.*".
std::uint8_t DirKeyOfPattern(const std::string& fullPattern, std::string& key);

// DOS name matching, case-insensitive: name and extension matched apart, "*" any run, "?"
// one character; "*.*" matches every name.
bool NameMatches(const std::string& pattern, const std::string& name);

// The label a new file `name` in directory `dirKey` gets when the caller creates it. Rights
// come from, in this order (for each UUID and class the first mask found wins, entries in
// their order): user class - the directory's user rules, the caller's active user rules;
// privileged class - the directory's privileged rules, the caller's active privileged rules,
// those of each of its groups, those of "ALL". The caller (when logged on) is the owner.
// Status 30 when no rule gives any rights.
std::uint8_t NewFileLabel(const RuleStore& r, const Caller& c, const std::string& dirKey,
                          const std::string& name, ksvlayout::Label& out);

// ---- file labels --------------------------------------------------------------------------

// A file's label. key is the file's identity (FileIdentityKey in label_log.h); name is its full
// path, upper-cased, as it was when the label was last written (for display and dumps only: a
// label is found by the identity of the file a name reaches). Buckets of old stores hold the
// path in key and no name.
struct LabelEntry {
  std::string key;
  std::string name;
  std::uint16_t flags = KSV_LABEL_LOCAL;
  Bytes label;  // the protection label layout
};

// A label's bytes as the layout holds them: word 0 its length, every part readable.
bool ValidLabel(const Bytes& label);
bool ValidLabel(const std::uint8_t* label, std::size_t size);

// Buckets, the files of labels before the label log (labels\L<hash>.ksv, one per key): read
// once, when a store of that time is first used, into its label log.
Bytes EncodeLabels(const std::vector<LabelEntry>& bucket);
DecodeError DecodeLabels(const Bytes& file, std::vector<LabelEntry>& bucket,
                         CopyLayout* layout = nullptr);
// File name of the bucket holding key: "L" + the 16 hex digits of LabelBucketHash + ".ksv".
std::string LabelBucketName(const std::string& key);
// The 64-bit FNV-1a hash of a key (bucket names, the label log's index, the shared page's name).
std::uint64_t LabelBucketHash(const std::string& key);
std::uint64_t LabelBucketHash(const char* key, std::size_t length);

// 0 for a file without label.
std::uint16_t LabelWord(const LabelEntry* e);

// Rights value bits (KsvFileQuery).
enum : std::uint32_t {
  kRightsAll = 0x0000007F,
  kRightsNone = 0x00000200,
  kRightsLockConfig = 0x00004000,
  kRightsLockMachine = 0x00008000,
  kRightsExport = 0x10000000,
  kRightsOwner = 0x20000000,
  kRightsConfigLockInForce = 0x40000000,
  kRightsMachineLockInForce = 0x80000000,
};
// The caller's rights on a file with label e (nullptr: no label, every right). The records
// that name the caller are its own record when there is one, else those of its groups, else
// that of "ALL"; their privileged and user masks together give the access bits, and a "none"
// (0x0200) in any of them, or no record at all, gives no access. Override mode gives the
// administrator class every right. Lock bits of any record lock the file; this machine and
// configuration are the ones in force, so bits 31..30 repeat them.
std::uint32_t RightsValue(const LabelEntry* e, const Caller& c, bool overrideMode);

// The owner of a label (nullopt: administrator-owned).
bool CallerOwns(const LabelEntry& e, const Caller& c);

// KsvSetAppliedRules: checks the label given (word 0 its length) against the file's label
// (old, nullptr when none) and the caller; out gets the bytes to store. Statuses: 3 damaged,
// 60 longer than maxLength, 39 wrong check words, 4 not allowed. The administrator class may
// write any label. Others must be logged on and may label an unlabelled file (becoming its
// owner, without privileged rights) or change the user rights of a file they own, keeping its
// capabilities area and privileged rights.
std::uint8_t CheckAppliedRules(const LabelEntry* old, const Caller& c, const std::uint8_t* in,
                               std::uint16_t maxLength, Bytes& out);

// KsvSetFileMode, KsvSetFileLabel, KsvUnprotect: the owner or the administrator class (4).
std::uint8_t MayChangeProtection(const LabelEntry& e, const Caller& c);

// Deleting a file through the kernel (KsvQuery 3): a file without label, or the administrator
// class, the owner, or a caller whose rights value holds write (0x0002) and not no-access.
bool MayDelete(const LabelEntry* e, const Caller& c, bool overrideMode);

// Stable text of the rule sets and of one label (ksvctl dump).
std::string DumpRules(const RuleStore& r);
std::string DumpLabel(const LabelEntry& e);

// Full path upper-cased (ASCII).
std::string UpperKey(const std::string& path);

// A file name as a plain DOS name, before it is made a full path: "/" becomes "\", and the
// prefixes "\\?\" and "\\.\" (also "\??\") before a drive letter are dropped, "\\?\UNC\" becomes
// "\\". Other device names are left as they are.
std::string PlainDosName(const std::string& path);

}  // namespace kstore
