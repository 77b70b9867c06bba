// main() of the browser build's test programs. This emscripten drops main's return value once
// Asyncify has suspended main (any sleep does), and node would end with 0 after failed tests: the
// status is passed to exit() itself.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  std::exit(RUN_ALL_TESTS());
}
