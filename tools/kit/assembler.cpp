// The assembler. Three passes over the source: parse every line into a
// statement and declare its names; lay the statements out from word 1597
// (then the local template and the string-literal pool); emit the words.
// Names may therefore be used before the line that declares them.
#include "kit/assembler.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>

#include "core/core.h"
#include "core/opcodes.h"
#include "core/predefined.h"
#include "kit/image.h"
#include "kit/names.h"

namespace kit {

namespace {

// Where a line of the expanded source came from.
struct Origen {
  // Path of the file as it was opened, relative to the including file's folder when it was
  // included; error prefixes show it as given.
  std::string file;
  // One-based line number within that file.
  int line;
};

constexpr int MAX_INCLUDE_DEPTH = 16;

// `.include "FILE"` on a line of its own: the file's name, else empty.
std::string nombre_include(std::string_view linea) {
  // Matches case-insensitively, so `.INCLUDE` works. The first quote must be the first non-blank
  // after the keyword, so `.includex "a"` is rejected while `.include"a"` is accepted.
  size_t b = linea.find_first_not_of(" \t");
  if (b == std::string_view::npos || linea.size() - b < 8) return {};
  std::string d(linea.substr(b, 8));
  for (char &ch : d) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (d != ".include") return {};
  std::string_view r = linea.substr(b + 8);
  size_t q = r.find('"');
  if (q == std::string_view::npos || r.find_first_not_of(" \t") != q) return {};
  size_t q2 = r.find('"', q + 1);
  // An empty name (`""`) or a missing closing quote means the line is not an include.
  if (q2 == std::string_view::npos || q2 == q + 1) return {};
  std::string_view resto = r.substr(q2 + 1);
  // After the closing quote only blanks, CR or a `;` comment may follow. For example `  .include
  // "lib.s" ; x` yields `lib.s`, while `.include "a" b` yields nothing. No escapes are read inside
  // the name.
  size_t k = resto.find_first_not_of(" \t\r");
  if (k != std::string_view::npos && resto[k] != ';') return {};
  return std::string(r.substr(q + 1, q2 - q - 1));
}

// Replaces every `.include "FILE"` line by the lines of FILE (named relative
// to the including file's folder), recursively, keeping each line's origin.
// A file that cannot be read is reported at its .include line.
void expande(std::string_view src, const std::string &file, int nivel, std::string &out,
             std::vector<Origen> &origen, std::vector<std::string> &errores) {
  // Using `<=` gives a final, possibly empty, line after a trailing newline. Every kept line is
  // written with its own '\n', and origen gets one entry per written line, so entry k describes
  // line k+1 of `out`.
  size_t pos = 0;
  int line = 0;
  while (pos <= src.size()) {
    size_t nl = src.find('\n', pos);
    if (nl == std::string_view::npos) nl = src.size();
    std::string_view l = src.substr(pos, nl - pos);
    line++;
    pos = nl + 1;
    std::string inc = nombre_include(l);
    if (inc.empty()) {
      // A line that is not an include passes through unchanged, together with its origin.
      out.append(l);
      out.push_back('\n');
      origen.push_back({file, line});
      continue;
    }
    // Position of the .include line, used as the prefix of its errors. The .include line itself
    // never reaches `out`, even when it fails.
    const std::string aqui = file + ":" + std::to_string(line) + ": ";
    if (nivel >= MAX_INCLUDE_DEPTH) {
      errores.push_back(aqui + ".include nested more than " + std::to_string(MAX_INCLUDE_DEPTH) + " deep");
      continue;
    }
    std::string ruta = inc;
    // Absolute names are used as they are. Relative names are joined to the folder of the
    // including file, taken up to its last '/'. If that file's name has no '/', the name is used
    // unchanged.
    if (inc[0] != '/') {
      size_t barra = file.rfind('/');
      if (barra != std::string::npos) ruta = file.substr(0, barra + 1) + inc;
    }
    std::vector<uint8_t> bytes;
    std::string err;
    if (!read_file(ruta, bytes, err)) {
      errores.push_back(aqui + "cannot include " + inc + ": " + err);
      continue;
    }
    // Recursion passes `ruta` as the file name, so includes inside FILE resolve against FILE's own
    // folder and its errors carry FILE's path.
    expande(std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()), ruta, nivel + 1,
            out, origen, errores);
  }
}

// 16 << 20 is 16,777,216 words. Both layout and .stream check sizes against it.
constexpr int64_t MAX_WORDS = 16 << 20;  // largest image, in words
// Errors past the first 100 are silently dropped by error().
constexpr size_t MAX_ERRORS = 100;
// 0xFFFFF is 1,048,575 bytes. It bounds string capacities and the length of string literals.
constexpr int32_t MAX_STRING_CAP = 0xFFFFF;  // the header keeps the capacity in 20 bits
// 0x80 | 0x200 | 0x400 = 0x680. run() rejects any .flags value with another bit set.
constexpr int FLAG_BITS = 0x80 | 0x200 | 0x400;

// These words cannot be declared as names, and they cannot appear as values, except `type`, which
// starts a TypeOf expression.
const char *const KEYWORDS[] = {"global", "string", "local", "private", "process",
                                "function", "end", "privdata", "type"};

bool is_keyword(std::string_view s) {
  for (const char *k : KEYWORDS)
    if (s == k) return true;
  return false;
}

// Thrown anywhere in pass 1. run() catches it per line, records the message and marks that line's
// statements fallido.
struct ParseError {
  std::string msg;
};

// ------------------------------------------------------------------ tokens --

enum class T { Ident, Number, String, Punct };

// Character literals also become Number tokens, so a Number holds 0..0xFFFFFFFF.
struct Token {
  T kind;
  std::string text;  // identifier (lower case) or string bytes
  int64_t num = 0;
  char p = 0;        // punctuation character
};

// Identifiers are ASCII letters or '_' followed by letters, digits or '_'.
bool ident_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool ident_char(char c) { return ident_start(c) || (c >= '0' && c <= '9'); }

// Returns -1 for a non-hex character. The tokenizer, the `\x` escape and .stub all rely on that.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One character of a quoted literal at s[i], escapes included; advances i.
char literal_char(std::string_view s, size_t &i) {
  // A plain character is returned as is; a backslash reads one more character as the escape
  // letter.
  char c = s[i++];
  if (c != '\\') return c;
  if (i >= s.size()) throw ParseError{"escape at the end of the line"};
  char e = s[i++];
  switch (e) {
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case '0': return '\0';
    case '\\': return '\\';
    case '"': return '"';
    case '\'': return '\'';
    case 'x': {
      // Exactly two hex digits are required. `\x4f` gives 4*16+15 = 79, while `\x4` followed by a
      // non-hex character throws.
      int h1 = i < s.size() ? hex_value(s[i]) : -1;
      int h2 = i + 1 < s.size() ? hex_value(s[i + 1]) : -1;
      if (h1 < 0 || h2 < 0) throw ParseError{"\\x needs two hex digits"};
      i += 2;
      return static_cast<char>(h1 * 16 + h2);
    }
    default: throw ParseError{std::string("unknown escape \\") + e};
  }
}

// A ';' outside quotes ends the line as a comment. A ';' inside a string or character literal is
// taken as a character, because the literal is consumed whole before the loop looks again.
std::vector<Token> tokenize(std::string_view s) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      i++;
    } else if (c == ';') {
      break;
    } else if (ident_start(c)) {
      size_t b = i;
      while (i < s.size() && ident_char(s[i])) i++;
      // Identifiers are lowercased, so every name, keyword and directive is case-insensitive.
      out.push_back({T::Ident, lower(s.substr(b, i - b))});
    } else if (c >= '0' && c <= '9') {
      size_t b = i;
      uint64_t v = 0;
      // A `0x` or `0X` prefix selects hex; any other leading digit is read as decimal.
      bool hex = c == '0' && i + 1 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X');
      if (hex) {
        i += 2;
        if (i >= s.size() || hex_value(s[i]) < 0) throw ParseError{"hex number without digits"};
        while (i < s.size() && hex_value(s[i]) >= 0) {
          v = v * 16 + hex_value(s[i++]);
          // The value is checked after each digit, so anything up to 0xFFFFFFFF is kept as a
          // positive int64. wrap() later makes 0xFFFFFFFF -1.
          if (v > 0xFFFFFFFFu) throw ParseError{"number too large for 32 bits"};
        }
      } else {
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
          v = v * 10 + (s[i++] - '0');
          if (v > 0xFFFFFFFFu) throw ParseError{"number too large for 32 bits"};
        }
      }
      // A number directly followed by a letter, digit or '_' is refused. `12ab` reports `bad
      // number '12a'`, and `0b1` fails at the 'b'.
      if (i < s.size() && ident_char(s[i]))
        throw ParseError{"bad number '" + std::string(s.substr(b, i - b + 1)) + "'"};
      out.push_back({T::Number, "", static_cast<int64_t>(v)});
    } else if (c == '\'') {
      i++;
      // `''` is refused before an escape is read.
      if (i >= s.size() || s[i] == '\'') throw ParseError{"empty character literal"};
      char v = literal_char(s, i);
      if (i >= s.size() || s[i] != '\'') throw ParseError{"character literal needs a closing '"};
      i++;
      // The character is stored through uint8_t, so `'\xff'` is 255 rather than -1.
      out.push_back({T::Number, "", static_cast<uint8_t>(v)});
    } else if (c == '"') {
      i++;
      std::string text;
      for (;;) {
        if (i >= s.size()) throw ParseError{"string literal needs a closing \""};
        if (s[i] == '"') break;
        text += literal_char(s, i);
      }
      i++;
      out.push_back({T::String, text});
    } else if (std::string_view(",:=()[]+-*/.").find(c) != std::string_view::npos) {
      out.push_back({T::Punct, "", 0, c});
      i++;
    } else {
      char b[48];
      std::snprintf(b, sizeof b, "unexpected character '%c'", c);
      throw ParseError{b};
    }
  }
  return out;
}

