// Runtime core: memory model and process records, image loading and sizing,
// argument copying, the interpreter's opcodes on hand-built code, runtime
// errors and the built-in table.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/builtin_decls.h"
#include "core/core.h"
#include "core/opcodes.h"
#include "kit/bundle.h"
#include "kit/image.h"
#include "kit/messages.h"

#include "support.h"

namespace {

// A minimal image in memory: template at 1600 (44 public + `priv` private
// words), code from 1700, image end at 4000; then inicializacion.
void prepara(int32_t h3 = 0, int32_t priv = 0) {
  memoria_de_prueba(h3, priv);
  opt = Options{};
  opt.headless = true;
  inicializacion();
}

// Creates a process as CALL does, as a child of `father`.
int32_t hijo_de(int32_t father) {
  int32_t n = nuevo_proceso_call();
  enlaza_proceso(n, father, true);
  return n;
}

int32_t F(int32_t p, int32_t field) { return mem[p + field]; }

TEST(Memory, KillingTheYoungestChildMovesSonToTheNextOlder) {
  prepara();
  int32_t f = id_start;
  int32_t a = hijo_de(f), b = hijo_de(f), c = hijo_de(f);
  EXPECT_EQ(F(f, loc::son), c);
  elimina_proceso(c);
  EXPECT_EQ(F(f, loc::son), b);
  EXPECT_EQ(F(b, loc::smallbro), 0);
  elimina_proceso(a);  // the oldest: b is now alone
  EXPECT_EQ(F(b, loc::bigbro), 0);
  EXPECT_EQ(F(f, loc::son), b);
}

TEST(Memory, OrphansBecomeTheRootsYoungestChildrenInOrder) {
  prepara();
  int32_t main_p = id_start;
  int32_t p = hijo_de(main_p);
  int32_t c1 = hijo_de(p), c2 = hijo_de(p);
  elimina_proceso(p);
  EXPECT_EQ(F(id_init, loc::son), c2);
  EXPECT_EQ(F(c2, loc::bigbro), c1);
  EXPECT_EQ(F(c1, loc::bigbro), main_p);  // before the root's earlier child
  EXPECT_EQ(F(main_p, loc::smallbro), c1);
  for (int32_t c : {c1, c2}) {
    EXPECT_EQ(F(c, loc::father), id_init);
    EXPECT_EQ(F(c, loc::caller), 0);
  }
}

TEST(Memory, RemovingTheLastRecordShrinksTheTableButNotBelowIdStart) {
  prepara();
  int32_t a = hijo_de(id_start), b = hijo_de(id_start), c = hijo_de(id_start);
  elimina_proceso(b);
  EXPECT_EQ(id_end, c);
  elimina_proceso(c);
  EXPECT_EQ(id_end, a);  // past the free record b
  elimina_proceso(a);
  elimina_proceso(id_start);
  EXPECT_EQ(id_end, id_start);
  EXPECT_EQ(procesos, 0);
}

TEST(Memory, DenseTableAppendsAndAHoleIsReused) {
  prepara();
  int32_t a = hijo_de(id_start), b = hijo_de(id_start);
  EXPECT_EQ(b, a + iloc_len);
  int32_t c = hijo_de(id_start);
  EXPECT_EQ(c, b + iloc_len);
  elimina_proceso(a);
  EXPECT_EQ(hijo_de(id_start), a);
  // Records are copies of the template with their own id; ids are odd.
  EXPECT_EQ(F(a, loc::id), a);
  EXPECT_EQ(F(a, loc::size), 100);
  EXPECT_EQ(a & 1, 1);
}

TEST(Memory, CloneCopiesTheWholeRecordAndLinksAsAYoungestChild) {
  prepara(0, 4);
  int32_t p = id_start;
  mem[p + loc::x] = 77;
  mem[p + loc::count + 3] = 5;  // a private word
  int32_t c = nuevo_proceso_clone(p);
  enlaza_proceso(c, p, false);
  EXPECT_EQ(F(c, loc::x), 77);
  EXPECT_EQ(F(c, loc::count + 3), 5);
  EXPECT_EQ(F(c, loc::id), c);
  EXPECT_EQ(F(c, loc::caller), 0);
  EXPECT_EQ(F(c, loc::father), p);
  EXPECT_EQ(F(p, loc::son), c);
}

TEST(Memory, ATableWithNoRoomLeftEndsTheProgram) {
  prepara(2);  // room for the root and two records
  hijo_de(id_start);
  EXPECT_EXIT(hijo_de(id_start), testing::ExitedWithCode(26), "");
}

// signal(p, 100..103) reaches every descendant however deep the family, and
// a family whose links the game made circular is walked once, not forever.
TEST(Scheduler, FamilySignalReachesAChainOfEightAndSurvivesCycles) {
  prepara();
  int32_t p[8];
  p[0] = hijo_de(id_start);
  for (int i = 1; i < 8; i++) p[i] = hijo_de(p[i - 1]);
  id = id_start;
  for (int32_t s : {102, 101, 103}) {
    llama(bi_signal, {p[0], s});
    for (int i = 0; i < 8; i++) EXPECT_EQ(F(p[i], loc::status), s - 99) << "signal " << s << ", depth " << i;
  }
  mem[p[7] + loc::son] = p[0];     // the deepest adopts the first
  mem[p[3] + loc::bigbro] = p[3];  // a record its own older brother
  llama(bi_signal, {p[0], 102});
  for (int i = 0; i < 8; i++) EXPECT_EQ(F(p[i], loc::status), ST_ASLEEP) << i;
  EXPECT_EQ(F(id_start, loc::status), ST_ALIVE);
}

TEST(Memory, ALivingIdIsOddInsideTheTableAndSelfNamed) {
  prepara();
  EXPECT_TRUE(es_id(id_start));
  EXPECT_FALSE(es_id(id_start + 1));
  EXPECT_FALSE(es_id(id_end + iloc_len));
  EXPECT_FALSE(es_id(1));
}

struct SizeCase {
  int32_t h3, h5, h6, h8;
  bool ok;
  int32_t iloc_len, imem_max;
};

TEST(Loader, MemorySizing) {
  const SizeCase cases[] = {
      {0, 0, 44, 4000, true, 44, 0x80000},              // small image, automatic: lower clamp
      {-5, 0, 44, 4000, true, 44, 0x80000},             // negative h3 is automatic too
      {0, 1, 44, 0x1FF000, true, 46, 0x200000},         // huge image: upper clamp
      {10, 1, 44, 4000, true, 46, 4000 + 11 * 46 + 2},  // odd record length rounded up
      {3, 0, 44, 4000, true, 44, 4000 + 4 * 44 + 2},
      {0, -1, 44, 4000, false, 0, 0},                   // negative private count
      {0, 0, 10, 4000, false, 0, 0},                    // fewer public words than predefined locals
      {0, 0, 44, 100, false, 0, 0},                     // image ends inside the predefined globals
      {0x7FFFFFFF, 0, 44, 4000, false, 0, 0},           // absurd process count
      {0, 0, 0x7FFFFFFF, 4000, false, 0, 0},            // absurd record
      {0, 0, 44, 0x200000, false, 0, 0},                // image larger than the automatic maximum
  };
  for (const auto &c : cases) {
    MemSizes s = calcula_tamanos(c.h3, c.h5, c.h6, c.h8);
    EXPECT_EQ(s.ok, c.ok) << "h3=" << c.h3 << " h5=" << c.h5 << " h6=" << c.h6 << " h8=" << c.h8;
    if (s.ok && c.ok) {
      EXPECT_EQ(s.iloc_len, c.iloc_len) << "h8=" << c.h8;
      EXPECT_EQ(s.imem_max, c.imem_max) << "h3=" << c.h3 << " h8=" << c.h8;
    }
  }
}

// Builds an image file: stub (byte 2 = selector), header, zlib stream of
// `words` as words 9 onward.
std::vector<uint8_t> imagen(uint8_t selector, std::vector<int32_t> h, const std::vector<int32_t> &words,
                            int stub_len = 602) {
  std::vector<uint8_t> out(static_cast<size_t>(stub_len), 0);
  out[2] = selector;
  if (h[9] < 0) h[9] = static_cast<int32_t>(words.size() * 4);
  for (int32_t v : h)
    for (int k = 0; k < 4; k++) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k)));
  uLongf zl = compressBound(words.size() * 4);
  std::vector<uint8_t> z(zl);
  compress(z.data(), &zl, reinterpret_cast<const Bytef *>(words.data()), words.size() * 4);
  out.insert(out.end(), z.begin(), z.begin() + static_cast<long>(zl));
  return out;
}

