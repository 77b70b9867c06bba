// Linked back end of the resources: data linked into the executable and registered at start-up.
#include "platform/services/resource/backend.h"

namespace platform {

namespace {

constexpr ResourceBackend LINKED_RESOURCES = {
    .name = "linked",
    .find = find_registered_resource,
};

}  // namespace

const ResourceBackend& linked_resources() { return LINKED_RESOURCES; }

}  // namespace platform