// ------------------------------------------------------------- expressions --

struct Expr;
using ExprP = std::unique_ptr<Expr>;

// Num is a leaf holding num. Ref has a name with an optional index and field, and TypeOf has a
// name. Neg uses only a, and the four binary kinds use a and b.
struct Expr {
  enum Kind { Num, Ref, TypeOf, Neg, Add, Sub, Mul, Div } kind = Num;
  int64_t num = 0;
  std::string name;   // Ref, TypeOf
  ExprP index;        // Ref: name[index]
  std::string field;  // Ref: name.field (empty: none)
  ExprP a, b;

  // True for a plain name with no index or field. emit() then tries it as a built-in for CALLB and
  // CALLBPOP.
  bool bare_name() const { return kind == Ref && !index && field.empty(); }
};

// A value in a list: an expression or a string literal (the text address of
// an anonymous string).
struct Value {
  // The pool index is fixed in pass 1. The address comes from literal_at_, which only layout()
  // fills.
  int literal = -1;  // index in the literal pool, -1 = expr
  ExprP expr;
};

// Walks one line's tokens. It keeps a reference to the vector, so the tokens must outlive the
// cursor.
class Cursor {
 public:
  explicit Cursor(const std::vector<Token> &t, size_t i = 0) : t_(t), i_(i) {}
  bool end() const { return i_ >= t_.size(); }
  // Returns nullptr past the end, so callers can test a token's kind without checking end() first.
  const Token *peek(size_t ahead = 0) const { return i_ + ahead < t_.size() ? &t_[i_ + ahead] : nullptr; }
  bool is_punct(char c, size_t ahead = 0) const {
    const Token *k = peek(ahead);
    return k && k->kind == T::Punct && k->p == c;
  }
  bool accept(char c) {
    if (!is_punct(c)) return false;
    i_++;
    return true;
  }
  void expect(char c, const char *what) {
    if (!accept(c)) throw ParseError{std::string("expected '") + c + "' " + what};
  }
  std::string ident(const char *what) {
    const Token *k = peek();
    if (!k || k->kind != T::Ident) throw ParseError{std::string("expected ") + what};
    i_++;
    return k->text;
  }
  // No bounds check: callers peek or test first.
  const Token &next() { return t_[i_++]; }
  void expect_end() {
    if (!end()) throw ParseError{"unexpected text after the statement"};
  }

 private:
  const std::vector<Token> &t_;
  size_t i_;
};

ExprP parse_expr(Cursor &c);

ExprP make(Expr::Kind k, ExprP a = nullptr, ExprP b = nullptr) {
  auto e = std::make_unique<Expr>();
  e->kind = k;
  e->a = std::move(a);
  e->b = std::move(b);
  return e;
}

// The token is tested in this order: number, parenthesis, string (refused), then identifier. The
// last test only needs to reject punctuation, since no other kind remains.
ExprP parse_primary(Cursor &c) {
  const Token *k = c.peek();
  if (!k) throw ParseError{"expected a value"};
  if (k->kind == T::Number) {
    auto e = make(Expr::Num);
    e->num = c.next().num;
    return e;
  }
  if (c.accept('(')) {
    ExprP e = parse_expr(c);
    c.expect(')', "to close the parenthesis");
    return e;
  }
  if (k->kind == T::String) throw ParseError{"a string literal cannot be part of an expression"};
  if (k->kind != T::Ident) throw ParseError{std::string("unexpected '") + k->p + "'"};
  std::string name = c.next().text;
  // `type NAME` takes the next identifier as is; eval() later checks that it names a process or
  // function.
  if (name == "type") {
    auto e = make(Expr::TypeOf);
    e->name = c.ident("a process name after 'type'");
    return e;
  }
  if (is_keyword(name)) throw ParseError{"'" + name + "' is a keyword, not a value"};
  auto e = make(Expr::Ref);
  e->name = name;
  // The index must come before the field: `a[2].x` parses, but in `a.x[2]` the `[` is left over
  // and the caller fails on it.
  if (c.accept('[')) {
    e->index = parse_expr(c);
    c.expect(']', "to close the index");
  }
  if (c.accept('.')) e->field = c.ident("a field name after '.'");
  return e;
}

// Unary signs bind tighter than `*` and `/`, so `-2*3` is (-2)*3. A unary `+` leaves no node.
ExprP parse_unary(Cursor &c) {
  if (c.accept('-')) return make(Expr::Neg, parse_unary(c));
  if (c.accept('+')) return parse_unary(c);
  return parse_primary(c);
}

// Left-associative: `8/2/2` becomes (8/2)/2 = 2.
ExprP parse_term(Cursor &c) {
  ExprP e = parse_unary(c);
  for (;;) {
    if (c.accept('*'))
      e = make(Expr::Mul, std::move(e), parse_unary(c));
    else if (c.accept('/'))
      e = make(Expr::Div, std::move(e), parse_unary(c));
    else
      return e;
  }
}

// `+` and `-` sit below `*` and `/`, so `1+2*3` evaluates to 7.
ExprP parse_expr(Cursor &c) {
  ExprP e = parse_term(c);
  for (;;) {
    if (c.accept('+'))
      e = make(Expr::Add, std::move(e), parse_term(c));
    else if (c.accept('-'))
      e = make(Expr::Sub, std::move(e), parse_term(c));
    else
      return e;
  }
}

