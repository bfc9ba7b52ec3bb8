// Toolkit: the assembler's image layout and error reports, the names of the
// predefined globals, the disassembler's round trip and its refusals, and the
// bundle trailer.
#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/opcodes.h"
#include "core/predefined.h"
#include "kit/assembler.h"
#include "kit/bundle.h"
#include "kit/disassembler.h"
#include "kit/image.h"
#include "kit/names.h"
#include "kit/resfiles.h"
#include "kit/world.h"

namespace fs = std::filesystem;

namespace {

// Word memory as the image fills it: header words 0..9, then the stream.
struct Words {
  // The parsed image: load copies its h array to the first header words of memory and decodes its
  // stream bytes after FIRST_STREAM_WORD.
  kit::Image img;
  // Word memory indexed by address; any words between the header and FIRST_STREAM_WORD stay zero,
  // and each full 4 bytes of stream become one word.
  std::vector<int32_t> w;
  // Addresses outside w read as INT32_MIN instead of indexing out of bounds, so an expectation on
  // a wrong address fails with a recognisable value; m[-1] and m[w.size()] both give INT32_MIN.
  int32_t operator[](int32_t a) const { return a >= 0 && a < static_cast<int32_t>(w.size()) ? w[a] : INT32_MIN; }
};

// A failed read is only a non-fatal expectation, so a Words is still returned and later checks
// fail on its contents. Stream words are decoded little-endian, and a tail of 1 to 3 bytes is left
// out because the loop needs i + 4 <= size.
Words load(const std::vector<uint8_t> &image) {
  Words r;
  std::string err;
  EXPECT_TRUE(kit::read_image(image, r.img, err)) << err;
  // Memory ends at the last full stream word: a 40-byte stream gives FIRST_STREAM_WORD + 10 words.
  // The layout test compares this size with h[8].
  r.w.assign(kit::FIRST_STREAM_WORD + r.img.stream.size() / 4, 0);
  for (int i = 0; i < kit::HEADER_WORDS; i++) r.w[i] = r.img.h[i];
  for (size_t i = 0; i + 4 <= r.img.stream.size(); i += 4)
    r.w[kit::FIRST_STREAM_WORD + i / 4] = static_cast<int32_t>(kit::get_le32(&r.img.stream[i]));
  return r;
}

// Each assembler error becomes its own non-fatal failure carrying its file:line text. The result
// is returned either way, so callers still guard with ASSERT_TRUE(r.ok()).
kit::AsmResult assemble_ok(const std::string &src) {
  kit::AsmResult r = kit::assemble(src, "t.s");
  for (const std::string &e : r.errors) ADD_FAILURE() << e;
  return r;
}

// One source exercises the header directives, every kind of declaration, a process and a function,
// and the image is then checked word by word.
TEST(Assembler, LaysOutHeaderTemplateLocalsAndPrivates) {
  kit::AsmResult r = assemble_ok(R"(
.flags 0x200
.maxprocs 50
.h4 11
.h7 -3
global g = 5
local speed = 4
local hits[3] = 7, 8
private shared
private pair[2]
string title[10] = "abc"

process main()
    private mine         ; this process's own private words
    privdata 1, 2
    push 0
    callbpop exit
    ret
end

function twice(x, g, title)
    private a[4]
    pushl x
    push 2
    mul
    retval
end
)");
  ASSERT_TRUE(r.ok());
  Words m = load(r.image);
  const int32_t *h = m.img.h;
  // symbols.at throws for a missing name, which fails the test instead of reading a silent zero.
  const int32_t main = r.symbols.at("main"), twice = r.symbols.at("twice");
  const int32_t g = r.symbols.at("g"), title = r.symbols.at("title");

  EXPECT_EQ(h[0], 0x200);
  EXPECT_EQ(h[1], main);
  EXPECT_EQ(h[3], 50);
  EXPECT_EQ(h[4], 11);
  // Shared privates are shared (1) plus pair (2), making 3. The largest per-routine block is
  // twice's a[4] against main's single mine, adding 4.
  EXPECT_EQ(h[5], 3 + 4) << "shared privates plus the largest process's own";
  // Predefined locals fill 0..43, as speed landing at 44 shows. The game adds speed (1) and hits
  // (3), so the template is 48 words long.
  EXPECT_EQ(h[6], 44 + 4);
  EXPECT_EQ(h[7], -3);
  // h[8] is the total word count of memory as load builds it, and h[9] is the byte size of words 9
  // up to that end: h[8] = 1700 would give 1691 * 4 = 6764.
  EXPECT_EQ(h[9], (h[8] - 9) * 4);
  EXPECT_EQ(m.w.size(), static_cast<size_t>(h[8]));
  EXPECT_EQ(g, 1597) << "the game's data starts right after the predefined globals";
  EXPECT_EQ(m[g], 5);
  // Game locals and then privates continue one numbering: speed 44, hits 45..47, shared 48, pair
  // 49..50.
  EXPECT_EQ(r.symbols.at("speed"), 44);
  EXPECT_EQ(r.symbols.at("hits"), 45);
  EXPECT_EQ(r.symbols.at("shared"), 48);
  EXPECT_EQ(r.symbols.at("pair"), 49);
  // With no .stub directive the assembler still writes a 602-byte stub with 0x6A at byte 2; a
  // .stub whose byte 2 differs is an assembly error.
  EXPECT_EQ(m.img.stub.size(), 602u);
  EXPECT_EQ(m.img.stub[2], 0x6A);

  // Template: the predefined locals' start values, then the game's own.
  const std::map<int32_t, int32_t> nonzero = {{4, 2},   {11, -1}, {31, 100}, {36, 1}, {40, -1}, {41, -1},
                                              {42, -1}, {43, 32}, {44, 4},   {45, 7}, {46, 8}};
  // Every template word is checked, not only the listed ones, so a stray nonzero start value
  // anywhere fails. hits[2] must stay 0 because only two of its three values are given.
  for (int32_t k = 0; k < h[6]; k++) {
    auto it = nonzero.find(k);
    EXPECT_EQ(m[h[2] + k], it == nonzero.end() ? 0 : it->second) << "template word " << k;
  }

  // The header word sits just before the text, and the capacity 10 fills its low bits under the
  // mark, giving 0xDAD0000A.
  EXPECT_EQ(static_cast<uint32_t>(m[title - 1]), 0xDAD0000Au) << "string header: mark and capacity";
  EXPECT_EQ(m[title], 'a' | 'b' << 8 | 'c' << 16);
  EXPECT_EQ(m[title + 1], 0) << "ceil(11 / 4) = 3 text words, zero-padded";
  EXPECT_EQ(m[title + 2], 0);

  // Process entry: PTYPE own address, PARAMS, then the PRIVATE block.
  const std::vector<int32_t> main_entry = {OP_PTYPE, main, OP_PARAMS, 0, OP_PRIVATE, main + 8, 1, 2};
  // PRIVATE sits at main + 4 with its first operand pointing past the block. The data 1, 2 occupy
  // main + 6 and main + 7, so that operand is main + 8.
  for (size_t k = 0; k < main_entry.size(); k++) EXPECT_EQ(m[main + k], main_entry[k]) << "main + " << k;
  // Function entry: the zero word at entry + 2, then one binding per parameter.
  const std::vector<int32_t> twice_entry = {OP_PTYPE, twice, OP_NOP,     OP_PARAMS, 3,    OP_BINDLOC,
                                            loc::x,   OP_PUSH, g,        OP_BINDPAR, OP_PUSH, title,
                                            OP_BINDSTR};
  // The function binds its three parameters in order, each by kind. x is a predefined local and
  // gets BINDLOC with its slot. The global g is pushed by address for BINDPAR, and the string
  // title is pushed for BINDSTR.
  for (size_t k = 0; k < twice_entry.size(); k++) EXPECT_EQ(m[twice + k], twice_entry[k]) << "twice + " << k;
}

TEST(Assembler, StringLiteralsAndEscapesBecomeAnonymousStrings) {
  kit::AsmResult r = assemble_ok(R"(
process main()
    push "a\t\"\x41\0"
    push2 "same", "same"
    push 'q' + '\n'
    ret
end
)");
  ASSERT_TRUE(r.ok());
  Words m = load(r.image);
  int32_t main = r.symbols.at("main");
  // Operand positions follow the four entry words main..main + 3. push's operand is therefore main
  // + 5, push2's operands are main + 7 and main + 8, and the last push's operand is main + 10.
  int32_t s1 = m[main + 5], s2 = m[main + 7];
  // The escapes decode to five bytes (a, tab, quote, A, NUL), so the capacity is 5. The NUL falls
  // into the second word, which is therefore all zero.
  EXPECT_EQ(static_cast<uint32_t>(m[s1 - 1]), 0xDAD00005u);
  EXPECT_EQ(m[s1], 'a' | '\t' << 8 | '"' << 16 | 'A' << 24);
  EXPECT_EQ(m[s1 + 1], 0);
  EXPECT_EQ(m[main + 8], s2) << "equal literals share one string";
  // "same" has four bytes, giving capacity 4 in its header word.
  EXPECT_EQ(static_cast<uint32_t>(m[s2 - 1]), 0xDAD00004u);
  // The character arithmetic is folded at assembly time: 'q' + '\n' becomes the single constant
  // 123.
  EXPECT_EQ(m[main + 10], 'q' + '\n');
}

TEST(Assembler, NamesOfPredefinedGlobals) {
  // Element layouts follow from these numbers. scroll starts at 23 with 10 words per element,
  // camera at offset 1 and y1 at 9. m7 starts at 123 with 7 words per element and focus at offset
  // 5. argv[0] is 1551, since adding 6 reaches 1557. type main gives main's address, the first
  // after the predefined globals.
  const std::map<std::string, int32_t> cases = {
      {"mouse", 9},
      {"mouse.x", 9},
      {"mouse.right", 20},
      {"mouse.speed", 22},
      {"mouse[13]", 22},
      {"scroll[0].z", 23},
      {"scroll[2].camera", 23 + 20 + 1},
      {"scroll[9].y1", 122},
      {"m7[1].focus", 123 + 7 + 5},
      {"joy[7]", 200},
      {"setup.master_volume", 206},
      {"setup[10]", 211},
      {"m8[3].angle", 221 + 12 + 3},
      {"dirinfo[1025]", 1286},
      {"fileinfo", 1287},
      {"video_modes[31].mode", 1528},
      {"timer[9]", 1538},
      {"unit_size", 1596},
      {"argv[0] + 2 * 3", 1557},
      {"status", loc::status},
      {"m8_step", loc::m8_step},
      {"type main", 1597},
  };
  // A label followed by one .word per case. The map iterates in key order here and when reading
  // back, so the n-th word belongs to the n-th case.
  std::string src = "process main()\nret\nend\nwords:\n";
  for (const auto &[expr, want] : cases) src += ".word " + expr + "\n";
  kit::AsmResult r = assemble_ok(src);
  ASSERT_TRUE(r.ok());
  Words m = load(r.image);
  int32_t at = r.symbols.at("words");
  for (const auto &[expr, want] : cases) EXPECT_EQ(m[at++], want) << expr;

  // Every named word of the predefined area reads back as its own index.
  src = "process main()\nret\nend\nwords:\n";
  std::vector<int32_t> named;
  // Words from 9 up to glob::first_free whose name comes back empty have no name and are skipped.
  for (int32_t w = 9; w < glob::first_free; w++) {
    std::string n = predefined_global_name(w);
    if (n.empty()) continue;
    named.push_back(w);
    src += ".word " + n + "\n";
  }
  // Words 9..1596 number 1588; removing the one unnamed word and the 32 of the unnamed range
  // leaves 1555.
  EXPECT_EQ(named.size(), static_cast<size_t>(1588 - 1 - 32)) << "all but word 1544 and 1561..1592";
  r = assemble_ok(src);
  ASSERT_TRUE(r.ok());
  m = load(r.image);
  at = r.symbols.at("words");
  // Each generated name assembled back must give its own index, so the name table and the
  // assembler's name lookup agree on every word.
  for (int32_t w : named) EXPECT_EQ(m[at++], w) << predefined_global_name(w);
}

TEST(Assembler, ReportsErrorsWithLineNumbers) {
  struct Case {
    const char *src;
    const char *error;  // expected first error
  };
  // Only the first error is compared, as a prefix. Running past the end is reported at the end
  // line, while a missing end is reported at the process line.
  const Case cases[] = {
      {"process main()\n  push 1, 2\n  ret\nend\n", "t.s:2: push takes 1 operand, got 2"},
      {"process main()\n\n  pushx 3\n  ret\nend\n", "t.s:3: unknown instruction 'pushx'"},
      {"process main()\n  push nosuch\n  ret\nend\n", "t.s:2: unknown name 'nosuch'"},
      {"process main()\n  push timer[10]\n  ret\nend\n", "t.s:2: index 10 out of range for 'timer' (0..9)"},
      {"process main()\n  push mouse.q\n  ret\nend\n", "t.s:2: 'mouse' has no field 'q'"},
      {"process main()\n  push scroll.z\n  ret\nend\n", "t.s:2: 'scroll' is an array"},
      {"process main()\n  push joy.x\n  ret\nend\n", "t.s:2: 'joy' has no field 'x'"},
      {"process main()\n  push 4 / (2 - 2)\n  ret\nend\n", "t.s:2: division by zero"},
      {"process main()\n  push type g\n  ret\nend\nglobal g\n", "t.s:2: 'g' is not a process or function"},
      {"process main()\n  callb no_such\n  ret\nend\n", "t.s:2: unknown built-in 'no_such'"},
      {"process main()\n  push 0x1ffffffff\n  ret\nend\n", "t.s:2: number too large for 32 bits"},
      {"process main()\n  push \"open\n  ret\nend\n", "t.s:2: string literal needs a closing \""},
      {"process main()\n  push '\\q'\n  ret\nend\n", "t.s:2: unknown escape \\q"},
      {"process main()\n  frame\nend\n", "t.s:3: 'main' can run past its end"},
      {"process main()\n  ret\n", "t.s:1: 'main' has no end"},
      {"process main()\n  ret\nend\nend\n", "t.s:4: end without process or function"},
      {"global a\nglobal b\nglobal a\n", "t.s:3: 'a' is already defined at line 1"},
      {"global x\n", "t.s:1: 'x' is a predefined local"},
      {"local timer = 1\n", "t.s:1: 'timer' is a predefined global"},
      {"string s[2] = \"abc\"\n", "t.s:1: text of 3 bytes does not fit string 's' of capacity 2"},
      {"global t[2] = 1, 2, 3\n", "t.s:1: 3 values for 't' of 2 words"},
      {"global t[n]\n", "t.s:1: array size must be a constant number"},
      {"private 1700\n", "t.s:1: private declares a local"},
      {"process main()\n  ret\nend\n.format 2\n", "t.s:4: .format must be 0 or 1"},
      {"process main()\n  ret\nend\n.flags 0x100\n", "t.s:4: .flags takes only the bits"},
      {"process main()\n  ret\nend\n.init 1600 = 1\n", "t.s:4: .init reaches word 1600"},
      {"process main()\n  ret\nend\n.bogus 1\n", "t.s:4: unknown directive .bogus"},
      {"global g\n", "t.s:1: no main process"},
      {".header 1, 2\n", "t.s:1: .header needs 10 words, got 2"},
      {".stub 00016b\nprocess main()\n  ret\nend\n", "t.s:1: .stub byte 2 must be 0x6A"},
  };
  for (const Case &c : cases) {
    kit::AsmResult r = kit::assemble(c.src, "t.s");
    ASSERT_FALSE(r.errors.empty()) << c.src;
    // rfind from position 0 can only match at the start, so this is a starts-with test that lets
    // the message carry more detail.
    EXPECT_EQ(r.errors[0].rfind(c.error, 0), 0u) << "source:\n" << c.src << "expected: " << c.error
                                                 << "\ngot:      " << r.errors[0];
    // In every case here an error leaves the image empty.
    EXPECT_TRUE(r.image.empty());
  }
}

// One run reports every error of a file, each with its file and line: a
// line that does not parse does not hide the names, layout or header errors
// of the others, and what a broken line may have declared is not reported
// again as unknown.
TEST(Assembler, ReportsEveryErrorOfAFileInOneRun) {
  struct Case {
    const char *src;
    std::vector<std::string> errors;
  };
  const Case cases[] = {
      {"process main()\n  push 1 +\n  push nosuch\n  callbpop no_such\n  ret\nend\n",
       {"t.s:2: expected a value", "t.s:3: unknown name 'nosuch'", "t.s:4: unknown built-in 'no_such'"}},
      {"global table[\nprocess main()\n  push table\n  pushx\n  jmp nowhere\nend\n",
       {"t.s:1: expected a value", "t.s:4: unknown instruction 'pushx'", "t.s:5: unknown name 'nowhere'"}},
      {"process main(\n  ret\nend\n.format 2\n", {"t.s:1: expected a value", "t.s:4: .format must be 0 or 1"}},
  };
  for (const Case &c : cases) {
    kit::AsmResult r = kit::assemble(c.src, "t.s");
    EXPECT_TRUE(r.image.empty());
    // An exact count catches both lost errors and extra follow-on reports caused by the broken
    // line.
    ASSERT_EQ(r.errors.size(), c.errors.size()) << c.src;
    for (size_t i = 0; i < c.errors.size(); i++)
      EXPECT_EQ(r.errors[i].rfind(c.errors[i], 0), 0u) << "source:\n" << c.src << "expected: " << c.errors[i]
                                                       << "\ngot:      " << r.errors[i];
  }
}

// `info` on a program image prints its header; on a directory it says so;
// on a collection, each graphic's control points and the palette's CRC-32.
TEST(Kit, InfoOnImagesDirectoriesAndCollections) {
  const fs::path dir = fs::temp_directory_path() / "deraz_kit_info";
  fs::create_directories(dir);
  // info prints flags 0x200 as ignore-errors. With no game locals, the process size is just the 44
  // predefined public local words.
  kit::AsmResult r = kit::assemble(".flags 0x200\n.format 1\n.maxprocs 12\nprocess main()\n  ret\nend\n", "t.s");
  ASSERT_TRUE(r.ok()) << r.errors[0];
  std::string err;
  const std::string img = (dir / "t.img").string();
  ASSERT_TRUE(kit::write_file(img, r.image, err)) << err;
  testing::internal::CaptureStdout();
  EXPECT_EQ(kit::cmd_info({img}), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  for (const char *linea : {"program image: ", "  format 1, flags 0x200 ignore-errors\n", "  at most 12 processes\n",
                            "  44 public and 0 private local words a process\n"})
    EXPECT_NE(out.find(linea), std::string::npos) << linea << " in\n" << out;

  testing::internal::CaptureStderr();
  // A directory is refused with exit status 1 and a message on stderr rather than stdout.
  EXPECT_EQ(kit::cmd_info({dir.string()}), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("is a directory"), std::string::npos);

  const std::string fpg = (dir / "t.fpg").string();
  // Builds the collection from the text description in the test data, then inspects it with info.
  ASSERT_EQ(kit::cmd_fpg({std::string(DERAZ_TEST_DIR) + "/data/hero_fpg.txt", "-o", fpg}), 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(kit::cmd_info({fpg}), 0);
  const std::string col = testing::internal::GetCapturedStdout();
  EXPECT_EQ(col.find("palette crc32 00000000"), std::string::npos) << col;
  EXPECT_NE(col.find("palette crc32 "), std::string::npos) << col;
  // One point is spelled in the singular, and each point prints as (x,y) in order.
  EXPECT_NE(col.find("2 control points (8,6) (0,0)\n"), std::string::npos) << col;
  EXPECT_NE(col.find("1 control point (-1,3)\n"), std::string::npos) << col;
  // An ASSERT failing above skips this removal; create_directories tolerates the leftover
  // directory on the next run.
  fs::remove_all(dir);
}

// A program that uses every opcode, with control flow that reaches them all.
std::string every_opcode_program() {
  // Directives and declarations come first, then main's body, to which each opcode's instruction
  // is appended. A hand-written tail and helper close the program.
  std::string s = R"(
.flags 0x80
.maxprocs 9
.h4 4
.h7 77
.init mouse.z = -512
.init scroll[0].z = 512, 0, 200
.init setup.cd_volume = 15
global g = 3
global table[5] = 1, 2
string name[12] = "player\x01"
local energy = 100
private p1

process main()
    privdata 9
)";
  // Counter for the generated labels n0, n1 and so on. next() reads it without advancing, so every
  // label operand of one instruction names the same label.
  int label = 0;
  auto next = [&] {  // built by appending: GCC 12 misreads "n" + to_string as an overlap
    std::string s = "n";
    s += std::to_string(label);
    return s;
  };
// Called once per opcode with its number, name, operand count and effect. RET, RETVAL, JMP and
// PRIVATE are left to the tail and privdata. Operands default to 1, 2 and so on. Jump-like
// operands name the label defined right after the instruction, so both the branch and the
// fall-through reach the next instruction; other operands get a name of the kind the opcode takes.
#define KIT_TEST_OP(n, name, ops, eff)                                                          \
  if (n != OP_RET && n != OP_RETVAL && n != OP_JMP && n != OP_PRIVATE) {                          \
    std::string m = kit::lower(#name), line = "    " + m;                                         \
    for (int k = 0; k < ops; k++) {                                                              \
      std::string v = std::to_string(k + 1);                                                      \
      if (n == OP_JFALSE || n == OP_CASE || n == OP_CASERANGE || n == OP_CLONE) v = next();       \
      if (n == OP_CALL) v = "helper";                                                             \
      if (n == OP_CALLB || n == OP_CALLBPOP) v = "load_pcx";                                      \
      if (n == OP_PUSHG) v = "timer[2]";                                                          \
      if (n == OP_PUSHL || n == OP_BINDLOC) v = "energy";                                         \
      if (n == OP_PUSH && k == 0) v = "\"hello\"";                                                \
      line += (k ? ", " : " ") + v;                                                               \
    }                                                                                             \
    s += line + "\n";                                                                             \
    if (n == OP_JFALSE || n == OP_CASE || n == OP_CASERANGE || n == OP_CLONE) s += next() + ":\n", label++; \
  }
  // Expands the macro over the whole opcode table.
  DERAZ_OPCODES(KIT_TEST_OP)
#undef KIT_TEST_OP
  s += R"(
    jmp tail
    .word 0x12345678, -1     ; unreachable data between code
tail:
    pushg g
    jfalse other
    ret
other:
    push 1
    retval
end

function helper(g, x)
    retval
end
)";
  return s;
}

// An included file's lines stand in place of the directive, and an error in
// them names the included file and its own line; a missing file is reported
// at the directive.
TEST(Assembler, IncludesFilesRelativeToTheIncluder) {
  const fs::path dir = fs::temp_directory_path() / "deraz_kit_include";
  fs::create_directories(dir / "sub");
  // An ASSERT inside the lambda only returns from the lambda, so a failed fopen does not stop the
  // test.
  auto escribe = [](const fs::path &p, const char *text) {
    FILE *f = std::fopen(p.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text, f);
    std::fclose(f);
  };
  // lib.inc includes deep.inc by a bare name, which must resolve beside lib.inc in sub rather than
  // beside main.s.
  escribe(dir / "sub" / "lib.inc", "global shared = 7\n.include \"deep.inc\"\n");
  escribe(dir / "sub" / "deep.inc", "global deeper = 8\n");
  escribe(dir / "sub" / "bad.inc", "global ok\n  pushx 1\n");
  const std::string main_s = (dir / "main.s").string();
  kit::AsmResult r = kit::assemble(
      ".include \"sub/lib.inc\"   ; shared globals\nprocess main()\n  push shared\n  push deeper\n  ret\nend\n",
      main_s);
  ASSERT_TRUE(r.ok()) << r.errors[0];
  EXPECT_TRUE(r.symbols.count("shared") && r.symbols.count("deeper"));

  // pushy is on main.s's fifth line: the included lines do not shift the includer's own numbering.
  // Errors come in source order, the included file first.
  r = kit::assemble("process main()\n  ret\nend\n.include \"sub/bad.inc\"\n  pushy 2\n", main_s);
  ASSERT_EQ(r.errors.size(), 2u);
  EXPECT_EQ(r.errors[0], (dir / "sub" / "bad.inc").string() + ":2: unknown instruction 'pushx'");
  EXPECT_EQ(r.errors[1], main_s + ":5: unknown instruction 'pushy'");

  r = kit::assemble("process main()\n  ret\nend\n.include \"nothere.inc\"\n", main_s);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.errors[0].rfind(main_s + ":4: cannot include nothere.inc", 0), 0u) << r.errors[0];
  fs::remove_all(dir);
}

TEST(Disassembler, ListingRebuildsTheSameImage) {
  kit::AsmResult r = assemble_ok(every_opcode_program());
  ASSERT_TRUE(r.ok());
  std::string listing, err;
  ASSERT_TRUE(kit::disassemble(r.image, listing, err)) << err;

  // Every opcode is decoded as an instruction, not left as data.
  for (int op = 0; op < 126; op++) {
    // Numbers below 126 with no mnemonic are unused and skipped; PRIVATE appears in listings as
    // privdata.
    const char *m = kit::opcode_mnemonic(op);
    if (!m) continue;
    std::string want = op == OP_PRIVATE ? "privdata" : m;
    EXPECT_NE(listing.find("\n    " + want + " "), std::string::npos)
        << want << " missing from the listing";
  }
  EXPECT_NE(listing.find("callbpop load_map"), std::string::npos) << "built-ins are listed by name";
  EXPECT_NE(listing.find("pushg timer[2]"), std::string::npos) << "predefined globals are listed by name";

  // Reassembling the listing must give identical bytes, and disassembling those must give an
  // identical listing, so the listing and the image are both fixed points.
  kit::AsmResult again = kit::assemble(listing, "listing.s");
  for (const std::string &e : again.errors) ADD_FAILURE() << e;
  EXPECT_EQ(again.image, r.image) << listing;
  std::string listing2;
  ASSERT_TRUE(kit::disassemble(again.image, listing2, err));
  EXPECT_EQ(listing2, listing);
}

TEST(Disassembler, ForeignImageWithOddSizesRoundTrips) {
  // A large stub, a header that does not describe the stream, random words
  // (some of them opcodes), and a stream whose length is not a multiple of 4
  // and ends inside the predefined globals or well after them.
  std::mt19937 rng(7);
  // The fixed seed makes every run build the same three images.
  for (size_t stream_bytes : {std::size_t{1000}, std::size_t{6403}, std::size_t{9000}}) {
    kit::Image img;
    img.stub.assign(kit::STUB_LARGE, 0);
    for (int i = 0; i < 200; i++) img.stub[i] = static_cast<uint8_t>(rng());
    // A large stub with random leading bytes and a byte 2 unlike the assembler's own 0x6A must
    // still come back byte for byte.
    img.stub[2] = 0x90;
    // Header words are random and unrelated to the stream, except h[1], the word that held main's
    // address in the layout test, set to 1600.
    for (int32_t &w : img.h) w = static_cast<int32_t>(rng() % 5000);
    img.h[1] = 1600;
    // Alternating small words (opcodes) and addresses inside the image, so
    // that decoding follows overlapping paths.
    for (size_t i = 0; i < stream_bytes; i += 4) {
      // Odd words are below 130 and may or may not be opcodes. Even words are addresses
      // 1597..2296, letting decoding jump into the middle of other instructions.
      uint32_t w = (i / 4) % 2 ? rng() % 130 : 1597 + rng() % 700;
      for (int k = 0; k < 4; k++) img.stream.push_back(static_cast<uint8_t>(w >> (8 * k)));
    }
    // Cutting to the exact size keeps a partial last word: 6403 bytes keep 3 of the 1601st word's
    // 4 bytes.
    img.stream.resize(stream_bytes);
    std::vector<uint8_t> bytes, rebuilt;
    std::string err, listing;
    ASSERT_TRUE(kit::write_image(img, bytes, err)) << err;
    ASSERT_TRUE(kit::disassemble(bytes, listing, err)) << err;
    kit::AsmResult r = kit::assemble(listing, "foreign.s");
    for (const std::string &e : r.errors) ADD_FAILURE() << e;
    // Byte equality covers the stub, the header and the trailing partial word, not just the
    // decoded code.
    EXPECT_EQ(r.image, bytes) << "stream of " << stream_bytes << " bytes";
  }
}

TEST(Disassembler, RejectsBrokenImages) {
  kit::AsmResult r = assemble_ok("process main()\n  ret\nend\n");
  ASSERT_TRUE(r.ok());
  std::vector<uint8_t> wrong_stub = r.image, corrupt = r.image;
  // 's' is 0x73, the value the expected message reports.
  wrong_stub[2] = 's';
  // The first 644 bytes are kept, so the image reads as far as decompression and fails inside
  // inflate rather than on the stub or length checks.
  for (size_t i = 642 + 2; i < corrupt.size(); i++) corrupt[i] ^= 0x5A;
  struct Case {
    std::vector<uint8_t> bytes;
    const char *error;
  };
  // Empty input and a 300-byte prefix fail as truncated, the second naming its length. Dropping
  // the last 4 bytes cuts into the zlib stream itself.
  const Case cases[] = {
      {{}, "truncated image"},
      {std::vector<uint8_t>(r.image.begin(), r.image.begin() + 300), "truncated image: 300 bytes"},
      {std::vector<uint8_t>(r.image.begin(), r.image.end() - 4), "truncated image: the zlib stream ends early"},
      {wrong_stub, "not a program image: byte 2 is 0x73"},
      {corrupt, "inflate failed"},
  };
  for (const Case &c : cases) {
    std::string listing, err;
    EXPECT_FALSE(kit::disassemble(c.bytes, listing, err));
    EXPECT_EQ(err.rfind(c.error, 0), 0u) << "expected: " << c.error << "\ngot:      " << err;
  }
}

TEST(Bundle, TrailerPointsAtTheImageAndTheArchive) {
  fs::path dir = fs::path(::testing::TempDir()) / "kit_bundle";
  fs::remove_all(dir);
  fs::create_directories(dir / "data" / "sub");
  auto put = [](const fs::path &p, const std::string &text) {
    std::string err;
    ASSERT_TRUE(kit::write_file(p.string(), {reinterpret_cast<const uint8_t *>(text.data()), text.size()}, err));
  };
  const std::string player = "#!/bin/sh\necho player\n";
  put(dir / "player", player);
  put(dir / "data" / "readme.txt", "hello");
  put(dir / "data" / "sub" / "level.dat", std::string(5000, 'x'));
  kit::AsmResult r = assemble_ok("process main()\n  ret\nend\n");
  ASSERT_TRUE(r.ok());
  std::string err;
  ASSERT_TRUE(kit::write_file((dir / "game.img").string(), r.image, err));

  for (bool with_data : {true, false}) {
    std::vector<std::string> args = {"--player", (dir / "player").string(), "--image", (dir / "game.img").string(),
                                     "-o", (dir / "game").string()};
    if (with_data) args.insert(args.end(), {"--data", (dir / "data").string()});
    ASSERT_EQ(kit::cmd_bundle(args), 0);
    std::vector<uint8_t> b;
    ASSERT_TRUE(kit::read_file((dir / "game").string(), b, err));
    struct stat st;
    ASSERT_EQ(stat((dir / "game").c_str(), &st), 0);
    // The bundle is written executable, with mode 0755.
    EXPECT_EQ(st.st_mode & 0777, 0755u);

    // Trailer layout: image size A at n - 10, archive size Z at n - 6, then the bytes 'D' 'X'. The
    // image starts A + Z + 10 bytes before the end; with the 22-byte player script here, that is
    // offset 22.
    size_t n = b.size();
    ASSERT_GT(n, 10u);
    EXPECT_EQ(b[n - 2], 'D');
    EXPECT_EQ(b[n - 1], 'X');
    uint32_t a = kit::get_le32(&b[n - 10]), z = kit::get_le32(&b[n - 6]);
    EXPECT_EQ(a, r.image.size());
    size_t image_start = n - 10 - (a + z);
    EXPECT_EQ(image_start, player.size()) << "the player's bytes come first";
    EXPECT_TRUE(std::equal(r.image.begin(), r.image.end(), b.begin() + static_cast<long>(image_start)));
    const uint8_t *zip = &b[image_start + a];
    // With data the archive starts with a zip local file header. Without data it is an empty
    // archive made only of the end-of-central-directory record.
    EXPECT_EQ(kit::get_le32(zip), with_data ? 0x04034B50u : 0x06054B50u) << "archive at image_start + A";

    // The player opens its own file with unzip and finds the data there.
    unzFile u = unzOpen((dir / "game").c_str());
    ASSERT_NE(u, nullptr);
    if (with_data) {
      // Case sensitivity 2 asks minizip for a case-insensitive match, so the upper-case name finds
      // the file written from sub/level.dat.
      ASSERT_EQ(unzLocateFile(u, "SUB/LEVEL.DAT", 2), UNZ_OK);
      ASSERT_EQ(unzOpenCurrentFile(u), UNZ_OK);
      std::vector<char> buf(6000);
      // The read returns all 5000 stored bytes even though the buffer holds 6000.
      EXPECT_EQ(unzReadCurrentFile(u, buf.data(), static_cast<unsigned>(buf.size())), 5000);
      EXPECT_EQ(buf[4999], 'x');
      unzCloseCurrentFile(u);
      EXPECT_EQ(unzLocateFile(u, "readme.txt", 2), UNZ_OK);
    } else {
      unz_global_info gi;
      ASSERT_EQ(unzGetGlobalInfo(u, &gi), UNZ_OK);
      EXPECT_EQ(gi.number_entry, 0u);
    }
    unzClose(u);

    // The disassembler finds the image inside the bundle.
    std::string listing;
    // The whole bundle, player bytes first, is accepted by disassemble, not just the bare image.
    EXPECT_TRUE(kit::disassemble(b, listing, err)) << err;
  }
  // Without --image the command fails with status 2; a path that is not an image fails with status
  // 1.
  EXPECT_EQ(kit::cmd_bundle({"--player", (dir / "player").string(), "-o", (dir / "x").string()}), 2);
  EXPECT_EQ(kit::cmd_bundle({"--player", (dir / "player").string(), "--image", (dir / "player").string(), "-o",
                             (dir / "x").string()}),
            1)
      << "a file that is not an image is refused";
  fs::remove_all(dir);
}

}  // namespace

