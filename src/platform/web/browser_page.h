// What the page does for the browser backend: its JavaScript side, in web/plinx_library.js.
#pragma once

#include <cstdint>

extern "C" {
// Shows a frame of width x height pixels, 4 bytes each (red, green, blue, alpha), on the page's canvas.
void plinx_show_frame(const std::uint8_t* rgba, int width, int height);
// Whether Web Audio plays: only after the player's first key or tap.
int plinx_audio_running();
// Queues mono samples to play right after those queued before.
void plinx_queue_audio(const std::int16_t* samples, int count, int rate);
// Mounts the browser's storage at folder and starts reading the kept files into it.
void plinx_storage_open(const char* folder);
// 0 while the kept files are being read, 1 when they are in, 2 when the storage cannot be used.
int plinx_storage_state();
// Writes the files of the folder back to the browser's storage.
void plinx_storage_persist();
void plinx_set_icon(const std::uint8_t* rgba, int width, int height);
// The game is over for good: the page says so.
void plinx_game_ended();
// The player's sound setting, for the page's sound button: muted (1) or not, the volume in steps of 10.
void plinx_sound_setting(int muted, int volume);
// A line for the player, shown over the picture for a few seconds.
void plinx_tell(const char* line);
// The world board of the page's site (web/board.js). Takes the ticket at hand for the game that starts:
// 1 and its seed, or 0 when there is none (no board, no answer yet, or the player said no).
int plinx_board_take_ticket(std::uint32_t* seed);
// A finished game played from the ticket taken last, its recording's bytes and the name it goes under.
void plinx_board_send(const std::uint8_t* bytes, int size, const char* name);
// The name the player entered last, kept by the page (empty before the first), and a new one entered.
void plinx_board_last_name(char* name, int capacity);
void plinx_board_keep_last_name(const char* name);
// Shows the page's table of the board.
void plinx_board_show();
}
