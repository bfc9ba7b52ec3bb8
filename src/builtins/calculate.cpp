// calculate: an arithmetic expression given as text, parsed into postfix
// order and evaluated on a stack of doubles. Writes nothing of the game's.
#include <cmath>
#include <cstring>

#include "builtins/builtins.h"
#include "core/builtin_decls.h"
#include "core/core.h"
#include "core/cadenas.h"

namespace {

// The value the word pi reads as; palabra hands it back as a number token.
constexpr double PI_CALC = 3.14159265359;
// A word longer than this makes palabra return T_ERROR before it writes past w.
constexpr int MAX_PALABRA = 31;    // letters in a word
// Depth of the parser's recursion (groups, signs and square roots each take
// one to three levels): deeper text is an error instead of a stack overflow.
constexpr int MAX_ANIDADO = 1024;

// Items of the postfix buffer: NUM carries its value in v, NOT, NEG and RAIZ take one value off
// the evaluation stack, and the rest take two.
enum Op : uint8_t { NUM, SUMA, RESTA, MUL, DIV, MOD, SHL, SHR, AND, OR, XOR, NOT, NEG, RAIZ };

// T_FIN comes at the end of the text or at a zero byte inside it.
enum Tok : uint8_t {
  T_FIN, T_NUM, T_ABRE, T_CIERRA, T_MAS, T_MENOS, T_POR, T_ENTRE, T_MOD, T_SHL, T_SHR,
  T_AND, T_OR, T_XOR, T_NOT, T_RAIZ, T_ERROR
};

struct Item {
  Op op;
  double v;
};

// Recursive-descent parser with one token of lookahead in tok, writing postfix items into postfija
// for evalua. From loosest to tightest binding, the levels are and/or/xor, shifts, plus and minus,
// times, divide and mod, unary signs, and primaries. Each level is left-associative, so "1-2-3"
// emits 1 2 RESTA 3 RESTA.
struct Calculo {
  const uint8_t *p = nullptr;
  size_t len = 0, pos = 0;
  Tok tok = T_FIN;
  double num = 0;
  bool error = false;
  // Current recursion depth. It goes up in entra and down when a level that entered returns.
  int anidado = 0;
  Item postfija[MAX_POSTFIJA] = {};
  int n = 0;

  // Reads 0 past the end of the text, so the scanning loops stop there without their own bounds
  // checks.
  int car(size_t k = 0) const { return pos + k < len ? p[pos + k] : 0; }

