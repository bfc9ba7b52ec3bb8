// Resources: path variants, packfile and archive, directory masks, the file
// table and map codes, every loader's errors, PCX decoding, palette forcing,
// fonts, saving, and the toolkit's round trips. Files come from build/resdata,
// made by deraz-kit from tests/data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "builtins/builtins.h"
#include "core/builtin_decls.h"
#include "core/core.h"
#include "kit/bundle.h"
#include "kit/image.h"
#include "kit/png_io.h"
#include "kit/resfiles.h"
#include "platform/paths.h"
#include "resources/resources.h"
#include "video/video.h"

namespace fs = std::filesystem;

namespace {

// The data files are read from here; tests copy what they need into their own directory.
const std::string RES = DERAZ_BUILD_DIR "/resdata/";

// SetUp points en_termina at lanza, so whatever would end the program throws Fin instead, and
// error_de catches it.
struct Fin {};
void lanza(int) { throw Fin{}; }

// Runs `f` and returns the runtime error it raised (0 none); its result in *r.
int error_de(const std::function<int32_t()> &f, int32_t *r = nullptr) {
  testing::internal::CaptureStderr();
  try {
    int32_t v = f();
    if (r) *r = v;
  } catch (Fin &) {
  }
  std::string s = testing::internal::GetCapturedStderr();
  int n = 0;
  // Only the first "runtime error N" on stderr counts. When Fin cuts the call short, *r is left as
  // it was.
  const char *p = std::strstr(s.c_str(), "runtime error ");
  if (p) std::sscanf(p, "runtime error %d", &n);
  return n;
}

std::vector<uint8_t> lee(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  // Reads the whole file; a file that does not open reads as empty.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}
void escribe(const std::string &path, const std::vector<uint8_t> &b) {
  // Parent directories are created first, so paths such as "data/a.dat" can be written into a
  // fresh directory.
  if (fs::path(path).has_parent_path()) fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(b.data()), b.size());
}

// Each test runs in a fresh directory with clean tables and a black screen
// (so that taking a palette does not fade).
class Res : public testing::Test {
 protected:
  fs::path antes, dir;
  void SetUp() override {
    // 4096 words. Words 0..8 get 100..108, which firma folds into the packfile signature.
    ASSERT_TRUE(mem_alloc(4096));
    for (int i = 0; i < 9; i++) mem[i] = 100 + i;
    opt = Options{};
    opt.headless = opt.diagnostics = true;
    en_termina = lanza;
    v_function = 0;
    ignore_errors = false;
    nomitidos = 0;
    dacout_r = dacout_g = dacout_b = 64;
    std::memset(paleta, 0, sizeof paleta);
    palcrc = crc_paleta(paleta);
    inicia_graficos();
    antes = fs::current_path();
    // Named by process id and test name, so concurrent runs and different tests use different
    // directories; any leftover is removed first.
    dir = fs::temp_directory_path() / ("deraz_res_" + std::to_string(getpid()) + "_" +
                                       testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Every relative path in the tests resolves inside this directory.
    fs::current_path(dir);
  }
  // Releases loaded files, the packfile directory and the archive's temporary copies, then leaves
  // the directory before removing it.
  void TearDown() override {
    libera_recursos();
    std::free(packdir);
    packdir = nullptr;
    npackfiles = 0;
    packfile[0] = 0;
    datastartpos = 0;
    closefiles();
    en_termina = nullptr;
    fs::current_path(antes);
    fs::remove_all(dir);
    mem_free();
  }
  // Copies a data file into the test's directory under the given name.
  void copia(const std::string &from, const std::string &to) { escribe(to, lee(RES + from)); }
};

// ---------------------------------------------------------- data files ---

TEST_F(Res, PathVariantsFindTheFileWhereverItsNameIsSpelled) {
  struct Caso {
    const char *en_disco, *pedido, *full;  // full: "" when nothing opens
  } casos[] = {
      {"fpg/hero.fpg", "GFX\\HERO.FPG", "fpg/hero.fpg"},  // step 8
      {"FPG/HERO.FPG", "hero.fpg", "FPG/HERO.FPG"},      // step 3
      {"gfx/hero.fpg", "gfx/hero.fpg", "gfx/hero.fpg"},  // as passed
      {"HERO.FPG", "data/hero.fpg", "HERO.FPG"},         // step 5
      {"README", "readme", "README"},                    // no extension: upper case
      {"sub/readme", "readme", ""},                      // no extension: no directory tried
      {"Fpg/Hero.Fpg", "hero.fpg", "Fpg/Hero.Fpg"},      // case-blind search
  };
  // Each case starts from an empty directory, so only its one spelling is on disk.
  for (const Caso &c : casos) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    escribe(c.en_disco, {1, 2, 3});
    char nombre[64];
    // qor_open_file takes a writable char array, so the name is copied first.
    std::snprintf(nombre, sizeof nombre, "%s", c.pedido);
    testing::internal::CaptureStdout();
    FILE *f = qor_open_file(nombre);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(f != nullptr, *c.full != 0) << c.pedido;
    // full holds the path that opened, or "" when nothing did.
    EXPECT_STREQ(full, c.full) << c.pedido;
    if (f) std::fclose(f);
  }
}

TEST_F(Res, SplitPathAndMaskRules) {
  struct Par {
    const char *path, *dir, *name, *ext;
  } partes[] = {{"a.b.c", "", "a", ".b.c"}, {"gfx/hero.fpg", "gfx/", "hero", ".fpg"}, {"readme", "", "readme", ""},
                {"/x/y/", "/x/y/", "", ""}};
  for (const Par &p : partes) {
    char d[MAX_PATH_LEN], dd[MAX_PATH_LEN], n[MAX_PATH_LEN], x[MAX_PATH_LEN], joined[MAX_PATH_LEN];
    // _splitpath fills drive, directory, name and extension; the extension starts at the first
    // dot, so "a.b.c" is name "a" and extension ".b.c". _makepath joins the four back into the
    // same path.
    _splitpath(p.path, d, dd, n, x);
    EXPECT_STREQ(d, "");
    EXPECT_STREQ(dd, p.dir);
    EXPECT_STREQ(n, p.name);
    EXPECT_STREQ(x, p.ext);
    _makepath(joined, d, dd, n, x);
    EXPECT_STREQ(joined, p.path);
  }
  struct Mask {
    const char *mask, *name;
    bool match;
  } masks[] = {{"*.txt", "notes.txt", true}, {"*.txt", "a.txt", true},  {"*.txt", "mytxt", true},
               {"*.txt", "tx", false},       {"*.txt", "a.doc", false}, {"*", "anything", true},
               {"*.*", "a.b", true},         {"*.*", ".profile", false}, {"*.*", "noext", false},
               {"abc", "abc", true},         {"abc", "abcd", false}};
  // The expected results are the matcher's rules as they stand: "*.txt" also accepts "mytxt",
  // while "*.*" rejects both ".profile" and "noext".
  for (const Mask &m : masks) EXPECT_EQ(mascara_coincide(m.mask, m.name), m.match) << m.mask << " " << m.name;

  for (const char *n : {"A.TXT", "notes.txt", "mytxt", "tx", "b.doc"}) escribe(n, {0});
  fs::create_directories("sub.txt");
  // Collects every name _dos_findfirst and then _dos_findnext return, until one gives non-zero.
  auto lista = [](const char *mask, unsigned attr) {
    std::set<std::string> s;
    find_t r{};
    for (unsigned k = _dos_findfirst(mask, attr, &r); k == 0; k = _dos_findnext(&r)) s.insert(r.name);
    return s;
  };
  // With attribute 0 the mask matches regardless of case, and the directory sub.txt is left out.
  EXPECT_EQ(lista("*.TXT", 0), (std::set<std::string>{"A.TXT", "mytxt", "notes.txt"}));
  // Attribute 0x10 lists directories only: ".." and sub.txt, without the files.
  EXPECT_EQ(lista("*.*", 0x10), (std::set<std::string>{"..", "sub.txt"}));
  // Attribute 0x02 matches nothing here.
  EXPECT_EQ(lista("*", 0x02), std::set<std::string>{});
}

TEST_F(Res, DriveAndDirectoryChanges) {
  const fs::path raiz = fs::canonical(dir);
  auto aqui = [&] { return fs::current_path().lexically_relative(raiz).generic_string(); };
  // Drive letters are directories named "C:" and "@:" inside the test directory.
  fs::create_directories("C:/sub");
  fs::create_directories("@:");
  unsigned total = 0;
  // Drive 3 is "C:", and total reports 26 drives.
  _dos_setdrive(3, &total);
  EXPECT_EQ(total, 26u);
  EXPECT_EQ(aqui(), "C:");
  // An empty name, a missing directory and null all return 0 and leave the directory unchanged.
  for (const char *p : {"", "missing", static_cast<const char *>(nullptr)}) {
    EXPECT_EQ(_chdir(p), 0);
    EXPECT_EQ(aqui(), "C:") << (p ? p : "null");
  }
  EXPECT_EQ(_chdir("sub"), 0);
  EXPECT_EQ(aqui(), "C:/sub");
  // Going two levels up returns to the test directory.
  EXPECT_EQ(_chdir("../.."), 0);
  // Only 1..26 name a drive letter: 0 would be "@:" and 259 would wrap round to "C:".
  for (unsigned d : {0u, 27u, 259u}) {
    _dos_setdrive(d, nullptr);
    EXPECT_EQ(aqui(), ".") << d;
  }
}

// A packfile of the given files bound to `sig`, written as "game.dat".
void empaqueta(const std::vector<std::pair<std::string, std::vector<uint8_t>>> &files, uint32_t sig) {
  std::vector<uint8_t> out;
  std::string err;
  // ASSERT_TRUE fails the test from inside this void helper.
  ASSERT_TRUE(kit::make_pack(files, sig, out, err)) << err;
  escribe("game.dat", out);
}
uint32_t firma() {
  uint32_t s = 0;
  // Shifts left and xors in words 0..8 in order; packfiles are made with this value, or with it
  // altered so that they are refused.
  for (int i = 0; i <= 8; i++) s = (s << 1) ^ static_cast<uint32_t>(mem[i]);
  return s;
}

TEST_F(Res, PackfileWinsOverTheDiskUntilItsEntryIsDeleted) {
  const std::vector<uint8_t> empaquetado(3000, 7), en_disco = {9, 9};
  // The packfile holds two entries, and the same graphic is also on disk under fpg/ with other
  // bytes.
  empaqueta({{"OTHER.TXT", {1}}, {"hero.fpg", empaquetado}}, firma());
  escribe("fpg/hero.fpg", en_disco);
  busca_packfile();
  ASSERT_EQ(npackfiles, 2);
  char n[] = "GFX\\HERO.FPG";
  // The entry's size is returned, the name's backslash becomes a slash, and packptr holds the
  // bytes, which the caller frees.
  ASSERT_EQ(read_packfile(n), 3000);
  EXPECT_STREQ(n, "GFX/HERO.FPG");
  EXPECT_EQ(std::vector<uint8_t>(packptr, packptr + 3000), empaquetado);
  std::free(packptr);
  // Deleted under a different spelling, lower case with a directory, yet read_packfile no longer
  // finds the entry.
  packfile_del("gfx/hero.fpg");
  char m[] = "hero.fpg";
  EXPECT_EQ(read_packfile(m), -1);
  // The deletion was written through: a new search no longer sees it.
  busca_packfile();
  EXPECT_EQ(read_packfile(m), -1);
  char o[] = "other.txt";
  EXPECT_EQ(read_packfile(o), 1);
  std::free(packptr);
  // With the entry gone the disk file opens, and its first byte is 9.
  FILE *f = qor_open_file(m);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fgetc(f), 9);
  std::fclose(f);
}

