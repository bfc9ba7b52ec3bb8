// Opcodes of the bytecode: number, mnemonic, operand words, stack effect.
// The interpreter's dispatch table, the assembler and the disassembler are all
// generated from this one list. Numbers missing here (56..59, 126..255) are
// one-word no-operations.
#pragma once

// Each entry reads X(number, name, operand words, stack effect). In the effect text, "o" names an
// operand word and "-" means the stack is left alone. Numbers must stay within 0..255, since
// opcode_info only looks at the low byte, and each number may appear only once, or the switch
// below gets a duplicate case and fails to compile. A repeated name fails the enum the same way.
#define DERAZ_OPCODES(X)                                   \
  X(0, NOP, 0, "-")                                        \
  X(1, PUSH, 1, "-> o")                                    \
  X(2, ASSIGN, 0, "a b -> b")                              \
  X(3, OR, 0, "a b -> a|b")                                \
  X(4, XOR, 0, "a b -> a^b")                               \
  X(5, AND, 0, "a b -> a&b")                               \
  X(6, EQ, 0, "a b -> a==b")                               \
  X(7, NE, 0, "a b -> a!=b")                               \
  X(8, GT, 0, "a b -> a>b")                                \
  X(9, LT, 0, "a b -> a<b")                                \
  X(10, LE, 0, "a b -> a<=b")                              \
  X(11, GE, 0, "a b -> a>=b")                              \
  X(12, ADD, 0, "a b -> a+b")                              \
  X(13, SUB, 0, "a b -> a-b")                              \
  X(14, MUL, 0, "a b -> a*b")                              \
  X(15, QUOT, 0, "a b -> a/b")                             \
  X(16, MOD, 0, "a b -> a%b")                              \
  X(17, NEG, 0, "b -> -b")                                 \
  X(18, LOAD, 0, "b -> mem[b]")                            \
  X(19, NOT, 0, "b -> ~b")                                 \
  X(20, ADDID, 0, "b -> b+id")                             \
  X(21, PUSHID, 0, "-> id")                                \
  X(22, SKIP, 1, "-")                                      \
  X(23, JMP, 1, "-")                                       \
  X(24, JFALSE, 1, "b ->")                                 \
  X(25, CALLB, 1, "args -> result")                        \
  X(26, CALL, 1, "args -> result")                         \
  X(27, RET, 0, "-")                                       \
  X(28, POP, 0, "b ->")                                    \
  X(29, FRAME, 0, "-")                                     \
  X(30, PARAMS, 1, "-")                                    \
  X(31, BINDPAR, 0, "b ->")                                \
  X(32, PTYPE, 1, "-")                                     \
  X(33, PRIVATE, 1, "- (inline data up to o)")             \
  X(34, CASE, 1, "a b -> a")                               \
  X(35, CASERANGE, 1, "c a b -> c")                        \
  X(36, SHR, 0, "a b -> a>>b")                             \
  X(37, SHL, 0, "a b -> a<<b")                             \
  X(38, PREINC, 0, "b -> v")                               \
  X(39, POSTINC, 0, "b -> v")                              \
  X(40, PREDEC, 0, "b -> v")                               \
  X(41, POSTDEC, 0, "b -> v")                              \
  X(42, ADDA, 0, "a b -> v")                               \
  X(43, SUBA, 0, "a b -> v")                               \
  X(44, MULA, 0, "a b -> v")                               \
  X(45, QUOTA, 0, "a b -> v")                              \
  X(46, MODA, 0, "a b -> v")                               \
  X(47, ANDA, 0, "a b -> v")                               \
  X(48, ORA, 0, "a b -> v")                                \
  X(49, XORA, 0, "a b -> v")                               \
  X(50, SHRA, 0, "a b -> v")                               \
  X(51, SHLA, 0, "a b -> v")                               \
  X(52, PRIVSKIP, 1, "-")                                  \
  X(53, RETVAL, 0, "b ->")                                 \
  X(54, CLONE, 1, "-")                                     \
  X(55, FRAMEP, 0, "b ->")                                 \
  X(60, PUSH2, 2, "-> o1 o2")                              \
  X(61, PUSH3, 3, "-> o1 o2 o3")                           \
  X(62, PUSH4, 4, "-> o1 o2 o3 o4")                        \
  X(63, ASSIGNPOP, 0, "a b ->")                            \
  X(64, PUSHLADDR, 1, "-> id+o")                           \
  X(65, PUSHG, 1, "-> mem[o]")                             \
  X(66, LOADL, 0, "b -> mem[id+b]")                        \
  X(67, PUSHL, 1, "-> mem[id+o]")                          \
  X(68, BINDLOC, 1, "-")                                   \
  X(69, LOADIDX, 0, "a b -> mem[a+b]")                     \
  X(70, CALLBPOP, 1, "args ->")                            \
  X(71, ADDK, 1, "b -> b+o")                               \
  X(72, LOADK, 1, "b -> mem[b+o]")                         \
  X(73, MULK, 1, "b -> b*o")                               \
  X(74, MULADDK, 1, "a b -> a+b*o")                        \
  X(75, STOREK, 1, "b ->")                                 \
  X(76, SUBK, 1, "b -> b-o")                               \
  X(77, QUOTK, 1, "b -> b/o")                              \
  X(78, LOADB, 0, "w k -> byte")                           \
  X(79, ASSIGNB, 0, "w k v -> v&255")                      \
  X(80, PREINCB, 0, "w k -> v")                            \
  X(81, POSTINCB, 0, "w k -> v")                           \
  X(82, PREDECB, 0, "w k -> v")                            \
  X(83, POSTDECB, 0, "w k -> v")                           \
  X(84, ADDAB, 0, "w k v -> r")                            \
  X(85, SUBAB, 0, "w k v -> r")                            \
  X(86, MULAB, 0, "w k v -> r")                            \
  X(87, QUOTAB, 0, "w k v -> r")                           \
  X(88, MODAB, 0, "w k v -> r")                            \
  X(89, ANDAB, 0, "w k v -> r")                            \
  X(90, ORAB, 0, "w k v -> r")                             \
  X(91, XORAB, 0, "w k v -> r")                            \
  X(92, SHRAB, 0, "w k v -> r")                            \
  X(93, SHLAB, 0, "w k v -> r")                            \
  X(94, BINDBYTE, 0, "w k ->")                             \
  X(95, STRASSIGN, 0, "a b -> a")                          \
  X(96, STRPAD, 0, "s i v -> s i v")                       \
  X(97, STRAPPEND, 0, "a b -> a")                          \
  X(98, STRCAT, 0, "a b -> t")                             \
  X(99, STRTRIM, 0, "a n -> t")                            \
  X(100, STRTRIMA, 0, "a n -> a")                          \
  X(101, STRLEN, 0, "b -> length")                         \
  X(102, STREQ, 0, "a b -> a==b")                          \
  X(103, STRNE, 0, "a b -> a!=b")                          \
  X(104, STRGT, 0, "a b -> a>b")                           \
  X(105, STRLT, 0, "a b -> a<b")                           \
  X(106, STRLE, 0, "a b -> a<=b")                          \
  X(107, STRGE, 0, "a b -> a>=b")                          \
  X(108, BINDSTR, 0, "b ->")                               \
  X(109, LOADW, 0, "w k -> v")                             \
  X(110, ASSIGNW, 0, "w k v -> v&65535")                   \
  X(111, PREINCW, 0, "w k -> v")                           \
  X(112, POSTINCW, 0, "w k -> v")                          \
  X(113, PREDECW, 0, "w k -> v")                           \
  X(114, POSTDECW, 0, "w k -> v")                          \
  X(115, ADDAW, 0, "w k v -> r")                           \
  X(116, SUBAW, 0, "w k v -> r")                           \
  X(117, MULAW, 0, "w k v -> r")                           \
  X(118, QUOTAW, 0, "w k v -> r")                          \
  X(119, MODAW, 0, "w k v -> r")                           \
  X(120, ANDAW, 0, "w k v -> r")                           \
  X(121, ORAW, 0, "w k v -> r")                            \
  X(122, XORAW, 0, "w k v -> r")                           \
  X(123, SHRAW, 0, "w k v -> r")                           \
  X(124, SHLAW, 0, "w k v -> r")                           \
  X(125, BINDWORD, 0, "w k ->")

