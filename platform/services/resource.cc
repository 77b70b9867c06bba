// The table of binary resources linked into the executable.
#include "platform/services/resource.h"

#include <strings.h>

namespace platform {

namespace {

// Keeps registered resources in a fixed array that lookups scan from the front. Entries are never
// moved or removed, so a pointer from find_resource stays good while others register. Names and
// data are kept as pointers, not copied.
constexpr int MAX_RESOURCES = 64;

struct Table {
  Resource entries[MAX_RESOURCES];
  int count;
};

// A function-local table, so that registrars in other files may run first.
Table& table() {
  static Table t{};
  return t;
}

// Identifiers fit in the low 16 bits: 101 is one, 0x10000 is taken as a string's address. Null
// would pass as identifier 0, so find_resource rejects it first.
bool is_int_resource(const char* name_or_id) { return reinterpret_cast<uintptr_t>(name_or_id) >> 16 == 0; }

bool same_name(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

}  // namespace

bool register_resource(const char* name, uint16_t id, const void* data, uint64_t size, uint32_t type) {
  Table& t = table();
  if (t.count == MAX_RESOURCES || (!name && id == 0) || size > 0xFFFFFFFFu) return false;
  for (int i = 0; i < t.count; ++i) {
    const Resource& r = t.entries[i];
    // A missing name or an id of 0 is not compared, so many name-only entries can share id 0. The
    // same name under another type is accepted.
    if (r.type == type && ((name && same_name(r.name, name)) || (id && r.id == id))) return false;
  }
  t.entries[t.count++] = Resource{name, id, type, data, static_cast<uint32_t>(size)};
  return true;
}

const Resource* find_resource(ModuleHandle module, const char* name_or_id, uint32_t type) {
  if (module != 0 || !name_or_id) return nullptr;
  Table& t = table();
  bool by_id = is_int_resource(name_or_id);
  auto id = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(name_or_id));
  for (int i = 0; i < t.count; ++i) {
    const Resource& r = t.entries[i];
    if (r.type != type) continue;
    if (by_id ? r.id == id : same_name(r.name, name_or_id)) return &r;
  }
  return nullptr;
}

uint32_t sizeof_resource(ModuleHandle, const Resource* res) { return res ? res->size : 0; }

const void* load_resource(ModuleHandle, const Resource* res) { return res ? res->data : nullptr; }

}  // namespace platform
