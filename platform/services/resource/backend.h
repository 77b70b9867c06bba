// The contract between the resource lookup and the build's back end: where a program's resources live.
#pragma once

#include "platform/services/resource.h"

namespace platform {

struct ResourceBackend {
  const char* name;
  // Looks the resource up in the loaded module; on success fills found (name,
  // identifier, type, bytes, size) and returns true.
  bool (*find)(ModuleHandle module, const char* name_or_id, uint32_t type, Resource& found);
};

// The back ends: resources linked in as data and registered at start-up (Linux,
// the web), the executable's own resource section (Windows).
const ResourceBackend& linked_resources();
const ResourceBackend& win32_resources();

// This build's (platform/backends.cmake).
const ResourceBackend& default_resource_backend();

// The table that register_resource fills; the linked back end reads only it, the
// Windows one falls back to it.
bool find_registered_resource(ModuleHandle module, const char* name_or_id, uint32_t type, Resource& found);

}  // namespace platform
