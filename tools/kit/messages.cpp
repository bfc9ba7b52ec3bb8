// `deraz-kit messages`: builds the message-text block that the build appends
// to the player, plain or scrambled with the player's own key.
#include "kit/messages.h"

#include <cstdio>
#include <cstring>

#include "core/core.h"
#include "kit/image.h"

namespace kit {

std::vector<uint8_t> make_message_block(const std::vector<uint8_t> &source, bool scramble) {
  // The player's texts and comments end at carriage returns: lines that end
  // in a bare line feed get one.
  static const uint8_t mark[4] = {'Z', 'k', '!', 0};
  // Only a scrambled block starts with the four mark bytes, including the mark's terminating zero.
  // A plain block starts straight with the text.
  std::vector<uint8_t> out(mark, mark + (scramble ? sizeof mark : 0));
  // `start` is 4 when scrambling and 0 otherwise. The scrambled range begins here, so the mark
  // itself stays readable.
  const size_t start = out.size();
  for (size_t i = 0; i < source.size(); i++) {
    // Example: "a\nb\r\n" becomes "a\r\nb\r\n". A line feed at index 0 has no byte before it and
    // always gets a carriage return.
    if (source[i] == '\n' && (i == 0 || source[i - 1] != '\r')) out.push_back('\r');
    out.push_back(source[i]);
  }
  if (scramble) coder(out.data() + start, static_cast<int32_t>(out.size() - start), CLAVE_TEXTOS);
  // The length is taken before its own four bytes are appended, so it counts the mark and the text
  // only.
  put_le32(out, static_cast<uint32_t>(out.size()));
  return out;
}

int cmd_messages(const std::vector<std::string> &args) {
  const char *usage = "usage: deraz-kit messages SOURCE.txt [--plain] (-o FILE | --append FILE)\n";
  std::string source, out;
  bool plain = false, append = false;
  for (size_t i = 0; i < args.size(); i++) {
    if (args[i] == "--plain") {
      plain = true;
    } else if ((args[i] == "-o" || args[i] == "--append") && i + 1 < args.size()) {
      // A later -o or --append replaces both the target and the mode, so the last one given wins.
      append = args[i] == "--append";
      out = args[++i];
    } else if (source.empty() && args[i][0] != '-') {
      source = args[i];
    } else {
      std::fprintf(stderr, "deraz-kit messages: unexpected argument '%s'\n%s", args[i].c_str(), usage);
      return 2;
    }
  }
  if (source.empty() || out.empty()) {
    std::fputs(usage, stderr);
    return 2;
  }
  std::vector<uint8_t> src;
  std::string err;
  if (!read_file(source, src, err)) {
    std::fprintf(stderr, "deraz-kit messages: %s\n", err.c_str());
    return 1;
  }
  // Keeps the source well below 2^31 bytes before its size is narrowed to int32_t for the
  // scrambler and to 32 bits for the trailer.
  if (src.size() > 0x7FFFFFFF - 8) {
    std::fprintf(stderr, "deraz-kit messages: %s is too large\n", source.c_str());
    return 1;
  }
  std::vector<uint8_t> block = make_message_block(src, !plain);
  if (append) {
    FILE *f = std::fopen(out.c_str(), "ab");
    bool ok = f && std::fwrite(block.data(), 1, block.size(), f) == block.size();
    // A failing fclose counts as a failed append, because buffered bytes are only flushed there.
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) {
      std::fprintf(stderr, "deraz-kit messages: cannot append to %s\n", out.c_str());
      return 1;
    }
    return 0;
  }
  if (!write_file(out, block, err)) {
    std::fprintf(stderr, "deraz-kit messages: %s\n", err.c_str());
    return 1;
  }
  return 0;
}

}  // namespace kit
