// Many threads at the interface while songs start, stop and end by themselves.
#include <atomic>
#include <random>
#include <thread>

#include "tests/player/api_fixture.h"

namespace api_test {
namespace {

// Every call any thread may make while a song plays, in random order. While
// `let_end` holds, no pause, jump or seek keeps a song from reaching its end.
void hammer(std::atomic<bool>& running, std::atomic<bool>& let_end, unsigned seed) {
  std::minstd_rand random(seed);
  char title[24];
  uint16_t wide[21];
  uint32_t sink = 0;
  while (running.load()) {
    unsigned call = random() % 9;
    if (let_end.load() && (call == 0 || call == 3 || call == 8)) call = 1;
    switch (call) {
      case 0: player_pause(); break;
      case 1: player_resume(); break;
      case 2: player_set_volume(random() % 30); break;
      case 3: player_jump_to_order(random() % 5); break;
      case 4: sink += player_levels(); break;
      case 5: sink += player_row_order() + player_elapsed_ms(); break;
      case 6: sink += static_cast<uint32_t>(player_title(title)[0]); break;
      case 7: sink += player_title_wide(wide)[0]; break;
      case 8: player_seek_ms(random() % 3000); break;
    }
    if (random() % 64 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  EXPECT_GE(sink, 0u);
}

TEST_F(PlayerApiTest, InterfaceCallsFromManyThreadsWhileSongsComeAndGo) {
  if (!platform::threads_available()) {
    GTEST_SKIP() << "this platform runs a program on one thread: no second thread can call the player";
  }
  SongShape looping_shape;
  looping_shape.order_count = 4;
  std::vector<uint8_t> looping = tone_song(looping_shape);
  // Ends about 0.45 s after its start, inside the streaming.
  std::vector<uint8_t> short_song = tone_song({"Short", 1, 8, 3, 125});

  std::atomic<bool> running{true};
  std::atomic<bool> let_end{false};
  std::vector<std::thread> hammers;
  for (unsigned seed = 1; seed <= 3; ++seed) {
    hammers.emplace_back(hammer, std::ref(running), std::ref(let_end), seed);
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
  running = false;
  for (auto& t : hammers) t.join();
  player_stop();
  expect_idle("at the end");
  EXPECT_GT(ended_by_itself, 0);
  player_resume();
  player_set_volume(25);
}

}  // namespace
}  // namespace api_test
