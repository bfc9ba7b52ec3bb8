// The player's message texts: the block appended to its own file (plain, or
// scrambled behind the "Zk!" mark), parsed into up to 256 numbered texts that
// are compacted in place inside the block. Writes `text`, `textos`,
// `fin_textos`.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "builtins/builtins.h"
#include "core/core.h"

namespace {

constexpr uint8_t MARCA_CIFRADO[4] = {'Z', 'k', '!', 0};
constexpr int CLAVE_MAX = 127;  // key bytes mixed into the state

// Parser state: the read position and the write position of the compacted
// texts, which never overtakes it.
char *lee, *escribe;
int32_t numero_texto;

int car() { return lee < fin_textos ? static_cast<uint8_t>(*lee) : -1; }

// A run of digits sets the number of the next text.
void an_numero() {
  int32_t n = 0;
  while (car() >= '0' && car() <= '9') {
    n = n * 10 + (*lee++ - '0');
    if (n >= MAX_MENSAJES) n = MAX_MENSAJES;  // stays "too large" however long the run
  }
  numero_texto = n >= MAX_MENSAJES ? 0 : n;
}

// A quoted text, up to the closing quote, a carriage return or the end.
void an_texto() {
  lee++;  // the opening quote
  // Texts without numbers of their own follow the last; past 255 they
  // start again at 0, as a number of 256 or more would.
  text[numero_texto] = escribe;
  numero_texto = (numero_texto + 1) % MAX_MENSAJES;
  for (int c; (c = car()) >= 0 && c != '"' && c != '\r';) {
    lee++;
    if (c == '\\') {
      if ((c = car()) < 0) break;
      lee++;
      if (c == 'n') {
        *escribe++ = '\r';
        c = '\n';
      } else if (c == '#') {
        c = '\r';
      }
    }
    *escribe++ = static_cast<char>(c);
  }
  if (car() == '"') lee++;
  *escribe++ = 0;
}

// A comment runs to the next carriage return.
void an_comentario() {
  while (car() >= 0 && car() != '\r') lee++;
}

}  // namespace

void coder(uint8_t *buffer, int32_t length, const char *key) {
  // The keystream: the generator's state filled with the length and mixed
  // with the key, its index within the pool, then run 2048 steps.
  uint8_t estado[128];
  const uint32_t n = static_cast<uint32_t>(length);
  for (int k = 0; k < 128; k++) estado[k] = static_cast<uint8_t>(n >> (8 * (k & 3)));
  for (int k = 0; key && k < CLAVE_MAX && key[k]; k++) estado[k] ^= static_cast<uint8_t>(key[k]);
  estado[127] &= 0x7F;
  for (int k = 0; k < 2048; k++) rnd_de(estado);
  for (int32_t k = 0; k < length; k++) buffer[k] ^= rnd_de(estado);
}

void analiza_textos() {
  lee = textos;
  const size_t l = static_cast<size_t>(fin_textos - textos);
  if (l >= sizeof MARCA_CIFRADO && std::memcmp(textos, MARCA_CIFRADO, sizeof MARCA_CIFRADO) == 0) {
    lee += sizeof MARCA_CIFRADO;
    coder(reinterpret_cast<uint8_t *>(lee), static_cast<int32_t>(l - sizeof MARCA_CIFRADO),
          CLAVE_TEXTOS);
  }
  escribe = textos;
  numero_texto = 0;
  for (int c; (c = car()) >= 0;) {
    if (c >= '0' && c <= '9') an_numero();
    else if (c == '"') an_texto();
    else if (c == '#') an_comentario();
    else lee++;
  }
}

void carga_textos(const uint8_t *bloque, size_t l) {
  finaliza_textos();
  // One byte more than the block: a text that ends at the block's end still
  // has room for its zero.
  textos = static_cast<char *>(std::malloc(l + 1));
  if (!textos) return;
  std::memcpy(textos, bloque, l);
  textos[l] = 0;
  fin_textos = textos + l;
  analiza_textos();
}

void inicializa_textos(const char *path) {
  finaliza_textos();
  FILE *f = std::fopen(path, "rb");
  if (!f) return;
  uint8_t b[4];
  long tam = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) tam = std::ftell(f);
  if (tam >= 4 && std::fseek(f, -4, SEEK_END) == 0 && std::fread(b, 1, 4, f) == 4) {
    const int32_t l = static_cast<int32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
    // Another trailer (the "DX" of a single-file game) reads as a length
    // that does not fit: no texts.
    if (l >= 0 && l <= tam - 4 && std::fseek(f, tam - 4 - l, SEEK_SET) == 0) {
      char *bloque = static_cast<char *>(std::malloc(static_cast<size_t>(l) + 1));
      if (bloque && std::fread(bloque, 1, static_cast<size_t>(l), f) == static_cast<size_t>(l)) {
        textos = bloque;
        textos[l] = 0;
        fin_textos = textos + l;
        analiza_textos();
      } else {
        std::free(bloque);
      }
    }
  }
  std::fclose(f);
}

void finaliza_textos() {
  for (auto &t : text) t = nullptr;
  std::free(textos);
  textos = fin_textos = nullptr;
}
