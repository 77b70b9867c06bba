// Linked back end of the resources: data linked into the executable and registered at start-up.
#include "platform/services/resource/backend.h"

namespace platform {

namespace {

constexpr ResourceBackend LINKED_RESOURCES = {"linked", find_registered_resource};

}  // namespace

const ResourceBackend& resource_backend() { return LINKED_RESOURCES; }

}  // namespace platform
