// The game's files: unit_size, save and load, the stream table and its
// errors, the directory listing and file information blocks, directory
// creation and removal, and that no written file is ever left half-written
// (a player killed during a large save). Every test works on real files in a
// fresh temporary directory.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>
#include <vector>

#include "builtins/builtins.h"
#include "core/builtin_decls.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t DATOS = 2000;   // game words the tests read and write
constexpr int32_t TEXTOS = 6000;  // where the tests put their strings

std::vector<uint8_t> lee(const fs::path &p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}
void escribe(const fs::path &p, const std::vector<uint8_t> &b) {
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char *>(b.data()), b.size());
}
std::vector<uint8_t> bytes(size_t n, uint8_t desde = 1) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; i++) v[i] = static_cast<uint8_t>(desde + i);
  return v;
}

class Ficheros : public testing::Test {
 protected:
  fs::path antes, dir;
  int32_t siguiente = TEXTOS;

  void SetUp() override {
    ASSERT_TRUE(mem_alloc(8192));
    opt = Options{};
    opt.headless = true;
    ignore_errors = false;
    nomitidos = 0;
    v_function = 0;
    inicia_ficheros();
    antes = fs::current_path();
    dir = fs::temp_directory_path() / ("deraz_files_" + std::to_string(getpid()) + "_" +
                                       testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
  }
  void TearDown() override {
    inicia_ficheros();
    fs::current_path(antes);
    fs::remove_all(dir);
    mem_free();
  }
  // A game string holding `s`; its text's word index.
  int32_t cad(const std::string &s) {
    int32_t w = siguiente + 1;
    mem[w - 1] = static_cast<int32_t>(STRING_MARK | static_cast<uint32_t>(s.size()));
    std::memcpy(memb + static_cast<size_t>(w) * 4, s.c_str(), s.size() + 1);
    siguiente = w + static_cast<int32_t>(s.size() / 4) + 2;
    return w;
  }
  std::string texto(int32_t w) { return reinterpret_cast<const char *>(memb) + static_cast<size_t>(w) * 4; }
  uint8_t *datos(int32_t word = DATOS) { return memb + static_cast<size_t>(word) * 4; }
  int32_t abre(const std::string &n, const std::string &m) { return llama(bi_fopen, {cad(n), cad(m)}); }
  int32_t fi(int32_t byte) {
    int32_t v;
    std::memcpy(&v, memb + static_cast<size_t>(glob::fileinfo) * 4 + byte, 4);
    return v;
  }
  std::string fi_texto(int32_t byte) {
    return reinterpret_cast<const char *>(memb) + static_cast<size_t>(glob::fileinfo) * 4 + byte;
  }
};

// ----------------------------------------------------------- unit_size ---

TEST_F(Ficheros, UnitSizeBelowOneCountsInBytesAndIsStoredBack) {
  escribe("in.bin", bytes(12));
  struct Caso {
    const char *que;
    std::function<int32_t()> llamada;
  };
  const int32_t h = abre("in.bin", "r+");
  ASSERT_EQ(h, 1);
  const Caso casos[] = {
      {"fread", [&] { return llama(bi_fread, {DATOS, 3, h}); }},
      {"fwrite", [&] { return llama(bi_fwrite, {DATOS, 3, h}); }},
      {"fseek", [&] { return llama(bi_fseek, {h, 5, 0}); }},
      {"ftell", [&] { return llama(bi_ftell, {h}); }},
      {"filelength", [&] { return llama(bi_filelength, {h}); }},
      {"save", [&] { return llama(bi_save, {cad("s.bin"), DATOS, 3}); }},
      {"load", [&] { return llama(bi_load, {cad("in.bin"), DATOS}); }},
      {"get_fileinfo", [&] { return llama(bi_get_fileinfo, {cad("in.bin")}); }},
  };
  for (int32_t u : {0, -7}) {
    for (const Caso &c : casos) {
      mem[glob::unit_size] = u;
      c.llamada();
      EXPECT_EQ(mem[glob::unit_size], 1) << c.que << " with unit_size " << u;
    }
  }
  // In bytes: 3 units are 3 bytes; the position and length are bytes too.
  mem[glob::unit_size] = 0;
  llama(bi_fseek, {h, 0, 0});
  std::memset(datos(), 0xEE, 8);
  EXPECT_EQ(llama(bi_fread, {DATOS, 3, h}), 1);
  EXPECT_EQ(std::vector<uint8_t>(datos(), datos() + 4), (std::vector<uint8_t>{1, 2, 3, 0xEE}));
  EXPECT_EQ(llama(bi_ftell, {h}), 3);
  EXPECT_EQ(llama(bi_filelength, {h}), 12);
  const int32_t s = cad("s.bin");
  EXPECT_EQ(llama(bi_save, {s, DATOS, 5}), s);
  EXPECT_EQ(lee("s.bin").size(), 5u);
}

// ------------------------------------------------------- save and load ---

TEST_F(Ficheros, SaveAndLoadWholeRanges) {
  mem[glob::unit_size] = 4;
  for (int i = 0; i < 10; i++) mem[DATOS + i] = 1000 + i;
  const int32_t n = cad("data/game.sav");
  EXPECT_EQ(llama(bi_save, {n, DATOS, 10}), n);
  // No "sav" directory: the file goes to the working directory by its name.
  EXPECT_EQ(lee("game.sav").size(), 40u);
  EXPECT_STREQ(full, "game.sav");
  std::memset(datos(3000), 0, 40);
  EXPECT_EQ(llama(bi_load, {n, 3000}), n);
  for (int i = 0; i < 10; i++) EXPECT_EQ(mem[3000 + i], 1000 + i);
  // An extension-named directory takes the file.
  fs::create_directories("sav");
  EXPECT_EQ(llama(bi_save, {n, DATOS, 2}), n);
  EXPECT_EQ(lee("sav/game.sav").size(), 8u);
  // A missing file is no error.
  EXPECT_EQ(error_de([&] { EXPECT_EQ(llama(bi_load, {cad("none.sav"), 3000}), 0); }), 0);
}

TEST_F(Ficheros, SaveAndLoadCheckTheirRanges) {
  mem[glob::unit_size] = 4;
  escribe("big.bin", std::vector<uint8_t>(400, 7));
  struct Caso {
    const char *que;
    std::function<int32_t()> llamada;
    int32_t error;
  } casos[] = {
      {"save to offset 5", [&] { return llama(bi_save, {cad("a"), 5, 1}); }, 122},
      {"save past imem_max", [&] { return llama(bi_save, {cad("a"), imem_max - 2, 3}); }, 122},
      {"save of negative count", [&] { return llama(bi_save, {cad("a"), DATOS, -1}); }, 122},
      {"load at 0", [&] { return llama(bi_load, {cad("big.bin"), 0}); }, 125},
      {"load past imem_max", [&] { return llama(bi_load, {cad("big.bin"), imem_max - 50}); }, 125},
      {"load at a negative offset", [&] { return llama(bi_load, {cad("big.bin"), -5}); }, 125},
  };
  for (const Caso &c : casos) {
    int32_t r = -1;
    EXPECT_EQ(error_de([&] { r = c.llamada(); }), c.error) << c.que;
    ignore_errors = true;
    EXPECT_EQ(c.llamada(), 0) << c.que;
    ignore_errors = false;
  }
  EXPECT_FALSE(fs::exists("a"));
  // Units larger than a word: the bytes, not the words, must fit.
  mem[glob::unit_size] = 1000;
  EXPECT_EQ(error_de([&] { llama(bi_save, {cad("a"), imem_max - 100, 1}); }), 122);
  const int32_t a = cad("a");
  EXPECT_EQ(llama(bi_save, {a, imem_max - 300, 1}), a);
  EXPECT_EQ(lee("a").size(), 1000u);
}

TEST_F(Ficheros, LoadReadsWholeWordsInWholeUnits) {
  // 10 bytes: 2 words; with units of 3 bytes, 2 units (6 bytes) are read.
  escribe("ten.bin", bytes(10));
  mem[glob::unit_size] = 3;
  std::memset(datos(), 0xEE, 12);
  EXPECT_NE(llama(bi_load, {cad("ten.bin"), DATOS}), 0);
  EXPECT_EQ(std::vector<uint8_t>(datos(), datos() + 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 0xEE, 0xEE}));
}

