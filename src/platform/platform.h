// Host layer: the only code that includes SDL or operating-system headers.
// Everything above it sees these free functions. A headless backend (no
// window, no audio device, virtual clock) sits behind the same functions.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Start-up and shutdown of the host libraries. `headless` selects the backend.
void plat_init(bool headless);
void plat_quit();

// Milliseconds since plat_init (SDL's tick count in a window).
uint32_t plat_ticks();
void plat_delay(uint32_t ms);

// Working directory.
bool plat_getcwd(char *buf, size_t len);
bool plat_chdir(const char *path);
// Path of the running executable (not argv[0], which need not be a path).
std::string plat_self_exe();
// Names of the entries of the working directory, in directory order.
std::vector<std::string> plat_list_dir(const char *dir);
bool plat_is_regular_file(const char *path);
void plat_setenv(const char *name, const char *value);
