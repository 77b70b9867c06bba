// Binary resources linked into the executable (stand-in for FindResourceA,
// SizeofResource, LoadResource).
//
// A resource is registered once, before it is looked up, under a name, an
// integer identifier (1..65535) or both, and a type:
//
//   extern "C" const unsigned char music_xm[];
//   extern "C" const uint64_t music_xm_size;
//   static const platform::ResourceRegistrar music("MUSIC", 101, music_xm, music_xm_size);
//
// A registrar in a static library is dropped by the linker unless something
// else in its object file is used: keep it in a source of the executable
// itself, or call register_resource from the program's start.
//
// Lookups take the name as a string or an identifier made with
// int_resource(id), like MAKEINTRESOURCE; names compare case-insensitively.
// Module handle 0 means this executable, the only module there is.
#pragma once

#include <cstdint>

namespace platform {

using ModuleHandle = uintptr_t;
constexpr uint32_t RT_RCDATA = 10;  // raw data

struct Resource {
  const char* name;  // may be null
  uint16_t id;       // 0 = none
  uint32_t type;
  const void* data;
  uint32_t size;
};

// An identifier passed where a name is expected, as MAKEINTRESOURCE does.
inline const char* int_resource(uint16_t id) {
  return reinterpret_cast<const char*>(static_cast<uintptr_t>(id));
}

// Adds a resource to the table. False when the table is full, when neither a
// name nor an identifier is given, or when the name or identifier is taken.
// The name and the data must outlive every lookup.
bool register_resource(const char* name, uint16_t id, const void* data, uint64_t size,
                       uint32_t type = RT_RCDATA);

// Registers at static initialisation.
struct ResourceRegistrar {
  ResourceRegistrar(const char* name, uint16_t id, const void* data, uint64_t size,
                    uint32_t type = RT_RCDATA) {
    registered = register_resource(name, id, data, size, type);
  }
  bool registered;
};

// Null when module is not 0, or no resource of that name (or identifier) and type exists.
const Resource* find_resource(ModuleHandle module, const char* name_or_id, uint32_t type);
// Size in bytes; 0 for null.
uint32_t sizeof_resource(ModuleHandle module, const Resource* res);
// Address of the bytes; null for null.
const void* load_resource(ModuleHandle module, const Resource* res);

}  // namespace platform