// -------------------------------------------------------------- statements --

enum class K { Label, Instr, Words, Global, String, Local, Private, Proc, End, PrivData, Init };

// One statement of pass 1. layout() gives it an address, and emit() writes its words at that
// address.
struct Stmt {
  K kind = K::Label;
  int line = 0;
  // Copied from scope_ when the statement is added. It selects which private names the statement's
  // expressions can see.
  int scope = -1;             // process the statement belongs to, -1 none
  std::string name;           // declared name
  int op = 0;                 // Instr
  std::vector<Value> values;  // operands, data words, initial values
  std::vector<ExprP> params;  // Proc
  bool function = false;      // Proc
  // For Global/Local, the size is taken from the values when no size is written. For String it is
  // the capacity in bytes.
  int32_t size = 1;           // words of Global/Local/Private; capacity of String
  std::string text;           // String
  ExprP addr;                 // Init
  // Set for every statement, including failed ones; a failed statement simply takes no words.
  int32_t at = 0;             // address given by the layout
  // Filled by layout(), one entry per parameter. emit() must read it, because layout already
  // reserved 2 or 3 words on its basis.
  std::vector<bool> param_local;  // Proc: the parameter is bound with BINDLOC
  bool fallido = false;       // its line has an error: neither laid out nor emitted
};

enum class S { Label, Process, Function, Global, String, Local, Private };

// For labels, processes, functions, globals and strings, value stays 0 until layout() sets the
// address. For Local and Private it is an offset into the local words.
struct Symbol {
  S kind;
  int32_t value = 0;  // address, or local offset
  int32_t size = 1;   // words (arrays)
  int line = 0;
};

// What a name denotes once resolved.
enum class R { Local, String, Address, Code };

struct Resolved {
  int32_t value;
  R kind;
};

// expr stays null while the directive is absent. line is used both for errors and for the "given
// twice" message.
struct Setting {
  int line = 0;
  ExprP expr;
};

// Keeps the low 32 bits as two's complement: 0x100000005 becomes 5 and 0xFFFFFFFF becomes -1.
int32_t wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// run() drives the three passes in order: parse_line per line, then layout(), then emit(). emit()
// runs only when layout() added no error.
class Assembler {
 public:
  // src_ is a view, so the source text must outlive the assembler. origen_ may be null, and
  // donde() then falls back to file_.
  Assembler(std::string_view src, std::string_view file, const std::vector<Origen> *origen)
      : src_(src), file_(file), origen_(origen) {}
  AsmResult run();

 private:
  // pass 1
  void parse_line(std::string_view text, int line);
  void parse_statement(Cursor &c, int line);
  void parse_directive(Cursor &c, int line);
  void parse_stub(std::string_view rest, int line);
  std::vector<Value> parse_values(Cursor &c);
  Value parse_value(Cursor &c);
  int32_t parse_size(Cursor &c, const std::string &what, int32_t max);
  void declare(const std::string &name, Symbol sym, int scope);
  bool body_closed() const;
  Stmt &add(K kind, int line);

  // pass 2
  void layout();
  bool param_binds_local(const Expr &e, int scope) const;

  // pass 3
  void emit();
  std::optional<int32_t> eval(const Expr &e, int scope, int line);
  std::optional<int32_t> value_of(const Value &v, int scope, int line);
  std::optional<Resolved> resolve(const Expr &e, int scope, int line);
  std::optional<int32_t> index_of(const Expr &e, int32_t count, int scope, int line);
  int32_t setting(const Setting &s, int32_t fallback);
  void put(int64_t addr, int32_t v, int line);

  void error(int line, const std::string &msg);
  // Names written on a line that has an error: a declaration among them may
  // be lost, so their being unknown elsewhere is not reported again.
  void anota_dudosos(std::string_view linea);
  // Checked before an "unknown name", "unknown built-in" or missing-main error is reported.
  std::set<std::string> dudosos_;
  const Symbol *lookup(const std::string &name, int scope) const;

  std::string_view src_;
  std::string file_;
  const std::vector<Origen> *origen_;  // file and line of each source line (after .include)
  std::string donde(int line) const;
  // Pairs of (expanded line, message). They are sorted by line and prefixed with donde() at the
  // end of run().
  std::vector<std::pair<int, std::string>> errors_;  // line, message

  std::vector<Stmt> stmts_;
  // Program-wide names. Labels and processes always land here, even when declared inside a
  // process.
  std::map<std::string, Symbol> names_;
  // Indexed by scope number; one map per process or function in the order they were opened.
  std::vector<std::map<std::string, Symbol>> scopes_;  // private locals of each process
  std::vector<std::string> scope_names_;
  // Set while between `process`/`function` and `end`; -1 outside any process.
  int scope_ = -1;      // process being parsed
  // Line of the open process, used if the file ends without its `end`.
  int scope_line_ = 0;

  // Literal texts in first-use order; literal_index_ maps a text to its slot, so a repeated
  // literal is stored once.
  std::vector<std::string> literals_;
  std::map<std::string, int> literal_index_;
  std::vector<int32_t> literal_at_;

  // Word count of the game's own public locals. They follow the loc::count predefined locals, so
  // the next one sits at loc::count + publics_.
  int32_t publics_ = 0;       // game's own public local words
  // Words of private names declared outside any process.
  int32_t privates_outer_ = 0;
  // Words of each process's own private names, indexed like scopes_.
  std::vector<int32_t> privates_scoped_;  // per process

  Setting format_, flags_, maxprocs_, start_, h4_, h7_, stream_;
  // Exactly HEADER_WORDS expressions when the .header line parsed.
  std::vector<ExprP> header_;
  int header_line_ = 0;
  // Bytes accumulate over every .stub line in order. stub_line_ keeps the first such line for
  // errors.
  std::vector<uint8_t> stub_;
  int stub_line_ = 0;

  // end_ starts at glob::first_free, the first address after the predefined globals. h6_ starts at
  // loc::count and is reset in layout().
  int32_t h5_ = 0, h6_ = loc::count, template_at_ = 0, end_ = glob::first_free;
  // The whole image from word 0 to end_. Only the words from FIRST_STREAM_WORD on reach the
  // stream.
  std::vector<int32_t> words_;
  // One flag per predefined global word, so .init can report a word set twice.
  std::vector<bool> init_set_;
};

std::string Assembler::donde(int line) const {
  if (origen_ && line >= 1 && static_cast<size_t>(line) <= origen_->size()) {
    const Origen &o = (*origen_)[static_cast<size_t>(line) - 1];
    return o.file + ":" + std::to_string(o.line);
  }
  return file_ + ":" + std::to_string(line);
}

// Messages beyond MAX_ERRORS are dropped, but callers still go on as if recorded.
void Assembler::error(int line, const std::string &msg) {
  if (errors_.size() < MAX_ERRORS) errors_.emplace_back(line, msg);
}

// Collects every run of letters, digits and '_' before a `;`, skipping quoted text. Digit runs are
// collected too; being unknown is never checked for them.
void Assembler::anota_dudosos(std::string_view linea) {
  auto letra = [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; };
  for (size_t i = 0; i < linea.size() && linea[i] != ';';) {
    if (linea[i] == '"') {  // a string literal names nothing
      size_t fin = linea.find('"', i + 1);
      i = fin == std::string_view::npos ? linea.size() : fin + 1;
      continue;
    }
    size_t j = i;
    while (j < linea.size() && letra(linea[j])) j++;
    if (j > i) dudosos_.emplace(linea.substr(i, j - i));
    i = j > i ? j : i + 1;
  }
}