// ------------------------------------------------------------- streams ---

TEST_F(Ficheros, ModesAreCheckedCharacterByCharacter) {
  escribe("f.txt", bytes(4));
  const int32_t h = abre("f.txt", "rw+");
  EXPECT_EQ(h, 1);
  EXPECT_EQ(llama(bi_filelength, {h}), 4);  // no truncation: "rw+" reads and writes
  for (const char *m : {"x", "rb", "r w", "wt"}) {
    int32_t r = -1;
    EXPECT_EQ(error_de([&] { r = abre("g.txt", m); }), 166) << m;
    ignore_errors = true;
    EXPECT_EQ(abre("g.txt", m), 0) << m;
    ignore_errors = false;
  }
  EXPECT_FALSE(fs::exists("g.txt"));
  // Valid characters in an order no stream can have: nothing opens, no error.
  EXPECT_EQ(error_de([&] { EXPECT_EQ(abre("g.txt", "+w"), 0); }), 0);
  EXPECT_EQ(error_de([&] { EXPECT_EQ(abre("missing.txt", "r"), 0); }), 0);
}

TEST_F(Ficheros, The33rdStreamIsRefusedAndTheOthersStayOpen) {
  for (int k = 0; k < 32; k++) EXPECT_EQ(abre(std::to_string(k) + ".f", "w"), 2 * k + 1);
  int32_t r = -1;
  EXPECT_EQ(error_de([&] { r = abre("one_more", "w"); }), 169);
  for (int k = 0; k < 32; k++) EXPECT_EQ(error_de([&] { llama(bi_ftell, {2 * k + 1}); }), 0) << k;
  // The refused stream left nothing behind.
  EXPECT_EQ(error_de([&] { EXPECT_EQ(llama(bi_fclose, {0}), 0); }), 0);
  std::set<std::string> hay;
  for (const auto &e : fs::directory_iterator(".")) hay.insert(e.path().filename().string());
  EXPECT_EQ(hay.size(), 32u);
  EXPECT_FALSE(hay.count("one_more"));
  // After fclose(0) the lowest entry is free again.
  EXPECT_EQ(abre("again", "w"), 1);
}

