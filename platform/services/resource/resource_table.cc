// The table of resources registered by the program, and the lookups that go through the build's back end.
#include <cctype>

#include "platform/services/resource.h"
#include "platform/services/resource/backend.h"

namespace platform {

namespace {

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

// Records of resources the back end found, so that find_resource can hand out a
// pointer that stays valid; a resource found twice keeps its first record.
Table& found_table() {
  static Table t{};
  return t;
}

bool is_int_resource(const char* name_or_id) { return reinterpret_cast<uintptr_t>(name_or_id) >> 16 == 0; }

bool same_name(const char* a, const char* b) {
  if (!a || !b) return false;
  for (; *a && *b; ++a, ++b) {
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  }
  return *a == *b;
}

}  // namespace

bool register_resource(const char* name, uint16_t id, const void* data, uint64_t size, uint32_t type) {
  Table& t = table();
  if (t.count == MAX_RESOURCES || (!name && id == 0) || size > 0xFFFFFFFFu) return false;
  for (int i = 0; i < t.count; ++i) {
    const Resource& r = t.entries[i];
    if (r.type == type && ((name && same_name(r.name, name)) || (id && r.id == id))) return false;
  }
  t.entries[t.count++] = Resource{name, id, type, data, static_cast<uint32_t>(size)};
  return true;
}

bool find_registered_resource(ModuleHandle module, const char* name_or_id, uint32_t type, Resource& found) {
  if (module != 0 || !name_or_id) return false;
  Table& t = table();
  bool by_id = is_int_resource(name_or_id);
  auto id = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(name_or_id));
  for (int i = 0; i < t.count; ++i) {
    const Resource& r = t.entries[i];
    if (r.type != type) continue;
    if (by_id ? r.id == id : same_name(r.name, name_or_id)) {
      found = r;
      return true;
    }
  }
  return false;
}

const Resource* find_resource(ModuleHandle module, const char* name_or_id, uint32_t type) {
  if (!name_or_id) return nullptr;
  Resource found{};
  if (!default_resource_backend().find(module, name_or_id, type, found)) return nullptr;
  Table& t = found_table();
  for (int i = 0; i < t.count; ++i) {
    if (t.entries[i].data == found.data && t.entries[i].type == found.type) return &t.entries[i];
  }
  if (t.count == MAX_RESOURCES) return nullptr;
  t.entries[t.count] = found;
  return &t.entries[t.count++];
}

uint32_t sizeof_resource(ModuleHandle, const Resource* res) { return res ? res->size : 0; }

const void* load_resource(ModuleHandle, const Resource* res) { return res ? res->data : nullptr; }

}  // namespace platform