TEST_F(Res, PackfileOfAnotherImageIsIgnoredAndLyingEntriesAreRefused) {
  // A signature that differs in one bit makes the whole packfile ignored.
  empaqueta({{"HERO.FPG", {1, 2}}}, firma() ^ 1);
  busca_packfile();
  EXPECT_EQ(npackfiles, 0);

  empaqueta({{"HERO.FPG", lee(RES + "hero.fpg")}}, firma());
  std::vector<uint8_t> b = lee("game.dat");
  b[24 + 16] = 0xF0;  // offset far past the end of the file
  escribe("game.dat", b);
  busca_packfile();
  ASSERT_EQ(npackfiles, 1);
  // The error depends on the lie: offsets or lengths the file cannot supply give 200, and a stream
  // that fails to expand gives 100.
  EXPECT_EQ(error_de([] { return carga_fpg("hero.fpg"); }), 200);
  b = lee(RES + "hero.fpg");
  empaqueta({{"HERO.FPG", b}}, firma());
  std::vector<uint8_t> p = lee("game.dat");
  p[24 + 24] += 1;  // one byte more than the stream gives
  escribe("game.dat", p);
  busca_packfile();
  EXPECT_EQ(error_de([] { return carga_fpg("hero.fpg"); }), 200);
  p[24 + 24] -= 1;
  p[p.size() - 5] ^= 0xFF;  // damaged stream
  escribe("game.dat", p);
  EXPECT_EQ(error_de([] { return carga_fpg("hero.fpg"); }), 100);
}

