// Every back-end table this build holds fills its name and every operation: a designated initialiser
// that misses one compiles quietly and leaves a null that crashes only when something first calls it,
// perhaps only on another platform. Each build (native, Windows, web) runs it over its own tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/display/backend.h"
#include "platform/services/file/backend.h"
#include "platform/services/heap/backend.h"
#include "platform/services/resource/backend.h"
#include "platform/services/thread/backend.h"
#include "platform/services/wave_out/backend.h"

namespace platform {
namespace {

using Operation = void (*)();

// The table's slots (its name first, then its operations) that hold null.
template <typename Table>
std::vector<size_t> null_slots(const Table& table) {
  static_assert(std::is_trivially_copyable_v<Table>);
  static_assert(sizeof(const char*) == sizeof(Operation) && sizeof(uintptr_t) == sizeof(Operation));
  static_assert(sizeof(Table) % sizeof(Operation) == 0, "a table holds its name and operations only");
  std::vector<size_t> nulls;
  for (size_t slot = 0; slot < sizeof(Table) / sizeof(Operation); ++slot) {
    uintptr_t value;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(&table) + slot * sizeof(Operation), sizeof value);
    if (value == 0) nulls.push_back(slot);
  }
  return nulls;
}

struct Checked {
  std::string table;
  std::vector<size_t> null_slots;
};

template <typename Table>
Checked check(const char* subsystem, const Table& table) {
  return {std::string(subsystem) + " " + (table.name ? table.name : "(unnamed)"), null_slots(table)};
}

TEST(BackendTables, NoTableLeavesAnOperationNull) {
  const Checked tables[] = {
      check("display", default_display_backend()),
      check("display", headless_display()),
      check("wave_out", default_wave_out_backend()),
      check("wave_out", null_wave_out()),
      check("resources", default_resource_backend()),
      check("heap", default_heap_backend()),
      check("file", default_file_backend()),
      check("thread", default_thread_backend()),
  };
  for (const Checked& checked : tables)
    EXPECT_TRUE(checked.null_slots.empty())
        << checked.table << ": null in slot " << testing::PrintToString(checked.null_slots)
        << " (0 is the name)";
}

// The check itself: a slot left out is found, by its place.
TEST(BackendTables, TheCheckFindsAMissingOperation) {
  ThreadBackend table = default_thread_backend();
  table.join = nullptr;
  EXPECT_EQ(null_slots(table), std::vector<size_t>{3});
}

}  // namespace
}  // namespace platform