// Tags the statement with the current scope_. The reference it returns is invalidated by the next
// emplace_back, so callers finish with it before any other add().
Stmt &Assembler::add(K kind, int line) {
  Stmt &s = stmts_.emplace_back();
  s.kind = kind;
  s.line = line;
  s.scope = scope_;
  return s;
}

// A process's private names are found first, then the program-wide table.
const Symbol *Assembler::lookup(const std::string &name, int scope) const {
  if (scope >= 0) {
    auto it = scopes_[scope].find(name);
    if (it != scopes_[scope].end()) return &it->second;
  }
  auto it = names_.find(name);
  return it == names_.end() ? nullptr : &it->second;
}

// The symbol is stored only after every check passes. A throw leaves the tables unchanged, though
// any statement already added for the line remains, to be marked fallido.
void Assembler::declare(const std::string &name, Symbol sym, int scope) {
  if (is_keyword(name)) throw ParseError{"'" + name + "' is a keyword"};
  if (find_predefined_global(name)) throw ParseError{"'" + name + "' is a predefined global"};
  if (find_predefined_local(name)) throw ParseError{"'" + name + "' is a predefined local"};
  auto clash = [&](const Symbol &old) {
    throw ParseError{"'" + name + "' is already defined at line " + std::to_string(old.line)};
  };
  // A private name may not hide a program-wide one; the check runs for both kinds of declaration.
  if (auto it = names_.find(name); it != names_.end()) clash(it->second);
  if (scope >= 0) {
    if (auto it = scopes_[scope].find(name); it != scopes_[scope].end()) clash(it->second);
    // Scoped names need only be unique within their own process; two processes may use the same
    // private name.
    scopes_[scope][name] = sym;
  } else {
    // A process's private names may not hide anything of the whole program.
    for (size_t p = 0; p < scopes_.size(); p++)
      if (auto it = scopes_[p].find(name); it != scopes_[p].end()) clash(it->second);
    names_[name] = sym;
  }
}

// ------------------------------------------------------------------ pass 1 --

void Assembler::parse_line(std::string_view text, int line) {
  // .stub takes raw hex, not tokens.
  size_t b = text.find_first_not_of(" \t");
  // The `.stub` keyword matches case-insensitively. It must be followed by the end of the line, a
  // blank or ';', so `.stubx` goes to the tokenizer and is reported as an unknown directive.
  if (b != std::string_view::npos && text.size() - b >= 5 && lower(text.substr(b, 5)) == ".stub" &&
      (text.size() == b + 5 || text[b + 5] == ' ' || text[b + 5] == '\t' || text[b + 5] == ';')) {
    parse_stub(text.substr(b + 5), line);
    return;
  }
  std::vector<Token> toks = tokenize(text);
  // Blank and comment-only lines produce no statement.
  if (toks.empty()) return;
  Cursor c(toks);
  // `NAME:` declares a program-wide label at the next statement's address, even inside a process.
  // Whatever follows on the line is parsed as a further statement.
  if (toks.size() >= 2 && toks[0].kind == T::Ident && c.is_punct(':', 1)) {
    std::string name = c.next().text;
    c.next();
    declare(name, Symbol{S::Label, 0, 1, line}, -1);
    add(K::Label, line).name = name;
    if (c.end()) return;
  }
  parse_statement(c, line);
}

// Literals are deduplicated by text: writing "hi" twice gives one pool entry and one address.
Value Assembler::parse_value(Cursor &c) {
  Value v;
  const Token *k = c.peek();
  if (k && k->kind == T::String) {
    std::string text = c.next().text;
    if (text.size() > static_cast<size_t>(MAX_STRING_CAP)) throw ParseError{"string literal too long"};
    auto [it, fresh] = literal_index_.try_emplace(text, static_cast<int>(literals_.size()));
    if (fresh) literals_.push_back(text);
    v.literal = it->second;
  } else {
    v.expr = parse_expr(c);
  }
  return v;
}

// Returns an empty list at the end of the line. A trailing comma ends in parse_primary's "expected
// a value".
std::vector<Value> Assembler::parse_values(Cursor &c) {
  std::vector<Value> vs;
  if (c.end()) return vs;
  vs.push_back(parse_value(c));
  while (c.accept(',')) vs.push_back(parse_value(c));
  return vs;
}

// A size written in the source: a constant expression (no names).
int32_t Assembler::parse_size(Cursor &c, const std::string &what, int32_t max) {
  ExprP e = parse_expr(c);
  std::optional<int32_t> v = eval(*e, -1, -1);
  if (!v) throw ParseError{what + " must be a constant number"};
  if (*v < 0 || *v > max) throw ParseError{what + " " + std::to_string(*v) + " out of range 0.." + std::to_string(max)};
  return *v;
}

