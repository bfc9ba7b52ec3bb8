// deraz-kit: the toolkit's command line. Each subcommand is one row of the
// table below: its name, a one-line usage and the function that runs it with
// the arguments after the name. Exit codes: 0 done, 1 failed, 2 bad usage.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/core.h"
#include "kit/assembler.h"
#include "kit/bundle.h"
#include "kit/disassembler.h"
#include "kit/messages.h"
#include "kit/media.h"
#include "kit/names.h"
#include "kit/resfiles.h"
#include "kit/world.h"

namespace {

// run gets only the arguments after the subcommand's name, and whatever it returns becomes the
// process exit code.
struct Command {
  const char *name;
  const char *usage;  // arguments, shown by --help
  const char *what;   // one line
  int (*run)(const std::vector<std::string> &args);
};

// main searches this table in order and runs the first row whose name matches; help prints the
// rows in the same order.
const Command commands[] = {
    {"asm", "FILE.s -o IMAGE", "assemble a program image", kit::cmd_asm},
    {"dis", "IMAGE [-o FILE.s]", "list an image as assembly that rebuilds it", kit::cmd_dis},
    {"bundle", "--player PLAYER --image IMAGE [--data DIR] -o GAME",
     "append an image and a data archive to a player", kit::cmd_bundle},
    {"pal", "IMAGE.png|FILE|MANIFEST.txt -o FILE.pal", "palette file from a PNG's palette or any resource", kit::cmd_pal},
    {"fpg", "CODE:IMAGE.png[:X,Y...]... | MANIFEST.txt -o FILE.fpg [--palette P]", "graphic collection",
     kit::cmd_fpg},
    {"map", "IMAGE.png|MANIFEST.txt -o FILE.map [--palette P] [--point X,Y]... [--code N]", "single graphic",
     kit::cmd_map},
    {"fnt", "GRID.png|MANIFEST.txt -o FILE.fnt [--palette P] [--cell WxH] [--first C]",
     "font from a grid of glyphs, 16 a row", kit::cmd_fnt},
    {"pcx", "IMAGE.png|MANIFEST.txt -o FILE.pcx [--palette P]", "8-bit PCX picture", kit::cmd_pcx},
    {"extract", "FILE -o DIR", "PNG images and a manifest from any PAL, FPG, MAP, FNT or PCX", kit::cmd_extract},
    {"pack", "DIR -o FILE --image IMAGE", "packfile of DIR's files bound to a program image", kit::cmd_pack},
    {"wld", "WORLD.txt -o FILE.wld", "mode-8 world from a text description (docs/mode8.md)", kit::cmd_wld},
    {"info", "FILE", "what a resource file, packfile, world, program image or bundled game holds", kit::cmd_info},
    {"messages", "SOURCE.txt [--plain] (-o FILE | --append PLAYER)",
     "message-text block (scrambled unless --plain), written or appended to a player", kit::cmd_messages},
    {"wav", "HZ:MS... -o FILE.wav [--rate R] [--bits 8|16] [--stereo] [--wave sine|square|noise] [--volume P] [--fade]",
     "WAV sound of generated tones (0 Hz is silence)", kit::cmd_wav},
    {"pcm", "HZ:MS... -o FILE.pcm [--wave sine|square|noise] [--volume P] [--fade]",
     "headerless 8-bit mono 11025 Hz PCM of generated tones", kit::cmd_pcm},
    {"mod", "NOTE... -o FILE.mod [--rows N] [--speed N]", "four-channel module playing notes (C-1..B-3, --- rest)",
     kit::cmd_mod},
    {"fli", "FRAME.png... -o FILE.fli|FILE.flc [--speed N]", "FLI or FLC animation of paletted PNG frames",
     kit::cmd_fli},
    {"names", "[opcodes|builtins|globals|locals]", "print the names the assembler knows", kit::cmd_names},
    {"where", "[NUMBER|NAME|MNEMONIC]...", "the source file of a built-in or opcode (all of them without arguments)",
     kit::cmd_where},
};

// Goes to stderr when shown for bad usage and to stdout when asked for, so only a requested
// listing lands on standard output.
void help(FILE *f) {
  std::fprintf(f, "usage: deraz-kit COMMAND [ARGS...]   (-h, --help; -V, --version)\n\ncommands:\n");
  for (const Command &c : commands) std::fprintf(f, "  %s %s\n      %s\n", c.name, c.usage, c.what);
}

}  // namespace

int main(int argc, char **argv) {
  // No subcommand is a usage error: the listing, then exit code 2.
  if (argc < 2) {
    help(stderr);
    return 2;
  }
  if (!std::strcmp(argv[1], "--version") || !std::strcmp(argv[1], "-V")) {
    // DERAZ_VERSION is pasted into the format string, so it must be a string literal; FORMATO_MAX
    // is printed with %u.
    std::printf("deraz-kit " DERAZ_VERSION " (program images of formats 0 to %u, for deraz " DERAZ_VERSION ")\n",
                FORMATO_MAX);
    return 0;
  }
  // The bare word help is accepted as well as the two flags.
  if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "help")) {
    help(stdout);
    return 0;
  }
  // argv[0] and the subcommand are dropped: "deraz-kit dis a.img -o a.s" hands the command
  // {"a.img", "-o", "a.s"}.
  std::vector<std::string> args(argv + 2, argv + argc);
  for (const Command &c : commands) {
    if (std::strcmp(argv[1], c.name) != 0) continue;
    // Only a lone --help or -h is answered here; alongside any other argument it is passed
    // through, so "dis -h x" reaches cmd_dis.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
      std::printf("usage: deraz-kit %s %s\n  %s\n", c.name, c.usage, c.what);
      return 0;
    }
    // The command's own result is returned unchanged, so its 0, 1 or 2 reaches the shell.
    return c.run(args);
  }
  // A name matching no row falls out of the loop as a usage error.
  std::fprintf(stderr, "deraz-kit: unknown command '%s' (deraz-kit --help lists them)\n", argv[1]);
  return 2;
}
