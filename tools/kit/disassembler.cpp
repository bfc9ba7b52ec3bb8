// The disassembler. Code is found by following control flow from the main
// entry, from every CALL, jump and CLONE target and from every process entry
// whose PTYPE names its own address; every other word is listed as data. The
// listing starts with .header (and .stub, .init, .stream where needed), so
// the assembler lays out exactly the words read, without adding a template.
#include "kit/disassembler.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>

#include "core/core.h"
#include "core/opcodes.h"
#include "core/predefined.h"
#include "kit/image.h"
#include "kit/names.h"

namespace kit {

namespace {

constexpr int CODE_COLUMN = 36;     // where the address comments start
constexpr int DATA_PER_LINE = 8;
constexpr int INIT_PER_LINE = 16;
constexpr int STUB_PER_LINE = 32;

// DATA is a word not yet claimed as code, START is an opcode word, OPERAND is an operand word, and
// INLINE is a word inside a PRIVATE block. A word only leaves DATA once.
enum Mark : uint8_t { DATA, START, OPERAND, INLINE };

class Disassembler {
 public:
  explicit Disassembler(const Image &img);
  std::string listing();

 private:
  void decode(int32_t a);
  void follow(int32_t target, bool call);
  std::string operand(int op, int32_t v, int32_t at) const;
  std::optional<std::string> text_at(int32_t v) const;
  void line(std::string text, const std::string &comment);
  void list_data(int32_t &a);