LoadResult carga(const std::vector<uint8_t> &bytes) {
  FILE *f = tmpfile();
  fwrite(bytes.data(), 1, bytes.size(), f);
  fflush(f);
  LoadResult r = cargar_imagen(f, 0, static_cast<long>(bytes.size()));
  fclose(f);
  return r;
}

std::vector<int32_t> cabecera(int32_t h0) { return {h0, CODE, TEMPLATE, 0, 0, 0, 44, 0, IMAGE_END, -1}; }
std::vector<int32_t> cuerpo() { return std::vector<int32_t>(IMAGE_END - 9, 0); }

TEST(Loader, HeaderFlagsAndFormat) {
  struct {
    int32_t h0;
    LoadResult r;
    bool ignore, demo_flag;
  } cases[] = {
      {0x601, LOAD_OK, true, true},      // flags 0x200 and 0x400, format 1
      {0x000, LOAD_OK, false, false},
      {0x080, LOAD_OK, false, false},    // trace request, kept and ignored
      {0x002, LOAD_REJECT, false, false},
      {0x1000, LOAD_REJECT, false, false},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(carga(imagen(0x6A, cabecera(c.h0), cuerpo())), c.r) << std::hex << c.h0;
    if (c.r == LOAD_OK) {
      EXPECT_EQ(ignore_errors, c.ignore);
      EXPECT_EQ(demo, c.demo_flag);
      EXPECT_LE(mem[0], 1);
    }
  }
}