void Assembler::parse_statement(Cursor &c, int line) {
  if (c.is_punct('.')) {
    c.next();
    parse_directive(c, line);
    return;
  }
  std::string word = c.ident("an instruction or a declaration");

  // Accepted forms are `NAME`, `NAME[N]` and `NAME[]`, each optionally followed by `= v, ...`.
  // Without N the size is the number of values, with a minimum of 1: `global t[] = 1,2,3` takes 3
  // words, and `global x` takes 1.
  if (word == "global" || word == "local") {
    bool global = word == "global";
    Stmt &s = add(global ? K::Global : K::Local, line);
    s.name = c.ident("a name");
    bool sized = false;
    if (c.accept('[')) {
      if (!c.is_punct(']')) {
        s.size = parse_size(c, "array size", static_cast<int32_t>(MAX_WORDS));
        sized = true;
      }
      c.expect(']', "after the array size");
    }
    if (c.accept('=')) s.values = parse_values(c);
    c.expect_end();
    // Values shorter than the size leave the remaining words 0, since emit() zero-fills the image.
    // `[0]` counts as sized and is refused below.
    if (!sized) s.size = std::max<int32_t>(1, static_cast<int32_t>(s.values.size()));
    if (s.size < 1) throw ParseError{"array '" + s.name + "' needs at least one word"};
    if (static_cast<int32_t>(s.values.size()) > s.size)
      throw ParseError{std::to_string(s.values.size()) + " values for '" + s.name + "' of " +
                       std::to_string(s.size) + " words"};
    if (global) {
      declare(s.name, Symbol{S::Global, 0, s.size, line}, -1);
    } else {
      if (scope_ >= 0) throw ParseError{"public locals are declared outside processes"};
      // Offsets follow in declaration order: with `local a[2]` then `local b`, a is at loc::count
      // and b at loc::count + 2.
      declare(s.name, Symbol{S::Local, loc::count + publics_, s.size, line}, -1);
      publics_ += s.size;
    }
    return;
  }

  if (word == "private") {
    // A non-name operand, such as `private 5`, gets a message that points to privdata instead.
    if (c.peek() && c.peek()->kind != T::Ident)
      throw ParseError{"private declares a local: private NAME (the PRIVATE opcode is written privdata)"};
    Stmt &s = add(K::Private, line);
    s.name = c.ident("a name");
    if (c.accept('[')) {
      s.size = parse_size(c, "array size", static_cast<int32_t>(MAX_WORDS));
      c.expect(']', "after the array size");
      if (s.size < 1) throw ParseError{"array '" + s.name + "' needs at least one word"};
    }
    c.expect_end();
    // Offsets are final once every public local is known (layout).
    int32_t &count = scope_ >= 0 ? privates_scoped_[scope_] : privates_outer_;
    declare(s.name, Symbol{S::Private, count, s.size, line}, scope_);
    count += s.size;
    return;
  }

  // Capacity comes from `[N]` or else from the text: `string s = "abc"` has capacity 3, and
  // `string s[10] = "abc"` has 10. `string s[2] = "abc"` is refused.
  if (word == "string") {
    Stmt &s = add(K::String, line);
    s.name = c.ident("a name");
    bool sized = false;
    if (c.accept('[')) {
      s.size = parse_size(c, "string capacity", MAX_STRING_CAP);
      sized = true;
      c.expect(']', "after the capacity");
    }
    if (c.accept('=')) {
      const Token *k = c.peek();
      if (!k || k->kind != T::String) throw ParseError{"expected a string literal after '='"};
      s.text = c.next().text;
    } else if (!sized) {
      throw ParseError{"string '" + s.name + "' needs a capacity or a text"};
    }
    c.expect_end();
    if (!sized) s.size = static_cast<int32_t>(s.text.size());
    if (s.text.size() > static_cast<size_t>(s.size))
      throw ParseError{"text of " + std::to_string(s.text.size()) + " bytes does not fit string '" + s.name +
                       "' of capacity " + std::to_string(s.size)};
    declare(s.name, Symbol{S::String, 0, s.size, line}, -1);
    return;
  }

  if (word == "process" || word == "function") {
    // Processes do not nest; a second `process` before `end` is refused.
    if (scope_ >= 0)
      throw ParseError{word + " inside '" + scope_names_[scope_] + "' (missing end?)"};
    std::string name = c.ident("a name");
    // The scope opens even when the name is refused, so that its end matches.
    scope_ = static_cast<int>(scopes_.size());
    scope_line_ = line;
    scopes_.emplace_back();
    scope_names_.push_back(name);
    privates_scoped_.push_back(0);
    Stmt &s = add(K::Proc, line);
    s.name = name;
    s.function = word == "function";
    declare(name, Symbol{s.function ? S::Function : S::Process, 0, 1, line}, -1);
    // Parentheses are optional. `()` gives no parameters, and each parameter must parse as a name,
    // optionally indexed.
    if (c.accept('(')) {
      if (!c.accept(')')) {
        do {
          ExprP p = parse_expr(c);
          if (p->kind != Expr::Ref) throw ParseError{"a parameter must be a variable name"};
          s.params.push_back(std::move(p));
        } while (c.accept(','));
        c.expect(')', "after the parameters");
      }
    }
    c.expect_end();
    return;
  }

  if (word == "end") {
    c.expect_end();
    // Passing the scope check means a process is open. Its closure is tested before the End
    // statement is added, since End shares the scope.
    if (scope_ < 0) throw ParseError{"end without process or function"};
    bool closed = body_closed();
    std::string name = scope_names_[scope_];
    add(K::End, line);
    // The scope closes even if the body check fails, so the following lines are parsed outside it.
    scope_ = -1;
    if (!closed) throw ParseError{"'" + name + "' can run past its end: finish it with ret, retval or jmp"};
    return;
  }

  if (word == "privdata") {
    Stmt &s = add(K::PrivData, line);
    s.values = parse_values(c);
    c.expect_end();
    return;
  }

  // Anything else must be an opcode. PRIVATE is refused by name, because it is written with
  // privdata.
  int op = opcode_number(word);
  if (op < 0 || op == OP_PRIVATE) throw ParseError{"unknown instruction '" + word + "'"};
  Stmt &s = add(K::Instr, line);
  s.op = op;
  s.values = parse_values(c);
  c.expect_end();
  // The operand count must match the opcode exactly.
  int want = opcode_info(op).operands;
  if (static_cast<int>(s.values.size()) != want)
    throw ParseError{word + " takes " + std::to_string(want) + " operand" + (want == 1 ? "" : "s") + ", got " +
                     std::to_string(s.values.size())};
}

// The body of a process must not run into whatever follows it.
bool Assembler::body_closed() const {
  for (auto it = stmts_.rbegin(); it != stmts_.rend() && it->scope == scope_; ++it) {
    if (it->kind == K::Local || it->kind == K::Private || it->kind == K::Init) continue;
    return it->kind == K::Instr && (it->op == OP_RET || it->op == OP_RETVAL || it->op == OP_JMP);
  }
  return false;
}

void Assembler::parse_directive(Cursor &c, int line) {
  std::string d = c.ident("a directive name after '.'");
  // Each single-value directive may appear only once. Its expression is kept unevaluated until
  // run() builds the header.
  auto single = [&](Setting &s) {
    if (s.expr) throw ParseError{"." + d + " given twice (first at line " + std::to_string(s.line) + ")"};
    s.line = line;
    s.expr = parse_expr(c);
    c.expect_end();
  };
  if (d == "format") return single(format_);
  if (d == "flags") return single(flags_);
  if (d == "maxprocs") return single(maxprocs_);
  if (d == "start") return single(start_);
  if (d == "h4") return single(h4_);
  if (d == "h7") return single(h7_);
  if (d == "stream") return single(stream_);
  if (d == "word") {
    Stmt &s = add(K::Words, line);
    s.values = parse_values(c);
    c.expect_end();
    if (s.values.empty()) throw ParseError{".word needs at least one value"};
    return;
  }
  // `.init ADDR = v, ...` writes values into predefined global words during emit(), starting at
  // ADDR.
  if (d == "init") {
    Stmt &s = add(K::Init, line);
    s.addr = parse_expr(c);
    c.expect('=', "after the address of .init");
    s.values = parse_values(c);
    c.expect_end();
    if (s.values.empty()) throw ParseError{".init needs at least one value"};
    return;
  }
  if (d == "header") {
    // header_line_ is set before the words are parsed, so even a .header line with an error puts
    // the file in raw mode.
    if (header_line_) throw ParseError{".header given twice (first at line " + std::to_string(header_line_) + ")"};
    header_line_ = line;
    do header_.push_back(parse_expr(c));
    while (c.accept(','));
    c.expect_end();
    if (header_.size() != HEADER_WORDS)
      throw ParseError{".header needs 10 words, got " + std::to_string(header_.size())};
    return;
  }
  throw ParseError{"unknown directive ." + d};
}

// Pairs of hex digits become bytes; blanks between digits are ignored. `6A 0 1` gives the bytes
// 0x6A and 0x01, but each line must hold an even number of digits.
void Assembler::parse_stub(std::string_view rest, int line) {
  if (!stub_line_) stub_line_ = line;
  int hi = -1;
  for (char ch : rest) {
    if (ch == ';') break;
    if (ch == ' ' || ch == '\t' || ch == '\r') continue;
    int v = hex_value(ch);
    if (v < 0) throw ParseError{std::string(".stub takes hex digits, found '") + ch + "'"};
    if (hi < 0) {
      hi = v;
    } else {
      stub_.push_back(static_cast<uint8_t>(hi * 16 + v));
      hi = -1;
    }
  }
  if (hi >= 0) throw ParseError{".stub needs an even number of hex digits"};
  if (stub_.size() > static_cast<size_t>(STUB_LARGE)) throw ParseError{".stub longer than 11984 bytes"};
}

// ------------------------------------------------------------------ pass 2 --

bool Assembler::param_binds_local(const Expr &e, int scope) const {
  // A user Local or Private binds with BINDLOC. Any other user symbol does not. A name missing
  // from the user tables binds locally only if it is a predefined local and not also a predefined
  // global.
  if (const Symbol *s = lookup(e.name, scope)) return s->kind == S::Local || s->kind == S::Private;
  return !find_predefined_global(e.name) && find_predefined_local(e.name);
}

