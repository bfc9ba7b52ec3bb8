// The bundler. The archive is written by minizip into a temporary file (its
// offsets are then relative to the archive's own start) and copied after the
// image.
#include "kit/bundle.h"

#include <minizip/zip.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "kit/image.h"

namespace fs = std::filesystem;

namespace kit {

namespace {

// Removes the temporary archive however make_zip leaves.
struct TempFile {
  // Stays empty until mkstemp has created the file, so a failure before that removes nothing. Once
  // set, every later return from make_zip removes the file, whether or not the archive was
  // finished.
  std::string path;
  ~TempFile() {
    if (!path.empty()) std::remove(path.c_str());
  }
};

// Reads the whole file into memory and writes it as a single entry called `name`. On failure the
// message names the source path, not the entry name.
bool add_file(zipFile z, const fs::path &file, const std::string &name, std::string &err) {
  std::vector<uint8_t> bytes;
  if (!read_file(file.string(), bytes, err)) return false;
  zip_fileinfo info{};
  info.tmz_date.tm_mday = 1;  // 1980-01-01: archives do not depend on file times
  info.tmz_date.tm_year = 1980;
  // Method 0 stores the entry. An empty file is stored, and the write call is skipped for it; any
  // other file is deflated at level 9.
  int method = bytes.empty() ? 0 : Z_DEFLATED;
  if (zipOpenNewFileInZip(z, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method, 9) != ZIP_OK ||
      (!bytes.empty() && zipWriteInFileInZip(z, bytes.data(), static_cast<unsigned>(bytes.size())) != ZIP_OK) ||
      zipCloseFileInZip(z) != ZIP_OK) {
    err = "cannot add " + file.string() + " to the archive";
    return false;
  }
  return true;
}

}  // namespace

// Files are sorted by their relative name, so the entry order does not depend on the order the
// directory walk returns them in. minizip writes to a file by name, so the archive is built in a
// temporary file and then read back into `zip`.
bool make_zip(const std::string &dir, std::vector<uint8_t> &zip, std::string &err) {
  std::vector<std::pair<std::string, fs::path>> files;
  if (!dir.empty()) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
      err = dir + ": not a directory";
      return false;
    }
    // With the error_code overloads, the walk stops at the first error and the error is reported
    // after the loop. Only regular files become entries; directories get no entries of their own.
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      if (!it->is_regular_file(ec)) continue;
      // For example, dir "data" and the file data/maps/a.txt give the entry name "maps/a.txt",
      // with '/' on every platform.
      std::string rel = it->path().lexically_relative(dir).generic_string();
      files.emplace_back(rel, it->path());
    }
    if (ec) {
      err = dir + ": " + ec.message();
      return false;
    }
    std::sort(files.begin(), files.end());
  }

  TempFile tmp;
  // mkstemp needs a writable, NUL-terminated buffer ending in XXXXXX, so the pattern is copied
  // into a char vector.
  std::string pattern = (fs::temp_directory_path() / "deraz-kit-zip-XXXXXX").string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) {
    err = "cannot create a temporary file: " + std::string(std::strerror(errno));
    return false;
  }
  // The descriptor is not used. minizip reopens the file by name with APPEND_STATUS_CREATE.
  close(fd);
  tmp.path = name.data();

  zipFile z = zipOpen(tmp.path.c_str(), APPEND_STATUS_CREATE);
  if (!z) {
    err = "cannot create the archive " + tmp.path;
    return false;
  }
  for (const auto &[rel, path] : files) {
    // The handle is still closed on failure. The partial file is then removed by tmp.
    if (!add_file(z, path, rel, err)) {
      zipClose(z, nullptr);
      return false;
    }
  }
  if (zipClose(z, nullptr) != ZIP_OK) {
    err = "cannot finish the archive " + tmp.path;
    return false;
  }
  return read_file(tmp.path, zip, err);
}

// Reading the image first rejects a bad image before anything is built. For example, a 100-byte
// player, a 40-byte image and a 22-byte archive give 100+40+22+4+4+2 = 172 bytes.
bool make_bundle(const std::vector<uint8_t> &player, const std::vector<uint8_t> &image,
                 const std::vector<uint8_t> &zip, std::vector<uint8_t> &out, std::string &err) {
  Image img;
  if (!read_image(image, img, err)) {
    err = "the image is not usable: " + err;
    return false;
  }
  // Both sizes go into 32-bit trailer fields.
  if (image.size() > 0xFFFFFFFFu || zip.size() > 0xFFFFFFFFu) {
    err = "image or archive larger than 4 GiB";
    return false;
  }
  out = player;
  out.insert(out.end(), image.begin(), image.end());
  out.insert(out.end(), zip.begin(), zip.end());
  // A reader can work from the end of the file: the last two bytes are "DX", the four before them
  // give the archive size, and the four before those give the image size.
  put_le32(out, static_cast<uint32_t>(image.size()));
  put_le32(out, static_cast<uint32_t>(zip.size()));
  out.push_back('D');
  out.push_back('X');
  return true;
}

int cmd_bundle(const std::vector<std::string> &args) {
  const char *usage = "usage: deraz-kit bundle --player PLAYER --image IMAGE [--data DIR] -o GAME\n";
  std::string player, image, data, out;
  for (size_t i = 0; i < args.size(); i++) {
    // Each option takes the next argument as its value. A repeated option overwrites the earlier
    // value.
    std::string *dst = args[i] == "--player" ? &player
                       : args[i] == "--image"  ? &image
                       : args[i] == "--data"   ? &data
                       : args[i] == "-o"       ? &out
                                               : nullptr;
    // An unknown word, or an option with no value after it, is reported the same way, with exit
    // status 2.
    if (!dst || i + 1 >= args.size()) {
      std::fprintf(stderr, "deraz-kit bundle: unexpected argument '%s'\n%s", args[i].c_str(), usage);
      return 2;
    }
    *dst = args[++i];
  }
  // --data is optional. Leaving it out gives make_zip an empty dir and so an empty archive.
  if (player.empty() || image.empty() || out.empty()) {
    std::fputs(usage, stderr);
    return 2;
  }
  std::vector<uint8_t> p, im, zip, bundle;
  std::string err;
  // The chain stops at the first failing step, and that step's err is printed. I/O and content
  // failures exit with 1; usage errors exit with 2.
  if (!read_file(player, p, err) || !read_file(image, im, err) || !make_zip(data, zip, err) ||
      !make_bundle(p, im, zip, bundle, err) || !write_file(out, bundle, err, true)) {
    std::fprintf(stderr, "deraz-kit bundle: %s\n", err.c_str());
    return 1;
  }
  return 0;
}

}  // namespace kit
