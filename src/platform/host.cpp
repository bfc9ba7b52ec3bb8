// Host operating system services: clock, directories, the executable's path.
#include <dirent.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "platform/platform.h"

// Start instant of the clock, set by plat_arranca_reloj; plat_ms_host counts from it, so the clock
// must be started before the first reading means anything.
static struct timespec t0;

static uint32_t ms_since(const struct timespec &a) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  // A negative nanosecond part is made up by the seconds: from 2.100 s to 3.050 s gives 1000 − 50
  // = 950 ms. The cast wraps after about 49.7 days, so callers compare ticks by signed difference.
  int64_t ms = (now.tv_sec - a.tv_sec) * 1000LL + (now.tv_nsec - a.tv_nsec) / 1000000LL;
  return static_cast<uint32_t>(ms);
}

void plat_arranca_reloj() { clock_gettime(CLOCK_MONOTONIC, &t0); }
uint32_t plat_ms_host() { return ms_since(t0); }

void plat_espera(uint32_t ms) {
  // Splits into seconds and nanoseconds: 1250 ms becomes 1 s and 250000000 ns.
  struct timespec d = {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  nanosleep(&d, nullptr);
}

bool plat_dir_actual(char *buf, size_t len) { return getcwd(buf, len) != nullptr; }
bool plat_cambia_dir(const char *path) { return chdir(path) == 0; }

std::string plat_ejecutable() {
  char buf[PATH_MAX];
  // readlink writes no terminating zero, so one byte is kept for it; failure gives an empty
  // string.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  buf[n] = 0;
  return buf;
}

std::vector<std::string> plat_lista_dir(const char *dir) {
  std::vector<std::string> names;
  DIR *d = opendir(dir);
  if (!d) return names;
  while (struct dirent *de = readdir(d)) names.emplace_back(de->d_name);
  closedir(d);
  return names;
}

bool plat_es_fichero(const char *path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool plat_es_directorio(const char *path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

void plat_pon_entorno(const char *name, const char *value) { setenv(name, value, 1); }
