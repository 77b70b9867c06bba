// The streaming thread that keeps the looping device buffer filled ahead of the device.
#pragma once

namespace xm {

// The thread's routine; its argument is the Playback. Polls the device
// position every 5 ms and refills each block the device has left, one per
// poll interval. Ends when exit_flag is set, or by itself once a song that
// does not loop has been heard to its end, after releasing the song
// (playback_release).
void stream_thread(void* playback);

// The same work where the platform has no threads: the device calls it
// (as its listener) each time it has taken more of the loop. Refills every
// block the device has left since the last call; once a song that does not
// loop has been heard to its end, releases it.
void stream_pump(void* playback);

}  // namespace xm