TEST(Loader, StubSelectorChoosesTheStubLength) {
  EXPECT_EQ(carga(imagen(0x90, cabecera(0), cuerpo(), 11984)), LOAD_OK);
  EXPECT_EQ(carga(imagen(0x6A, cabecera(0), cuerpo())), LOAD_OK);
  EXPECT_EQ(carga(imagen('s', cabecera(0), cuerpo())), LOAD_REJECT);
}

TEST(Loader, InflatedDataLandsFromWordNineAndHeaderWordsStay) {
  auto w = cuerpo();
  w[CODE - 9] = 0x12345678;
  ASSERT_EQ(carga(imagen(0x6A, cabecera(1), w)), LOAD_OK);
  EXPECT_EQ(mem[CODE], 0x12345678);
  EXPECT_EQ(mem[8], IMAGE_END);
  EXPECT_EQ(static_cast<uint32_t>(mem[imem_max]), 0xDAD00402u);
  EXPECT_EQ(static_cast<uint32_t>(mem[imem_max + 3 * 258]), 0xDAD00402u);
  EXPECT_EQ(nullstring[2], imem_max + 2 * 258 + 1);
}

TEST(Loader, BadImagesAreRefused) {
  auto good = imagen(0x6A, cabecera(0), cuerpo());
  // Truncated anywhere: inside the stub, the header, the stream.
  for (size_t cut : {size_t{1}, size_t{300}, size_t{620}, good.size() - 5}) {
    std::vector<uint8_t> t(good.begin(), good.begin() + static_cast<long>(cut));
    EXPECT_EQ(carga(t), LOAD_REJECT) << "cut at " << cut;
  }
  auto h = cabecera(0);
  h[9] = (IMAGE_END - 9) * 4 + 4;  // stream shorter than h9
  EXPECT_EQ(carga(imagen(0x6A, h, cuerpo())), LOAD_REJECT);
  h = cabecera(0);
  h[9] = 16;  // stream longer than h9
  EXPECT_EQ(carga(imagen(0x6A, h, cuerpo())), LOAD_REJECT);
  h = cabecera(0);
  h[9] = 0x7FFFFFF0;  // h9 beyond the image
  EXPECT_EQ(carga(imagen(0x6A, h, cuerpo())), LOAD_REJECT);
  h = cabecera(0);
  h[2] = IMAGE_END - 10;  // template past the image end
  EXPECT_EQ(carga(imagen(0x6A, h, cuerpo())), LOAD_REJECT);
  h = cabecera(0);
  h[8] = -3;
  EXPECT_EQ(carga(imagen(0x6A, h, cuerpo())), LOAD_REJECT);
  auto junk = good;
  for (size_t i = 650; i < junk.size(); i++) junk[i] ^= 0x5A;  // corrupt stream
  EXPECT_EQ(carga(junk), LOAD_REJECT);
}