void Assembler::layout() {
  // Raw mode (.header given) builds no local template and keeps no room for it.
  bool raw = header_line_ != 0;
  h6_ = loc::count + publics_;
  int32_t scoped_max = 0;
  for (int32_t n : privates_scoped_) scoped_max = std::max(scoped_max, n);
  // Processes never share offsets with one another's privates, so only the largest per-process
  // count is needed. With outer privates 2 and processes using 4 and 1, h5_ = 6.
  h5_ = privates_outer_ + scoped_max;
  // Private offsets start after the public words; a process's own privates
  // come after those every process shares.
  for (auto &[name, sym] : names_)
    if (sym.kind == S::Private) sym.value += h6_;
  for (auto &scope : scopes_)
    for (auto &[name, sym] : scope) sym.value += h6_ + privates_outer_;

  // Code and data start right after the predefined globals and follow source order. A failed
  // statement keeps an address but takes no words.
  int64_t at = glob::first_free;
  for (Stmt &s : stmts_) {
    s.at = static_cast<int32_t>(at);
    if (s.fallido) continue;
    switch (s.kind) {
      // A label takes the address of whatever statement follows it.
      case K::Label: names_[s.name].value = s.at; break;
      // One word for the opcode plus one per operand.
      case K::Instr: at += 1 + static_cast<int64_t>(s.values.size()); break;
      case K::Words: at += static_cast<int64_t>(s.values.size()); break;
      case K::Global:
        names_[s.name].value = s.at;
        at += s.size;
        break;
      case K::String:
        // A string's name points at its first character word, one past its header word. Capacity 5
        // takes 1 + (5+5)/4 = 3 words.
        names_[s.name].value = s.at + 1;
        at += 1 + (s.size + 2 + 3) / 4;  // c + 1 characters and their zero
        break;
      case K::Proc:
        names_[s.name].value = s.at;
        // PTYPE and its own address, NOP for a function, then PARAMS and the count: 4 or 5 words.
        // Each parameter adds BINDLOC v (2 words) or PUSH v BINDxx (3 words).
        at += 2 + (s.function ? 1 : 0) + 2;
        for (const ExprP &p : s.params) {
          s.param_local.push_back(param_binds_local(*p, s.scope));
          at += s.param_local.back() ? 2 : 3;
        }
        break;
      // PRIVATE, the address past the data, then the data words.
      case K::PrivData: at += 2 + static_cast<int64_t>(s.values.size()); break;
      case K::Local:
        if (raw) error(s.line, "locals cannot be declared with .header (no template is built)");
        break;
      case K::Private:
        if (raw) error(s.line, "locals cannot be declared with .header (no template is built)");
        break;
      case K::End:
      case K::Init: break;
    }
    // Stops at the first overflow, so later statements keep unset addresses. run() then skips
    // emit() because layout added an error.
    if (at > MAX_WORDS) {
      error(s.line, "image larger than " + std::to_string(MAX_WORDS) + " words");
      return;
    }
  }
  // The local template takes h6_ words after the code: the predefined locals, then the public
  // ones.
  if (!raw) {
    template_at_ = static_cast<int32_t>(at);
    at += h6_;
  }
  // Each pooled literal is laid out like a string whose capacity equals its length, with its
  // address one past the header word.
  for (const std::string &text : literals_) {
    literal_at_.push_back(static_cast<int32_t>(at + 1));
    at += 1 + (static_cast<int64_t>(text.size()) + 2 + 3) / 4;
    if (at > MAX_WORDS) {
      error(0, "image larger than " + std::to_string(MAX_WORDS) + " words");
      return;
    }
  }
  end_ = static_cast<int32_t>(at);
}

// ------------------------------------------------------------------ pass 3 --

std::optional<int32_t> Assembler::index_of(const Expr &e, int32_t count, int scope, int line) {
  // The index is evaluated in the same scope. For `global a[4]`, `a[4]` reports range 0..3.
  std::optional<int32_t> i = eval(*e.index, scope, line);
  if (!i) return std::nullopt;
  if (*i < 0 || *i >= count) {
    error(line, "index " + std::to_string(*i) + " out of range for '" + e.name + "' (0.." +
                    std::to_string(count - 1) + ")");
    return std::nullopt;
  }
  return i;
}

// Names are tried in order: user symbols (private, then program-wide), predefined globals,
// predefined locals. Only predefined globals accept a field.
std::optional<Resolved> Assembler::resolve(const Expr &e, int scope, int line) {
  auto no_field = [&]() {
    if (e.field.empty()) return true;
    error(line, "'" + e.name + "' has no fields");
    return false;
  };
  if (const Symbol *s = lookup(e.name, scope)) {
    if (!no_field()) return std::nullopt;
    int32_t v = s->value;
    if (e.index) {
      // Labels, processes, functions and strings refuse an index. For other user names the index
      // is added to the base address or offset.
      if (s->kind == S::Label || s->kind == S::Process || s->kind == S::Function || s->kind == S::String) {
        error(line, "'" + e.name + "' cannot be indexed");
        return std::nullopt;
      }
      std::optional<int32_t> i = index_of(e, s->size, scope, line);
      if (!i) return std::nullopt;
      v += *i;
    }
    switch (s->kind) {
      case S::Label:
      case S::Process:
      case S::Function: return Resolved{v, R::Code};
      case S::Global: return Resolved{v, R::Address};
      case S::String: return Resolved{v, R::String};
      case S::Local:
      case S::Private: return Resolved{v, R::Local};
    }
  }
  if (const PredefGlobal *g = find_predefined_global(e.name)) {
    int32_t v = g->base;
    if (e.index) {
      if (g->count == 1 && g->stride == 1) {
        error(line, "'" + e.name + "' cannot be indexed");
        return std::nullopt;
      }
      // Record arrays index records; a single record indexes its words.
      bool records = g->count > 1;
      std::optional<int32_t> i = index_of(e, records ? g->count : g->stride, scope, line);
      if (!i) return std::nullopt;
      v += *i * (records ? g->stride : 1);
    }
    if (!e.field.empty()) {
      const PredefField *f = find_predefined_field(*g, e.field);
      if (!f) {
        error(line, "'" + e.name + "' has no field '" + e.field + "'");
        return std::nullopt;
      }
      // A field on a record array needs an explicit record index.
      if (g->count > 1 && !e.index) {
        error(line, "'" + e.name + "' is an array: write " + e.name + "[i]." + e.field);
        return std::nullopt;
      }
      v += f->offset;
    }
    return Resolved{v, R::Address};
  }
  if (const PredefLocal *l = find_predefined_local(e.name)) {
    if (!no_field()) return std::nullopt;
    if (e.index) {
      error(line, "'" + e.name + "' cannot be indexed");
      return std::nullopt;
    }
    return Resolved{l->offset, R::Local};
  }
  // Names seen on a line that failed to parse are not reported again as unknown.
  if (!dudosos_.count(e.name)) error(line, "unknown name '" + e.name + "'");
  return std::nullopt;
}

