/* A program of a library user, built against the installed player library:
 * renders the first second of the module named on its command line and
 * prints its title, whether anything sounded and the tracker named in it. The real-time interface
 * links too: a play without a source only stops and returns NULL (not
 * against the render-only library, built with RENDER_ONLY). */
#include <stdio.h>
#include <stdlib.h>

#include <xmplayer.h>
#include <xmplayer_render.h>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
#ifndef RENDER_ONLY
  if (player_play(NULL, 0, SRC_MEMORY) != NULL) return 3;
#endif

  char error[96];
  PlayerRender* render = player_render_open(argv[1], 0, SRC_FILE | FLAG_NO_LOOP, error, sizeof error);
  if (!render) {
    fprintf(stderr, "%s: %s\n", argv[1], error);
    return 1;
  }
  PlayerSongInfo info;
  player_render_info(render, &info);
  PlayerSongNames names;
  player_render_names(render, &names);
  static int16_t frames[XMPLAYER_OUTPUT_RATE][2];  /* one second */
  uint32_t count = player_render_frames(render, &frames[0][0], XMPLAYER_OUTPUT_RATE);
  long loudest = 0;
  for (uint32_t i = 0; i < count; ++i) {
    long level = labs((long)frames[i][0]);
    if (level > loudest) loudest = level;
  }
  player_render_close(render);
  printf("title \"%s\", %u channels, %u frames, %s, written by \"%s\"\n", info.title, info.channel_count, count,
         loudest > 0 ? "sound" : "silence", names.tracker_name);
  return 0;
}