TEST(Loader, ArgumentsAreCopiedUpToTen) {
  prepara();
  std::vector<std::string> s;
  for (int i = 0; i < 12; i++) s.push_back("arg" + std::to_string(i));
  std::vector<char *> v;
  for (auto &x : s) v.push_back(x.data());
  copia_argumentos(12, v.data());
  EXPECT_EQ(mem[glob::argc], 10);
  for (int i = 0; i < 10; i++)
    EXPECT_STREQ(reinterpret_cast<char *>(memb) + mem[glob::argv + i] * 4, s[i].c_str());
  EXPECT_EQ(mem[glob::argv], imem_max + 1032);
  EXPECT_EQ(mem[glob::argv + 1], imem_max + 1032 + 2);  // "arg0" + zero = 5 bytes, two words
}

TEST(Loader, OverlongArgumentsAreCutToTheirArea) {
  prepara();
  std::string big(2000, 'x'), small = "ok";
  char *v[] = {big.data(), small.data()};
  copia_argumentos(2, v);
  const char *a0 = reinterpret_cast<char *>(memb) + mem[glob::argv] * 4;
  EXPECT_EQ(std::strlen(a0), 257u * 4 - 1);
  const char *a1 = reinterpret_cast<char *>(memb) + mem[glob::argv + 1] * 4;
  EXPECT_EQ(std::strlen(a1), 0u);  // no room left: empty, inside the area
  EXPECT_EQ(mem[glob::argv + 1], imem_max + 1032 + 257);
}

TEST(Startup, InitialisationLaysOutRootAndMainProcess) {
  prepara();
  EXPECT_EQ(id_init, IMAGE_END + 1);  // made odd
  EXPECT_EQ(id_start, id_init + iloc_len);
  EXPECT_EQ(F(id_init, loc::son), id_start);
  EXPECT_EQ(F(id_start, loc::father), id_init);
  EXPECT_EQ(F(id_start, loc::saved_ip), CODE);
  EXPECT_EQ(F(id_start, loc::box_x1), -1);
  EXPECT_EQ(procesos, 1);
  EXPECT_EQ(mem[glob::num_video_modes], 6);
  EXPECT_EQ(mem[glob::video_modes + 5 * 3 + 2], 376282);
  EXPECT_EQ(mem[glob::mouse + mouse_f::z], -512);
  EXPECT_EQ(mem[glob::scroll + 10 * 9 + 0], 512);
  EXPECT_EQ(mem[glob::m7 + 7 * 3 + 3], 64);
  EXPECT_EQ(cuad[3 * 64 + 10], 49);
}