// Evaluates with 32-bit wrapping. line < 0: sizes while parsing, where no
// name has a value yet.
std::optional<int32_t> Assembler::eval(const Expr &e, int scope, int line) {
  // With line < 0 any name gives no value, without an error, so parse_size can call this before
  // any symbol has an address.
  if (line < 0 && (e.kind == Expr::Ref || e.kind == Expr::TypeOf)) return std::nullopt;
  switch (e.kind) {
    case Expr::Num: return wrap(e.num);
    case Expr::Ref: {
      std::optional<Resolved> r = resolve(e, scope, line);
      if (!r) return std::nullopt;
      return r->value;
    }
    case Expr::TypeOf: {
      auto it = names_.find(e.name);
      // Only program-wide names are searched. The value is the process's address, where its PTYPE
      // word is emitted.
      if (it == names_.end() || (it->second.kind != S::Process && it->second.kind != S::Function)) {
        error(line, "'" + e.name + "' is not a process or function");
        return std::nullopt;
      }
      return it->second.value;
    }
    case Expr::Neg: {
      std::optional<int32_t> a = eval(*e.a, scope, line);
      if (!a) return std::nullopt;
      // Negating -2147483648 wraps back to -2147483648.
      return wrap(-static_cast<int64_t>(*a));
    }
    default: break;
  }
  std::optional<int32_t> a = eval(*e.a, scope, line);
  std::optional<int32_t> b = eval(*e.b, scope, line);
  // Both sides are evaluated even when one fails, so errors in each are recorded.
  if (!a || !b) return std::nullopt;
  int64_t x = *a, y = *b;
  switch (e.kind) {
    case Expr::Add: return wrap(x + y);
    case Expr::Sub: return wrap(x - y);
    case Expr::Mul: return wrap(x * y);
    case Expr::Div:
      if (y == 0) {
        if (line >= 0) error(line, "division by zero");
        return std::nullopt;
      }
      // int64 division truncates toward zero: -7/2 gives -3. -2147483648 / -1 gives 2147483648,
      // which wraps to -2147483648.
      return wrap(x / y);
    default: return std::nullopt;
  }
}

std::optional<int32_t> Assembler::value_of(const Value &v, int scope, int line) {
  // A literal's value is its first character word, the same form a string name resolves to.
  if (v.literal >= 0) return literal_at_[v.literal];
  return eval(*v.expr, scope, line);
}

int32_t Assembler::setting(const Setting &s, int32_t fallback) {
  if (!s.expr) return fallback;
  // A failed evaluation falls back silently here, since eval() has already recorded the error.
  return eval(*s.expr, -1, s.line).value_or(fallback);
}

void Assembler::put(int64_t addr, int32_t v, int line) {
  // Guards against writes outside the image; the message reports the word address.
  if (addr < 0 || addr >= static_cast<int64_t>(words_.size())) {
    error(line, "internal layout error at word " + std::to_string(addr));
    return;
  }
  words_[addr] = v;
}

void Assembler::emit() {
  bool raw = header_line_ != 0;
  // The zero fill supplies missing operands, array tails, string terminators, and the words of
  // operands that failed to evaluate.
  words_.assign(static_cast<size_t>(end_), 0);
  init_set_.assign(glob::first_free, false);

  for (const Stmt &s : stmts_) {
    if (s.fallido) continue;
    int64_t at = s.at;
    auto put_values = [&](const std::vector<Value> &vs) {
      // A failed value still writes 0 and advances, so the following words stay where layout() put
      // them.
      for (const Value &v : vs) put(at++, value_of(v, s.scope, s.line).value_or(0), s.line);
    };
    switch (s.kind) {
      case K::Instr:
        put(at++, s.op, s.line);
        // A bare-name operand of CALLB or CALLBPOP is first looked up as a built-in, and its
        // number is written. Failing that, a user name falls through to normal evaluation; any
        // other name is an error.
        if ((s.op == OP_CALLB || s.op == OP_CALLBPOP) && s.values[0].expr && s.values[0].expr->bare_name()) {
          const std::string &name = s.values[0].expr->name;
          int n = builtin_number(name);
          if (n >= 0) {
            put(at, n, s.line);
            break;
          }
          if (!lookup(name, s.scope)) {
            if (!dudosos_.count(name)) error(s.line, "unknown built-in '" + name + "'");
            break;
          }
        }
        put_values(s.values);
        break;
      case K::Words:
      case K::Global: put_values(s.values); break;
      case K::String: {
        // Header word: STRING_MARK combined with the capacity, which MAX_STRING_CAP keeps within
        // 20 bits.
        put(at++, static_cast<int32_t>(STRING_MARK | static_cast<uint32_t>(s.size)), s.line);
        for (size_t k = 0; k < s.text.size(); k++)
          words_[at + k / 4] |= static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint8_t>(s.text[k])) << (8 * (k % 4)));
        break;
      }
      case K::Proc: {
        put(at++, OP_PTYPE, s.line);
        // The second word is the process's own address, the value `type NAME` yields.
        put(at++, s.at, s.line);
        if (s.function) put(at++, OP_NOP, s.line);  // the interpreter's mark of a function
        put(at++, OP_PARAMS, s.line);
        put(at++, static_cast<int32_t>(s.params.size()), s.line);
        for (size_t k = 0; k < s.params.size(); k++) {
          std::optional<Resolved> r = resolve(*s.params[k], s.scope, s.line);
          // An unresolved parameter writes nothing; its reserved words stay 0 and the error is
          // already recorded.
          if (!r) continue;
          if (s.param_local[k]) {
            put(at++, OP_BINDLOC, s.line);
            put(at++, r->value, s.line);
          } else if (r->kind == R::Code) {
            error(s.line, "parameter '" + s.params[k]->name + "' is not a variable");
          } else {
            put(at++, OP_PUSH, s.line);
            put(at++, r->value, s.line);
            // Strings bind through BINDSTR and all other non-local values through BINDPAR, after
            // pushing the address.
            put(at++, r->kind == R::String ? OP_BINDSTR : OP_BINDPAR, s.line);
          }
        }
        break;
      }
      case K::PrivData:
        put(at++, OP_PRIVATE, s.line);
        // The operand is the address just past the data, which is where the next statement starts.
        put(at++, s.at + 2 + static_cast<int32_t>(s.values.size()), s.line);
        put_values(s.values);
        break;
      case K::Init: {
        std::optional<int32_t> a = eval(*s.addr, s.scope, s.line);
        if (!a) break;
        for (size_t k = 0; k < s.values.size(); k++) {
          int64_t w = static_cast<int64_t>(*a) + static_cast<int64_t>(k);
          // Stops at the first word outside the predefined globals. The words before it are kept.
          if (w < FIRST_STREAM_WORD || w >= glob::first_free) {
            error(s.line, ".init reaches word " + std::to_string(w) + ", outside the predefined globals (9..1596)");
            break;
          }
          // A repeated word is reported but still overwritten, so the later value is what the
          // image holds.
          if (init_set_[w]) error(s.line, ".init sets word " + std::to_string(w) + " twice");
          init_set_[w] = true;
          put(w, value_of(s.values[k], s.scope, s.line).value_or(0), s.line);
        }
        break;
      }
      case K::Label:
      case K::Local:
      case K::Private:
      case K::End: break;
    }
  }

  // Local template: the predefined locals, then the game's public locals.
  if (!raw) {
    // Each public local's initial values go to template_at_ plus its offset. The offset already
    // includes the loc::count predefined words, so they land right after the predefined initial
    // values.
    for (int32_t k = 0; k < loc::count; k++) words_[template_at_ + k] = predefined_local_initial(k);
    for (const Stmt &s : stmts_) {
      if (s.kind != K::Local || s.fallido) continue;
      int32_t at = template_at_ + names_[s.name].value;
      for (const Value &v : s.values) put(at++, value_of(v, -1, s.line).value_or(0), s.line);
    }
  }
  for (size_t k = 0; k < literals_.size(); k++) {
    const std::string &t = literals_[k];
    int32_t at = literal_at_[k];
    // Pool headers carry the text length as capacity, and the characters are packed like named
    // strings.
    words_[at - 1] = static_cast<int32_t>(STRING_MARK | static_cast<uint32_t>(t.size()));
    for (size_t i = 0; i < t.size(); i++)
      words_[at + i / 4] |= static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint8_t>(t[i])) << (8 * (i % 4)));
  }
}

