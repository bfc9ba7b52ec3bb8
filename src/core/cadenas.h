// Game strings: zero-terminated 8-bit text at a word index of mem, preceded
// by a header word (0xDAD mark in the top 12 bits, capacity in bytes in the
// low 20). Wherever a string is expected a value of 0..255 is that one
// character. Every helper bounds its access to the memory area the string
// lies in (mem with its areas, or a game block) and ends the game through
// fallo_memoria when a string lies outside every area.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr int32_t STR_SCRATCH = 4096;  // longest text a helper reads at once

// Byte pointer of the text at word w and, in `max`, the bytes from there to
// the end of its memory area.
const char *texto_string(int32_t w, size_t &max);
// Length of string or character s (1 for a character), bounded by memory.
int32_t string_len(int32_t s);
// Capacity in bytes of the string whose text is at word `w` (text length it can
// hold, not counting the zero), bounded by the end of game memory.
int32_t string_capacity(int32_t w);
// Text of string value s into buf (a character becomes a one-character
// string); returns its length, at most `lim` (buf holds lim + 1 bytes).
int32_t lee_string(int32_t s, char *buf, int32_t lim);
// Writes text (len bytes) into the string at dst, cut at its capacity.
void escribe_string(int32_t dst, const char *text, int32_t len);
// Copies string or character `s` into the string at `dst`, truncating at its capacity.
void string_copy(int32_t dst, int32_t s);
// Next of the four rotating temporary buffers (word index of its text).
int32_t siguiente_temporal();
// a + b into a temporary buffer (to_temp) or into a itself; returns where.
int32_t str_concat(int32_t a, int32_t b, bool to_temp);
// n > 0 removes n characters from the end, n < 0 pads with -n spaces; into a
// temporary buffer (to_temp) or in place. Returns where.
int32_t str_trim(int32_t a, int32_t n, bool to_temp);
// -1, 0 or 1 as a sorts before, with or after b (bytes compared unsigned).
int32_t str_compara(int32_t a, int32_t b);
// s[i] is about to be written: positions past the end fill with spaces; an
// index outside the string's capacity ends the game.
void str_pad(int32_t s, int32_t i);

// ------------------------------------------------ views for the built-ins --

// A string value of 0..255 is one character; any other is a word offset.
inline bool es_caracter(int32_t s) { return static_cast<uint32_t>(s) < 256; }

// The bytes of a string value, up to its zero or the end of its area. A
// character is a one-byte text (the last four stay valid at once). A value
// that addresses nothing ends the game as a memory violation.
struct TextoJuego {
  const uint8_t *p;  // first byte
  size_t len;        // bytes before the zero (or before the area's end)
};
TextoJuego texto_de(int32_t s);

// Position of the first byte c in t (the zero when c is 0), -1 none.
int32_t busca_byte(TextoJuego t, uint8_t c);

// A string variable as a destination of the string built-ins: its header
// word before the text holds 0xDAD in the top 12 bits and c in the low 20;
// it holds up to c + 1 characters and their zero, never more than its area
// has room for.
struct DestinoJuego {
  uint8_t *p;   // first byte of the text
  int64_t cap;  // characters it may hold
};
// False when d is not a string variable (no header mark, or no header word
// in the same area as the text).
bool destino_de(int32_t d, DestinoJuego &out);

// A host-side name in capitals or in small letters (the file-name variants
// the file lookup and fopen try).
std::string mayusculas(std::string s);
std::string minusculas(std::string s);