// The values equal the listed numbers, so OP_JMP is 23. mem_alloc fills its slack with OP_JMP
// followed by INT32_MIN, which matches JMP's single operand word, so each pair there is one whole
// instruction.
enum Opcode : int {
// Only the number and the name are used here; the operand count and the effect are dropped. The
// macro is undefined straight after, so the same name can be reused for the next expansion.
#define DERAZ_OP_ENUM(n, name, ops, eff) OP_##name = n,
  // Expands to one enumerator per entry, such as OP_PUSH = 1. The missing numbers get no
  // enumerator at all.
  DERAZ_OPCODES(DERAZ_OP_ENUM)
#undef DERAZ_OP_ENUM
};

// Operand words of each opcode number (0 for the no-operation numbers).
struct OpcodeInfo {
  // Built by stringizing the entry's name, so the mnemonic always matches the enum suffix:
  // OP_PUSH4 gives "PUSH4".
  const char *name;  // mnemonic, nullptr for a no-operation number
  // Taken straight from the entry: PUSH4 gives 4, so such an instruction spans 1 + 4 words.
  // PRIVATE's effect text says its inline data reaches up to its operand, beyond the one word
  // counted here.
  int operands;      // operand words after the opcode word
  // The stack-effect text from the entry, and "-" for every number not listed.
  const char *effect;
};

// It is constexpr, so tables and checks can call it at compile time. An unlisted number returns a
// null name with 0 operands, which treats it as a one-word instruction.
constexpr OpcodeInfo opcode_info(int op) {
  // Only the low byte picks the case. 279 & 255 = 23 gives JMP, and -1 & 255 = 255 lands in
  // default, so high bits or a negative word never select a missing case.
  switch (op & 255) {
// Each entry becomes a case that returns its stringized name, its operand count and its effect
// text.
#define DERAZ_OP_INFO(n, name, ops, eff) \
  case n: return OpcodeInfo{#name, ops, eff};
    // Every listed number becomes its own case label. That is why two entries sharing a number
    // would stop compilation here rather than silently shadow one another.
    DERAZ_OPCODES(DERAZ_OP_INFO)
#undef DERAZ_OP_INFO
    default: return OpcodeInfo{nullptr, 0, "-"};
  }
}
