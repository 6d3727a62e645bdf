// ksv.dll: secure variables. The sets live in the store (vars<slot>.ksv); the handles belong to
// the calling process (KsvClose closes them all). Policy: secure_vars.h.
#include <windows.h>

#include <cstring>

#include "file_policy.h"
#include "ksv.h"
#include "secure_vars.h"
#include "store_io.h"

using namespace kstore;
using namespace ksvlayout;

namespace {

// Serves the calls on secure variables through a table of handles private to the process. A set
// handle leads to variable handles, which hold only a slot and a name, never a value. Each call
// that needs a variable therefore goes through WithSet, which loads the set's file inside a store
// transaction, checks access again and saves the set if it was changed. One lock guards the table,
// and the exported calls hold it to their end, so a Handle pointer stays good throughout.
constexpr int kMaxHandles = 32;

struct Handle {
  bool used = false;
  bool isSet = false;
  std::uint16_t slot = 0;
  std::string name;       // a variable handle: the variable (also the position of a search)
  bool forWrite = false;  // opened by KsvVarOpen after KsvVarCreate
};

Handle g_handles[kMaxHandles + 1];  // index = handle byte; 0 is no handle
CRITICAL_SECTION g_lock;
struct LockInit {
  LockInit() { InitializeCriticalSection(&g_lock); }
} g_lockInit;

struct Guard {
  Guard() { EnterCriticalSection(&g_lock); }
  ~Guard() { LeaveCriticalSection(&g_lock); }
};

std::uint8_t Allocate(const Handle& h) {
  for (int i = 1; i <= kMaxHandles; ++i) {
    if (!g_handles[i].used) {
      g_handles[i] = h;
      g_handles[i].used = true;
      return static_cast<std::uint8_t>(i);
    }
  }
  return 0;
}

Handle* Get(std::uint8_t h, bool wantSet) {
  if (h == 0 || h > kMaxHandles || !g_handles[h].used || g_handles[h].isSet != wantSet)
    return nullptr;
  return &g_handles[h];
}

// Runs f(tx, set) with the variable set of slot loaded; saves the set when f marks it dirty.
template <typename F>
KSVRESULT WithSet(bool write, std::uint16_t slot, F f) {
  Transaction tx(write);
  if (std::uint8_t st = tx.load()) return st;
  if (std::uint8_t st = MayOpenSet(tx.state, tx.slots, slot)) return st;
  std::string path = StorePath(VarFileName(slot).c_str());
  VarSet set;
  CopyLayout layout;
  if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
    Bytes b;
    if (!ReadWholeFile(path, b) || DecodeVars(b, set, &layout) != DecodeError::None)
      return KSV_E_VAR_CHECKSUM;
  }
  bool dirty = false;
  if (std::uint8_t st = f(tx, set, dirty)) return st;
  if (dirty && !CommitStoreFile(path, EncodeVars(set), layout)) return KSV_E_WRITE;
  return 0;
}

void PutName(char* out16, const std::string& name) {
  if (!out16) return;
  std::memset(out16, 0, kVarNameMax + 1);
  std::memcpy(out16, name.data(), std::min(name.size(), kVarNameMax));
}

}  // namespace

void kstore::CloseAllVarHandles() {
  Guard g;
  for (Handle& h : g_handles) h = Handle{};
}