TEST_F(Ficheros, FcloseOfEvenEmptyAndValidHandles) {
  EXPECT_EQ(error_de([&] { EXPECT_EQ(llama(bi_fclose, {2}), 0); }), 0);
  EXPECT_EQ(error_de([&] { EXPECT_EQ(llama(bi_fclose, {65}), 0); }), 0);
  EXPECT_EQ(error_de([&] { EXPECT_EQ(llama(bi_fclose, {-1}), 0); }), 0);
  int32_t r;
  EXPECT_EQ(error_de([&] { r = llama(bi_fclose, {3}); }), 170);
  EXPECT_EQ(abre("x", "w"), 1);
  EXPECT_EQ(llama(bi_fclose, {1}), 1);
  EXPECT_EQ(error_de([&] { r = llama(bi_fclose, {1}); }), 170);
  // Every stream built-in refuses a handle that is not open.
  for (auto f : {bi_ftell, bi_filelength}) EXPECT_EQ(error_de([&] { llama(f, {5}); }), 170);
  EXPECT_EQ(error_de([&] { llama(bi_fseek, {5, 0, 0}); }), 170);
  EXPECT_EQ(error_de([&] { llama(bi_fread, {DATOS, 1, 4}); }), 170);
  EXPECT_EQ(error_de([&] { llama(bi_fwrite, {DATOS, 1, 7}); }), 170);
}

