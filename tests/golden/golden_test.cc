// The renders and the demo frame still hash to what the table in the repository says.
#include <gtest/gtest.h>

#include <map>

#include "tests/golden/golden.h"

namespace golden {
namespace {

std::vector<Entry> table() {
  std::vector<Entry> entries;
  std::string why;
  EXPECT_TRUE(read_table(GOLDEN_TABLE, entries, &why)) << why;
  return entries;
}

std::string row_name(const Entry& e) { return e.kind + " " + e.subject + " " + e.flags; }

TEST(Golden, TableListsEveryCase) {
  std::vector<std::string> expected, listed;
  for (const Entry& e : golden_cases()) expected.push_back(row_name(e));
  for (const Entry& e : table()) listed.push_back(row_name(e));
  EXPECT_EQ(listed, expected) << "rewrite the table with rewrite_golden_table";
}

TEST(Golden, OutputsMatchTheTable) {
  const std::vector<Entry> rows = table();
  ASSERT_FALSE(rows.empty());
  std::map<std::string, uint64_t> frames_max;
  for (const Entry& e : golden_cases()) frames_max[row_name(e)] = e.frames;
  for (const Entry& row : rows) {
    Entry made = row;
    // A no-loop song that ended before the cap must end at the same frame: ask for one more.
    const bool ended = row.flags == "no-loop" && row.frames < frames_max[row_name(row)];
    if (ended) made.frames = row.frames + 1;
    std::string why;
    ASSERT_TRUE(compute(made, &why)) << why;
    EXPECT_EQ(made.frames, row.frames) << row_name(row) << ": frames";
    EXPECT_EQ(made.hash, row.hash) << row_name(row) << std::hex << ": hash " << made.hash << ", table " << row.hash;
  }
}

}  // namespace
}  // namespace golden
