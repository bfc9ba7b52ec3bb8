// Built-ins that belong to no other subsystem: the random generator's state
// and the geometry helpers shared by the maths and graphics built-ins.
#pragma once
#include <cstddef>
#include <cstdint>

// Random generator: bytes 0..126 are the pool, byte 127 the current index.
inline uint8_t seed[128];

// sort's state: the key's word inside a record during a sort, and the
// random byte table of the shuffle.
inline int32_t offset_clave;
inline uint8_t xlat_rnd[256];

// calculate's expression evaluator: false when the text is not a well-formed
// expression (or its postfix form needs more than MAX_POSTFIJA items).
constexpr int MAX_POSTFIJA = 64;
bool calcula(const uint8_t *texto, size_t len, double &valor);

uint8_t rnd();                          // next random byte
// One step of the generator on any 128-byte state of the same shape (the
// file keystream runs on its own state).
uint8_t rnd_de(uint8_t *estado);
void init_rnd(int32_t n);               // seeds the generator with n
int32_t _random(int32_t a, int32_t b);  // uniform integer between a and b, both included

// Components of a displacement of d along an angle (thousandths of a degree);
// y grows downward on screen, so a positive angle gives a negative y.
int32_t get_distx(int32_t angle, int32_t d);
int32_t get_disty(int32_t angle, int32_t d);

// Distance of a displacement, halving both components until their sum keeps
// the squares within 32 bits (what games were tuned against).
int32_t distancia(int32_t dx, int32_t dy);
// Angle of the vector (dx, dy) with y pointing up; 0 for the zero vector.
int32_t angulo(int32_t dx, int32_t dy);

// f times n computed exactly (only f was rounded to single precision), then
// truncated toward zero, saturating like trunca.
int32_t producto_exacto(float f, int32_t n);

// Real value to integer: truncates toward zero; values beyond the int32 range
// saturate and NaN gives 0 (the conversion would otherwise be undefined).
int32_t trunca(double v);

// Start-up seed of the random generator: --seed, else the calendar time.
void semilla();

// Clears the background and draws the graphic with its top-left corner on the
// screen's (load_screen draws through it). Errors of the graphic lookup.
void put_screen_fondo(int32_t file, int32_t graph);