TEST_F(Res, ArchiveFilesAreHandedOutThroughTemporaryFiles) {
  escribe("zipsrc/FPG/HERO.FPG", lee(RES + "hero.fpg"));
  escribe("zipsrc/font.fnt", lee(RES + "font.fnt"));
  std::vector<uint8_t> z;
  std::string err;
  // The archive holds FPG/HERO.FPG and font.fnt; the source directory is then removed so that only
  // the archive can supply them.
  ASSERT_TRUE(kit::make_zip("zipsrc", z, err)) << err;
  fs::remove_all("zipsrc");
  escribe("data.qor", z);
  testing::internal::CaptureStdout();
  int32_t slot = -1, font = -1;
  EXPECT_EQ(error_de([] { return carga_fpg("GFX\\HERO.FPG"); }, &slot), 0);
  EXPECT_STREQ(full, "fpg/hero.fpg");  // the archive step leaves the last disk path
  EXPECT_EQ(error_de([] { return carga_fnt("FONT.FNT"); }, &font), 0);
  EXPECT_EQ(error_de([] { return carga_fpg("missing.fpg"); }), 105);
  const std::string salida = testing::internal::GetCapturedStdout();
  EXPECT_EQ(salida, "");  // standard output stays the game's users'
  EXPECT_EQ(slot, 0);
  EXPECT_EQ(font, 1);
  // Each file loaded from the archive is handed over as a temporary file, two here, and closefiles
  // deletes them.
  ASSERT_EQ(tmpcount, 2);
  std::string t = tmpnames[0];
  EXPECT_TRUE(fs::exists(t));
  closefiles();
  EXPECT_FALSE(fs::exists(t));
  // The lookup's trace, on stderr with --diagnostics only.
  for (bool diag : {true, false}) {
    opt.diagnostics = diag;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    char nombre[] = "GFX\\HERO.FPG";
    FILE *f = qor_open_file(nombre);
    const std::string out = testing::internal::GetCapturedStderr();
    const std::string salida_diag = testing::internal::GetCapturedStdout();
    EXPECT_EQ(salida_diag, "");
    ASSERT_NE(f, nullptr) << out;
    std::fclose(f);
    closefiles();
    if (!diag) {
      EXPECT_EQ(out, "");
      continue;
    }
    EXPECT_NE(out.find("qorz open file: [HERO.FPG]\nloaded zip: "), std::string::npos) << out;
    EXPECT_NE(out.find("Looking for HERO.FPG\nqorz open file: [fpg/hero.fpg]\nloaded zip: "), std::string::npos) << out;
    EXPECT_NE(out.find("Looking for fpg/hero.fpg\nFOUND IT!\nRead "), std::string::npos) << out;
    EXPECT_NE(out.find("zipptr "), std::string::npos);
  }
  opt.diagnostics = true;  // as the fixture set it
  // An archive entry whose data does not match its check is refused.
  const std::string nombre = "font.fnt";
  auto at = std::search(z.begin(), z.end(), nombre.begin(), nombre.end());
  ASSERT_NE(at, z.end());
  at[static_cast<long>(nombre.size()) + 20] ^= 0x55;
  escribe("data.qor", z);
  testing::internal::CaptureStdout();
  const int32_t error = error_de([] { return carga_fnt("zz/font.fnt"); });
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(error, 114);
}

// ------------------------------------------------------ the file table ---

TEST_F(Res, SlotZeroSharesItsTableWithMaps) {
  copia("hero.fpg", "hero.fpg");
  // Collections fill slots from 0, and the first map gets code 1000 and lives in slot 0's table.
  EXPECT_EQ(carga_fpg("hero.fpg"), 0);
  // The arguments are width, height, control point x and y, and fill colour: a 4x4 map of colour 7
  // with its one control point.
  int32_t m = nuevo_mapa(4, 4, 1, 1, 7);
  EXPECT_EQ(m, 1000);
  EXPECT_NE(busca_grafico(0, 1), nullptr);
  EXPECT_NE(busca_grafico(0, 999), nullptr);
  // Unloading collection 0 drops graphs 1..999 but keeps the map; a second unload of slot 0 is
  // error 109.
  EXPECT_EQ(descarga_fpg(0), 0);
  EXPECT_EQ(busca_grafico(0, 1), nullptr);
  uint8_t *r = busca_grafico(0, m);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(grf_pixels(r)[15], 7);
  EXPECT_EQ(res_lee32(r + grf::num_points), 1);
  EXPECT_EQ(error_de([] { return descarga_fpg(0); }), 109);
  EXPECT_EQ(carga_fpg("hero.fpg"), 0);  // slot 0 is free again
}

TEST_F(Res, SixtyFifthCollectionAndTheLookupErrors) {
  copia("hero.fpg", "hero.fpg");
  // The 64 slots fill in order; the 65th load is error 104.
  for (int i = 0; i < 64; i++) ASSERT_EQ(carga_fpg("hero.fpg"), i);
  EXPECT_EQ(error_de([] { return carga_fpg("hero.fpg"); }), 104);
  // Slot 5 is freed for the unloaded-file case.
  EXPECT_EQ(descarga_fpg(5), 0);
  struct Caso {
    int32_t file, graph, error;
  } casos[] = {{64, 1, 109}, {-1, 1, 109}, {1, 1000, 110}, {1, 0, 110}, {0, 2000, 110},
               {5, 1, 111},  {1, 3, 121},  {0, 1000, 121}, {1, 999, 0}};
  // The checks run in order: file range (109), graph range (110; 1..999, and up to 1999 for file
  // 0), loaded file (111), existing graph (121). Graph 999 exists in hero.fpg.
  for (const Caso &c : casos)
    EXPECT_EQ(error_de([&] { return lookup_graphic(c.file, c.graph) ? 1 : 0; }), c.error) << c.file << "," << c.graph;
  int32_t m = nuevo_mapa(1, 1, 0, 0, 0);
  EXPECT_EQ(error_de([&] { return lookup_graphic(0, m) ? 1 : 0; }), 0);  // graph 1000 of file 0 is the first map
}