// Every number 0..165 is listed once, in order, and is either handled by a
// function or explicitly without one (with a home file or "none").
TEST(Builtins, TableIsCompleteAndNamed) {
  int n = 0, handled = 0, without = 0;
#define COUNT_H(num, name, argc, file) { EXPECT_EQ(num, n++); handled++; }
#define COUNT_N(num, name, argc, file) { EXPECT_EQ(num, n++); without++; }
  DERAZ_BUILTINS(COUNT_H, COUNT_N)
#undef COUNT_H
#undef COUNT_N
  EXPECT_EQ(n, NUM_BUILTINS);
  EXPECT_EQ(handled + without, NUM_BUILTINS);
  for (int i = 0; i < NUM_BUILTINS; i++) {
    ASSERT_NE(builtins[i].file, nullptr) << i;
    if (builtins[i].handler) {
      EXPECT_STRNE(builtins[i].file, "none") << builtins[i].name;
    }
  }
  for (int i : {47, 79, 80, 132, 137}) {
    EXPECT_EQ(builtins[i].handler, nullptr) << builtins[i].name;
    EXPECT_STREQ(builtins[i].file, "none") << builtins[i].name;
  }
  EXPECT_STREQ(builtins[3].name, "load_fpg");
  EXPECT_STREQ(builtins[165].name, "force_pal");
  EXPECT_EQ(builtins[0].argc, 2);
}

TEST(Opcodes, TableMatchesTheInstructionWidths) {
  EXPECT_STREQ(opcode_info(0x101).name, "PUSH");  // only the low byte counts
  EXPECT_EQ(opcode_info(200).name, nullptr);
  EXPECT_EQ(opcode_info(OP_PUSH4).operands, 4);
  EXPECT_EQ(opcode_info(OP_PRIVATE).operands, 1);
  EXPECT_EQ(opcode_info(57).name, nullptr);
}


// ---------------------------------------------------------- message texts ---

std::string texto_num(int n) { return text[n] ? text[n] : "(none)"; }

void carga(const std::string &bloque) {
  carga_textos(reinterpret_cast<const uint8_t *>(bloque.data()), bloque.size());
}

TEST(Messages, NumbersQuotesEscapesAndComments) {
  struct Caso {
    std::string bloque;
    std::vector<std::pair<int, std::string>> textos;  // (number, text); "(none)" absent
  } casos[] = {
      {"10\"First\" \"Second\"", {{10, "First"}, {11, "Second"}, {12, "(none)"}, {0, "(none)"}}},
      {"300\"X\"", {{0, "X"}, {44, "(none)"}}},
      {"\"A\\\"B\"", {{0, "A\"B"}}},
      {"5\"A\\nB\"", {{5, "A\r\nB"}}},
      {"5\"A\\#B\\\\C\\qD\"", {{5, "A\rB\\CqD"}}},
      {"# 7\"no\"\r\n8\"yes\" # 9\"no\"", {{7, "(none)"}, {8, "yes"}, {9, "(none)"}}},
      {"3\"cut at the return\rno\"", {{3, "cut at the return"}, {4, ""}, {5, "(none)"}}},
      {"3\"to the end", {{3, "to the end"}}},
      {"3\"ends in a backslash\\", {{3, "ends in a backslash"}}},
      {"255\"a\" \"b\"", {{255, "a"}, {0, "b"}}},
      {"007\"x\" 99999999999999999999\"y\" 12,13:\"z\"", {{7, "x"}, {0, "y"}, {13, "z"}}},
      {"1\"\"2\"two\"", {{1, ""}, {2, "two"}}},
  };
  for (const Caso &c : casos) {
    carga(c.bloque);
    for (const auto &[n, t] : c.textos) EXPECT_EQ(texto_num(n), t) << c.bloque << " text " << n;
  }
  finaliza_textos();
  for (const char *t : text) ASSERT_EQ(t, nullptr);
}

TEST(Messages, ScrambledBlockReadsAsThePlainOne) {
  const std::string fuente = "# texts\n91\"DEMO\" \"next\"\n12 \"a\\\"b\"\n";
  std::vector<uint8_t> src(fuente.begin(), fuente.end());
  for (bool cifrado : {false, true}) {
    std::vector<uint8_t> b = kit::make_message_block(src, cifrado);
    ASSERT_EQ(b.size(), src.size() + 3 + (cifrado ? 8u : 4u)) << "a return before each of 3 line feeds";
    if (cifrado) {
      EXPECT_EQ(std::memcmp(b.data(), "Zk!", 4), 0);
      EXPECT_EQ(std::search(b.begin(), b.end(), src.begin() + 8, src.begin() + 20), b.end())
          << "the scrambled block does not show its texts";
    }
    carga_textos(b.data(), b.size() - 4);
    EXPECT_EQ(texto_num(91), "DEMO");
    EXPECT_EQ(texto_num(92), "next");
    EXPECT_EQ(texto_num(12), "a\"b");
  }
  // The keystream undoes itself.
  std::vector<uint8_t> x(src);
  coder(x.data(), static_cast<int32_t>(x.size()), "abcd");
  EXPECT_NE(x, src);
  coder(x.data(), static_cast<int32_t>(x.size()), "abcd");
  EXPECT_EQ(x, src);
  finaliza_textos();
}

