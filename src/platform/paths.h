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
  char name[MAX_PATH_LEN];  // entry name (no directory)
  uint8_t attrib;           // 0x10 directory, 0x20 regular file; 0x01 added when read-only
  uint32_t size;            // bytes (files, clamped to 32 bits), 0 for directories
  uint16_t wr_date;         // DOS date of the last change: day | month << 5 | (year - 1980) << 9
  uint16_t wr_time;         // DOS time: seconds / 2 | minute << 5 | hour << 11
  // Search state.
  std::string dir;          // directory listed, with its '/' ("" the working directory)
  char mask[MAX_PATH_LEN];  // lower-cased name part of the mask
  unsigned attr;            // requested attribute
  std::vector<std::string> listing;  // host entries of the search
  size_t next;              // index of the next host entry to examine
};
// Starts a search; 0 and the first match in `rec`, or 1 when nothing matches.
// The directory part of the mask (up to its last '/', none: the working
// directory) is the directory listed, the rest is matched against entry names.
// Attributes: 0 takes every entry but directories, 0x10 only directories;
// an attribute asking for system files (bit 0x04, as 6 and 0x16 do) takes
// every file, and directories as well when it also has 0x10; any other
// attribute takes nothing. The player's own write temporaries are never listed.
unsigned _dos_findfirst(const char *mask, unsigned attr, find_t *rec);
unsigned _dos_findnext(find_t *rec);
// True when the entry name matches the lower-cased mask by the search's name rules.
bool mascara_coincide(const char *mask, const char *name);

// Every directory of `path` ('/' separated): the text before each '/' that does
// not follow a ':', then the whole path; failures are ignored.
void plat_crea_dirs(const char *path);
bool plat_borra_fichero(const char *path);  // removes a file (not a directory)
bool plat_borra_dir(const char *path);      // removes an empty directory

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

// A file written so that `destino` only ever holds its old bytes or its new
// ones: the stream writes a temporary file beside it, which takes its name
// when the writing is confirmed. A player killed in between leaves the old
// file whole (and the temporary, whose name the directory search hides).
struct FlujoSeguro {
  FILE *f = nullptr;     // the stream on the temporary
  std::string temporal;  // where the bytes go until confirmed
  std::string destino;   // the file they replace
};
// Opens the temporary for `destino` with `modo` ("wb", "w+b", "ab", "a+b",
// "r+b"): empty for 'w', a copy of the current file for 'a' (when there is
// one) and 'r+' (which, like the host's "r+", needs the file). `temporal`,
// when given and free, names the temporary; otherwise a unique hidden name
// beside the file is used. False, errno set and nothing left behind when the
// host would not have let the file itself be opened so.
bool plat_abre_seguro(const std::string &destino, const char *modo, const char *temporal, FlujoSeguro &out);
// Writes everything out, closes, and moves the temporary over `destino`;
// false (temporary removed, `destino` untouched) when any step fails.
bool plat_confirma_seguro(FlujoSeguro &s);
// Closes and removes the temporary; `destino` stays as it was.
void plat_descarta_seguro(FlujoSeguro &s);
