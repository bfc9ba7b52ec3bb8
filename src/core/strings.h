// Game strings seen from the built-ins: the text of a string value, the
// capacity of a destination string variable and the rotating temporary
// strings. Every view is bounded by the end of the memory area it lies in
// (mem with its areas, or a game block).
#pragma once
#include <cstddef>
#include <cstdint>

// A string value of 0..255 is one character; any other is a word offset.
inline bool es_caracter(int32_t s) { return static_cast<uint32_t>(s) < 256; }

// The bytes of a string value, up to its zero or the end of its area. A
// character is a one-byte text. A value that addresses nothing ends the game
// as a memory violation.
struct TextoJuego {
  const uint8_t *p;  // first byte
  size_t len;        // bytes before the zero (or before the area's end)
};
TextoJuego texto_de(int32_t s);

// Position of the first byte c in t (the zero when c is 0), -1 none.
int32_t busca_byte(TextoJuego t, uint8_t c);

// A string variable as a destination: its header word before the text holds
// 0xDAD in the top 12 bits and c in the low 20; it holds up to c + 1
// characters and their zero, never more than its area has room for.
struct DestinoJuego {
  uint8_t *p;   // first byte of the text
  int64_t cap;  // characters it may hold
};
// False when d is not a string variable (no header mark, or no header word).
bool destino_de(int32_t d, DestinoJuego &out);

// Word offset of the next of the four temporary strings (advances nstring).
int32_t siguiente_temporal();