// Writes bytes to a temporary file and returns its path.
std::string fichero(const std::string &nombre, const std::vector<uint8_t> &bytes) {
  std::string path = testing::TempDir() + nombre;
  FILE *f = std::fopen(path.c_str(), "wb");
  EXPECT_NE(f, nullptr);
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return path;
}

TEST(Messages, TheBlockAtTheEndOfAFile) {
  std::vector<uint8_t> ejecutable(1000, 0x90);
  const std::string fuente = "91\"DEMO VERSION\"";
  std::vector<uint8_t> b = kit::make_message_block({fuente.begin(), fuente.end()}, true);
  std::vector<uint8_t> con(ejecutable.size() + b.size(), 0x90);
  std::copy(b.begin(), b.end(), con.begin() + static_cast<long>(ejecutable.size()));
  inicializa_textos(fichero("with_texts", con).c_str());
  EXPECT_EQ(texto_num(91), "DEMO VERSION");

  // Lengths that do not fit, files too short, a missing file: no texts.
  struct Cola {
    std::vector<uint8_t> bytes;
    const char *que;
  } colas[] = {
      {{0xFF, 0xFF, 0xFF, 0xFF}, "negative length"},
      {{0xE9, 0x03, 0, 0}, "one byte longer than the file"},
      {{1, 2, 3, 4, 5, 6, 7, 8, 'D', 'X'}, "a DX trailer"},
  };
  for (const Cola &c : colas) {
    std::vector<uint8_t> f(997 + c.bytes.size(), 0x90);
    std::copy(c.bytes.begin(), c.bytes.end(), f.end() - static_cast<long>(c.bytes.size()));
    inicializa_textos(fichero("tail", f).c_str());
    for (const char *t : text) ASSERT_EQ(t, nullptr) << c.que;
  }
  inicializa_textos(fichero("tiny", {1, 0}).c_str());
  for (const char *t : text) ASSERT_EQ(t, nullptr);
  inicializa_textos((testing::TempDir() + "no such file").c_str());
  for (const char *t : text) ASSERT_EQ(t, nullptr);
  // A block of length 0 holds no texts and is no failure.
  inicializa_textos(fichero("empty_block", {'x', 0, 0, 0, 0}).c_str());
  for (const char *t : text) ASSERT_EQ(t, nullptr);
}

TEST(Messages, ThePlayerCarriesItsTextsAndABundledOneDoesNot) {
  const std::string player = DERAZ_BUILD_DIR "/deraz";
  inicializa_textos(player.c_str());
  EXPECT_EQ(texto_num(MENSAJE_DEMO), "DEMO VERSION");
  int n = 0;
  for (const char *t : text) n += t != nullptr;
  EXPECT_GT(n, 20);
  // A single-file game ends with the "DX" trailer after the block.
  std::vector<uint8_t> p, img, zip, juego;
  std::string err;
  ASSERT_TRUE(kit::read_file(player, p, err)) << err;
  ASSERT_TRUE(kit::read_file(DERAZ_BUILD_DIR "/programs/demo_text.img", img, err)) << err;
  ASSERT_TRUE(kit::make_zip("", zip, err)) << err;
  ASSERT_TRUE(kit::make_bundle(p, img, zip, juego, err)) << err;
  inicializa_textos(fichero("bundled", juego).c_str());
  for (const char *t : text) ASSERT_EQ(t, nullptr);
  finaliza_textos();
}

}  // namespace
