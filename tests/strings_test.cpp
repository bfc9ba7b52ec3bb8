// String built-ins, sort, calculate and the game's memory blocks: capacities
// and their errors, the case tables, strdel's order, itoa's rotation, the
// expression grammar, sorting by an inconsistent order, malloc/free and the
// address check capar.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "builtins/builtins.h"
#include "core/core.h"
#include "core/cadenas.h"

#include "support.h"

#include "core/builtin_decls.h"

namespace {

// The tests below put strings, arrays and records from ZONA up to about ZONA + 1000 words, so they
// stay inside this free area.
constexpr int32_t ZONA = 200000;  // free words of the test memory, far from the records

// SetUp calls juego_de_prueba before every TEST_F of this fixture; the plain TEST cases for
// calculate do not use the fixture.
class Cadenas : public testing::Test {
 protected:
  void SetUp() override { juego_de_prueba(); }
};

// A string variable of capacity c (header word at w - 1) holding `txt`.
int32_t cadena(int32_t w, uint32_t c, const char *txt) {
  // The header word is STRING_MARK ORed with the capacity; for c = 9 it holds STRING_MARK | 9.
  mem[w - 1] = static_cast<int32_t>(STRING_MARK | c);
  // A capacity c holds c + 1 characters and a zero, so c + 2 bytes are cleared, rounded up to
  // whole words: for c = 9, (9 + 5) / 4 * 4 = 12 bytes, three words.
  std::memset(&mem[w], 0, (c + 2 + 3) / 4 * 4);
  // memb is the byte view of mem, so word w starts at byte w * 4; the copy includes the text's
  // zero.
  std::memcpy(&memb[static_cast<size_t>(w) * 4], txt, std::strlen(txt) + 1);
  return w;
}

// A plain text (no header) at word w.
int32_t literal(int32_t w, const char *txt) {
  std::memcpy(&memb[static_cast<size_t>(w) * 4], txt, std::strlen(txt) + 1);
  return w;
}

// Reads from byte w * 4 up to the first zero byte, wherever that lies.
std::string en(int32_t w) { return reinterpret_cast<const char *>(&memb[static_cast<size_t>(w) * 4]); }

// Capacity 9 takes 9 + 1 = 10 characters, so the 10-character text fits and the 11-character one
// raises 140.
TEST_F(Cadenas, CapacityNineTakesTenCharactersAndRefusesEleven) {
  int32_t s = cadena(ZONA, 9, "");
  int32_t diez = literal(ZONA + 100, "0123456789"), once = literal(ZONA + 110, "0123456789A");
  EXPECT_EQ(llama(bi_strcpy, {s, diez}), s);
  EXPECT_EQ(en(s), "0123456789");
  EXPECT_EQ(error_de([&] { llama(bi_strcpy, {s, once}); }), 140);
  EXPECT_EQ(en(s), "0123456789") << "a refused copy leaves the destination as it was";
  // strcat measures both texts against the same capacity.
  cadena(s, 9, "01234");
  EXPECT_EQ(llama(bi_strcat, {s, literal(ZONA + 120, "56789")}), s);
  EXPECT_EQ(en(s), "0123456789");
  // A small value such as 'x' is taken as one character, so 10 characters plus 1 exceed the 10
  // that capacity 9 holds.
  EXPECT_EQ(error_de([&] { llama(bi_strcat, {s, 'x'}); }), 140);
  EXPECT_EQ(en(s), "0123456789");
}

TEST_F(Cadenas, TableOfResults) {
  const int32_t hello = literal(ZONA, "hello"), lo = literal(ZONA + 10, "lo");
  const int32_t z = literal(ZONA + 20, "z"), vacia = literal(ZONA + 30, "");
  const int32_t abc = literal(ZONA + 40, "abc"), abd = literal(ZONA + 50, "abd");
  // f is a built-in that takes no C++ parameters; llama passes it the values in args, and que
  // labels a failing row.
  struct Caso {
    int32_t (*f)();
    std::initializer_list<int32_t> args;
    int32_t esperado;
    const char *que;
  } casos[] = {
      {bi_strchr, {hello, lo}, 2, "strchr: first of any of the bytes"},
      {bi_strstr, {hello, lo}, 3, "strstr: where the text occurs"},
      {bi_strstr, {hello, z}, -1, "strstr of a missing text"},
      {bi_strstr, {hello, 'z'}, -1, "strstr of a missing character"},
      {bi_strchr, {hello, 'l'}, 2, "strchr of a character"},
      {bi_strstr, {hello, 'o'}, 4, "strstr of a character"},
      {bi_strstr, {hello, vacia}, 0, "the empty text is found at once"},
      {bi_strchr, {hello, vacia}, -1, "no byte in an empty set"},
      {bi_strchr, {'x', 'x'}, 0, "a character searched as a string"},
      {bi_strlen, {hello}, 5, "strlen"},
      {bi_strlen, {65}, 1, "strlen of a character"},
      {bi_strlen, {vacia}, 0, "strlen of an empty text"},
      {bi_strcmp, {abc, abd}, -1, "strcmp below"},
      {bi_strcmp, {abd, abc}, 1, "strcmp above"},
      {bi_strcmp, {abc, abc}, 0, "strcmp equal"},
      {bi_strcmp, {'a', abc}, -1, "a character compares as a one-letter text"},
      {bi_char, {65}, 65, "char of a character"},
      {bi_char, {hello}, 'h', "char of a text"},
      {bi_strupr, {'a'}, 'A', "strupr of a character"},
      {bi_strupr, {0xA0}, 'A', "strupr of an accented a"},
      {bi_strupr, {0x82}, 0x82, "strupr leaves e-acute"},
      {bi_strupr, {'1'}, '1', "strupr of a digit"},
      {bi_strlwr, {'Q'}, 'q', "strlwr of a character"},
      {bi_strlwr, {0x8E}, 0x8E, "strlwr changes only A..Z"},
  };
  // Examples from the table: strchr of "lo" in "hello" stops at the first 'l' (index 2), while
  // strstr looks for the whole "lo" and finds it at 3.
  for (const Caso &c : casos) EXPECT_EQ(llama(c.f, c.args), c.esperado) << c.que;
}

TEST_F(Cadenas, CaseConversionInPlace) {
  // The bytes 0x82, 0xA0 and 0x98 are taken from the case table: strupr keeps 0x82 and turns 0xA0
  // and 0x98 into plain 'A' and 'Y'.
  const char texto[] = {'a', 'z', static_cast<char>(0x82), static_cast<char>(0xA0), static_cast<char>(0x98),
                        'Q', ' ', 0};
  int32_t s = literal(ZONA, texto);
  EXPECT_EQ(llama(bi_strupr, {s}), s);
  const uint8_t *b = &memb[static_cast<size_t>(s) * 4];
  const uint8_t esperado[] = {'A', 'Z', 0x82, 'A', 'Y', 'Q', ' ', 0};
  EXPECT_EQ(std::memcmp(b, esperado, sizeof esperado), 0);
  llama(bi_strlwr, {s});
  // The literal is split so that \x82 does not take the following 'a' as a further hex digit.
  // After strupr the accents are gone, so strlwr gives plain "ay", not the original bytes.
  EXPECT_EQ(en(s), std::string("az\x82" "ayq "));
}

TEST_F(Cadenas, StrcatOfACharacterAndOfItself) {
  int32_t s = cadena(ZONA, 20, "xy");
  llama(bi_strcat, {s, 65});
  EXPECT_EQ(en(s), "xyA");
  // Appending s to itself gives "xyAxyA", so the source is read as it stood before the append
  // began.
  llama(bi_strcat, {s, s});
  EXPECT_EQ(en(s), "xyAxyA");
  llama(bi_strcpy, {s, 'Q'});
  EXPECT_EQ(en(s), "Q");
  // This passes only if bytes 2 and 3, which held 'A' and 'x', are also cleared, with the first
  // byte of the byte view as the word's low byte.
  EXPECT_EQ(mem[s], 'Q') << "a character fills the first word";
}

TEST_F(Cadenas, StrsetFillsTheWholeCapacity) {
  int32_t s = cadena(ZONA, 5, "ab");
  // Clears bytes 4..7 so that byte 6, just past the c + 1 = 6 characters, starts at zero and any
  // stray write would show.
  mem[s + 1] = 0;
  llama(bi_strset, {s, '*'});
  EXPECT_EQ(en(s).substr(0, 6), "******");
  EXPECT_EQ(memb[static_cast<size_t>(s) * 4 + 6], 0) << "the byte after c + 1 is not written";
  // A text as the fill uses only its first character, '-'.
  llama(bi_strset, {s, literal(ZONA + 10, "-x")});
  EXPECT_EQ(en(s).substr(0, 6), "------");
}

TEST_F(Cadenas, StrdelOrderAndLimits) {
  struct Caso {
    const char *antes;
    int32_t b, e;
    const char *despues;
  } casos[] = {
      {"abc", -2, 1, "  ab"},     // end first: "ab", then two spaces before
      {"abcdef", 2, 1, "cde"},    // start first
      {"abc", 5, 0, ""},          // more than its length removes all
      {"abc", 0, 9, ""},
      {"abc", 1, -2, "bc  "},     // start first, then two spaces after
      {"abc", -1, -1, " abc "},
      {"abc", 0, 0, "abc"},
  };
  // Each case starts from a fresh capacity-20 string, so an earlier case cannot affect a later
  // one.
  for (const Caso &c : casos) {
    int32_t s = cadena(ZONA, 20, c.antes);
    EXPECT_EQ(llama(bi_strdel, {s, c.b, c.e}), s);
    EXPECT_EQ(en(s), c.despues) << c.antes << " " << c.b << " " << c.e;
  }
  // Capacity 4 holds 5 characters; three leading spaces on "abc" would make 6, so strdel raises
  // 140 and leaves the text as it was.
  int32_t s = cadena(ZONA, 4, "abc");
  EXPECT_EQ(error_de([&] { llama(bi_strdel, {s, -3, 0}); }), 140);
  EXPECT_EQ(en(s), "abc");
  // Removing more than the text has frees no room for the padding that
  // follows: the result would still be 100 characters.
  s = cadena(ZONA, 97, "abc");
  EXPECT_EQ(error_de([&] { llama(bi_strdel, {s, 5, -100}); }), 140);
  EXPECT_EQ(en(s), "abc");
}

TEST_F(Cadenas, DestinationsWithoutTheMarkRaise164) {
  int32_t sin_marca = literal(ZONA, "abc");
  // The word before the text is 12345, which lacks STRING_MARK, so it is no string header.
  mem[ZONA - 1] = 12345;
  const int32_t x = literal(ZONA + 10, "x");
  EXPECT_EQ(error_de([&] { llama(bi_strcpy, {sin_marca, x}); }), 164);
  EXPECT_EQ(error_de([&] { llama(bi_strcat, {sin_marca, x}); }), 164);
  EXPECT_EQ(error_de([&] { llama(bi_strset, {sin_marca, 'q'}); }), 164);
  EXPECT_EQ(error_de([&] { llama(bi_strdel, {sin_marca, 1, 1}); }), 164);
  // Error 164 also covers destinations that are no offset at all, such as a character value or a
  // negative number.
  EXPECT_EQ(error_de([&] { llama(bi_strcpy, {65, x}); }), 164) << "a character is no destination";
  EXPECT_EQ(error_de([&] { llama(bi_strcpy, {-5, x}); }), 164) << "nor an offset outside memory";
  EXPECT_EQ(en(sin_marca), "abc");
}

TEST_F(Cadenas, AHeaderNearTheEndOfMemoryIsBoundedByIt) {
  // A header that claims the largest capacity, two words before the end.
  const int32_t w = static_cast<int32_t>(mem_words) - 2;
  mem[w - 1] = static_cast<int32_t>(STRING_MARK | STRING_CAP_MASK);
  const int32_t largo = literal(ZONA, "0123456789");
  // Ten characters and their zero need 11 bytes, more than the 8 that memory leaves, even though
  // the header claims more.
  EXPECT_EQ(error_de([&] { llama(bi_strcpy, {w, largo}); }), 140);
  llama(bi_strset, {w, 'k'});
  // strset writes 7 'k's in bytes 0..6 and keeps byte 7 for the zero, so strlen reports 7.
  EXPECT_EQ(memb[static_cast<size_t>(w) * 4 + 6], 'k');
  EXPECT_EQ(memb[static_cast<size_t>(w) * 4 + 7], 0) << "the last byte stays for the zero";
  EXPECT_EQ(llama(bi_strlen, {w}), 7);
}

TEST_F(Cadenas, ItoaRotatesThroughFourTemporaryStrings) {
  int32_t r[5];
  // Converts -12 to -8; the fifth call gets the same buffer as the first and overwrites "-12" with
  // "-8".
  for (int i = 0; i < 5; i++) r[i] = llama(bi_itoa, {-12 + i});
  EXPECT_EQ(r[0], r[4]);
  for (int i = 1; i < 4; i++) EXPECT_NE(r[0], r[i]);
  EXPECT_EQ(en(r[4]), "-8");
  EXPECT_EQ(en(r[1]), "-11");
  // INT32_MIN has no positive counterpart, yet all of its digits are printed.
  EXPECT_EQ(en(llama(bi_itoa, {INT32_MIN})), "-2147483648");
}

// ------------------------------------------------------------- calculate --

int32_t calcula_texto(const std::string &s) {
  double v;
  // A failed parse gives 0, so in the tables below an error and a true result of 0 look alike.
  return calcula(reinterpret_cast<const uint8_t *>(s.data()), s.size(), v) ? trunca(v) : 0;
}

TEST(Calculate, TableOfResults) {
  struct Caso {
    const char *texto;
    int32_t esperado;
  } casos[] = {
      {"2+3*4", 14},          {"(2+3)*4", 20},         {"7 mod 3", 1},        {"-7 % 3", -1},
      {"1 << 4 or 1", 17},    {"2 and 3 or 4", 6},     {"sqrt 16 + 1", 5},    {"pi*1000", 3141},
      {"10/4", 2},            {"1/0", 0},              {"0x1F", 31},          {"3 <", 0},
      {"0x", 0},              {"3.", 0},               {".5*10", 5},          {"2.25*4", 9},
      {"0xff && 0x0F", 15},   {"1 || 6", 7},           {"5 ^^ 1", 4},         {"5 xor 1", 4},
      {"not 0", -1},          {"!5", -6},              {"--3", 3},            {"+++3", 3},
      {"-8 >> 1", -4},        {"1 << 33", 2},          {"PI*1000", 3141},     {"SQRT(9)", 3},
      {"sqrt -1", 0},         {"sqrt 2147483648", 0},  {"5 % 0", 0},          {"5 mod 0.5", 0},
      {"", 0},                {"()", 0},               {"(1", 0},             {"1)", 0},
      {"2 3", 0},             {"2pi", 0},              {"foo", 0},            {"1 + ", 0},
      {"-2147483648 mod -1", 0}, {"1e3", 0},           {"7/2*2", 7},          {"  12  ", 12},
      {"3000000000", INT32_MAX},  {"0-3000000000", INT32_MIN},
      {"abcdefghijklmnopqrstuvwxyzabcdefg", 0},  // a word of 33 letters
  };
  // Each failing row prints the expression it tried.
  for (const Caso &c : casos) EXPECT_EQ(calcula_texto(c.texto), c.esperado) << c.texto;
}

TEST(Calculate, SixtyFourItemsAndNoMore) {
  // 1+1+...+1 with k ones has 2k - 1 items.
  auto unos = [](int k) {
    // unos(k) has k ones and k - 1 plus signs; unos(32) has 63 items.
    std::string s = "1";
    for (int i = 1; i < k; i++) s += "+1";
    return s;
  };
  EXPECT_EQ(calcula_texto(unos(32)), 32) << "63 items";
  EXPECT_EQ(calcula_texto(unos(32) + "*1"), 0) << "65 items";
  // The leading minus negates only the first 1: -1 + 31 = 30.
  EXPECT_EQ(calcula_texto("-" + unos(32)), 30) << "the negation is the 64th item";
  EXPECT_EQ(calcula_texto("--" + unos(32)), 0) << "a second one is the 65th";
}

TEST(Calculate, DeepNestingIsAnErrorNotACrash) {
  // 200 levels of nesting still evaluate, while 100000 levels of parentheses, minus signs or open
  // brackets after sqrt make calcula fail and return 0.
  EXPECT_EQ(calcula_texto(std::string(200, '(') + "7" + std::string(200, ')')), 7);
  EXPECT_EQ(calcula_texto(std::string(100000, '(') + "7" + std::string(100000, ')')), 0);
  EXPECT_EQ(calcula_texto(std::string(100000, '-') + "7"), 0);
  EXPECT_EQ(calcula_texto("sqrt " + std::string(100000, '(')), 0);
}

TEST_F(Cadenas, CalculateReadsAGameString) {
  EXPECT_EQ(llama(bi_calculate, {literal(ZONA, "(2+3)*4")}), 20);
  // A character argument counts as the one-letter text "7".
  EXPECT_EQ(llama(bi_calculate, {'7'}), 7) << "a character is a one-letter text";
}

// ------------------------------------------------------------------ sort --

std::vector<int32_t> palabras(int32_t w, int n) { return std::vector<int32_t>(&mem[w], &mem[w] + n); }

// The arguments of sort are the array, the words per record, the record count, the key word, the
// kind and the order; kind 0 compares integer keys.
TEST_F(Cadenas, IntegerKeysByWrappingDifference) {
  // 2147483647 - -1 wraps to a negative difference: 2147483647 goes first.
  mem[ZONA] = 2147483647;
  mem[ZONA + 1] = -1;
  // 2147483647 - (-1) wraps to INT32_MIN, a negative difference, so 2147483647 is taken as the
  // smaller key.
  EXPECT_EQ(llama(bi_sort, {ZONA, 1, 2, 0, 0, 0}), ZONA);
  EXPECT_EQ(palabras(ZONA, 2), (std::vector<int32_t>{2147483647, -1}));
  // ... and so does -1 - 2147483647: the other order is as sorted.
  mem[ZONA] = -1;
  mem[ZONA + 1] = 2147483647;
  // -1 - 2147483647 also wraps to a negative value, so either order of this pair counts as sorted
  // and nothing moves.
  llama(bi_sort, {ZONA, 1, 2, 0, 0, 0});
  EXPECT_EQ(palabras(ZONA, 2), (std::vector<int32_t>{-1, 2147483647}));
  // Records of three words keyed by their middle word, descending.
  const int32_t r[] = {1, 5, 10, 2, 9, 20, 3, 7, 30};
  std::memcpy(&mem[ZONA], r, sizeof r);
  // Order 1 is descending, so records are ranked by their middle words 9, 7 and 5.
  llama(bi_sort, {ZONA, 3, 3, 1, 0, 1});
  EXPECT_EQ(palabras(ZONA, 9), (std::vector<int32_t>{2, 9, 20, 3, 7, 30, 1, 5, 10}));
}

TEST_F(Cadenas, AnInconsistentOrderStillEndsWithTheSameRecords) {
  // Keys that the wrapping difference cannot order: large positives and
  // negatives, each pair compared both ways.
  for (int n : {2, 3, 17, 100, 1000}) {
    std::vector<int32_t> v(n);
    uint32_t x = 12345u + n;
    for (int32_t &k : v) {
      // A small pseudo-random generator, mixed by the xor with a shift, gives keys spread over the
      // whole int32 range.
      x = x * 1103515245u + 12345u;
      k = static_cast<int32_t>(x ^ (x << 13));
    }
    // Every third key is set to INT32_MAX or INT32_MIN, chosen by the parity of i, so comparisons
    // wrap often.
    for (int i = 0; i < n; i += 3) v[i] = i & 1 ? INT32_MIN : INT32_MAX;
    std::memcpy(&mem[ZONA], v.data(), v.size() * 4);
    // Sorts ascending and then descending; only the set of records is checked, not their order.
    for (int32_t orden : {0, 1}) llama(bi_sort, {ZONA, 1, n, 0, 0, orden});
    std::vector<int32_t> despues = palabras(ZONA, n);
    std::sort(v.begin(), v.end());
    std::sort(despues.begin(), despues.end());
    EXPECT_EQ(despues, v) << n << " records";
  }
}

TEST_F(Cadenas, TextKeysInsideTheRecordAndThroughAPointer) {
  // Kind 1: records of two words, the text from word 0.
  const char *nombres[] = {"pear", "fig", "apple", "figs"};
  for (int i = 0; i < 4; i++) {
    // Clears both words of each record so that a name shorter than 8 bytes ends in a zero.
    mem[ZONA + 2 * i] = mem[ZONA + 2 * i + 1] = 0;
    std::memcpy(&memb[static_cast<size_t>(ZONA + 2 * i) * 4], nombres[i], std::strlen(nombres[i]));
  }
  llama(bi_sort, {ZONA, 2, 4, 0, 1, 0});
  std::vector<std::string> got;
  // substr(0, 8) keeps the read inside one record, since a text that fills the record has no zero.
  for (int i = 0; i < 4; i++) got.push_back(en(ZONA + 2 * i).substr(0, 8));
  EXPECT_EQ(got, (std::vector<std::string>{"apple", "fig", "figs", "pear"}));
  // A text that fills the record has no zero of its own: it ends with the record.
  std::memcpy(&memb[static_cast<size_t>(ZONA) * 4], "zzzzzzzz", 8);
  llama(bi_sort, {ZONA, 2, 4, 0, 1, 1});
  EXPECT_EQ(en(ZONA).substr(0, 8), "zzzzzzzz");
  EXPECT_EQ(en(ZONA + 2).substr(0, 4), "pear");

  // Kind 2: the key word points at a string.
  const int32_t b = literal(ZONA + 100, "b"), a = literal(ZONA + 110, "a"), c = literal(ZONA + 120, "c");
  const int32_t recs[] = {10, b, 20, c, 30, a};
  std::memcpy(&mem[ZONA], recs, sizeof recs);
  // Kind 2 compares the strings the key words point at: "a", "b", "c" ascending and the reverse
  // for order 1.
  llama(bi_sort, {ZONA, 2, 3, 1, 2, 0});
  EXPECT_EQ(palabras(ZONA, 6), (std::vector<int32_t>{30, a, 10, b, 20, c}));
  llama(bi_sort, {ZONA, 2, 3, 1, 2, 1});
  EXPECT_EQ(palabras(ZONA, 6), (std::vector<int32_t>{20, c, 10, b, 30, a}));
}

TEST_F(Cadenas, ShuffleAndTheCasesThatDoNothing) {
  std::vector<int32_t> v(64);
  for (int i = 0; i < 64; i++) v[i] = i;
  std::memcpy(&mem[ZONA], v.data(), v.size() * 4);
  // Unknown kinds, keys outside the record and short arrays leave it alone.
  for (auto args : {std::vector<int32_t>{ZONA, 1, 64, 0, 3, 1}, {ZONA, 1, 64, 1, 0, 0},
                    {ZONA, 1, 64, -1, 0, 0}, {ZONA, 0, 64, 0, 0, 0}, {ZONA, 1, 1, 0, 0, 1}}) {
    llama(bi_sort, {args[0], args[1], args[2], args[3], args[4], args[5]});
    EXPECT_EQ(palabras(ZONA, 64), v);
  }
  // A shuffle (any order of 2 or more, negative too) is a permutation,
  // repeatable from the same seed.
  init_rnd(7);
  // Order -1 shuffles even with kind 9, which otherwise leaves the array alone.
  llama(bi_sort, {ZONA, 1, 64, 0, 9, -1});
  std::vector<int32_t> a = palabras(ZONA, 64);
  EXPECT_NE(a, v);
  std::memcpy(&mem[ZONA], v.data(), v.size() * 4);
  init_rnd(7);
  // The same seed with order 2 gives the same permutation as order -1 did.
  llama(bi_sort, {ZONA, 1, 64, 0, 0, 2});
  EXPECT_EQ(palabras(ZONA, 64), a);
  std::sort(a.begin(), a.end());
  EXPECT_EQ(a, v);
}

// Five one-word records from mem_words - 4 reach one word past memory.
TEST_F(Cadenas, AnArrayBeyondMemoryEndsTheGame) {
  EXPECT_THROW(
      {
        en_termina = [](int) { throw FinDelJuego{}; };
        llama(bi_sort, {static_cast<int32_t>(mem_words) - 4, 1, 5, 0, 0, 0});
      },
      FinDelJuego);
  en_termina = nullptr;
}

// ---------------------------------------------------------------- blocks --

TEST_F(Cadenas, BlocksAreOddZeroedAndSeparate) {
  std::vector<int32_t> vivos;
  for (int32_t n : {1, 2, 7, 1000}) {
    int32_t p = llama(bi_malloc, {n});
    ASSERT_NE(p, 0);
    EXPECT_EQ(p & 1, 1) << "offsets are odd";
    EXPECT_GE(static_cast<uint32_t>(p), mem_words) << "blocks lie after the game's memory";
    // Each new block must start zeroed, even though earlier blocks were filled with -1.
    for (int32_t k = 0; k < n; k++) ASSERT_EQ(mem[p + k], 0);
    for (int32_t k = 0; k < n; k++) mem[p + k] = -1;
    for (int32_t q : vivos) {
      // busca_bloque gives q's entry in qormalloc, whose end bounds that block.
      int kq = busca_bloque(static_cast<uint32_t>(q));
      EXPECT_TRUE(p > qormalloc[kq].end || p + n < q) << "blocks never share a word";
    }
    vivos.push_back(p);
  }
  // A freed block's words come back zeroed.
  EXPECT_EQ(llama(bi_free, {vivos[2]}), 1);
  // A request of the freed block's size, 7 words, reuses the hole and finds its -1 words cleared.
  int32_t p = llama(bi_malloc, {7});
  EXPECT_EQ(p, vivos[2]) << "the hole is reused";
  for (int32_t k = 0; k < 7; k++) EXPECT_EQ(mem[p + k], 0);
}

TEST_F(Cadenas, MallocAndFreeErrors) {
  // Sizes of 0 or less raise 181, and freeing something that is not a block's start raises 180.
  EXPECT_EQ(error_de([] { llama(bi_malloc, {0}); }), 181);
  EXPECT_EQ(error_de([] { llama(bi_malloc, {-5}); }), 181);
  EXPECT_EQ(error_de([] { llama(bi_free, {12345}); }), 180);
  EXPECT_EQ(error_de([] { llama(bi_free, {0}); }), 180);
  // Fills every entry with MAX_BLOQUES live blocks, so one more raises 179.
  for (int i = 0; i < MAX_BLOQUES; i++) ASSERT_NE(llama(bi_malloc, {3}), 0) << i;
  EXPECT_EQ(error_de([] { llama(bi_malloc, {3}); }), 179) << "the 257th live block";
  // Entry 0 holds the first of these blocks, since the earlier calls created none.
  const int32_t p = qormalloc[0].start;
  EXPECT_EQ(error_de([&] { llama(bi_free, {p + 1}); }), 180) << "inside a block is not its start";
  EXPECT_EQ(llama(bi_free, {p}), 1);
  EXPECT_EQ(error_de([&] { llama(bi_free, {p}); }), 180) << "a block is freed once";
  EXPECT_EQ(llama(bi_malloc, {3}), p) << "entry 0 is taken first";
  // More than the region holds: the host's "no memory".
  EXPECT_EQ(llama(bi_free, {p}), 1);
  // Asking for the whole block region fails with 100 once the earlier blocks still take up room.
  EXPECT_EQ(error_de([] { llama(bi_malloc, {ZONA_BLOQUES_WORDS}); }), 100);
}

TEST_F(Cadenas, CaparAcceptsMemoryAndBlocksAndNothingElse) {
  const int32_t p = llama(bi_malloc, {10});
  struct Caso {
    int32_t p;
    bool bueno;
  } casos[] = {{1, true},           {imem_max, true},    {0, false},        {-1, false},
               {imem_max + 1, false}, {p, true},         {p + 10, true},    {p - 1, false},
               {p + 11, false},     {INT32_MAX, false},  {INT32_MIN, false}};
  for (const Caso &c : casos) EXPECT_EQ(capar(c.p), c.bueno ? c.p : 0) << c.p;
  EXPECT_TRUE(en_bloque(static_cast<uint32_t>(p + 9)));
  // capar accepts the end word p + 10, yet en_bloque does not count it as a word of the block.
  EXPECT_FALSE(en_bloque(static_cast<uint32_t>(p + 10))) << "the end word is no word of the block";
  // From p + 3, a 10-word block leaves 7 words.
  EXPECT_EQ(palabras_desde(p + 3), 7);
  llama(bi_free, {p});
  // After free the block's offsets are no longer accepted, and no words remain.
  EXPECT_EQ(capar(p), 0);
  EXPECT_FALSE(en_bloque(static_cast<uint32_t>(p)));
  EXPECT_EQ(palabras_desde(p), 0);
}

TEST_F(Cadenas, StringsInsideABlock) {
  const int32_t p = llama(bi_malloc, {4});
  // The header is word p, so the text starts at p + 1 with 3 words, 12 bytes, of room.
  mem[p] = static_cast<int32_t>(STRING_MARK | 100);  // claims more than the block has
  const int32_t s = p + 1;
  // Eleven characters and the zero fill those 12 bytes, and the block's end limits the copy rather
  // than the header's claim of 100.
  EXPECT_EQ(llama(bi_strcpy, {s, literal(ZONA, "abcdefghijk")}), s);
  EXPECT_EQ(en(s), "abcdefghijk");
  EXPECT_EQ(error_de([&] { llama(bi_strcat, {s, 'x'}); }), 140) << "12 bytes: 11 characters and the zero";
  EXPECT_EQ(llama(bi_strlen, {s}), 11);
  // A block's first word has no header before it.
  EXPECT_EQ(error_de([&] { llama(bi_strcpy, {p, 'x'}); }), 164);
}

}  // namespace