TEST_F(Ficheros, FreadShortAndExact) {
  mem[glob::unit_size] = 4;
  escribe("ten", bytes(10));
  escribe("eight", bytes(8));
  int32_t h = abre("ten", "r");
  std::memset(datos(), 0xEE, 16);
  EXPECT_EQ(llama(bi_fread, {DATOS, 3, h}), 1);
  EXPECT_EQ(std::vector<uint8_t>(datos(), datos() + 13),
            (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0, 0xEE}));
  EXPECT_EQ(llama(bi_ftell, {h}), 3);  // 10 bytes in units of 4, rounded up
  h = abre("eight", "r");
  int32_t r = -1;
  EXPECT_EQ(error_de([&] { r = llama(bi_fread, {DATOS, 3, h}); }), 127);
  llama(bi_fseek, {h, 0, 0});
  ignore_errors = true;
  EXPECT_EQ(llama(bi_fread, {DATOS, 3, h}), 0);
  ignore_errors = false;
  // Ranges outside the game's memory.
  EXPECT_EQ(error_de([&] { llama(bi_fread, {imem_max - 2, 3, h}); }), 125);
  EXPECT_EQ(error_de([&] { llama(bi_fread, {0, 1, h}); }), 125);
  EXPECT_EQ(error_de([&] { llama(bi_fread, {DATOS, -1, h}); }), 125);
  EXPECT_EQ(error_de([&] { llama(bi_fwrite, {imem_max - 2, 3, h}); }), 122);
  mem[glob::unit_size] = 0x7FFFFFFF;
  EXPECT_EQ(error_de([&] { llama(bi_fread, {DATOS, 0x7FFFFFFF, h}); }), 125);
}

TEST_F(Ficheros, RangesInGameBlocksStayInTheirBlock) {
  mem[glob::unit_size] = 4;
  const int32_t a = llama(bi_malloc, {10}), b = llama(bi_malloc, {10});
  ASSERT_GT(a, imem_max);
  ASSERT_GT(b, a);
  for (int i = 0; i < 10; i++) mem[a + i] = 500 + i;
  int32_t h = abre("blk", "w");
  EXPECT_EQ(llama(bi_fwrite, {a, 10, h}), 1);
  EXPECT_EQ(llama(bi_fclose, {h}), 1);
  h = abre("blk", "r");
  EXPECT_EQ(llama(bi_fread, {b, 10, h}), 1);
  for (int i = 0; i < 10; i++) EXPECT_EQ(mem[b + i], 500 + i);
  llama(bi_fseek, {h, 0, 0});
  // One word past the block, or from one block into the next, is refused.
  EXPECT_EQ(error_de([&] { llama(bi_fread, {a, 11, h}); }), 125);
  EXPECT_EQ(error_de([&] { llama(bi_fread, {a + 5, b - a, h}); }), 125);
  EXPECT_EQ(error_de([&] { llama(bi_fwrite, {imem_max - 1, b - imem_max, h}); }), 122);
  const int32_t n = cad("blk");
  EXPECT_EQ(llama(bi_load, {n, b}), n);  // a whole block's worth
  EXPECT_EQ(mem[b + 9], 509);
}

TEST_F(Ficheros, SeekTellAndLengthInUnits) {
  mem[glob::unit_size] = 4;
  escribe("f", bytes(22));
  const int32_t h = abre("f", "r");
  EXPECT_EQ(llama(bi_filelength, {h}), 6);
  struct Caso {
    int32_t pos, origen, ftell;
  } casos[] = {{2, 0, 2}, {1, 1, 3}, {-1, 2, 5}, {0, 0, 0}, {1, 7, 0}};
  for (const Caso &c : casos) {
    EXPECT_EQ(llama(bi_fseek, {h, c.pos, c.origen}), 0);
    EXPECT_EQ(llama(bi_ftell, {h}), c.ftell) << c.pos << "," << c.origen;
  }
  // The length leaves the position where it was.
  llama(bi_fseek, {h, 1, 0});
  EXPECT_EQ(llama(bi_filelength, {h}), 6);
  EXPECT_EQ(llama(bi_ftell, {h}), 1);
}

