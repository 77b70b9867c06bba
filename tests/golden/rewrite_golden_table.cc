// Rewrites the golden table from the current build's outputs and lists the rows that changed,
// for when a change of output is meant; the diff of the table then shows it in review.
#include <cstdio>
#include <fstream>
#include <map>

#include "tests/golden/golden.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: rewrite_golden_table TABLE\n");
    return 2;
  }
  const std::string path = argv[1];
  std::vector<golden::Entry> old_rows;
  std::string why;
  std::map<std::string, golden::Entry> before;
  if (golden::read_table(path, old_rows, &why)) {
    for (const auto& e : old_rows) before[e.kind + " " + e.subject + " " + e.flags] = e;
  } else {
    std::fprintf(stderr, "rewrite_golden_table: %s; writing a new table\n", why.c_str());
  }
  std::vector<golden::Entry> rows = golden::golden_cases();
  int changed = 0;
  for (golden::Entry& e : rows) {
    if (!golden::compute(e, &why)) {
      std::fprintf(stderr, "rewrite_golden_table: %s\n", why.c_str());
      return 1;
    }
    const std::string name = e.kind + " " + e.subject + " " + e.flags;
    auto old = before.find(name);
    if (old == before.end() || old->second.hash != e.hash || old->second.frames != e.frames) {
      std::printf("%s: %s\n", old == before.end() ? "new" : "changed", name.c_str());
      ++changed;
    }
  }
  const std::string text = golden::format_table(rows);
  const std::string temp = path + ".new";
  std::ofstream out(temp, std::ios::binary | std::ios::trunc);
  if (!(out << text) || (out.close(), !out) || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::fprintf(stderr, "rewrite_golden_table: cannot write %s\n", path.c_str());
    std::remove(temp.c_str());
    return 1;
  }
  std::printf("%s: %zu rows, %d new or changed\n", path.c_str(), rows.size(), changed);
  return 0;
}