extern "C" {

KSVRESULT KSVAPI KsvVarOpen(uint8_t handle, const char* name, uint8_t* handleOut,
                            uint8_t* attribute, uint8_t* permission, void* /*work*/) {
  if (!name || !handleOut) return KSV_E_PARAM;
  Guard g;
  *handleOut = 0;
  if (handle == 0) {
    std::uint16_t slot = 0;
    if (!ParseSetName(name, slot)) return KSV_E_PARAM;
    KSVRESULT st =
        WithSet(false, slot, [&](Transaction&, VarSet&, bool&) -> std::uint8_t { return 0; });
    if (st) return st;
    Handle h;
    h.isSet = true;
    h.slot = slot;
    if (!(*handleOut = Allocate(h))) return KSV_E_NO_HANDLES;
    if (attribute) *attribute = 0;
    if (permission) *permission = 0;
    return 0;
  }
  Handle* set = Get(handle, true);
  if (!set) return KSV_E_PARAM;
  std::string var = UpperKey(name);
  std::uint16_t slot = set->slot;
  SecureVar found;
  KSVRESULT st = WithSet(false, slot, [&](Transaction& tx, VarSet& vs, bool&) -> std::uint8_t {
    auto it = vs.find(var);
    if (it == vs.end()) return KSV_E_NO_VARIABLE;
    if (!MayWrite(it->second, RoleOf(tx.state, tx.slots, slot))) return KSV_E_PRIVILEGE;
    found = it->second;
    return 0;
  });
  if (st) return st;
  Handle h;
  h.slot = slot;
  h.name = var;
  h.forWrite = true;
  if (!(*handleOut = Allocate(h))) return KSV_E_NO_HANDLES;
  if (attribute) *attribute = found.attribute;
  if (permission) *permission = found.permission;
  return 0;
}

KSVRESULT KSVAPI KsvVarClose(uint8_t handle) {
  Guard g;
  if (handle == 0 || handle > kMaxHandles || !g_handles[handle].used) return KSV_E_PARAM;
  g_handles[handle] = Handle{};
  return 0;
}

KSVRESULT KSVAPI KsvVarRead(uint8_t handle, void* buffer, uint16_t size, uint16_t offset,
                            uint16_t* lengthRead) {
  if (!buffer || !lengthRead) return KSV_E_PARAM;
  Guard g;
  *lengthRead = 0;
  Handle* h = Get(handle, false);
  if (!h) return KSV_E_PARAM;
  std::string name = h->name;
  return WithSet(false, h->slot, [&](Transaction& tx, VarSet& vs, bool&) -> std::uint8_t {
    auto it = vs.find(name);
    if (it == vs.end()) return KSV_E_NO_VARIABLE;
    if (!MayRead(it->second, RoleOf(tx.state, tx.slots, h->slot))) return KSV_E_PRIVILEGE;
    const Bytes& v = it->second.value;
    if (offset > v.size()) return KSV_E_PARAM;
    std::size_t n = std::min<std::size_t>(size, v.size() - offset);
    if (n) std::memcpy(buffer, v.data() + offset, n);
    *lengthRead = static_cast<uint16_t>(n);
    return 0;
  });
}

KSVRESULT KSVAPI KsvVarWrite(uint8_t handle, const void* buffer, uint16_t length, uint16_t offset,
                             uint16_t* lengthWritten) {
  if (!buffer || !lengthWritten) return KSV_E_PARAM;
  Guard g;
  *lengthWritten = 0;
  Handle* h = Get(handle, false);
  if (!h) return KSV_E_PARAM;
  if (!h->forWrite) return KSV_E_PRIVILEGE;
  std::string name = h->name;
  return WithSet(true, h->slot, [&](Transaction& tx, VarSet& vs, bool& dirty) -> std::uint8_t {
    auto it = vs.find(name);
    if (it == vs.end()) return KSV_E_NO_VARIABLE;
    SecureVar& v = it->second;
    if (!MayWrite(v, RoleOf(tx.state, tx.slots, h->slot))) return KSV_E_PRIVILEGE;
    if (static_cast<std::size_t>(offset) + length > v.length) return KSV_E_LENGTH;
    if (v.value.size() < static_cast<std::size_t>(offset) + length)
      v.value.resize(offset + length, 0);
    std::memcpy(v.value.data() + offset, buffer, length);
    *lengthWritten = length;
    dirty = true;
    return 0;
  });
}

KSVRESULT KSVAPI KsvVarCreate(uint8_t setHandle, const char* name, uint8_t permission,
                              uint8_t attribute, uint16_t length) {
  if (!name) return KSV_E_PARAM;
  Guard g;
  Handle* set = Get(setHandle, true);
  if (!set) return KSV_E_PARAM;
  std::string var = UpperKey(name);
  if (std::uint8_t st = CheckVarName(var)) return st;
  if (length > kVarValueMax) return KSV_E_LENGTH;
  return WithSet(true, set->slot, [&](Transaction&, VarSet& vs, bool& dirty) -> std::uint8_t {
    if (vs.count(var)) return KSV_E_VAR_EXISTS;
    SecureVar v;
    v.name = var;
    v.permission = permission;
    v.attribute = attribute;
    v.length = length;
    vs[var] = v;
    dirty = true;
    return 0;
  });
}

KSVRESULT KSVAPI KsvVarDelete(uint8_t handle) {
  Guard g;
  Handle* h = Get(handle, false);
  if (!h) return KSV_E_PARAM;
  std::string name = h->name;
  // The handle stays open: a search may go on from it with KsvVarFindNext.
  return WithSet(true, h->slot, [&](Transaction& tx, VarSet& vs, bool& dirty) -> std::uint8_t {
    auto it = vs.find(name);
    if (it == vs.end()) return KSV_E_NO_VARIABLE;
    if (!MayWrite(it->second, RoleOf(tx.state, tx.slots, h->slot))) return KSV_E_PRIVILEGE;
    vs.erase(it);
    dirty = true;
    return 0;
  });
}

KSVRESULT KSVAPI KsvVarFind(uint16_t setHandle, const char* pattern, uint8_t* varHandle,
                            uint8_t* permission, uint8_t* attribute, char* nameFound) {
  if (!pattern || !varHandle) return KSV_E_PARAM;
  Guard g;
  *varHandle = 0;
  bool reading = (setHandle >> 8) & 0x10;
  Handle* set = Get(static_cast<std::uint8_t>(setHandle & 0xFF), true);
  if (!set) return KSV_E_PARAM;
  std::uint16_t slot = set->slot;
  std::string pat = UpperKey(pattern);
  SecureVar found;
  bool allowed = false;
  KSVRESULT st = WithSet(false, slot, [&](Transaction& tx, VarSet& vs, bool&) -> std::uint8_t {
    const SecureVar* v = FindVar(vs, pat, "");
    if (!v) return KSV_E_NO_VARIABLE;
    VarRole r = RoleOf(tx.state, tx.slots, slot);
    allowed = reading ? MayRead(*v, r) : MayRead(*v, r) || MayWrite(*v, r);
    found = *v;
    return 0;
  });
  if (st) return st;
  PutName(nameFound, found.name);
  // Reading a variable the caller may not read gives no handle; a search gets one either way,
  // so that it can go on with KsvVarFindNext.
  if (!allowed && reading) return KSV_E_PRIVILEGE;
  Handle h;
  h.slot = slot;
  h.name = found.name;
  if (!(*varHandle = Allocate(h))) return KSV_E_NO_HANDLES;
  if (permission) *permission = found.permission;
  if (attribute) *attribute = found.attribute;
  return allowed ? 0 : KSV_E_PRIVILEGE;
}

KSVRESULT KSVAPI KsvVarFindNext(const char* pattern, uint8_t* varHandle, char* nameFound) {
  if (!pattern || !varHandle) return KSV_E_PARAM;
  Guard g;
  Handle* h = Get(*varHandle, false);
  if (!h) return KSV_E_PARAM;
  std::string pat = UpperKey(pattern);
  std::string next;
  bool allowed = false;
  KSVRESULT st = WithSet(false, h->slot, [&](Transaction& tx, VarSet& vs, bool&) -> std::uint8_t {
    const SecureVar* v = FindVar(vs, pat, h->name);
    if (!v) return KSV_E_NO_VARIABLE;
    VarRole r = RoleOf(tx.state, tx.slots, h->slot);
    allowed = MayRead(*v, r) || MayWrite(*v, r);
    next = v->name;
    return 0;
  });
  if (st) return st;
  h->name = next;
  h->forWrite = false;
  PutName(nameFound, next);
  return allowed ? 0 : KSV_E_PRIVILEGE;
}

}  // extern "C"
