// Rule sets and file labels of the store, and the policy of the file calls (file_policy.h).
#include "file_policy.h"
#include "text_tools.h"
#include "wildcard.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>

namespace kstore {

using namespace ksvlayout;

namespace {

// Encodes and decodes the stored rule sets and file labels, and decides from them what a caller
// may do. CallerOf turns the session into a Caller, which the permission checks, RightsValue and
// NewFileLabel then judge without looking at the session again. NewFileLabel merges the stored
// rule sets that match a new file's name into its label, while CheckAppliedRules vets a label that
// a caller hands in. The decoders build their result aside and replace the output once the whole
// input has proved valid. No state is kept between calls, so the caller loads the store, passes it
// in and saves it.
enum : std::uint16_t {
  kItemActiveUser = 1,
  kItemActivePriv = 2,
  kItemDirUser = 3,
  kItemDirPriv = 4
};
enum : std::uint16_t { kItemLabel = 1 };

// The length word must equal the byte count, so a set followed by stray bytes is refused. The size
// test comes first because Get16 reads two bytes.
bool ValidRuleSet(const Bytes& b) {
  RuleSet set;
  return b.size() >= kRuleSetHeaderSize && Get16(b.data()) == b.size() &&
         ReadRuleSet(b, set) == LayoutResult::kOk;
}

bool Glob(const char* p, const char* s) { return WildcardMatch(p, s, true); }

// Splits at the last dot, which belongs to neither part: "A.B.TXT" gives "A.B" and "TXT". A name
// without a dot has an empty extension.
void SplitName(const std::string& n, std::string& base, std::string& ext) {
  std::size_t dot = n.rfind('.');
  if (dot == std::string::npos) {
    base = n;
    ext.clear();
  } else {
    base = n.substr(0, dot);
    ext = n.substr(dot + 1);
  }
}

// UUID -> privileged mask of the records (zero masks left out).
std::map<std::uint32_t, std::uint16_t> PrivMasks(const Label& l) {
  // Being a map, the result does not depend on the order of the records, so two labels compare
  // equal when they grant the same privileged masks. A record with a user mask alone leaves no
  // trace here.
  std::map<std::uint32_t, std::uint16_t> m;
  for (const LabelRecord& r : l.records)
    if (r.privMask) m[r.uuid] = r.privMask;
  return m;
}

}  // namespace

Caller CallerOf(const KernelState& s, const SlotTable& t) {
  Caller c;
  c.admin = IsAdminClass(s, t);
  // A session slot beyond the table leaves the caller not logged on, with no UUID and no groups;
  // admin is decided separately above.
  if (s.loggedOn && s.sessionSlot < t.size()) {
    const Slot& sl = t[s.sessionSlot];
    c.loggedOn = true;
    c.uuid = sl.uuid();
    // The groups are packed 4-byte UUIDs. Both limits are needed: the configured number of groups
    // and the bytes the slot really holds. Zero entries are free places and are skipped.
    for (std::size_t i = 0; i + 4 <= 4u * s.groupsPerUser && i + 4 <= sl.groups.size(); i += 4)
      if (std::uint32_t g = Get32(sl.groups.data() + i)) c.groups.push_back(g);
  }
  return c;
}

// Group UUIDs are told by their high word, 0x4000 to 0x4FFF: 0x40000001 is a group, 0x50000001 is
// not. "ALL" counts as a group too.
bool IsGroupUuid(std::uint32_t uuid) {
  std::uint16_t hi = static_cast<std::uint16_t>(uuid >> 16);
  return uuid == kUuidAll || (hi >= 0x4000 && hi <= 0x4FFF);
}

// ---- rules.ksv ----

Bytes EncodeRules(const RuleStore& r) {
  // An item is the owner (4 bytes) or the directory text, then the rule set up to the item's end.
  // The set has no separate length field, so nothing may be added after it without changing
  // DecodeRules. The maps are sorted, so equal stores give equal items.
  std::vector<Item> items;
  auto byOwner = [&](std::uint16_t id, const std::map<std::uint32_t, Bytes>& m) {
    for (const auto& e : m) {
      Writer w;
      w.U32(e.first);
      w.Raw(e.second);
      items.push_back({id, w.take()});
    }
  };
  auto byDir = [&](std::uint16_t id, const std::map<std::string, Bytes>& m) {
    for (const auto& e : m) {
      Writer w;
      w.Text(e.first);
      w.Raw(e.second);
      items.push_back({id, w.take()});
    }
  };
  byOwner(kItemActiveUser, r.activeUser);
  byOwner(kItemActivePriv, r.activePriv);
  byDir(kItemDirUser, r.dirUser);
  byDir(kItemDirPriv, r.dirPriv);
  return EncodeContainer(StoreKind::Rules, items);
}

DecodeError DecodeRules(const Bytes& file, RuleStore& out, CopyLayout* layout) {
  std::vector<Item> items;
  DecodeError e = DecodeContainer(file, StoreKind::Rules, items, layout);
  if (e != DecodeError::None) return e;
  RuleStore r;
  // One bad rule set makes the whole file Damaged, since dropping it silently would change what
  // the store grants. If an owner or directory occurs twice, the later item replaces the earlier
  // one.
  for (const Item& it : items) {
    Reader rd(it.data);
    Bytes set;
    switch (it.id) {
      case kItemActiveUser:
      case kItemActivePriv: {
        std::uint32_t owner = rd.U32();
        set = rd.Raw(rd.left());
        if (!rd.ok() || !ValidRuleSet(set)) return DecodeError::Damaged;
        (it.id == kItemActiveUser ? r.activeUser : r.activePriv)[owner] = set;
        break;
      }
      case kItemDirUser:
      case kItemDirPriv: {
        std::string dir = rd.Text();
        set = rd.Raw(rd.left());
        if (!rd.ok() || !ValidRuleSet(set)) return DecodeError::Damaged;
        (it.id == kItemDirUser ? r.dirUser : r.dirPriv)[dir] = set;
        break;
      }
      default:
        break;  // a later addition
    }
  }
  // Reached when every item has been read, so a failed decode leaves the caller's rules as they
  // were.
  out = std::move(r);
  return DecodeError::None;
}

// The input carries its own length in its first word, so in must point to at least two readable
// bytes, and to as many as that word says when it is within maxLength.
std::uint8_t TakeRuleSet(const std::uint8_t* in, std::uint16_t maxLength, Bytes& out) {
  std::uint16_t len = Get16(in);
  if (len < kRuleSetHeaderSize) return KSV_E_PARAM;
  if (len > maxLength) return KSV_E_RULE_SIZE;
  // The check runs on the copy, so the bytes that were validated are the bytes that are kept, even
  // if the caller's buffer changes meanwhile.
  Bytes b(in, in + len);
  if (!ValidRuleSet(b)) return KSV_E_PARAM;
  out = std::move(b);
  return KSV_OK;
}

// On entry the first word of buffer holds its capacity, and on success the data overwrites it.
// When the data does not fit, the buffer is left untouched.
std::uint8_t GiveBytes(const Bytes& data, std::uint8_t* buffer) {
  if (Get16(buffer) < data.size()) return KSV_E_LENGTH;
  std::memcpy(buffer, data.data(), data.size());
  return KSV_OK;
}

// The first word, 4, is the set's own length in bytes, as ValidRuleSet demands.
Bytes EmptyRuleSet() { return Bytes{4, 0, 0, 0}; }

// The privileged case is decided first, so an administrator may write privileged rules for a
// group. User rules for a group are a parameter error for everyone, the administrator included.
std::uint8_t MayWriteActiveRules(const Caller& c, bool privileged, std::uint32_t owner) {
  if (privileged) return c.admin ? KSV_OK : KSV_E_PRIVILEGE;
  if (IsGroupUuid(owner)) return KSV_E_PARAM;  // groups (and "ALL") own no user rules
  if (c.admin) return KSV_OK;
  return c.loggedOn && c.uuid == owner ? KSV_OK : KSV_E_PRIVILEGE;
}

std::uint8_t MayWriteDirRules(const Caller& c, bool privileged) {
  if (privileged) return c.admin ? KSV_OK : KSV_E_PRIVILEGE;
  return c.admin || c.loggedOn ? KSV_OK : KSV_E_PRIVILEGE;
}

// Turns a directory pattern into the key of the directory rules: "c:\data\*.*" becomes "C:\DATA",
// and "C:\*.*" becomes "C:\". A pattern with another ending, or "*.*" alone, gives KSV_E_BAD_PATH
// and leaves key unchanged.
std::uint8_t DirKeyOfPattern(const std::string& full, std::string& key) {
  std::string u = UpperKey(full);
  if (u.size() < 3 || u.compare(u.size() - 3, 3, "*.*") != 0) return KSV_E_BAD_PATH;
  u.resize(u.size() - 3);
  if (u.size() > 3 && u.back() == '\\') u.pop_back();  // "C:\" keeps its backslash
  if (u.empty()) return KSV_E_BAD_PATH;
  key = u;
  return KSV_OK;
}

// Base and extension are matched apart, so "A*.C" is tried on "AB.C" as "A*" against "AB" and "C"
// against "C". Both halves must match.
bool NameMatches(const std::string& pattern, const std::string& name) {
  std::string pb, pe, nb, ne;
  SplitName(pattern, pb, pe);
  SplitName(name, nb, ne);
  if (pattern.find('.') == std::string::npos) pe = "*";  // "ABC*" also matches "ABCD.TXT"
  return Glob(pb.c_str(), nb.c_str()) && Glob(pe.c_str(), ne.c_str());
}

std::uint8_t NewFileLabel(const RuleStore& r, const Caller& c, const std::string& dirKey,
                          const std::string& name, Label& out) {
  // The first rule that names a UUID wins, so the order of the apply calls below is the order of
  // precedence. User and privileged masks are tracked apart: a UUID settled for one can still
  // receive the other from a later set.
  std::map<std::uint32_t, LabelRecord> recs;
  std::set<std::uint32_t> seenUser, seenPriv;
  auto apply = [&](const Bytes* set, bool privileged) {
    if (!set) return;
    RuleSet rs;
    // A missing or unreadable rule set adds nothing and does not stop the others from applying.
    if (ReadRuleSet(*set, rs) != LayoutResult::kOk) return;
    auto& seen = privileged ? seenPriv : seenUser;
    for (const RuleEntry& e : rs.entries) {
      if (!NameMatches(e.name, name)) continue;
      for (const RuleUser& u : e.users) {
        // The UUID is marked as seen whatever its mask is. If the directory's set gives it 0x0001
        // and the caller's active set 0x0003, 0x0001 stays; a zero mask in the earlier set blocks
        // the later one just as well.
        if (!seen.insert(u.uuid).second) continue;
        LabelRecord& rec = recs[u.uuid];
        rec.uuid = u.uuid;
        (privileged ? rec.privMask : rec.userMask) = u.mask;
      }
    }
  };
  auto find = [](const auto& m, const auto& k) -> const Bytes* {
    auto it = m.find(k);
    return it == m.end() ? nullptr : &it->second;
  };
  // The directory's rules go before the caller's active ones. No group is looked up for user
  // rules, as MayWriteActiveRules lets groups own none.
  apply(find(r.dirUser, dirKey), false);
  if (c.loggedOn) apply(find(r.activeUser, c.uuid), false);
  apply(find(r.dirPriv, dirKey), true);
  if (c.loggedOn) {
    apply(find(r.activePriv, c.uuid), true);
    for (std::uint32_t g : c.groups) apply(find(r.activePriv, g), true);
  }
  // The rules of "ALL" come last, so they fill in the UUIDs that no more specific set has settled.
  // They apply without a logon too.
  apply(find(r.activePriv, kUuidAll), true);

  Label l = EmptyLabel();
  for (const auto& e : recs) l.records.push_back(e.second);
  RebuildLabel(l);
  // When no rule matches the name, the file gets no label: the status says so and out keeps what
  // it held.
  if (l.records.empty()) return KSV_E_NO_LABEL;
  // The capability entry makes the caller the owner. Without a logon the label gets no such entry.
  if (c.loggedOn) l.capabilities = MakeCapabilities({{c.uuid, 0}});
  out = std::move(l);
  return KSV_OK;
}

// ---- labels ----

bool ValidLabel(const std::uint8_t* b, std::size_t n) {
  return n >= kLabelHeaderSize && Get16(b) == n && LabelLayoutOk(b, n);
}
bool ValidLabel(const Bytes& b) { return ValidLabel(b.data(), b.size()); }

// The entry's name is not stored, so a decoded entry is known by its key; DumpLabel falls back to
// the key for this reason.
Bytes EncodeLabels(const std::vector<LabelEntry>& bucket) {
  std::vector<Item> items;
  for (const LabelEntry& e : bucket) {
    Writer w;
    w.Text(e.key);
    w.U16(e.flags);
    w.Raw(e.label);
    items.push_back({kItemLabel, w.take()});
  }
  return EncodeContainer(StoreKind::Labels, items);
}

DecodeError DecodeLabels(const Bytes& file, std::vector<LabelEntry>& out, CopyLayout* layout) {
  std::vector<Item> items;
  DecodeError e = DecodeContainer(file, StoreKind::Labels, items, layout);
  if (e != DecodeError::None) return e;
  std::vector<LabelEntry> b;
  for (const Item& it : items) {
    // Items of another id are passed over, so a file with additional kinds of items still loads. A
    // label item without a key or with an invalid label fails the whole bucket.
    if (it.id != kItemLabel) continue;
    Reader rd(it.data);
    LabelEntry le;
    le.key = rd.Text();
    le.flags = rd.U16();
    le.label = rd.Raw(rd.left());
    if (!rd.ok() || le.key.empty() || !ValidLabel(le.label)) return DecodeError::Damaged;
    b.push_back(std::move(le));
  }
  out = std::move(b);
  return DecodeError::None;
}

// This is the 64-bit FNV-1a hash. Its result becomes the bucket's file name, so a change here
// would make labels already stored impossible to find.
std::uint64_t LabelBucketHash(const char* key, std::size_t length) {
  std::uint64_t h = 14695981039346656037ull;
  for (std::size_t i = 0; i < length; ++i) {
    // The cast keeps bytes from 0x80 up from being sign-extended where char is signed, which would
    // give another hash and so another file name.
    h ^= static_cast<unsigned char>(key[i]);
    h *= 1099511628211ull;
  }
  return h;
}

std::uint64_t LabelBucketHash(const std::string& key) {
  return LabelBucketHash(key.data(), key.size());
}

// Different keys can share a bucket, so the file name does not identify a label; each entry
// carries its full key for that. The name has 21 characters and fits the buffer.
std::string LabelBucketName(const std::string& key) {
  std::uint64_t h = LabelBucketHash(key);
  char buf[32];
  std::snprintf(buf, sizeof buf, "L%016llX.ksv", static_cast<unsigned long long>(h));
  return buf;
}

// Two values stand apart from the flag words: 0 for a file without a label and 0xFFFF for a label
// that cannot be read. A label without an owner gets KSV_LABEL_ADMIN.
std::uint16_t LabelWord(const LabelEntry* e) {
  if (!e) return 0;
  LabelView l;
  if (!ViewLabel(e->label.data(), e->label.size(), l)) return 0xFFFF;
  std::uint16_t w = KSV_LABEL_LABELLED | KSV_LABEL_BIT4_RIGHT | KSV_LABEL_CURRENT;
  for (std::size_t i = 0; i < l.count; ++i) {
    LabelRecord r = l.Record(i);
    if (r.privMask) w |= KSV_LABEL_PRIV_RIGHTS;
    if (r.userMask) w |= KSV_LABEL_USER_RIGHTS;
  }
  if (e->flags & KSV_LABEL_LOCAL) w |= KSV_LABEL_LOCAL;
  if (!l.Owner()) w |= KSV_LABEL_ADMIN;
  return w;
}

namespace {

// The logon test matters because CallerOf sets the UUID for a logged-on caller alone. A label
// without an owner is owned by nobody.
bool Owns(const LabelView& l, const Caller& c) {
  auto owner = l.Owner();
  return c.loggedOn && owner && *owner == c.uuid;
}

}  // namespace

bool CallerOwns(const LabelEntry& e, const Caller& c) {
  LabelView l;
  return ViewLabel(e.label.data(), e.label.size(), l) && Owns(l, c);
}

// Combines the caller's access bits with flags about the label as a whole. A file without a label
// gives full access; an unreadable label gives all bits set, kRightsNone among them, which
// MayDelete takes as a refusal.
std::uint32_t RightsValue(const LabelEntry* e, const Caller& c, bool overrideMode) {
  if (!e) return kRightsAll;
  LabelView l;
  if (!ViewLabel(e->label.data(), e->label.size(), l)) return 0xFFFFFFFFu;
  std::uint32_t v = 0;
  std::uint16_t locks = 0;
  for (std::size_t i = 0; i < l.count; ++i) {
    LabelRecord r = l.Record(i);
    // The lock bits are collected from every record, whoever it names, because they concern the
    // file and not one user.
    locks |= (r.privMask | r.userMask) & 0xC000;
  }
  // The most specific records naming the caller: its own, else its groups', else "ALL"'s.
  struct Pick {
    bool any = false, none = false;
    std::uint16_t access = 0;
  };
  // Access adds up over the matching records: two groups with 0x0001 and 0x0002 give 0x0003. A
  // single record with kRightsNone outweighs them all, which the chain below checks before it uses
  // the access bits.
  auto pick = [&](auto pred) {
    Pick p;
    for (std::size_t i = 0; i < l.count; ++i) {
      LabelRecord r = l.Record(i);
      if (!pred(r.uuid)) continue;
      std::uint16_t m = r.privMask | r.userMask;
      p.any = true;
      if (m & kRightsNone) p.none = true;
      p.access |= m & kRightsAll;
    }
    return p;
  };
  // The search stops at the first level with a record, not the first with access. A record of the
  // caller's own with an empty mask therefore ends in kRightsNone, even if a group would have
  // granted something.
  Pick mine;
  if (c.loggedOn) mine = pick([&](std::uint32_t u) { return u == c.uuid; });
  if (!mine.any)
    mine = pick([&](std::uint32_t u) {
      return std::find(c.groups.begin(), c.groups.end(), u) != c.groups.end();
    });
  if (!mine.any) mine = pick([](std::uint32_t u) { return u == kUuidAll; });
  // Override mode helps administrators alone, and it lifts the access limits but not the locks,
  // which are added afterwards.
  if (overrideMode && c.admin) {
    v |= kRightsAll;
  } else if (!mine.any || mine.none || mine.access == 0) {
    v |= kRightsNone;
  } else {
    v |= mine.access;
  }
  v |= locks;
  if (locks & kRightsLockMachine) v |= kRightsMachineLockInForce;
  if (locks & kRightsLockConfig) v |= kRightsConfigLockInForce;
  if (!(e->flags & KSV_LABEL_LOCAL)) v |= kRightsExport;
  if (Owns(l, c)) v |= kRightsOwner;
  return v;
}

// Checks a label the caller wants to put on a file. Its shape and check words are tested for
// everyone; the tests of ownership and privileged masks are skipped for an administrator.
std::uint8_t CheckAppliedRules(const LabelEntry* old, const Caller& c, const std::uint8_t* in,
                               std::uint16_t maxLength, Bytes& out) {
  std::uint16_t len = Get16(in);
  if (len < kLabelHeaderSize) return KSV_E_PARAM;
  if (len > maxLength) return KSV_E_RULE_SIZE;
  Label l;
  if (ReadLabel(in, len, l) != LayoutResult::kOk) return KSV_E_PARAM;
  if (!CheckWordsMatch(l)) return KSV_E_LABEL_INTEGRITY;
  if (!c.admin) {
    if (!c.loggedOn) return KSV_E_PRIVILEGE;
    if (old) {
      Label o;
      // An existing label that cannot be read shows no owner, so an ordinary caller may not
      // replace it.
      if (ReadLabel(old->label, o) != LayoutResult::kOk) return KSV_E_PRIVILEGE;
      if (!CallerOwns(*old, c)) return KSV_E_PRIVILEGE;
      // An owner may change the user masks, but the capabilities and the privileged masks must
      // stay as they are in the existing label.
      if (l.capabilities != o.capabilities || PrivMasks(l) != PrivMasks(o)) return KSV_E_PRIVILEGE;
    } else {
      // On a file without a label, an ordinary caller may set user masks only and may not name
      // somebody else as the owner.
      if (!PrivMasks(l).empty()) return KSV_E_PRIVILEGE;
      auto owner = LabelOwner(l);
      if (owner && *owner != c.uuid) return KSV_E_PRIVILEGE;
      if (!owner) {
        // The caller who labels a file becomes its owner: its entry goes first.
        std::vector<std::uint8_t> caps = MakeCapabilities({{c.uuid, 0}});
        // Only the first entry's bytes are kept, so the capabilities that were handed in follow
        // directly behind the owner's entry.
        caps.resize(kLabelCapEntrySize);
        caps.insert(caps.end(), l.capabilities.begin(), l.capabilities.end());
        l.capabilities = std::move(caps);
      }
    }
  }
  Bytes b;
  // The size is checked again because the owner's entry added above can push a label that fitted
  // on input beyond maxLength.
  if (WriteLabel(l, b) != LayoutResult::kOk || b.size() > maxLength) return KSV_E_RULE_SIZE;
  out = std::move(b);
  return KSV_OK;
}

std::uint8_t MayChangeProtection(const LabelEntry& e, const Caller& c) {
  return c.admin || CallerOwns(e, c) ? KSV_OK : KSV_E_PRIVILEGE;
}

// Administrators and owners are let through before the rights are computed, so an administrator
// may delete without override mode. Others need bit 0x0002.
bool MayDelete(const LabelEntry* e, const Caller& c, bool overrideMode) {
  if (!e || c.admin || CallerOwns(*e, c)) return true;
  std::uint32_t v = RightsValue(e, c, overrideMode);
  return (v & 0x0002) && !(v & kRightsNone);
}

static std::string Hex32(std::uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%08X", v);
  return b;
}

static std::string Hex16(std::uint16_t v) {
  char b[8];
  std::snprintf(b, sizeof b, "0x%04X", v);
  return b;
}

static std::string SetText(const Bytes& b) {
  RuleSet set;
  if (ReadRuleSet(b, set) != LayoutResult::kOk) return "(damaged)";
  std::string o;
  for (const RuleEntry& e : set.entries) {
    o += o.empty() ? "" : "; ";
    o += e.name;
    for (const RuleUser& u : e.users) o += " " + Hex32(u.uuid) + "=" + Hex16(u.mask);
  }
  return o.empty() ? "(empty)" : o;
}

std::string DumpRules(const RuleStore& r) {
  std::string o;
  for (const auto& e : r.activeUser)
    o += "active user " + Hex32(e.first) + ": " + SetText(e.second) + "\n";
  for (const auto& e : r.activePriv)
    o += "active priv " + Hex32(e.first) + ": " + SetText(e.second) + "\n";
  for (const auto& e : r.dirUser) o += "dir user " + e.first + ": " + SetText(e.second) + "\n";
  for (const auto& e : r.dirPriv) o += "dir priv " + e.first + ": " + SetText(e.second) + "\n";
  return o;
}

std::string DumpLabel(const LabelEntry& e) {
  const std::string& name = e.name.empty() ? e.key : e.name;
  Label l;
  if (ReadLabel(e.label, l) != LayoutResult::kOk) return "label " + name + ": (damaged)\n";
  // A label without an owner is shown as ADMIN, in line with the flag LabelWord gives it.
  auto owner = LabelOwner(l);
  std::string o = "label " + name + ": word " + Hex16(LabelWord(&e)) + " owner " +
                  (owner ? Hex32(*owner) : std::string("ADMIN")) +
                  ((e.flags & KSV_LABEL_LOCAL) ? " local" : " export") + "\n";
  for (const LabelRecord& r : l.records)
    o += "  " + Hex32(r.uuid) + " priv " + Hex16(r.privMask) + " user " + Hex16(r.userMask) + "\n";
  return o;
}

std::string UpperKey(const std::string& path) { return ksvlayout::text::Upper(path); }

std::string PlainDosName(const std::string& path) {
  std::string p = path;
  // Slashes are turned first, so that "//?/C:/A" is recognised by the prefix tests below as well.
  for (char& ch : p)
    if (ch == '/') ch = '\\';
  // Tells whether a drive letter and colon stand at that place. Without this test a device name
  // such as "\\.\PIPE\X" would lose its prefix and become a relative path.
  auto drive = [&](std::size_t at) {
    return p.size() >= at + 2 && std::isalpha(static_cast<unsigned char>(p[at])) &&
           p[at + 1] == ':';
  };
  // The UNC form needs its own case: "\\?\UNC\SRV\DIR" must become "\\SRV\DIR", so eight
  // characters go and two backslashes come back. "\\?\C:\A" just loses its first four.
  auto starts = [&](const char* prefix) { return p.compare(0, std::strlen(prefix), prefix) == 0; };
  // Upper case, as the name of the UNC prefix is not case-sensitive.
  if (p.size() >= 8 && starts("\\\\?\\") && UpperKey(p.substr(4, 4)) == "UNC\\")
    return "\\\\" + p.substr(8);
  if ((starts("\\\\?\\") || starts("\\\\.\\") || starts("\\??\\")) && drive(4)) return p.substr(4);
  return p;
}

}  // namespace kstore