TEST_F(Res, MapCodesAreHandedOutInRotation) {
  // After a is freed the next code is b + 1, then every code up to LAST_MAP, and only then the
  // freed a.
  int32_t a = nuevo_mapa(1, 1, 0, 0, 0), b = nuevo_mapa(1, 1, 0, 0, 0);
  descarga_mapa(a);
  EXPECT_EQ(nuevo_mapa(1, 1, 0, 0, 0), b + 1);  // not lowest-first
  for (int32_t c = b + 2; c <= LAST_MAP; c++) ASSERT_EQ(nuevo_mapa(1, 1, 0, 0, 0), c);
  EXPECT_EQ(nuevo_mapa(1, 1, 0, 0, 0), a);  // wraps round to the freed code
  // Error 100 once every map code is in use.
  EXPECT_EQ(error_de([] { return nuevo_mapa(1, 1, 0, 0, 0); }), 100);  // all 1000 codes in use
  // A code freed in the middle is handed out on the next allocation.
  descarga_mapa(1500);
  EXPECT_EQ(nuevo_mapa(1, 1, 0, 0, 0), 1500);
  descarga_mapa(5);  // not a map code: ignored
}

TEST_F(Res, NewMapChecksInOrder) {
  struct Caso {
    int32_t w, h, cx, cy, colour, error;
  } casos[] = {{10, 10, 10, 0, 3, 155},   {10, 10, 9, 9, 256, 154}, {0, 10, 20, 0, 300, 153},
               {32769, 1, 0, 0, 0, 153},  {10, 10, 0, -1, 0, 155},  {10, 10, 9, 9, 255, 0}};
  // Size is checked first: width 0 or 32769 gives 153 even with a bad colour and point. A colour
  // of 256 gives 154, a point outside the map 155, and colour 255 at (9, 9) in 10x10 passes.
  for (const Caso &c : casos) {
    int32_t r = -5;
    EXPECT_EQ(error_de([&] { return nuevo_mapa(c.w, c.h, c.cx, c.cy, c.colour); }, &r), c.error);
    if (!c.error) {
      // A new map's code is at least FIRST_MAP.
      EXPECT_GE(r, FIRST_MAP);
    }
  }
}

// --------------------------------------------------------- the formats ---

TEST_F(Res, EveryLoaderRefusesMissingForeignAndLyingFiles) {
  // The good format files; each bad file below is derived from one of them.
  std::vector<uint8_t> fpg = lee(RES + "hero.fpg"), map = lee(RES + "hero.map"), fnt = lee(RES + "font.fnt");
  ASSERT_GT(fpg.size(), 2000u);
  escribe("junk.bin", std::vector<uint8_t>(2000, 1));
  auto cortado = map;
  if (!cortado.empty()) cortado.pop_back();  // one pixel short
  escribe("short.map", cortado);
  auto fuera = fnt;
  res_pon32(fuera.data() + FNT_TABLE + 16 * 1 + 12, static_cast<int32_t>(fuera.size()) - 1);  // glyph past the end
  escribe("bad.fnt", fuera);
  struct Caso {
    std::function<int32_t()> f;
    int error;
  } casos[] = {
      {[] { return carga_fpg("none.fpg"); }, 105}, {[] { return carga_fpg("junk.bin"); }, 106},
      {[] { return carga_map("none.map"); }, 143}, {[] { return carga_map("junk.bin"); }, 144},
      {[] { return carga_map("short.map"); }, 144}, {[] { return carga_fnt("none.fnt"); }, 114},
      {[] { return carga_fnt("junk.bin"); }, 115}, {[] { return carga_fnt("bad.fnt"); }, 115},
      {[] { return carga_pal("none.pal"); }, 102}, {[] { return carga_pal("junk.bin"); }, 103},
  };
  // For each loader, a missing file and a file of the wrong kind give separate numbers, and a file
  // that lies about its contents gives the wrong-kind number.
  for (auto &c : casos) EXPECT_EQ(error_de(c.f), c.error);

  // The walk keeps the entries before the first one that lies.
  auto roto = fpg;
  // The second entry starts where the first ends: OWN_HEADER plus the first entry's recorded size.
  const size_t segunda = OWN_HEADER + res_lee32(fpg.data() + OWN_HEADER + grf::size);
  res_pon32(roto.data() + segunda + grf::size, 10);  // smaller than its own header
  escribe("broken.fpg", roto);
  int32_t s = carga_fpg("broken.fpg");
  EXPECT_NE(busca_grafico(s, 1), nullptr);
  EXPECT_EQ(busca_grafico(s, 2), nullptr);
  EXPECT_EQ(busca_grafico(s, 999), nullptr);
  roto = fpg;
  // A height of 100000 makes the second entry's pixels run past the end, so that entry is not
  // loaded.
  res_pon32(roto.data() + segunda + grf::height, 100000);  // pixels past the end
  escribe("broken.fpg", roto);
  s = carga_fpg("broken.fpg");
  EXPECT_EQ(busca_grafico(s, 2), nullptr);
  // A file that ends two bytes into the second entry: its code is never read.
  roto.assign(fpg.begin(), fpg.begin() + static_cast<std::ptrdiff_t>(segunda) + 2);
  escribe("broken.fpg", roto);
  s = carga_fpg("broken.fpg");
  EXPECT_NE(busca_grafico(s, 1), nullptr);
  EXPECT_EQ(busca_grafico(s, 2), nullptr);
}

// A PCX with the given header fields and raw data, palette of 4 * i.
std::vector<uint8_t> pcx(int w, int h, int bpl, int bits, int planes, const std::vector<uint8_t> &data) {
  // A PCX header: byte 0 is 10, then version 5 and encoding 1, the bits per pixel, the right and
  // bottom edges w - 1 and h - 1, the planes and the bytes per line. The data follow, then 0x0C
  // and a palette whose byte i is 4 * i.
  std::vector<uint8_t> b(PCX_HEADER, 0);
  b[0] = 10, b[1] = 5, b[2] = 1, b[3] = static_cast<uint8_t>(bits), b[65] = static_cast<uint8_t>(planes);
  b[8] = static_cast<uint8_t>(w - 1), b[10] = static_cast<uint8_t>(h - 1), b[66] = static_cast<uint8_t>(bpl);
  for (uint8_t v : data) b.push_back(v);
  b.push_back(0x0C);
  for (int i = 0; i < PAL_BYTES; i++) b.push_back(static_cast<uint8_t>(i * 4));
  return b;
}

