// Host file layer of the data-file access: path splitting and joining,
// directory search by mask, drive and directory changes, case-insensitive
// name resolution and temporary files. The only place that lists directories
// or makes temporary files for the resource code.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

constexpr int MAX_PATH_LEN = 264;  // every path buffer of this layer, with its zero

// Splits a path ('/' separator): the drive is always empty, the directory is
// everything up to and including the last '/', the name runs to the first
// '.' of the rest and the extension is that '.' and what follows. Each out
// buffer (any may be null) holds MAX_PATH_LEN bytes; longer parts are cut.
void _splitpath(const char *path, char *drive, char *dir, char *fname, char *ext);
// Joins the four parts with nothing added between them into MAX_PATH_LEN bytes.
void _makepath(char *path, const char *drive, const char *dir, const char *fname, const char *ext);
// Copies the path unchanged (paths stay relative) into `len` bytes; returns buf.
char *_fullpath(char *buf, const char *path, size_t len);

// Find record of the directory search.
struct find_t {
  char name[MAX_PATH_LEN];  // entry name
  uint8_t attrib;           // 0x10 directory, 0x20 regular file
  uint32_t size;            // bytes (files), 0 for directories
  // Search state.
  char mask[MAX_PATH_LEN];  // lower-cased mask
  unsigned attr;            // requested attribute
  std::vector<std::string> listing;  // host entries of the search
  size_t next;              // index of the next host entry to examine
};
// Starts a search of the working directory; 0 and the first match in `rec`,
// or 1 when nothing matches.
unsigned _dos_findfirst(const char *mask, unsigned attr, find_t *rec);
unsigned _dos_findnext(find_t *rec);
// True when the entry name matches the lower-cased mask by the search's name rules.
bool mascara_coincide(const char *mask, const char *name);

// Changes directory to drive `drive` (1 = "A:"); numbers outside 1..26 do nothing.
void _dos_setdrive(unsigned drive, unsigned *total);
// Changes directory when `path` is not empty; always 0.
int _chdir(const char *path);

// Resolves `path` by comparing each of its directory levels and its last part
// with the entries on disk, letter case ignored; true and the real path in
// `out` when every level exists.
bool resuelve_sin_caso(const std::string &path, std::string &out);

// A new file in the system's temporary directory whose name starts with
// `prefix`; the open stream ("w+b") and its path, or null.
FILE *plat_temporal(const char *prefix, std::string &path);