AsmResult Assembler::run() {
  AsmResult res;
  // `ultima` gives the missing-main error a line at the end of the file rather than past it.
  int line = 0, ultima = 1;  // ultima: the last line with something on it
  size_t pos = 0;
  while (pos <= src_.size()) {
    size_t nl = src_.find('\n', pos);
    if (nl == std::string_view::npos) nl = src_.size();
    line++;
    // Count of statements before this line, so a failure can mark every statement the line added,
    // including a label placed before the failing part.
    const size_t antes = stmts_.size();
    if (src_.substr(pos, nl - pos).find_first_not_of(" \t\r") != std::string_view::npos) ultima = line;
    try {
      parse_line(src_.substr(pos, nl - pos), line);
    } catch (const ParseError &e) {
      error(line, e.msg);
      for (size_t k = antes; k < stmts_.size(); k++) stmts_[k].fallido = true;
      anota_dudosos(src_.substr(pos, nl - pos));
    }
    pos = nl + 1;
  }
  // An unclosed process is reported at the line that opened it.
  if (scope_ >= 0) error(scope_line_, "'" + scope_names_[scope_] + "' has no end");
  bool raw = header_line_ != 0;
  if (raw) {
    // With .header, the per-field directives are refused. Without it, .stream is refused.
    for (const Setting *s : {&format_, &flags_, &maxprocs_, &start_, &h4_, &h7_})
      if (s->expr) error(s->line, "header directives cannot be combined with .header");
  } else if (stream_.expr) {
    error(stream_.line, ".stream needs .header");
  }

  // What parsed is laid out and emitted even after errors, so that one run
  // reports every error of the file; the image is written only without any.
  const size_t de_lectura = errors_.size();
  layout();
  // emit() only runs on a complete layout, since a stopped layout leaves later addresses unset.
  bool laid_out = errors_.size() == de_lectura;
  if (laid_out) emit();

  Image img;
  if (laid_out) {
    int32_t *h = img.h;
    if (raw) {
      // A .header line with an error may hold fewer words than it should.
      for (int i = 0; i < HEADER_WORDS; i++)
        h[i] = static_cast<size_t>(i) < header_.size() ? eval(*header_[i], -1, header_line_).value_or(0) : 0;
    } else {
      int32_t format = setting(format_, 0), flags = setting(flags_, 0);
      if (format != 0 && format != 1) error(format_.line, ".format must be 0 or 1");
      if (flags & ~FLAG_BITS) error(flags_.line, ".flags takes only the bits 0x80, 0x200 and 0x400");
      // .format must be 0 or 1, and .flags holds the bits of FLAG_BITS, so OR-ing them fills word
      // 0.
      h[0] = format | flags;
      if (start_.expr) {
        h[1] = setting(start_, 0);
      } else if (const Symbol *m = lookup("main", -1);
                 m && (m->kind == S::Process || m->kind == S::Function || m->kind == S::Label)) {
        h[1] = m->value;
      } else {
        // Found missing at the end of the file: reported after its other errors.
        if (!dudosos_.count("main")) error(ultima, "no main process: declare 'process main' or give .start");
      }
      h[2] = template_at_;
      h[3] = setting(maxprocs_, 0);
      h[4] = setting(h4_, 0);
      h[5] = h5_;
      h[6] = h6_;
      h[7] = setting(h7_, 0);
      h[8] = end_;
      // Stream length in bytes: if end_ - FIRST_STREAM_WORD is 100 words, h[9] is 400.
      h[9] = (end_ - FIRST_STREAM_WORD) * 4;
    }
    img.stub = stub_line_ ? stub_ : default_stub();
    if (stub_line_) {
      // Byte 2 selects the stub length through stub_length(), and the bytes given are zero-padded
      // up to it.
      int s = stub_.size() >= 3 ? stub_length(stub_[2]) : 0;
      if (s == 0)
        error(stub_line_, ".stub byte 2 must be 0x6A (602-byte stub) or 0x90 (11984-byte stub)");
      else if (stub_.size() > static_cast<size_t>(s))
        error(stub_line_, ".stub has " + std::to_string(stub_.size()) + " bytes, more than its " +
                              std::to_string(s) + "-byte length");
      else
        img.stub.resize(static_cast<size_t>(s), 0);
    }
    img.stream.reserve((words_.size() - FIRST_STREAM_WORD) * 4);
    // Each word from FIRST_STREAM_WORD to the end goes out as 4 little-endian bytes.
    for (size_t w = FIRST_STREAM_WORD; w < words_.size(); w++) put_le32(img.stream, static_cast<uint32_t>(words_[w]));
    if (stream_.expr) {
      int32_t n = setting(stream_, 0);
      // .stream replaces the stream's byte length, padding with zeros or cutting. The range is
      // 0..MAX_WORDS*4.
      if (n < 0 || static_cast<int64_t>(n) > MAX_WORDS * 4)
        error(stream_.line, ".stream size " + std::to_string(n) + " out of range");
      else
        img.stream.resize(static_cast<size_t>(n), 0);
    }
  }

  // Stable, so messages on one line keep their order; line-0 messages come first.
  std::stable_sort(errors_.begin(), errors_.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first; });
  for (const auto &[l, msg] : errors_) res.errors.push_back(donde(l) + ": " + msg);
  // Any error, from any pass, means no image is produced.
  if (!errors_.empty()) return res;

  std::string err;
  if (!write_image(img, res.image, err)) {
    res.errors.push_back(donde(stub_line_) + ": " + err);
    res.image.clear();
    return res;
  }
  // Only program-wide names are exported, holding addresses or local offsets; process-private
  // names are left out.
  for (const auto &[name, sym] : names_) res.symbols[name] = sym.value;
  return res;
}

}  // namespace

// Include errors come first in the list, and they clear the image even when the expanded text
// assembled cleanly.
AsmResult assemble(std::string_view source, std::string_view file_name) {
  std::string texto;
  std::vector<Origen> origen;
  std::vector<std::string> errores;
  expande(source, std::string(file_name), 0, texto, origen, errores);
  // expande() ends every line with '\n'. Dropping the last one makes run() count exactly
  // origen.size() lines: "a\nb" expands to "a\nb\n", which becomes "a\nb" again, two lines.
  if (!texto.empty()) texto.pop_back();  // the last line had no newline of its own
  AsmResult r = Assembler(texto, file_name, &origen).run();
  if (!errores.empty()) {
    r.errors.insert(r.errors.begin(), errores.begin(), errores.end());
    r.image.clear();
  }
  return r;
}

int cmd_asm(const std::vector<std::string> &args) {
  std::string in, out;
  // Usage problems return 2, read, assembly and write failures return 1, and success returns 0.
  if (!in_out_args(args, "asm", "deraz-kit asm FILE.s -o IMAGE", in, out)) return 2;
  if (in.empty() || out.empty()) {
    std::fprintf(stderr, "usage: deraz-kit asm FILE.s -o IMAGE\n");
    return 2;
  }
  std::vector<uint8_t> src;
  std::string err;
  if (!read_file(in, src, err)) {
    std::fprintf(stderr, "deraz-kit asm: %s\n", err.c_str());
    return 1;
  }
  AsmResult r = assemble(std::string_view(reinterpret_cast<const char *>(src.data()), src.size()), in);
  // Every error is printed, one per line, before the exit status is decided.
  for (const std::string &e : r.errors) std::fprintf(stderr, "%s\n", e.c_str());
  if (!r.ok()) return 1;
  if (!write_file(out, r.image, err)) {
    std::fprintf(stderr, "deraz-kit asm: %s\n", err.c_str());
    return 1;
  }
  return 0;
}

}  // namespace kit