TEST_F(Ficheros, WrittenStreamsReplaceTheirFileWhenClosed) {
  mem[glob::unit_size] = 1;
  escribe("f.dat", bytes(6, 100));
  std::memcpy(datos(), "hello", 5);
  int32_t h = abre("f.dat", "w");
  EXPECT_EQ(llama(bi_fwrite, {DATOS, 5, h}), 1);
  // Until the stream is closed the file keeps its old bytes.
  EXPECT_EQ(lee("f.dat"), bytes(6, 100));
  EXPECT_EQ(llama(bi_fclose, {h}), 1);
  EXPECT_EQ(lee("f.dat"), (std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}));
  // Appending keeps what was there; r+ writes over it in place.
  h = abre("f.dat", "a");
  EXPECT_EQ(llama(bi_fwrite, {DATOS, 2, h}), 1);
  EXPECT_EQ(llama(bi_fclose, {h}), 1);
  EXPECT_EQ(lee("f.dat"), (std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o', 'h', 'e'}));
  h = abre("f.dat", "r+");
  llama(bi_fseek, {h, 1, 0});
  EXPECT_EQ(llama(bi_fwrite, {DATOS, 2, h}), 1);
  EXPECT_EQ(llama(bi_fclose, {0}), 0);
  EXPECT_EQ(lee("f.dat"), (std::vector<uint8_t>{'h', 'h', 'e', 'l', 'o', 'h', 'e'}));
  // A stream written before the game changes directory still lands in its own.
  fs::create_directories("sub");
  h = abre("g.dat", "w");
  EXPECT_EQ(llama(bi_chdir, {cad("sub")}), 1);
  EXPECT_EQ(llama(bi_fwrite, {DATOS, 3, h}), 1);
  cierra_ficheros();
  fs::current_path(dir);
  EXPECT_EQ(lee("g.dat").size(), 3u);
  EXPECT_FALSE(fs::exists("sub/g.dat"));
  // No temporary is left anywhere.
  for (const auto &e : fs::recursive_directory_iterator("."))
    EXPECT_EQ(e.path().filename().string().find(".deraz-"), std::string::npos) << e.path();
}

TEST_F(Ficheros, FopenTriesItsPathsAndAnnouncesThemWithDiagnostics) {
  escribe("notes.txt", bytes(3));
  opt.diagnostics = true;
  testing::internal::CaptureStderr();
  const int32_t n = cad("docs\\NOTES.TXT");
  const int32_t h = llama(bi_fopen, {n, cad("r")});
  std::string err = testing::internal::GetCapturedStderr();
  opt.diagnostics = false;
  EXPECT_EQ(h, 1);
  EXPECT_STREQ(full, "notes.txt");
  EXPECT_EQ(texto(n), "docs/NOTES.TXT");  // back-slashes turned round in the game's string
  EXPECT_EQ(err,
            "Trying docs/NOTES.TXT,rb\nTrying TXT/docs/NOTES.TXT,rb\nTrying NOTES.TXT,rb\n"
            "Trying NOTES.TXT,rb\nTrying notes.txt,rb\nFound it notes.txt\n");
  // Without --diagnostics nothing is written; a failed search empties `full`.
  testing::internal::CaptureStderr();
  EXPECT_EQ(abre("none.txt", "r"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_STREQ(full, "");
}

// ----------------------------------------------------------- directory ---

TEST_F(Ficheros, DirinfoListsNamesInByteOrder) {
  for (const char *n : {"a.txt", "B.TXT", "c.doc", "_z.txt", "a_name_too_long.txt"}) escribe(n, {0});
  fs::create_directories("dir.txt");
  mem[glob::dirinfo + 1025] = 77;
  EXPECT_EQ(llama(bi_get_dirinfo, {cad("*.TXT"), 0}), 3);
  EXPECT_EQ(mem[glob::dirinfo], 3);
  std::vector<std::string> nombres;
  for (int i = 0; i < 3; i++) {
    const int32_t w = mem[glob::dirinfo + 1 + i];
    EXPECT_EQ(w, imem_max + FILENAMES_OFFSET + 4 * i);  // slot i holds the i-th name
    nombres.push_back(texto(w));
  }
  EXPECT_EQ(nombres, (std::vector<std::string>{"B.TXT", "_z.txt", "a.txt"}));
  EXPECT_EQ(mem[glob::dirinfo + 4], 0);
  EXPECT_EQ(mem[glob::dirinfo + 1025], 0);  // the whole block is cleared first
  // Directories only.
  EXPECT_EQ(llama(bi_get_dirinfo, {cad("*.*"), 0x10}), 2);
  EXPECT_EQ(texto(mem[glob::dirinfo + 1]), "..");
  EXPECT_EQ(texto(mem[glob::dirinfo + 2]), "dir.txt");
  // In another directory, with the game's back-slashes.
  escribe("sub/x.dat", {1});
  EXPECT_EQ(llama(bi_get_dirinfo, {cad("SUB\\*.dat"), 0}), 1);
  EXPECT_EQ(texto(mem[glob::dirinfo + 1]), "x.dat");
  EXPECT_EQ(llama(bi_get_dirinfo, {cad("*.none"), 0}), 0);
}

TEST_F(Ficheros, DirinfoKeepsAtMost1024Names) {
  for (int i = 0; i < 1030; i++) {
    char n[16];
    std::snprintf(n, sizeof n, "f%04d", i);
    std::ofstream(n).put('x');
  }
  EXPECT_EQ(llama(bi_get_dirinfo, {cad("*"), 0}), 1024);
  EXPECT_EQ(texto(mem[glob::dirinfo + 1]), "f0000");
  EXPECT_EQ(texto(mem[glob::dirinfo + 1024]), "f1023");
}

TEST_F(Ficheros, FileinfoGivesRealSizeDateAndAttribute) {
  escribe("data/save.dat", bytes(10));
  struct tm t {};
  t.tm_year = 2019 - 1900, t.tm_mon = 6, t.tm_mday = 14, t.tm_hour = 13, t.tm_min = 45, t.tm_sec = 31;
  t.tm_isdst = -1;
  utimbuf ut{std::mktime(&t), std::mktime(&t)};
  ASSERT_EQ(utime("data/save.dat", &ut), 0);
  mem[glob::unit_size] = 4;
  EXPECT_EQ(llama(bi_get_fileinfo, {cad("data\\save.dat")}), 1);
  EXPECT_EQ(fi_texto(fileinfo_f::path), "DATA/SAVE.DAT");
  EXPECT_EQ(fi(fileinfo_f::drive), 0);
  EXPECT_EQ(fi_texto(fileinfo_f::dir), "DATA/");
  EXPECT_EQ(fi_texto(fileinfo_f::name), "SAVE");
  EXPECT_EQ(fi_texto(fileinfo_f::ext), ".DAT");
  EXPECT_EQ(fi(fileinfo_f::size), 3);  // 10 bytes in units of 4
  EXPECT_EQ(fi(fileinfo_f::day), 14);
  EXPECT_EQ(fi(fileinfo_f::month), 7);
  EXPECT_EQ(fi(fileinfo_f::year), 2019);
  EXPECT_EQ(fi(fileinfo_f::hour), 13);
  EXPECT_EQ(fi(fileinfo_f::minute), 45);
  EXPECT_EQ(fi(fileinfo_f::second), 30);  // two-second steps
  EXPECT_EQ(fi(fileinfo_f::attrib), 0x20);
  // Directories are found too; a missing name is 0.
  EXPECT_EQ(llama(bi_get_fileinfo, {cad("DATA")}), 1);
  EXPECT_EQ(fi(fileinfo_f::attrib), 0x10);
  EXPECT_EQ(llama(bi_get_fileinfo, {cad("nothing.dat")}), 0);
  // A name longer than any path names nothing.
  const std::string largo(300, 'a');
  EXPECT_EQ(llama(bi_get_fileinfo, {cad(largo)}), 0);
}

TEST_F(Ficheros, MkdirMakesEveryParent) {
  EXPECT_EQ(llama(bi_mkdir, {cad("a/b/c/")}), 0);
  EXPECT_TRUE(fs::is_directory("a/b/c"));
  EXPECT_EQ(llama(bi_mkdir, {cad("x\\y")}), 0);
  EXPECT_TRUE(fs::is_directory("x/y"));
  EXPECT_EQ(llama(bi_mkdir, {cad("a/b/c")}), 0);  // already there: nothing happens
}

TEST_F(Ficheros, RemoveDeletesFilesThenEmptyDirectories) {
  for (const char *n : {"d/a.tmp", "d/b.tmp", "d/keep.txt", "d/full.tmp/inner", "top.tmp"}) escribe(n, {1});
  fs::create_directories("d/empty.tmp");
  EXPECT_EQ(llama(bi_remove, {cad("d/*.tmp")}), 0);
  EXPECT_FALSE(fs::exists("d/a.tmp"));
  EXPECT_FALSE(fs::exists("d/b.tmp"));
  EXPECT_FALSE(fs::exists("d/empty.tmp"));
  EXPECT_TRUE(fs::exists("d/keep.txt"));
  EXPECT_TRUE(fs::exists("d/full.tmp/inner"));  // a directory with files in it stays
  EXPECT_TRUE(fs::exists("top.tmp"));           // only the mask's own directory
  EXPECT_EQ(llama(bi_remove, {cad("*.*")}), 0);
  EXPECT_FALSE(fs::exists("top.tmp"));
  EXPECT_TRUE(fs::exists("d/keep.txt"));
}

TEST_F(Ficheros, ChdirAndSetdrive) {
  fs::create_directories("Sub/Deeper");
  EXPECT_EQ(llama(bi_chdir, {cad("sub\\deeper")}), 1);  // found whatever its letter case
  EXPECT_EQ(fs::current_path().filename(), "Deeper");
  EXPECT_EQ(llama(bi_chdir, {cad("missing")}), 0);
  EXPECT_EQ(llama(bi_chdir, {cad("../..")}), 1);
  EXPECT_EQ(llama(bi_setdrive, {3}), 0);
  EXPECT_EQ(llama(bi_memory_free, {}), 0);
  EXPECT_EQ(llama(bi_flush, {}), 0);
}

// ------------------------------------------------------- interruption ---

// The player saves a 2 MB range over and over ("forever" argument); it is
// killed at various moments and the file is then either the old one or one
// of the new ones, whole: its length exact and its first and last words equal.
TEST_F(Ficheros, APlayerKilledDuringALargeSaveLeavesAWholeFile) {
  const std::string player = DERAZ_BUILD_DIR "/deraz", img = DERAZ_BUILD_DIR "/programs/files_save_loop.img";
  ASSERT_TRUE(fs::exists(img));
  constexpr size_t PALABRAS = 524288 + 2;
  std::vector<uint8_t> viejo(PALABRAS * 4, 0);
  std::memset(viejo.data(), 0xFF, 4);
  std::memset(viejo.data() + viejo.size() - 4, 0xFF, 4);
  auto primera_palabra = [] {
    int32_t v = -1;
    std::ifstream("big.dat", std::ios::binary).read(reinterpret_cast<char *>(&v), 4);
    return v;
  };
  int nuevos = 0;
  for (int ronda = 0; ronda < 6; ronda++) {
    escribe("big.dat", viejo);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int nul = open("/dev/null", O_WRONLY);
      dup2(nul, 1), dup2(nul, 2);
      execl(player.c_str(), player.c_str(), "--headless", img.c_str(), "forever", static_cast<char *>(nullptr));
      _exit(127);
    }
    // Odd rounds kill early, even ones once some save has replaced the file.
    if (ronda % 2 == 0)
      for (int espera = 0; espera < 2000 && primera_palabra() == -1; espera++) usleep(5000);
    usleep(static_cast<useconds_t>(3000 + ronda * 7000));
    kill(pid, SIGKILL);
    int st;
    waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFSIGNALED(st)) << "the player ended by itself in round " << ronda;
    const std::vector<uint8_t> f = lee("big.dat");
    ASSERT_EQ(f.size(), PALABRAS * 4) << "round " << ronda;
    int32_t primero, ultimo;
    std::memcpy(&primero, f.data(), 4);
    std::memcpy(&ultimo, f.data() + f.size() - 4, 4);
    EXPECT_EQ(primero, ultimo) << "round " << ronda;
    if (primero != -1) nuevos++;
  }
  EXPECT_GT(nuevos, 0) << "no save finished before the kills";
}

}  // namespace