TEST_F(Res, PcxDecodingRefusalsAndRowPadding) {
  // Width 3 with 4 bytes per line: the fourth byte of each row, 60 and 61, is padding and must not
  // reach the picture.
  escribe("pad.pcx", pcx(3, 2, 4, 8, 1, {1, 2, 3, 60, 4, 5, 6, 61}));
  escribe("bits4.pcx", pcx(3, 2, 4, 4, 1, {}));
  escribe("planes3.pcx", pcx(3, 2, 4, 8, 3, {}));
  // 0xFF has its top two bits set, a run of 63 copies of the next byte. Three such runs far exceed
  // the 6 pixels, and the decoder stops at the picture's end.
  escribe("liar.pcx", pcx(3, 2, 4, 8, 1, {0xFF, 9, 0xFF, 9, 0xFF, 9}));  // runs far past the picture
  int32_t code;
  ASSERT_EQ(error_de([] { return carga_map("pad.pcx"); }, &code), 0);
  uint8_t *r = busca_grafico(0, code);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(res_lee32(r + grf::width), 3);
  EXPECT_EQ(std::vector<uint8_t>(grf_pixels(r), grf_pixels(r) + 6), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
  // Palette byte 5 is 4 * 5 = 20, and shifted right by 2 it gives 5.
  EXPECT_EQ(paleta[5], 5);  // the PCX palette, shifted to 6 bits, was taken
  // 4 bits per pixel, or 3 planes, is refused by both the map loader and the palette loader.
  EXPECT_EQ(error_de([] { return carga_map("bits4.pcx"); }), 144);
  EXPECT_EQ(error_de([] { return carga_map("planes3.pcx"); }), 144);
  EXPECT_EQ(error_de([] { return carga_pal("bits4.pcx"); }), 103);
  EXPECT_EQ(error_de([] { return carga_pal("planes3.pcx"); }), 103);
  ASSERT_EQ(error_de([] { return carga_map("liar.pcx"); }, &code), 0);
  r = busca_grafico(0, code);
  EXPECT_EQ(std::vector<uint8_t>(grf_pixels(r), grf_pixels(r) + 6), std::vector<uint8_t>(6, 9));
}

TEST_F(Res, PcxWriterAndDecoderAgree) {
  const int w = 130, h = 5;
  std::vector<uint8_t> px(w * h);
  // The first 200 pixels form one long run, and the rest vary.
  for (int i = 0; i < w * h; i++) px[i] = static_cast<uint8_t>(i < 200 ? 200 : (i * 37) % 256);  // long runs and > 63
  uint8_t pal[PAL_BYTES];
  for (int i = 0; i < PAL_BYTES; i++) pal[i] = static_cast<uint8_t>((i * 7) % 64);
  FILE *f = std::fopen("rt.pcx", "wb");
  ASSERT_EQ(graba_PCX(px.data(), w, h, f, pal), 0);
  std::fclose(f);
  std::vector<uint8_t> b = lee("rt.pcx"), out(w * h);
  paleta_cargada = 1;
  ASSERT_TRUE(descomprime_PCX(b.data(), static_cast<int32_t>(b.size()), out.data()));
  EXPECT_EQ(out, px);
  // pcxdac holds the palette decoded from the file.
  EXPECT_EQ(std::memcmp(pcxdac, pal, PAL_BYTES), 0);
}

TEST_F(Res, ForcedPaletteRemapsLaterFilesAndRefusesLoadPal) {
  copia("game.pal", "game.pal");
  copia("other.fpg", "other.fpg");
  // Without forcing, a collection with another palette keeps its indices.
  ASSERT_EQ(carga_pal("game.pal"), 1);
  int32_t s = carga_fpg("other.fpg");
  // Without forcing, pixel value 1 stays 1.
  EXPECT_EQ(grf_pixels(busca_grafico(s, 1))[0], 1);
  // Forcing the game palette makes later loads remap their pixels to it.
  EXPECT_EQ(fuerza_paleta("game.pal"), 1);
  EXPECT_EQ(adaptar_paleta, 1);
  s = carga_fpg("other.fpg");
  const uint8_t *p = grf_pixels(busca_grafico(s, 1));
  // other.png's colour k is game colour 256 - k.
  for (int k = 1; k <= 64; k++) EXPECT_EQ(p[k - 1], 256 - k) << k;
  int32_t r = -1;
  // While a palette is forced, carga_pal fails with 183; turning forcing off with nullptr lets it
  // succeed again.
  EXPECT_EQ(error_de([] { return carga_pal("game.pal"); }, &r), 183);
  EXPECT_EQ(fuerza_paleta(nullptr), 0);
  EXPECT_EQ(carga_pal("game.pal"), 1);
}

TEST_F(Res, FontTablesAndFontSlots) {
  copia("font.fnt", "font.fnt");
  // Slot 0 holds the system font, so loaded fonts start at 1.
  EXPECT_EQ(carga_fnt("font.fnt"), 1);
  EXPECT_EQ(carga_fnt("font.fnt"), 2);
  // glyphs.png: character k (0..31, none where k % 7 == 3) is (k % 8) + 1 wide, rows 2..5.
  int suma = 0, n = 0;
  for (int k = 0; k < 32; k++)
    if (k % 7 != 3) suma += k % 8 + 1, n++;
  // The average width is the integer mean over the characters present, and the space is half of
  // that, truncated again.
  EXPECT_EQ(f_i[1].avg_width, suma / n);
  EXPECT_EQ(f_i[1].space_width, suma / n / 2);
  EXPECT_EQ(f_i[1].line_height, 6);
  EXPECT_STREQ(f_i[1].name, "font.fnt");
  EXPECT_EQ(f_i[1].file_len, static_cast<int32_t>(lee(RES + "font.fnt").size()));
  descarga_fnt(1);
  descarga_fnt(0);  // the system font is never unloaded
  EXPECT_EQ(carga_fnt("font.fnt"), 1);
  // After slot 1 is reused, slots 3 up to MAX_FONTS - 1 fill in turn; one more load is error 113.
  for (int i = 3; i < MAX_FONTS; i++) ASSERT_EQ(carga_fnt("font.fnt"), i);
  EXPECT_EQ(error_de([] { return carga_fnt("font.fnt"); }), 113);
}

TEST_F(Res, CheckpalFontRestoresAndRemapsGlyphs) {
  copia("font.fnt", "font.fnt");
  copia("other.fpg", "other.pal");  // a collection serves as a palette file
  int32_t f = carga_fnt("font.fnt");
  const std::vector<uint8_t> original = lee("font.fnt");
  ASSERT_EQ(fuerza_paleta("other.pal"), 1);
  // checkpal_font remaps the glyphs to the current palette and records its crc.
  checkpal_font(f);
  EXPECT_EQ(f_i[f].pixels_crc, palcrc);
  const uint8_t *g = fonts[f] + FNT_PIXELS;
  EXPECT_EQ(g[0], 256 - original[FNT_PIXELS]);  // game colour k is other colour 256 - k
  // Back to the file's own palette: the glyphs are read again.
  fuerza_paleta(nullptr);
  // The font file's own palette starts at byte 8; making it current again gives back the glyph
  // bytes exactly as the file holds them.
  std::memcpy(paleta, original.data() + 8, PAL_BYTES);
  palcrc = crc_paleta(paleta);
  checkpal_font(f);
  EXPECT_EQ(std::memcmp(fonts[f], original.data(), original.size()), 0);
}

TEST_F(Res, SavedMapsAndPicturesLoadBack) {
  copia("hero.fpg", "hero.fpg");
  carga_fpg("hero.fpg");
  fs::create_directories("pcx");
  fs::create_directories("dir.map");
  // No "out" directory exists, so the map is saved under its bare name, HERO.MAP.
  EXPECT_EQ(graba_grafico(0, 1, "out\\HERO.MAP", false), 1);
  EXPECT_STREQ(full, "HERO.MAP");
  EXPECT_EQ(graba_grafico(0, 1, "x/hero.pcx", true), 1);
  EXPECT_STREQ(full, "pcx/hero.pcx");  // the extension's directory when it exists
  const uint8_t *r = busca_grafico(0, 1);
  // Both saved files load back as 16x12 graphics with the original pixels.
  for (const char *n : {"HERO.MAP", "pcx/hero.pcx"}) {
    int32_t c = carga_map(n);
    const uint8_t *m = busca_grafico(0, c);
    ASSERT_NE(m, nullptr) << n;
    EXPECT_EQ(res_lee32(m + grf::width), 16);
    EXPECT_EQ(std::memcmp(grf_pixels(const_cast<uint8_t *>(m)), grf_pixels(const_cast<uint8_t *>(r)), 16 * 12), 0) << n;
  }
  // A directory in the way of the name fails with 123, and a missing graph with 121.
  EXPECT_EQ(error_de([] { return graba_grafico(0, 1, "dir.map", false); }), 123);
  EXPECT_EQ(error_de([] { return graba_grafico(0, 5, "a.map", false); }), 121);
}

// ----------------------------------------------------------- the toolkit ---

TEST_F(Res, ExtractedFilesBuildBackToTheSameBytes) {
  for (const char *n : {"hero.fpg", "hero.map", "hero.pcx", "game.pal", "font.fnt", "other.fpg"}) {
    std::vector<uint8_t> b = lee(RES + n), again;
    kit::ResFile r, back;
    std::string err;
    // Each file goes through decode, extract to a directory with a manifest, load_manifest and
    // encode, and must come back byte for byte.
    ASSERT_TRUE(kit::decode(b, r, err)) << n << ": " << err;
    ASSERT_TRUE(kit::extract(r, std::string("x_") + n, err)) << err;
    ASSERT_TRUE(kit::load_manifest(std::string("x_") + n + "/manifest.txt", r.kind, back, err)) << n << ": " << err;
    EXPECT_EQ(kit::encode(back), b) << n;
  }
}

// ------------------------------------------------------- other programs ---

// ImageMagick's own convert (a stand-in may shadow it on the PATH).
bool hay_imagemagick() {
  // The first line of the version output is checked for the program's name, so another program at
  // that path counts as absent.
  FILE *p = popen("/usr/bin/convert -version 2>/dev/null", "r");
  if (!p) return false;
  char linea[256] = {};
  bool ok = std::fgets(linea, sizeof linea, p) && std::strstr(linea, "ImageMagick");
  pclose(p);
  return ok;
}

// RGB (8-bit) of every pixel of a PNG, paletted or not.
std::vector<uint8_t> rgb_de(const kit::Picture &pic) {
  std::vector<uint8_t> o;
  for (int i = 0; i < pic.width * pic.height; i++)
    for (int k = 0; k < 3; k++)
      o.push_back(pic.paletted ? pic.palette[3 * pic.pixels[i] + k] : pic.pixels[4 * i + k]);
  return o;
}

TEST_F(Res, ImageMagickPcxFilesLoadAndOursReadBack) {
  if (!hay_imagemagick()) GTEST_SKIP() << "ImageMagick is not installed";
  const std::string png = DERAZ_TEST_DIR "/data/hero.png";
  kit::Picture hero;
  std::string err;
  ASSERT_TRUE(kit::read_png(png, hero, err)) << err;
  const std::vector<uint8_t> colores = rgb_de(hero);

  // A PCX written by ImageMagick shows the same colours once loaded.
  ASSERT_EQ(std::system(("/usr/bin/convert " + png + " -type Palette pcx:im.pcx").c_str()), 0);
  int32_t code;
  ASSERT_EQ(error_de([] { return carga_map("im.pcx"); }, &code), 0);
  const uint8_t *r = busca_grafico(0, code);
  ASSERT_EQ(res_lee32(r + grf::width), hero.width);
  const uint8_t *px = grf_pixels(const_cast<uint8_t *>(r));
  for (int i = 0; i < hero.width * hero.height; i++)
    for (int k = 0; k < 3; k++) ASSERT_EQ(paleta[3 * px[i] + k], colores[3 * i + k] >> 2) << "pixel " << i;

  // ImageMagick reads our PCX as the palette colours times 4.
  uint8_t pal[PAL_BYTES];
  for (int i = 0; i < PAL_BYTES; i++) pal[i] = kit::comp6(hero.palette[i]);
  FILE *f = std::fopen("ours.pcx", "wb");
  ASSERT_EQ(graba_PCX(hero.pixels.data(), hero.width, hero.height, f, pal), 0);
  std::fclose(f);
  ASSERT_EQ(std::system("/usr/bin/convert ours.pcx back.png"), 0);
  kit::Picture back;
  ASSERT_TRUE(kit::read_png("back.png", back, err)) << err;
  ASSERT_EQ(back.width, hero.width);
  const std::vector<uint8_t> leidos = rgb_de(back);
  // Written with 6-bit palette values, the PCX reads back as those values times 4.
  for (size_t i = 0; i < leidos.size(); i++) ASSERT_EQ(leidos[i], (colores[i] >> 2) * 4) << "byte " << i;
}

// ------------------------------------------------ encoding and compression ---

// A built-in called with arguments; strings go to word 3000 on.
struct Llamada {
  // Strings are stored from word 3000 up, clear of the words 2000..2015 that the encode test uses.
  int32_t libre = 3000;
  // Writes the length word, marked with STRING_MARK, at libre and the text with its NUL from the
  // next word on. For "key" the text starts at 3001 and the next string's mark goes at 3003.
  int32_t cad(const std::string &t) {
    const int32_t w = libre + 1;
    mem[w - 1] = static_cast<int32_t>(STRING_MARK | static_cast<uint32_t>(t.size()));
    std::memcpy(memb + static_cast<size_t>(w) * 4, t.c_str(), t.size() + 1);
    libre = w + static_cast<int32_t>(t.size() / 4) + 2;
    return w;
  }
  // Arguments go into pila from index 1 up with sp on the last, and builtin_argc gives their count
  // before the built-in runs.
  int32_t operator()(int32_t (*f)(), std::initializer_list<int32_t> args) {
    sp = 0;
    for (int32_t a : args) pila[++sp] = a;
    builtin_argc = static_cast<int32_t>(args.size());
    return f();
  }
};

std::vector<uint8_t> distintos(size_t n, uint8_t desde = 0) {
  std::vector<uint8_t> v(n);
  // Steps of 7 modulo 256, so none of the first 256 bytes repeats.
  for (size_t i = 0; i < n; i++) v[i] = static_cast<uint8_t>(desde + i * 7);
  return v;
}
bool con_firma(const std::vector<uint8_t> &b, const uint8_t (&f)[8]) {
  return b.size() >= 8 && std::memcmp(b.data(), f, 8) == 0;
}

TEST_F(Res, EncodeOfMemoryIsItsOwnInverse) {
  Llamada ll;
  // Word i holds the byte i in each of its four bytes.
  for (int i = 0; i < 16; i++) mem[2000 + i] = i * 0x01010101;
  std::vector<int32_t> antes(mem + 2000, mem + 2016);
  const int32_t k = ll.cad("secret");
  EXPECT_EQ(ll(bi_encode, {2000, 0, k}), 1);  // 0 words: nothing changes
  EXPECT_EQ(std::vector<int32_t>(mem + 2000, mem + 2016), antes);
  EXPECT_EQ(ll(bi_encode, {2000, 16, k}), 1);
  EXPECT_NE(std::vector<int32_t>(mem + 2000, mem + 2016), antes);
  // Encoding twice with the same size and key restores the words.
  EXPECT_EQ(ll(bi_encode, {2000, 16, k}), 1);
  EXPECT_EQ(std::vector<int32_t>(mem + 2000, mem + 2016), antes);
  // The size is part of the seed: 8 words then 16 do not cancel out.
  ll(bi_encode, {2000, 8, k});
  ll(bi_encode, {2000, 16, k});
  EXPECT_NE(std::vector<int32_t>(mem + 2000, mem + 2008), std::vector<int32_t>(antes.begin(), antes.begin() + 8));
  // A start of 0, a range running past imem_max, a negative count and a negative start all fail
  // with 182; with errors ignored the call returns 0 instead.
  for (auto [off, n] : {std::pair{0, 1}, {imem_max - 2, 3}, {2000, -1}, {-4, 2}}) {
    EXPECT_EQ(error_de([&] { return ll(bi_encode, {off, n, k}); }), 182) << off << "," << n;
    ignore_errors = true;
    EXPECT_EQ(ll(bi_encode, {off, n, k}), 0);
    ignore_errors = false;
  }
}

TEST_F(Res, KeystreamIsSeededByNumberAndKey) {
  // The first bytes of a few streams, as the files written with them hold them.
  auto flujo = [](int32_t n, const char *k) {
    init_rnd_coder(n, k);
    std::vector<int> v;
    for (int i = 0; i < 6; i++) v.push_back(rndb());
    return v;
  };
  // An empty key and no key give the same stream.
  EXPECT_EQ(flujo(1133, ""), flujo(1133, nullptr));
  EXPECT_NE(flujo(1133, "a"), flujo(1133, "b"));
  EXPECT_NE(flujo(1134, "a"), flujo(1133, "a"));
  // Only the first 127 key bytes count.
  const std::string largo(127, 'k');
  // Keys that differ only in byte 128 give the same stream; keys that differ in byte 127 do not.
  EXPECT_EQ(flujo(5, (largo + "x").c_str()), flujo(5, (largo + "y").c_str()));
  EXPECT_NE(flujo(5, largo.substr(0, 126).append("x").c_str()), flujo(5, largo.substr(0, 126).append("y").c_str()));
  // The game's random generator is not disturbed.
  init_rnd(42);
  const uint8_t a = rnd();
  init_rnd(42);
  // Drawing from the key stream between init_rnd(42) and rnd() leaves rnd's next value unchanged.
  flujo(9, "z");
  EXPECT_EQ(rnd(), a);
}

TEST_F(Res, EncodedFilesRoundTripAndAreNotEncodedTwice) {
  Llamada ll;
  const auto plano1 = distintos(300), plano2 = distintos(5, 3);
  escribe("data/a.dat", plano1);
  escribe("data/b.dat", plano2);
  escribe("data/c.txt", plano2);
  escribe("a.dat", plano2);
  // The mask's directory is spelled in capitals with a backslash, yet it matches data/.
  const int32_t mask = ll.cad("DATA\\*.dat"), k = ll.cad("key"), otra = ll.cad("other");
  EXPECT_EQ(ll(bi_encode_file, {mask, k}), 1);
  const auto cifrado1 = lee("data/a.dat");
  // 300 bytes become 308: an 8-byte signature, then the encoded bytes.
  ASSERT_EQ(cifrado1.size(), 308u);
  EXPECT_TRUE(con_firma(cifrado1, FIRMA_DJ));
  EXPECT_NE(std::vector<uint8_t>(cifrado1.begin() + 8, cifrado1.end()), plano1);
  EXPECT_EQ(lee("data/c.txt"), plano2);  // not matched by the mask
  EXPECT_EQ(lee("a.dat"), plano2);       // nor outside its directory
  // A second encoding leaves the files as they are.
  EXPECT_EQ(ll(bi_encode_file, {mask, k}), 1);
  EXPECT_EQ(lee("data/a.dat"), cifrado1);
  // Decoding with the same key restores every byte; nothing else is left.
  EXPECT_EQ(ll(bi_decode_file, {mask, k}), 1);
  EXPECT_EQ(lee("data/a.dat"), plano1);
  EXPECT_EQ(lee("data/b.dat"), plano2);
  std::set<std::string> hay;
  for (const auto &e : fs::directory_iterator("data")) hay.insert(e.path().filename().string());
  // No work file is left beside the three originals.
  EXPECT_EQ(hay, (std::set<std::string>{"a.dat", "b.dat", "c.txt"}));
  // Decoding plain files does nothing; another key gives other bytes, unsigned.
  EXPECT_EQ(ll(bi_decode_file, {mask, k}), 1);
  EXPECT_EQ(lee("data/a.dat"), plano1);
  ll(bi_encode_file, {mask, k});
  EXPECT_EQ(ll(bi_decode_file, {mask, otra}), 1);
  const auto mal = lee("data/a.dat");
  EXPECT_EQ(mal.size(), plano1.size());
  EXPECT_NE(mal, plano1);
  // With another key the bytes come out wrong, and no signature is left on the file.
  EXPECT_FALSE(con_firma(mal, FIRMA_DJ));
}

TEST_F(Res, CompressedFilesRoundTripWhenCompressionPays) {
  Llamada ll;
  std::vector<uint8_t> texto;
  for (int i = 0; i < 2000; i++) texto.push_back(static_cast<uint8_t>("repetitive text "[i % 16]));
  escribe("big.txt", texto);
  escribe("small.txt", distintos(20));
  const int32_t mask = ll.cad("*.txt");
  EXPECT_EQ(ll(bi_compress_file, {mask}), 1);
  const auto z = lee("big.txt");
  EXPECT_TRUE(con_firma(z, FIRMA_ZX));
  EXPECT_LT(z.size(), texto.size());
  // After the 8-byte signature, the original length 2000 is stored.
  EXPECT_EQ(res_lee32(z.data() + 8), 2000);
  EXPECT_EQ(lee("small.txt"), distintos(20));  // 20 distinct bytes do not shrink by 12
  EXPECT_EQ(ll(bi_compress_file, {mask}), 1);  // already compressed: left alone
  EXPECT_EQ(lee("big.txt"), z);
  EXPECT_EQ(ll(bi_uncompress_file, {mask}), 1);
  EXPECT_EQ(lee("big.txt"), texto);  // the length its header recorded
  EXPECT_EQ(lee("small.txt"), distintos(20));
  EXPECT_FALSE(fs::exists("bigZX!"));
}

TEST_F(Res, HostileCompressedFilesAreRefusedAndLeftWhole) {
  Llamada ll;
  std::string bueno;
  const std::string plano(500, 'q');
  // With true, comprime_datos builds a whole compressed file, header included, in bueno.
  ASSERT_EQ(comprime_datos(true, reinterpret_cast<const uint8_t *>(plano.data()), plano.size(), bueno), Cambio::HECHO);
  // A copy of bueno with its recorded length, at byte 8, replaced by n.
  auto con_largo = [&](int32_t n) {
    std::vector<uint8_t> v(bueno.begin(), bueno.end());
    res_pon32(v.data() + 8, n);
    return v;
  };
  std::vector<uint8_t> roto(bueno.begin(), bueno.end());
  roto[20] ^= 0x55;
  // The bad files: a huge length, a negative one, one more and one less than the 500 bytes, a
  // damaged byte in the stream, and the signature alone.
  const std::vector<std::vector<uint8_t>> malos = {
      con_largo(0x7FFFFFFF), con_largo(-1), con_largo(501), con_largo(499), roto,
      std::vector<uint8_t>(FIRMA_ZX, FIRMA_ZX + 8)};
  for (size_t i = 0; i < malos.size(); i++) {
    escribe("x.cmp", malos[i]);
    // A good file, y.cmp, is written next to each bad one.
    escribe("y.cmp", std::vector<uint8_t>(bueno.begin(), bueno.end()));
    EXPECT_EQ(error_de([&] { return ll(bi_uncompress_file, {ll.cad("x.cmp")}); }), 100) << i;
    EXPECT_EQ(lee("x.cmp"), malos[i]) << i;
    // Errors ignored: the bad file fails, the next one is still expanded.
    ignore_errors = true;
    // With errors ignored, the mask call returns 0 yet still expands y.cmp.
    EXPECT_EQ(ll(bi_uncompress_file, {ll.cad("*.cmp")}), 0) << i;
    ignore_errors = false;
    EXPECT_EQ(lee("x.cmp"), malos[i]) << i;
    EXPECT_EQ(lee("y.cmp"), std::vector<uint8_t>(plano.begin(), plano.end())) << i;
  }
}

TEST_F(Res, ReplacingAFileTouchesNothingButThatFile) {
  Llamada ll;
  const auto plano = distintos(64);
  // Where the replacement protocol could go astray: the extension-named
  // directory, a file of the same name in the working directory, a file
  // already called by the backup name, and a link to a file elsewhere.
  escribe("data/save.dat", plano);
  escribe("save.dat", {1, 2, 3});
  escribe("dat/save.dat", {4, 5, 6});
  escribe("data/savedj!", {7, 8, 9});
  escribe("outside/target.bin", {10, 11});
  // A link inside data pointing at a file outside it.
  fs::create_symlink(fs::absolute("outside/target.bin"), "data/link.dat");
  const int32_t k = ll.cad("k");
  EXPECT_EQ(ll(bi_encode_file, {ll.cad("data/*.dat"), k}), 1);
  EXPECT_TRUE(con_firma(lee("data/save.dat"), FIRMA_DJ));
  // None of the files outside data/, nor the file already holding the backup name, changes.
  EXPECT_EQ(lee("save.dat"), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(lee("dat/save.dat"), (std::vector<uint8_t>{4, 5, 6}));
  EXPECT_EQ(lee("data/savedj!"), (std::vector<uint8_t>{7, 8, 9}));
  EXPECT_EQ(lee("outside/target.bin"), (std::vector<uint8_t>{10, 11}));
  EXPECT_FALSE(fs::is_symlink("data/link.dat"));  // the link itself was replaced
  EXPECT_TRUE(con_firma(lee("data/link.dat"), FIRMA_DJ));
  // Decoding with the same key restores the plain bytes.
  EXPECT_EQ(ll(bi_decode_file, {ll.cad("data/*.dat"), k}), 1);
  EXPECT_EQ(lee("data/save.dat"), plano);
}

}  // namespace
