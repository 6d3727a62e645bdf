// Secure variable sets of the store and their policy (secure_vars.h).
#include "secure_vars.h"
#include "wildcard.h"

#include <cctype>
#include <cstdio>

namespace kstore {

using namespace ksvlayout;

namespace {

enum : std::uint16_t { kItemVar = 1 };

bool Glob(const char* p, const char* s) { return WildcardMatch(p, s, true); }

}  // namespace

Bytes EncodeVars(const VarSet& set) {
  std::vector<Item> items;
  for (const auto& e : set) {
    const SecureVar& v = e.second;
    Writer w;
    w.Text(v.name);
    w.U8(v.permission);
    w.U8(v.attribute);
    w.U16(v.length);
    // The value goes last and without a length of its own: DecodeVars takes whatever is left of
    // the item as the value.
    w.Raw(v.value);
    items.push_back({kItemVar, w.take()});
  }
  return EncodeContainer(StoreKind::Vars, items);
}

// Builds the set aside and hands it over only when every item has passed, so on any error out
// keeps what it held.
DecodeError DecodeVars(const Bytes& file, VarSet& out, CopyLayout* layout) {
  std::vector<Item> items;
  DecodeError e = DecodeContainer(file, StoreKind::Vars, items, layout);
  if (e != DecodeError::None) return e;
  VarSet set;
  for (const Item& it : items) {
    // Items with another id are skipped, not refused; a set decoded and encoded again no longer
    // has them.
    if (it.id != kItemVar) continue;
    Reader r(it.data);
    SecureVar v;
    v.name = r.Text();
    v.permission = r.U8();
    v.attribute = r.U8();
    v.length = r.U16();
    v.value = r.Raw(r.left());
    // A value may be shorter than its declared length (5 bytes of 16 pass, 17 of 16 do not). A
    // repeated name counts as damage, since the map would otherwise let the later item replace the
    // earlier.
    if (!r.ok() || v.name.empty() || v.name.size() > kVarNameMax || v.length > kVarValueMax ||
        v.value.size() > v.length || set.count(v.name))
      return DecodeError::Damaged;
    set[v.name] = std::move(v);
  }
  out = std::move(set);
  return DecodeError::None;
}

// ":#U042" gives 42. The result is at most 999 and is not checked against the slot table here;
// MayOpenSet does that. On failure slot is left unchanged.
bool ParseSetName(const std::string& name, std::uint16_t& slot) {
  if (name.size() != 6 || name.compare(0, 3, ":#U") != 0) return false;
  unsigned v = 0;
  for (std::size_t i = 3; i < 6; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    v = v * 10 + static_cast<unsigned>(name[i] - '0');
  }
  slot = static_cast<std::uint16_t>(v);
  return true;
}

std::string VarFileName(std::uint16_t slot) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "vars%03u.ksv", static_cast<unsigned>(slot));
  return buf;
}

VarRole RoleOf(const KernelState& s, const SlotTable& t, std::uint16_t setSlot) {
  VarRole r;
  r.user = s.loggedOn && s.sessionSlot == setSlot;
  r.manager = IsAdminClass(s, t);
  return r;
}

// Either role is enough, and a caller can hold both. With permission 0x22 the user reads and
// writes, while a manager who is not the user can do neither.
bool MayRead(const SecureVar& v, VarRole r) {
  return (r.user && (v.permission & kVarUserRead)) ||
         (r.manager && (v.permission & kVarManagerRead));
}

bool MayWrite(const SecureVar& v, VarRole r) {
  return (r.user && (v.permission & kVarUserWrite)) ||
         (r.manager && (v.permission & kVarManagerWrite));
}

std::uint8_t MayOpenSet(const KernelState& s, const SlotTable& t, std::uint16_t slot) {
  // The bounds come first because t[slot] is indexed next.
  if (!s.configured || slot >= s.loggable || slot >= t.size()) return KSV_E_PARAM;
  const Slot& sl = t[slot];
  if (!sl.inUse() || !sl.logonEnabled() || sl.pid().empty()) return KSV_E_PARAM;
  VarRole r = RoleOf(s, t, slot);
  return r.user || r.manager ? KSV_OK : KSV_E_PRIVILEGE;
}

std::uint8_t CheckVarName(const std::string& name) {
  if (name.empty() || name.size() > kVarNameMax) return KSV_E_PARAM;
  // FindVar reads its argument as a pattern, so a variable named "A*" could not be asked for
  // without also matching "AB".
  if (name.find_first_of("*?") != std::string::npos) return KSV_E_VAR_WILDCARD;
  return KSV_OK;
}

bool VarNameMatches(const std::string& pattern, const std::string& name) {
  return Glob(pattern.c_str(), name.c_str());
}

const SecureVar* FindVar(const VarSet& set, const std::string& pattern, const std::string& after) {
  // upper_bound starts strictly past after, so passing back the name last returned walks the set,
  // even if that variable has since been removed.
  auto it = after.empty() ? set.begin() : set.upper_bound(after);
  for (; it != set.end(); ++it)
    if (VarNameMatches(pattern, it->first)) return &it->second;
  return nullptr;
}

std::string DumpVars(const VarSet& set) {
  std::string o;
  char buf[96];
  for (const auto& e : set) {
    const SecureVar& v = e.second;
    std::snprintf(buf, sizeof buf,
                  " permission 0x%02X attribute 0x%02X length %u of %u (value masked)\n",
                  v.permission, v.attribute, static_cast<unsigned>(v.value.size()), v.length);
    o += "var " + v.name + buf;
  }
  return o;
}

}  // namespace kstore
