// calculate's expressions: arbitrary text through the tokenizer, the parser
// into postfix order and the evaluator.
#include <cstdint>

#include "builtins/builtins.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  double v;
  if (calcula(data, size, v)) (void)trunca(v);
  return 0;
}