  const Image &img_;
  std::vector<int32_t> w_;   // word memory as the image fills it, 0..end_-1
  int32_t end_;              // first word after the stream (at least 1597)
  // One Mark per word of w_.
  std::vector<uint8_t> mark_;
  std::map<int32_t, bool> targets_;  // address -> reached by a CALL or entry
  // Addresses queued by follow, popped last-in first-out by listing.
  std::vector<int32_t> work_;
  // Filled only after discovery. operand and list_data read it, so listing must build it before
  // producing output.
  std::map<int32_t, std::string> labels_;
  std::string out_;
};

// Stream bytes are packed little-endian into words starting at FIRST_STREAM_WORD. For example, the
// bytes 01 02 03 04 05 give the words 0x04030201 and 0x00000005. Words below FIRST_STREAM_WORD
// stay zero.
Disassembler::Disassembler(const Image &img) : img_(img) {
  size_t nwords = (img.stream.size() + 3) / 4;
  end_ = static_cast<int32_t>(std::max<size_t>(FIRST_STREAM_WORD + nwords, glob::first_free));
  w_.assign(static_cast<size_t>(end_), 0);
  for (size_t i = 0; i < img.stream.size(); i++)
    w_[FIRST_STREAM_WORD + i / 4] |= static_cast<int32_t>(static_cast<uint32_t>(img.stream[i]) << (8 * (i % 4)));
  mark_.assign(static_cast<size_t>(end_), DATA);
}

// Targets outside the code range are ignored. The call flag is ORed, so an address reached by both
// a jump and a CALL is treated as a call. A target that was already decoded may be queued again;
// decode stops at once on its non-DATA mark.
void Disassembler::follow(int32_t target, bool call) {
  if (target < glob::first_free || target >= end_) return;
  bool &c = targets_[target];
  c = c || call;
  work_.push_back(target);
}

// Marks the instructions reachable from a by falling through.
void Disassembler::decode(int32_t a) {
  // The loop stops at any word already marked, so each instruction is decoded once and paths that
  // meet end there.
  while (a >= glob::first_free && a < end_ && mark_[a] == DATA) {
    int32_t op = w_[a];
    // A word that is not a known opcode ends the path and stays DATA.
    if (op < 0 || op > 255 || !opcode_mnemonic(op)) return;
    int n = opcode_info(op).operands;
    // If an instruction's operands would run past end_ or onto claimed words, nothing of it is
    // marked.
    if (static_cast<int64_t>(a) + n >= end_) return;
    for (int k = 1; k <= n; k++)
      if (mark_[a + k] != DATA) return;
    if (op == OP_PRIVATE) {
      // Listed as privdata, which recomputes the operand: it must point
      // forward past its own data.
      int32_t o = w_[a + 1];
      // The end of the inline block may be end_ itself.
      if (o < a + 2 || o > end_) return;
      for (int32_t k = a + 2; k < o; k++)
        if (mark_[k] != DATA) return;
      mark_[a] = START;
      mark_[a + 1] = OPERAND;
      for (int32_t k = a + 2; k < o; k++) mark_[k] = INLINE;
      a = o;
      continue;
    }
    mark_[a] = START;
    for (int k = 1; k <= n; k++) mark_[a + k] = OPERAND;
    switch (op) {
      case OP_JMP: follow(w_[a + 1], false); return;
      case OP_RET:
      case OP_RETVAL: return;
      // These fall through to the next instruction and also follow their first operand.
      case OP_JFALSE:
      case OP_CASE:
      case OP_CASERANGE:
      case OP_CLONE: follow(w_[a + 1], false); break;
      case OP_CALL: follow(w_[a + 1], true); break;
      default: break;
    }
    a += 1 + n;
  }
}

// v is the first text word, and the header is the word before it. At most cap+1 bytes, capped at
// 64, are read, stopping at a zero byte. If no zero byte is found within that limit, "..." marks
// the cut.
std::optional<std::string> Disassembler::text_at(int32_t v) const {
  if (v <= glob::first_free || v >= end_) return std::nullopt;
  uint32_t hdr = static_cast<uint32_t>(w_[v - 1]);
  if ((hdr & STRING_MARK_MASK) != STRING_MARK) return std::nullopt;
  uint32_t cap = hdr & STRING_CAP_MASK;
  std::string s = "\"";
  for (uint32_t i = 0; i <= cap && i < 64; i++) {
    int64_t word = v + i / 4;
    if (word >= end_) break;
    uint8_t c = static_cast<uint8_t>(static_cast<uint32_t>(w_[word]) >> (8 * (i % 4)));
    if (c == 0) return s + "\"";
    if (c == '"' || c == '\\') {
      s += '\\';
      s += static_cast<char>(c);
    } else if (c >= 32 && c < 127) {
      s += static_cast<char>(c);
    } else {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02x", c);
      s += b;
    }
  }
  return s + "...\"";
}

// Branch operands become labels. A PTYPE operand becomes a label only when it equals the
// instruction's own address. Builtin calls, predefined globals and predefined locals are given
// names. Anything else is printed as a decimal number.
std::string Disassembler::operand(int op, int32_t v, int32_t at) const {
  auto label = [&](int32_t t) -> std::optional<std::string> {
    auto it = labels_.find(t);
    if (it == labels_.end()) return std::nullopt;
    return it->second;
  };
  switch (op) {
    case OP_JMP:
    case OP_JFALSE:
    case OP_CASE:
    case OP_CASERANGE:
    case OP_CALL:
    case OP_CLONE:
      if (auto l = label(v)) return *l;
      break;
    case OP_PTYPE:
      if (v == at)
        if (auto l = label(v)) return *l;
      break;
    case OP_CALLB:
    case OP_CALLBPOP:
      if (const char *b = builtin_name(v)) return b;
      break;
    case OP_PUSHG: {
      std::string n = v >= FIRST_STREAM_WORD && v < glob::first_free ? predefined_global_name(v) : "";
      if (!n.empty()) return n;
      break;
    }
    case OP_PUSHL:
    case OP_PUSHLADDR:
    case OP_BINDLOC:
      if (v >= 0 && v < loc::count) return std::string(predefined_locals[v].name);
      break;
    default: break;
  }
  return std::to_string(v);
}

// Short text is padded so that comments line up at CODE_COLUMN; longer text gets a single space
// before the comment.
void Disassembler::line(std::string text, const std::string &comment) {
  if (!comment.empty()) {
    if (text.size() < CODE_COLUMN)
      text.resize(CODE_COLUMN, ' ');
    else
      text += ' ';
    text += "; " + comment;
  }
  out_ += text + "\n";
}

// Data words from a up to the next instruction, label, string or template
// edge. Template words and string headers get a line each.
void Disassembler::list_data(int32_t &a) {
  // The template starts at header word 2 and runs for header word 6 words.
  const int64_t tpl = img_.h[2], tpl_end = tpl + img_.h[6];
  if (a >= tpl && a < tpl_end) {
    int64_t k = a - tpl;
    std::string name = k < loc::count ? std::string(predefined_locals[k].name) : "local " + std::to_string(k);
    line("    .word " + std::to_string(w_[a]), std::to_string(a) + " template: " + name);
    a++;
    return;
  }
  uint32_t v = static_cast<uint32_t>(w_[a]);
  if ((v & STRING_MARK_MASK) == STRING_MARK) {
    char b[32];
    std::snprintf(b, sizeof b, "    .word 0x%08x", v);
    std::string c = std::to_string(a) + " string header";
    if (auto t = text_at(a + 1)) c += ": " + *t;
    line(b, c);
    a++;
    return;
  }
  int32_t from = a;
  std::string t = "    .word ";
  // The first word is always taken, so progress is guaranteed. The line then ends before any word
  // that starts something else, so labels, string headers and the template start on lines of their
  // own.
  for (int n = 0; n < DATA_PER_LINE && a < end_; n++) {
    if (n > 0 && (mark_[a] != DATA || labels_.count(a) || a == tpl ||
                  (static_cast<uint32_t>(w_[a]) & STRING_MARK_MASK) == STRING_MARK))
      break;
    if (n > 0) t += ", ";
    t += std::to_string(w_[a]);
    a++;
  }
  line(t, std::to_string(from));
}

std::string Disassembler::listing() {
  const int32_t *h = img_.h;
  // Code discovery.
  follow(h[1], true);
  // This finds process entries that no CALL reaches: a PTYPE whose operand is its own address.
  for (int32_t a = glob::first_free; a + 1 < end_; a++)
    if (w_[a] == OP_PTYPE && w_[a + 1] == a) follow(a, true);
  while (!work_.empty()) {
    int32_t a = work_.back();
    work_.pop_back();
    decode(a);
  }
  for (const auto &[a, call] : targets_) {
    if (mark_[a] != START) continue;
    // For example, a call target at 2000 holding PTYPE, 2000, 0 is named func_2000. A nonzero
    // third word gives proc_2000, and a target reached only by jumps gives l_2000.
    const char *kind = call ? (a + 2 < end_ && w_[a] == OP_PTYPE && w_[a + 2] == 0 ? "func_" : "proc_") : "l_";
    labels_[a] = a == h[1] ? "main" : kind + std::to_string(a);
  }
  if (h[2] >= glob::first_free && h[2] < end_ && mark_[h[2]] == DATA && !labels_.count(h[2]))
    labels_[h[2]] = "template";

  out_ = "; deraz-kit listing: `deraz-kit asm` rebuilds the same image from it\n";
  // The stub is listed only when it differs from the default. Trailing zero bytes are trimmed, but
  // at least three bytes are kept. Bytes are written as hex, STUB_PER_LINE to a line.
  if (img_.stub != default_stub()) {
    size_t n = img_.stub.size();
    while (n > 3 && img_.stub[n - 1] == 0) n--;
    for (size_t i = 0; i < n; i += STUB_PER_LINE) {
      std::string t = ".stub ";
      for (size_t k = i; k < n && k < i + STUB_PER_LINE; k++) {
        char b[4];
        std::snprintf(b, sizeof b, "%02x", img_.stub[k]);
        t += b;
      }
      out_ += t + "\n";
    }
  }
  out_ += "; h0 format and flags, h1 main, h2 template, h3 max processes, h4,\n"
          "; h5 private words, h6 public words, h7 world base, h8 image words, h9 stream bytes\n";
  std::string t = ".header ";
  for (int i = 0; i < HEADER_WORDS; i++) t += (i ? ", " : "") + std::to_string(h[i]);
  out_ += t + "\n";

  // Predefined globals with initial values.
  for (int32_t a = FIRST_STREAM_WORD; a < glob::first_free;) {
    if (w_[a] == 0) {
      a++;
      continue;
    }
    std::string name = predefined_global_name(a);
    std::string s = ".init " + (name.empty() ? std::to_string(a) : name) + " = ";
    for (int n = 0; n < INIT_PER_LINE && a < glob::first_free && w_[a] != 0; n++, a++)
      s += (n ? ", " : "") + std::to_string(w_[a]);
    out_ += s + "\n";
  }
  out_ += "\n";

  for (int32_t a = glob::first_free; a < end_;) {
    if (auto it = labels_.find(a); it != labels_.end()) {
      if (mark_[a] == START && it->second != "template") out_ += "\n";
      out_ += it->second + ":\n";
    }
    if (mark_[a] != START) {
      list_data(a);
      continue;
    }
    int op = w_[a];
    // The inline words are printed as privdata's list, and listing continues at the address in the
    // operand.
    if (op == OP_PRIVATE) {
      std::string s = "    privdata";
      for (int32_t k = a + 2; k < w_[a + 1]; k++) s += (k == a + 2 ? " " : ", ") + std::to_string(w_[k]);
      line(s, std::to_string(a));
      a = w_[a + 1];
      continue;
    }
    int n = opcode_info(op).operands;
    std::string s = std::string("    ") + opcode_mnemonic(op);
    std::string note = std::to_string(a);
    for (int k = 1; k <= n; k++) {
      s += (k == 1 ? " " : ", ") + operand(op, w_[a + k], a);
      // When a push operand points at string text, that text is shown in the comment.
      if (op == OP_PUSH || (op >= OP_PUSH2 && op <= OP_PUSH4))
        if (auto txt = text_at(w_[a + k])) note += " " + *txt;
    }
    line(s, note);
    a += 1 + n;
  }

  // The listing covers end_ - FIRST_STREAM_WORD whole words. If the stream is not exactly that
  // many bytes (for example 4·k+2 bytes, or shorter than the predefined area), .stream records the
  // exact length.
  int64_t listed = (static_cast<int64_t>(end_) - FIRST_STREAM_WORD) * 4;
  if (static_cast<int64_t>(img_.stream.size()) != listed)
    out_ += ".stream " + std::to_string(img_.stream.size()) + "  ; bytes of the stream: the words above, cut or extended\n";
  return out_;
}

}  // namespace

bool disassemble(std::span<const uint8_t> bytes, std::string &listing, std::string &err) {
  Image img;
  // The image is read and checked before any decoding is done.
  if (!read_image(locate_image(bytes), img, err)) return false;
  listing = Disassembler(img).listing();
  return true;
}

int cmd_dis(const std::vector<std::string> &args) {
  std::string in, out;
  if (!in_out_args(args, "dis", "deraz-kit dis IMAGE [-o FILE.s]", in, out)) return 2;
  if (in.empty()) {
    std::fprintf(stderr, "usage: deraz-kit dis IMAGE [-o FILE.s]\n");
    return 2;
  }
  std::vector<uint8_t> bytes;
  std::string err, text;
  if (!read_file(in, bytes, err)) {
    std::fprintf(stderr, "deraz-kit dis: %s\n", err.c_str());
    return 1;
  }
  if (!disassemble(bytes, text, err)) {
    std::fprintf(stderr, "deraz-kit dis: %s: %s\n", in.c_str(), err.c_str());
    return 1;
  }
  // With no -o, the listing goes to stdout.
  if (out.empty()) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  std::span<const uint8_t> b(reinterpret_cast<const uint8_t *>(text.data()), text.size());
  if (!write_file(out, b, err)) {
    std::fprintf(stderr, "deraz-kit dis: %s\n", err.c_str());
    return 1;
  }
  return 0;
}

}  // namespace kit
