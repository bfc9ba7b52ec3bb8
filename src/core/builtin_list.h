// Built-in functions of the game language: number, name, argument count and
// the file that owns the handler. Every table of built-ins (the dispatcher, the
// handlers' declarations, --trace, the assembler's `callb NAME`, `deraz-kit
// where` and the documentation) is generated from this list.
//
// Usage: DERAZ_BUILTINS(H, N).
//   H(number, name, argc, "folder/file.cpp")  a handler bi_<name> lives in that file
//   N(number, name, argc, "folder/file.cpp")  no handler yet; the file is its future home
//   N(number, name, argc, "none")             no handler in this player, ever
// A consumer that treats both alike passes the same macro twice. `name` is the
// game language's own spelling, so consumers must only stringize it (#name) or
// paste it onto a prefix (bi_##name). Never expand it bare: `char` is a C++
// keyword and many others (exit, free, sin, remove, system, ...) collide with
// the C library.
//
// `argc` is the number of stack words the compiled code pushes for a call, the
// first argument deepest; the handler removes them and leaves one result in
// place of the first (a call without arguments pushes its result).
//
// A number without a handler (N) is answered by the dispatcher itself: it
// removes the arguments like any call and leaves the first argument as the
// value (0 when there are none), so `system(command)` leaves its argument, as
// games expect, and the stack stays balanced. For the five numbers that will
// never have a handler (47 system, 79 net_join_game, 80 net_get_games,
// 132 getdrive, 137 disk_free) the counts come from the language's usage; see
// builtin_list.notes.
//
// Names that the language spells with a slash are listed by their first form:
//   37 load_pcm    is also called load_wav
//   38 unload_pcm  is also called unload_wav
//   73 load_map    is also called load_pcx
//   75 unload_map  is also called unload_pcx
//
// Numbers sharing one piece of code (told apart by a flag): 140 save_pcx /
// 151 save_map, 159 encode_file / 160 decode_file, 161 compress_file / 162
// uncompress_file. Each still has its own handler name.
//
// exit (67): the handler only reads the last argument (the exit code) from the
// top of the stack and never returns; earlier arguments are ignored. The
// language passes a message and then the code, hence 2.
#pragma once
#define DERAZ_BUILTINS(H, N) \
  H(0, signal, 2, "core/scheduler.cpp") \
  H(1, key, 1, "input/input.cpp") \
  H(2, load_pal, 1, "resources/graphic_files.cpp") \
  H(3, load_fpg, 1, "resources/graphic_files.cpp") \
  H(4, start_scroll, 6, "render/scroll.cpp") \
  H(5, stop_scroll, 1, "render/scroll.cpp") \
  H(6, out_region, 2, "collision/collision.cpp") \
  H(7, graphic_info, 3, "collision/collision.cpp") \
  H(8, collision, 1, "collision/collision.cpp") \
  H(9, get_id, 1, "builtins/graphics.cpp") \
  H(10, get_distx, 2, "builtins/graphics.cpp") \
  H(11, get_disty, 2, "builtins/graphics.cpp") \
  H(12, get_angle, 1, "builtins/graphics.cpp") \
  H(13, get_dist, 1, "builtins/graphics.cpp") \
  H(14, fade, 4, "video/palette.cpp") \
  H(15, load_fnt, 1, "resources/graphic_files.cpp") \
  H(16, write, 5, "builtins/texts.cpp") \
  H(17, write_int, 5, "builtins/texts.cpp") \
  H(18, delete_text, 1, "builtins/texts.cpp") \
  H(19, move_text, 3, "builtins/texts.cpp") \
  H(20, unload_fpg, 1, "resources/graphic_files.cpp") \
  H(21, rand, 2, "builtins/math.cpp") \
  H(22, define_region, 5, "builtins/graphics.cpp") \
  H(23, xput, 8, "builtins/graphics.cpp") \
  H(24, put, 4, "builtins/graphics.cpp") \
  H(25, put_screen, 2, "builtins/graphics.cpp") \
  H(26, map_xput, 8, "builtins/graphics.cpp") \
  H(27, map_put, 5, "builtins/graphics.cpp") \
  H(28, put_pixel, 3, "builtins/graphics.cpp") \
  H(29, get_pixel, 2, "builtins/graphics.cpp") \
  H(30, map_put_pixel, 5, "builtins/graphics.cpp") \
  H(31, map_get_pixel, 4, "builtins/graphics.cpp") \
  H(32, get_point, 5, "builtins/graphics.cpp") \
  H(33, clear_screen, 0, "builtins/graphics.cpp") \
  H(34, save, 3, "builtins/files.cpp") \
  H(35, load, 2, "builtins/files.cpp") \
  H(36, set_mode, 1, "video/screen.cpp") \
  H(37, load_pcm, 2, "audio/sound.cpp") \
  H(38, unload_pcm, 1, "audio/sound.cpp") \
  H(39, sound, 3, "audio/sound.cpp") \
  H(40, stop_sound, 1, "audio/sound.cpp") \
  H(41, change_sound, 3, "audio/sound.cpp") \
  H(42, set_fps, 2, "core/scheduler.cpp") \
  H(43, start_fli, 3, "audio/fli.cpp") \
  H(44, frame_fli, 0, "audio/fli.cpp") \
  H(45, end_fli, 0, "audio/fli.cpp") \
  H(46, reset_fli, 0, "audio/fli.cpp") \
  N(47, system, 1, "none") \
  H(48, refresh_scroll, 1, "render/scroll.cpp") \
  H(49, fget_dist, 4, "builtins/math.cpp") \
  H(50, fget_angle, 4, "builtins/math.cpp") \
  H(51, play_cd, 2, "audio/sound.cpp") \
  H(52, stop_cd, 0, "audio/sound.cpp") \
  H(53, is_playing_cd, 0, "audio/sound.cpp") \
  H(54, start_mode7, 6, "render/mode7.cpp") \
  H(55, stop_mode7, 1, "render/mode7.cpp") \
  H(56, advance, 1, "builtins/math.cpp") \
  H(57, abs, 1, "builtins/math.cpp") \
  H(58, fade_on, 0, "video/palette.cpp") \
  H(59, fade_off, 0, "video/palette.cpp") \
  H(60, rand_seed, 1, "builtins/math.cpp") \
  H(61, sqrt, 1, "builtins/math.cpp") \
  H(62, pow, 2, "builtins/math.cpp") \
  H(63, map_block_copy, 9, "builtins/graphics.cpp") \
  H(64, move_scroll, 1, "render/scroll.cpp") \
  H(65, near_angle, 3, "builtins/math.cpp") \
  H(66, let_me_alone, 0, "core/scheduler.cpp") \
  H(67, exit, 2, "core/scheduler.cpp") \
  H(68, roll_palette, 3, "video/palette.cpp") \
  H(69, get_real_point, 3, "builtins/graphics.cpp") \
  H(70, get_joy_button, 1, "input/input.cpp") \
  H(71, get_joy_position, 1, "input/input.cpp") \
  H(72, convert_palette, 3, "video/palette.cpp") \
  H(73, load_map, 1, "resources/graphic_files.cpp") \
  H(74, reset_sound, 0, "audio/sound.cpp") \
  H(75, unload_map, 1, "resources/graphic_files.cpp") \
  H(76, unload_fnt, 1, "resources/graphic_files.cpp") \
  H(77, set_volume, 0, "audio/sound.cpp") \
  H(78, set_color, 4, "video/palette.cpp") \
  N(79, net_join_game, 4, "none") \
  N(80, net_get_games, 0, "none") \
  H(81, stop_mode8, 1, "mode8/world.cpp") \
  H(82, x_advance, 2, "builtins/math.cpp") \
  H(83, char, 1, "builtins/strings.cpp") \
  H(84, path_find, 8, "collision/path.cpp") \
  H(85, path_line, 5, "collision/path.cpp") \
  H(86, path_free, 5, "collision/path.cpp") \
  H(87, new_map, 5, "resources/graphic_files.cpp") \
  H(88, load_wld, 2, "mode8/world.cpp") \
  H(89, start_mode8, 3, "mode8/world.cpp") \
  H(90, go_to_flag, 1, "mode8/world.cpp") \
  H(91, set_sector_height, 3, "mode8/world.cpp") \
  H(92, get_sector_height, 3, "mode8/world.cpp") \
  H(93, set_point_m8, 3, "mode8/world.cpp") \
  H(94, get_point_m8, 3, "mode8/world.cpp") \
  H(95, set_fog, 2, "mode8/world.cpp") \
  H(96, set_sector_texture, 4, "mode8/world.cpp") \
  H(97, get_sector_texture, 4, "mode8/world.cpp") \
  H(98, set_wall_texture, 3, "mode8/world.cpp") \
  H(99, get_wall_texture, 3, "mode8/world.cpp") \
  H(100, set_env_color, 3, "mode8/world.cpp") \
  H(101, strcpy, 2, "builtins/strings.cpp") \
  H(102, strcat, 2, "builtins/strings.cpp") \
  H(103, strlen, 1, "builtins/strings.cpp") \
  H(104, strcmp, 2, "builtins/strings.cpp") \
  H(105, strchr, 2, "builtins/strings.cpp") \
  H(106, strstr, 2, "builtins/strings.cpp") \
  H(107, strset, 2, "builtins/strings.cpp") \
  H(108, strupr, 1, "builtins/strings.cpp") \
  H(109, strlwr, 1, "builtins/strings.cpp") \
  H(110, strdel, 3, "builtins/strings.cpp") \
  H(111, screen_copy, 7, "builtins/graphics.cpp") \
  H(112, sort, 6, "builtins/sort.cpp") \
  H(113, load_song, 2, "audio/sound.cpp") \
  H(114, unload_song, 1, "audio/sound.cpp") \
  H(115, song, 1, "audio/sound.cpp") \
  H(116, stop_song, 0, "audio/sound.cpp") \
  H(117, set_song_pos, 1, "audio/sound.cpp") \
  H(118, get_song_pos, 0, "audio/sound.cpp") \
  H(119, get_song_line, 0, "audio/sound.cpp") \
  H(120, is_playing_sound, 1, "audio/sound.cpp") \
  H(121, is_playing_song, 0, "audio/sound.cpp") \
  H(122, fopen, 2, "builtins/files.cpp") \
  H(123, fclose, 1, "builtins/files.cpp") \
  H(124, fread, 3, "builtins/files.cpp") \
  H(125, fwrite, 3, "builtins/files.cpp") \
  H(126, fseek, 3, "builtins/files.cpp") \
  H(127, ftell, 1, "builtins/files.cpp") \
  H(128, filelength, 1, "builtins/files.cpp") \
  H(129, flush, 0, "builtins/files.cpp") \
  H(130, get_dirinfo, 2, "builtins/files.cpp") \
  H(131, get_fileinfo, 1, "builtins/files.cpp") \
  N(132, getdrive, 0, "none") \
  H(133, setdrive, 1, "builtins/files.cpp") \
  H(134, chdir, 1, "builtins/files.cpp") \
  H(135, mkdir, 1, "builtins/files.cpp") \
  H(136, remove, 1, "builtins/files.cpp") \
  N(137, disk_free, 1, "none") \
  H(138, memory_free, 0, "builtins/files.cpp") \
  H(139, ignore_error, 1, "core/dispatch.cpp") \
  H(140, save_pcx, 3, "resources/graphic_files.cpp") \
  H(141, sin, 1, "builtins/math.cpp") \
  H(142, cos, 1, "builtins/math.cpp") \
  H(143, tan, 1, "builtins/math.cpp") \
  H(144, asin, 1, "builtins/math.cpp") \
  H(145, acos, 1, "builtins/math.cpp") \
  H(146, atan, 1, "builtins/math.cpp") \
  H(147, atan2, 2, "builtins/math.cpp") \
  H(148, draw, 8, "builtins/texts.cpp") \
  H(149, delete_draw, 1, "builtins/texts.cpp") \
  H(150, move_draw, 7, "builtins/texts.cpp") \
  H(151, save_map, 3, "resources/graphic_files.cpp") \
  H(152, write_in_map, 3, "builtins/texts.cpp") \
  H(153, calculate, 1, "builtins/calculate.cpp") \
  H(154, itoa, 1, "builtins/strings.cpp") \
  H(155, change_channel, 3, "audio/sound.cpp") \
  H(156, malloc, 1, "builtins/blocks.cpp") \
  H(157, free, 1, "builtins/blocks.cpp") \
  H(158, encode, 3, "resources/encoding.cpp") \
  H(159, encode_file, 2, "resources/encoding.cpp") \
  H(160, decode_file, 2, "resources/encoding.cpp") \
  H(161, compress_file, 1, "resources/encoding.cpp") \
  H(162, uncompress_file, 1, "resources/encoding.cpp") \
  H(163, find_color, 3, "video/palette.cpp") \
  H(164, load_screen, 1, "resources/graphic_files.cpp") \
  H(165, force_pal, 1, "resources/graphic_files.cpp")

