// Built-in functions of the game language: number, name, argument count.
// Every table of built-ins (dispatcher, --trace, the assembler's `callb NAME`, docs) is generated from this list.
//
// Usage: X(number, name, argc). `name` is the game language's own spelling, so
// consumers must only stringize it (#name) or paste it onto a prefix
// (bi_##name). Never expand it bare: `char` is a C++ keyword and many others
// (exit, free, sin, remove, system, ...) collide with the C library.
//
// `argc` is the number of stack words the compiled code pushes for a call, the
// first argument deepest; the handler removes them and leaves one result in
// place of the first (a call without arguments pushes its result).
//
// Names that the language spells with a slash are listed by their first form:
//   37 load_pcm    is also called load_wav
//   38 unload_pcm  is also called unload_wav
//   73 load_map    is also called load_pcx
//   75 unload_map  is also called unload_pcx
//
// Numbers sharing one handler (told apart by a flag): 140 save_pcx / 151
// save_map, 159 encode_file / 160 decode_file, 161 compress_file / 162
// uncompress_file. Their counts are equal in each pair.
//
// exit (67): the handler only reads the last argument (the exit code) from the
// top of the stack and never returns; earlier arguments are ignored. The
// language passes a message and then the code, hence 2.
//
// Numbers without a handler in this runtime: 47 system, 79 net_join_game,
// 80 net_get_games, 132 getdrive, 137 disk_free. The dispatcher returns at once
// and leaves the stack as the compiled code built it, so their counts are
// documentation only and must not be used to pop anything:
//   system(command)                         1: a call leaves its argument as its value
//   getdrive()                              0
//   disk_free(drive)                        1
//   net_join_game(device, game name, data offset, data size)   4 (network play is
//                                           not supported; count from the language's usage)
//   net_get_games()                         0 (same caveat)
#pragma once
#define DERAZ_BUILTINS(X) \
  X(0, signal, 2) \
  X(1, key, 1) \
  X(2, load_pal, 1) \
  X(3, load_fpg, 1) \
  X(4, start_scroll, 6) \
  X(5, stop_scroll, 1) \
  X(6, out_region, 2) \
  X(7, graphic_info, 3) \
  X(8, collision, 1) \
  X(9, get_id, 1) \
  X(10, get_distx, 2) \
  X(11, get_disty, 2) \
  X(12, get_angle, 1) \
  X(13, get_dist, 1) \
  X(14, fade, 4) \
  X(15, load_fnt, 1) \
  X(16, write, 5) \
  X(17, write_int, 5) \
  X(18, delete_text, 1) \
  X(19, move_text, 3) \
  X(20, unload_fpg, 1) \
  X(21, rand, 2) \
  X(22, define_region, 5) \
  X(23, xput, 8) \
  X(24, put, 4) \
  X(25, put_screen, 2) \
  X(26, map_xput, 8) \
  X(27, map_put, 5) \
  X(28, put_pixel, 3) \
  X(29, get_pixel, 2) \
  X(30, map_put_pixel, 5) \
  X(31, map_get_pixel, 4) \
  X(32, get_point, 5) \
  X(33, clear_screen, 0) \
  X(34, save, 3) \
  X(35, load, 2) \
  X(36, set_mode, 1) \
  X(37, load_pcm, 2) \
  X(38, unload_pcm, 1) \
  X(39, sound, 3) \
  X(40, stop_sound, 1) \
  X(41, change_sound, 3) \
  X(42, set_fps, 2) \
  X(43, start_fli, 3) \
  X(44, frame_fli, 0) \
  X(45, end_fli, 0) \
  X(46, reset_fli, 0) \
  X(47, system, 1) \
  X(48, refresh_scroll, 1) \
  X(49, fget_dist, 4) \
  X(50, fget_angle, 4) \
  X(51, play_cd, 2) \
  X(52, stop_cd, 0) \
  X(53, is_playing_cd, 0) \
  X(54, start_mode7, 6) \
  X(55, stop_mode7, 1) \
  X(56, advance, 1) \
  X(57, abs, 1) \
  X(58, fade_on, 0) \
  X(59, fade_off, 0) \
  X(60, rand_seed, 1) \
  X(61, sqrt, 1) \
  X(62, pow, 2) \
  X(63, map_block_copy, 9) \
  X(64, move_scroll, 1) \
  X(65, near_angle, 3) \
  X(66, let_me_alone, 0) \
  X(67, exit, 2) \
  X(68, roll_palette, 3) \
  X(69, get_real_point, 3) \
  X(70, get_joy_button, 1) \
  X(71, get_joy_position, 1) \
  X(72, convert_palette, 3) \
  X(73, load_map, 1) \
  X(74, reset_sound, 0) \
  X(75, unload_map, 1) \
  X(76, unload_fnt, 1) \
  X(77, set_volume, 0) \
  X(78, set_color, 4) \
  X(79, net_join_game, 4) \
  X(80, net_get_games, 0) \
  X(81, stop_mode8, 1) \
  X(82, x_advance, 2) \
  X(83, char, 1) \
  X(84, path_find, 8) \
  X(85, path_line, 5) \
  X(86, path_free, 5) \
  X(87, new_map, 5) \
  X(88, load_wld, 2) \
  X(89, start_mode8, 3) \
  X(90, go_to_flag, 1) \
  X(91, set_sector_height, 3) \
  X(92, get_sector_height, 3) \
  X(93, set_point_m8, 3) \
  X(94, get_point_m8, 3) \
  X(95, set_fog, 2) \
  X(96, set_sector_texture, 4) \
  X(97, get_sector_texture, 4) \
  X(98, set_wall_texture, 3) \
  X(99, get_wall_texture, 3) \
  X(100, set_env_color, 3) \
  X(101, strcpy, 2) \
  X(102, strcat, 2) \
  X(103, strlen, 1) \
  X(104, strcmp, 2) \
  X(105, strchr, 2) \
  X(106, strstr, 2) \
  X(107, strset, 2) \
  X(108, strupr, 1) \
  X(109, strlwr, 1) \
  X(110, strdel, 3) \
  X(111, screen_copy, 7) \
  X(112, sort, 6) \
  X(113, load_song, 2) \
  X(114, unload_song, 1) \
  X(115, song, 1) \
  X(116, stop_song, 0) \
  X(117, set_song_pos, 1) \
  X(118, get_song_pos, 0) \
  X(119, get_song_line, 0) \
  X(120, is_playing_sound, 1) \
  X(121, is_playing_song, 0) \
  X(122, fopen, 2) \
  X(123, fclose, 1) \
  X(124, fread, 3) \
  X(125, fwrite, 3) \
  X(126, fseek, 3) \
  X(127, ftell, 1) \
  X(128, filelength, 1) \
  X(129, flush, 0) \
  X(130, get_dirinfo, 2) \
  X(131, get_fileinfo, 1) \
  X(132, getdrive, 0) \
  X(133, setdrive, 1) \
  X(134, chdir, 1) \
  X(135, mkdir, 1) \
  X(136, remove, 1) \
  X(137, disk_free, 1) \
  X(138, memory_free, 0) \
  X(139, ignore_error, 1) \
  X(140, save_pcx, 3) \
  X(141, sin, 1) \
  X(142, cos, 1) \
  X(143, tan, 1) \
  X(144, asin, 1) \
  X(145, acos, 1) \
  X(146, atan, 1) \
  X(147, atan2, 2) \
  X(148, draw, 8) \
  X(149, delete_draw, 1) \
  X(150, move_draw, 7) \
  X(151, save_map, 3) \
  X(152, write_in_map, 3) \
  X(153, calculate, 1) \
  X(154, itoa, 1) \
  X(155, change_channel, 3) \
  X(156, malloc, 1) \
  X(157, free, 1) \
  X(158, encode, 3) \
  X(159, encode_file, 2) \
  X(160, decode_file, 2) \
  X(161, compress_file, 1) \
  X(162, uncompress_file, 1) \
  X(163, find_color, 3) \
  X(164, load_screen, 1) \
  X(165, force_pal, 1)
