// Many threads at the interface while songs start, stop and end by themselves.
#include <atomic>
#include <cstring>
#include <random>
#include <thread>

#include "tests/player/api_fixture.h"

namespace api_test {
namespace {

// The songs here have at most this many orders and rows a pattern.
constexpr uint32_t MOST_ORDERS = 4;
constexpr uint32_t MOST_ROWS = 64;

// Every call any thread may make while a song plays, in random order, each
// readout checked for a value no song here can give. While `let_end` holds,
// no pause, jump or seek keeps a song from reaching its end.
void hammer(std::atomic<bool>& running, std::atomic<bool>& let_end, unsigned seed,
            std::atomic<int>& bad_readouts) {
  std::minstd_rand random(seed);
  char title[24];
  uint16_t wide[21];
  while (running.load()) {
    unsigned call = random() % 9;
    if (let_end.load() && (call == 0 || call == 3 || call == 8)) call = 1;
    switch (call) {
      case 0: player_pause(); break;
      case 1: player_resume(); break;
      case 2: player_set_volume(random() % 30); break;
      case 3: player_jump_to_order(random() % 5); break;
      case 4: {
        uint32_t levels = player_levels();  // mean magnitudes of 16-bit samples
        if ((levels >> 16) > 32768 || (levels & 0xFFFF) > 32768) ++bad_readouts;
        break;
      }
      case 5: {
        uint32_t row_order = player_row_order();
        if ((row_order >> 16) >= MOST_ORDERS || (row_order & 0xFFFF) >= MOST_ROWS) ++bad_readouts;
        player_elapsed_ms();
        break;
      }
      case 6: {
        const char* t = player_title(title);
        if (t != title || std::strlen(t) >= sizeof title) ++bad_readouts;
        break;
      }
      case 7: {
        const uint16_t* w = player_title_wide(wide);
        if (w != wide) ++bad_readouts;
        break;
      }
      case 8: player_seek_ms(random() % 3000); break;
    }
    if (random() % 64 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

// Stops and joins the hammers however the test leaves, an assertion included.
struct Hammers {
  std::atomic<bool> running{true};
  std::atomic<bool> let_end{false};
  std::atomic<int> bad_readouts{0};
  std::vector<std::thread> threads;
  ~Hammers() { stop(); }
  void stop() {
    running = false;
    for (auto& t : threads)
      if (t.joinable()) t.join();
  }
};

TEST_F(PlayerApiTest, InterfaceCallsFromManyThreadsWhileSongsComeAndGo) {
  if (!platform::threads_available()) {
    GTEST_SKIP() << "this platform runs a program on one thread: no second thread can call the player";
  }
  SongShape looping_shape;
  looping_shape.order_count = 4;
  std::vector<uint8_t> looping = tone_song(looping_shape);
  // Ends about 0.45 s after its start, inside the streaming.
  std::vector<uint8_t> short_song = tone_song({"Short", 1, 8, 3, 125});

  Hammers hammers;
  std::atomic<bool>& let_end = hammers.let_end;
  for (unsigned seed = 1; seed <= 3; ++seed) {
    hammers.threads.emplace_back(hammer, std::ref(hammers.running), std::ref(hammers.let_end), seed,
                                 std::ref(hammers.bad_readouts));
  }

  std::minstd_rand random(99);
  int ended_by_itself = 0;
  for (int cycle = 0; cycle < 8; ++cycle) {
    switch (cycle % 4) {
      case 0:  // a looping song, stopped after a while
        ASSERT_NE(play(looping, cycle % 8 == 0 ? FLAG_START_PAUSED : 0), nullptr) << player_last_error();
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 150));
        player_stop();
        break;
      case 1:  // a song that ends by itself, the stop racing its end
        ASSERT_NE(play(short_song, FLAG_NO_LOOP), nullptr) << player_last_error();
        std::this_thread::sleep_for(std::chrono::milliseconds(400 + random() % 200));
        player_stop();
        player_stop();
        break;
      case 2:  // a song that ends by itself, replaced afterwards
        let_end = true;
        ASSERT_NE(play(short_song, FLAG_NO_LOOP), nullptr) << player_last_error();
        // A pause the hammers issued just before the switch is undone here.
        ended_by_itself += wait_until([] {
          player_resume();
          return title().empty();
        }, 3000);
        let_end = false;
        break;
      case 3:  // a play that replaces a playing song, then one without a source
        ASSERT_NE(play(looping), nullptr) << player_last_error();
        ASSERT_NE(play(looping), nullptr) << player_last_error();
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 50));
        player_play(nullptr, 0, SRC_MEMORY);
        break;
    }
  }
  hammers.stop();
  EXPECT_EQ(hammers.bad_readouts.load(), 0);
  player_stop();
  expect_idle("at the end");
  EXPECT_GT(ended_by_itself, 0);
  player_resume();
  player_set_volume(25);
}

}  // namespace
}  // namespace api_test
