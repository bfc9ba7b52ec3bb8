// Shared set-up of the fuzz targets: a way out of the player's exits and out
// of endless game loops, without ending the fuzzing process.
#pragma once
#include <csetjmp>
#include <csignal>
#include <sys/time.h>

#include "core/core.h"

inline sigjmp_buf fuzz_salida;

inline void fuzz_termina(int) { siglongjmp(fuzz_salida, 1); }
inline void fuzz_alarma(int) { siglongjmp(fuzz_salida, 2); }

// Arms a one-shot timer of `ms` milliseconds that abandons the run. It counts
// the process's processor time, not the clock: on a busy machine a run that
// merely waited for a processor is not cut short in the middle of whatever
// it was doing.
inline void fuzz_limite(int ms) {
  en_termina = fuzz_termina;
  std::signal(SIGPROF, fuzz_alarma);
  itimerval t{};
  t.it_value.tv_usec = ms * 1000;
  setitimer(ITIMER_PROF, &t, nullptr);
}

inline void fuzz_fin() {
  itimerval t{};
  setitimer(ITIMER_PROF, &t, nullptr);
}

// A run abandoned through the player's exits (longjmp out of a fatal error)
// leaves its allocations behind by design; leak reports would only repeat it.
extern "C" const char *__lsan_default_options() { return "detect_leaks=0"; }
