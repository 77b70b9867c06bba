// Windows back end of the resources: FindResourceA, SizeofResource, LoadResource and LockResource.
// Ours first: windows.h then defines RT_RCDATA as a macro.
#include "platform/services/resource/backend.h"

#include <windows.h>

namespace platform {

namespace {

bool win32_find(ModuleHandle module, const char* name_or_id, uint32_t type, Resource& found) {
  auto instance = reinterpret_cast<HMODULE>(module);  // null: the executable itself
  HRSRC info = FindResourceA(instance, name_or_id, MAKEINTRESOURCEA(type));
  if (info) {
    HGLOBAL loaded = LoadResource(instance, info);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (data) {
      found = Resource{nullptr, 0, type, data, static_cast<uint32_t>(SizeofResource(instance, info))};
      return true;
    }
  }
  // Resources a program registered from linked-in data count as the executable's own.
  return find_registered_resource(module, name_or_id, type, found);
}

constexpr ResourceBackend WIN32_RESOURCES = {
    .name = "win32",
    .find = win32_find,
};

}  // namespace

const ResourceBackend& win32_resources() { return WIN32_RESOURCES; }

}  // namespace platform