namespace {

TEST(WorldBuilder, TextMakesTheWorldAndTheFileReadsBack) {
  const std::string text =
      "title two rooms  # a comment\n"
      "sky 5\n"
      "point 0 0\npoint 100 0\npoint 100 100\npoint 0 100\npoint 200 0\npoint 200 100\n"
      "sector 0 64 2 3 1\nsector 8 56 2 0 4 2\n"
      "loop 0 0 1 0 0 0 0 1 2 3\n"
      "loop 1 7 1 9 0 3 1 4 5 2\n"
      "paint 1 2 7 4 9 1 5\n"
      "flag 9 50 60\n";
  kit::World w;
  std::string err;
  ASSERT_TRUE(kit::parse_world(text, w, err)) << err;
  EXPECT_EQ(w.title, "two rooms");
  // Loop 0 runs over points 0 1 2 3 and loop 1 over 1 4 5 2. Of their eight edges, 1–2 appears in
  // both and becomes one wall with sector 0 in front and sector 1 behind, leaving 7.
  ASSERT_EQ(w.walls.size(), 7u);  // the shared edge is one two-sided wall
  int dos_caras = 0;
  for (const kit::WldWall &m : w.walls)
    if (m.back >= 0) {
      dos_caras++;
      EXPECT_EQ(m.front, 0);
      EXPECT_EQ(m.back, 1);
      EXPECT_EQ(m.type, 1);
      EXPECT_EQ(m.tex[1], 4);
      EXPECT_EQ(m.light, 5);
    }
  EXPECT_EQ(dos_caras, 1);
  // The first loop goes clockwise as the game sees it: its first wall runs east.
  EXPECT_EQ(w.walls[0].p1, 0);
  EXPECT_EQ(w.walls[0].p2, 1);
  std::vector<uint8_t> bytes = kit::encode_wld(w);
  // 6 points at 16 bytes, 2 sectors at 36 and 7 walls at 44 each, plus 24, 12 and 68 further
  // bytes, make 580 in all.
  EXPECT_EQ(bytes.size(), 24u + 6 * 16 + 2 * 36 + 7 * 44 + 12 + 68);
  kit::World r;
  ASSERT_TRUE(kit::decode_wld(bytes, r, err)) << err;
  EXPECT_EQ(r.title, w.title);
  EXPECT_EQ(r.sky, 5);
  ASSERT_EQ(r.walls.size(), w.walls.size());
  for (size_t i = 0; i < w.walls.size(); i++) {
    EXPECT_EQ(r.walls[i].p1, w.walls[i].p1);
    EXPECT_EQ(r.walls[i].back, w.walls[i].back);
    EXPECT_EQ(r.walls[i].tex[2], w.walls[i].tex[2]);
  }
  EXPECT_EQ(r.sectors[1].type, 2);
  EXPECT_EQ(r.sectors[1].light, 4);
  EXPECT_EQ(r.flags[0].number, 9);
  EXPECT_EQ(r.flags[0].y, 60);
}

TEST(WorldBuilder, RefusesBadDescriptions) {
  // Each description must be refused with a message. They are: a loop before any sector, a loop
  // naming points that do not exist, a point with too few or non-numeric values, a wall line, an
  // unknown keyword, and a paint line naming two points no loop joins.
  const char *malos[] = {"loop 0 0 1 0 0 0 0 1 2\n",            // no sector yet
                         "sector 0 64 2 3 1\nloop 0 0 1 0 0 0 0 1 2\n",  // no points
                         "point 1\n", "wall 0 0 0 0 0 0 0 0 0\n", "frobnicate 3\n", "point 1 x\n",
                         "point 0 0\npoint 1 1\nsector 0 1 0 0 0\npaint 0 1 0 0 0 0 0\n"};
  for (const char *t : malos) {
    kit::World w;
    std::string err;
    EXPECT_FALSE(kit::parse_world(t, w, err)) << t;
    EXPECT_FALSE(err.empty());
  }
}

}  // namespace