  static bool letra(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  static bool digito(int c) { return c >= '0' && c <= '9'; }
  static int hex(int c) {
    if (digito(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Letters are lowered as they are read, so "PI" and "Mod" match. Digits end a word, so "sqrt2"
  // reads as sqrt followed by 2.
  Tok palabra() {
    char w[MAX_PALABRA + 1];
    int k = 0;
    while (letra(car())) {
      if (k == MAX_PALABRA) return T_ERROR;
      int c = car();
      w[k++] = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      pos++;
    }
    w[k] = 0;
    if (!std::strcmp(w, "pi")) {
      num = PI_CALC;
      return T_NUM;
    }
    static const struct {
      const char *w;
      Tok t;
    } palabras[] = {{"mod", T_MOD}, {"and", T_AND}, {"or", T_OR},
                    {"xor", T_XOR}, {"not", T_NOT}, {"sqrt", T_RAIZ}};
    for (const auto &x : palabras)
      if (!std::strcmp(w, x.w)) return x.t;
    return T_ERROR;
  }

  // Only a lowercase x starts hex: "0x1F" gives 31, while "0X1F" reads 0 and then the word "x".
  // The integer part may be empty (".5" gives 0.5), but a point must be followed by a digit ("3."
  // is an error).
  Tok numero() {
    num = 0;
    if (car() == '0' && car(1) == 'x') {
      pos += 2;
      if (hex(car()) < 0) return T_ERROR;
      while (hex(car()) >= 0) num = num * 16 + hex(p[pos++]);
      return T_NUM;
    }
    while (digito(car())) num = num * 10 + (p[pos++] - '0');
    if (car() == '.') {
      pos++;
      if (!digito(car())) return T_ERROR;
      double div = 10;
      while (digito(car())) {
        num += (p[pos++] - '0') / div;
        div *= 10;
      }
    }
    return T_NUM;
  }

  // A symbol that may be written once or twice ("&" and "&&").
  Tok doble(Tok t) {
    // Callers reach this only with pos inside the text, so p[pos] is read directly.
    int c = p[pos++];
    if (car() == c) pos++;
    return t;
  }

  // Only spaces are skipped. After an error nothing more is read, so tok keeps T_ERROR.
  void siguiente() {
    if (error) return;
    while (car() == ' ') pos++;
    int c = car();
    if (pos >= len || c == 0) {
      tok = T_FIN;
    } else if (digito(c) || c == '.') {
      tok = numero();
    } else if (letra(c)) {
      tok = palabra();
    } else if (c == '<' || c == '>') {
      // A single '<' or '>' is not an operator; only the doubled form is a shift.
      if (car(1) != c) {
        tok = T_ERROR;
      } else {
        pos += 2;
        tok = c == '<' ? T_SHL : T_SHR;
      }
    } else {
      switch (c) {
        case '(': tok = T_ABRE; break;
        case ')': tok = T_CIERRA; break;
        case '+': tok = T_MAS; break;
        case '-': tok = T_MENOS; break;
        case '*': tok = T_POR; break;
        case '/': tok = T_ENTRE; break;
        case '%': tok = T_MOD; break;
        case '!': tok = T_NOT; break;
        // These return at once because doble has already moved pos; the pos++ below would skip one
        // more character.
        case '&': tok = doble(T_AND); return;
        case '|': tok = doble(T_OR); return;
        case '^': tok = doble(T_XOR); return;
        default: tok = T_ERROR; return;
      }
      pos++;
    }
    if (tok == T_ERROR) error = true;
  }

  // Setting tok to T_ERROR also ends every operator loop of the enclosing levels.
  void falla() {
    error = true;
    tok = T_ERROR;
  }

  void emite(Op op, double v = 0) {
    if (error) return;
    // The postfix buffer is the limit of an expression: one item more is an
    // error rather than a larger buffer.
    if (n == MAX_POSTFIJA) return falla();
    postfija[n++] = Item{op, v};
  }

  // A level that gets false returns without decrementing. The error is then final, so the count no
  // longer matters.
  bool entra() {
    if (++anidado > MAX_ANIDADO) falla();
    return !error;
  }

  // sqrt takes only the next primary, so "sqrt 4+5" is sqrt(4)+5.
  void primario() {
    if (!entra()) return;
    if (tok == T_ABRE) {
      siguiente();
      expresion();
      if (tok != T_CIERRA) falla();
      else siguiente();
    } else if (tok == T_RAIZ) {
      siguiente();
      primario();
      emite(RAIZ);
    } else if (tok == T_NUM) {
      emite(NUM, num);
      siguiente();
    } else {
      falla();
    }
    anidado--;
  }

  void unario() {
    if (!entra()) return;
    while (tok == T_MAS) siguiente();
    if (tok == T_NOT || tok == T_MENOS) {
      Op op = tok == T_NOT ? NOT : NEG;
      siguiente();
      unario();
      emite(op);
    } else {
      primario();
    }
    anidado--;
  }

  void producto() {
    unario();
    while (!error && (tok == T_POR || tok == T_ENTRE || tok == T_MOD)) {
      Op op = tok == T_POR ? MUL : tok == T_ENTRE ? DIV : MOD;
      siguiente();
      unario();
      emite(op);
    }
  }

  void suma() {
    producto();
    while (!error && (tok == T_MAS || tok == T_MENOS)) {
      Op op = tok == T_MAS ? SUMA : RESTA;
      siguiente();
      producto();
      emite(op);
    }
  }

  void desplazamiento() {
    suma();
    while (!error && (tok == T_SHL || tok == T_SHR)) {
      Op op = tok == T_SHL ? SHL : SHR;
      siguiente();
      suma();
      emite(op);
    }
  }

  // and, or and xor share one level: "1|2&0" is (1|2)&0 = 0. Shifts bind looser than sums:
  // "1<<2+1" is 8.
  void expresion() {
    if (!entra()) return;
    desplazamiento();
    while (!error && (tok == T_AND || tok == T_OR || tok == T_XOR)) {
      Op op = tok == T_AND ? AND : tok == T_OR ? OR : XOR;
      siguiente();
      desplazamiento();
      emite(op);
    }
    anidado--;
  }

  // Plus, minus, times and divide stay in double. mod, the shifts and the bitwise operators first
  // truncate both operands to int32: "7 mod 2.9" is 7 mod 2 = 1.
  bool evalua(double &out) const {
    double pila_c[MAX_POSTFIJA];
    int k = 0;
    for (int i = 0; i < n; i++) {
      const Item &it = postfija[i];
      if (it.op == NUM) {
        pila_c[k++] = it.v;
        continue;
      }
      if (it.op == NOT || it.op == NEG || it.op == RAIZ) {
        if (k < 1) return false;
        double &a = pila_c[k - 1];
        // not truncates, then complements: "not 0.5" gives ~0 = -1.
        if (it.op == NOT) a = ~trunca(a);
        else if (it.op == NEG) a = -a;
        else if (a < 0 || a >= 2147483648.0) return false;
        else a = std::sqrt(a);
        continue;
      }
      if (k < 2) return false;
      const double b = pila_c[--k];
      double &a = pila_c[k - 1];
      const int32_t ia = trunca(a), ib = trunca(b);
      switch (it.op) {
        case SUMA: a = a + b; break;
        case RESTA: a = a - b; break;
        case MUL: a = a * b; break;
        case DIV:
          // Division is real, so "7/2*2" gives 7. Only bi_calculate truncates, and only the final
          // value.
          if (b == 0) return false;
          a = a / b;
          break;
        case MOD:
          if (ib == 0) return false;
          a = ib == -1 ? 0 : ia % ib;  // INT32_MIN % -1 would trap
          break;
        // The count keeps its low five bits ("1<<33" gives 2), and the shift is done unsigned, so
        // "1<<31" gives INT32_MIN.
        case SHL: a = static_cast<int32_t>(static_cast<uint32_t>(ia) << (ib & 31)); break;
        case SHR: a = ia >> (ib & 31); break;
        case AND: a = ia & ib; break;
        case OR: a = ia | ib; break;
        case XOR: a = ia ^ ib; break;
        default: return false;
      }
    }
    // The expression must leave exactly one value on the stack.
    if (k != 1) return false;
    out = pila_c[0];
    return true;
  }
};

}  // namespace

// Both a parse error and a text not fully consumed give false, as does a failed evaluation. valor
// is written only on success.
bool calcula(const uint8_t *texto, size_t len, double &valor) {
  Calculo c{};
  c.p = texto;
  c.len = len;
  c.siguiente();
  c.expresion();
  if (c.error || c.tok != T_FIN) return false;
  return c.evalua(valor);
}

int32_t bi_calculate() {
  TextoJuego t = texto_de(arg(0));
  double v;
  // A failure returns 0, the same as an expression worth 0. The result truncates toward zero:
  // "-7/2" gives -3.
  return calcula(t.p, t.len, v) ? trunca(v) : 0;
}
