#include "platform/cp1251.h"

#include <iconv.h>

#include <cerrno>
#include <cstddef>

namespace platform {

namespace {

constexpr const char* kCp1251 = "WINDOWS-1251";
constexpr const char* kUtf8 = "UTF-8";

// How one direction of the conversion treats input it cannot convert.
struct Direction {
  const char* to;
  const char* from;
  // The most output bytes one input byte can give, so that the output
  // buffer never runs short.
  std::size_t growth;
  std::string_view substitute;
  // How many input bytes the unconvertible character at `input` takes.
  std::size_t (*skip)(const char* input, std::size_t left);
};

std::size_t OneByte(const char* /*input*/, std::size_t /*left*/) {
  return 1;
}

// One UTF-8 sequence: its lead byte tells the length; a stray continuation
// byte or a cut sequence is skipped a byte at a time.
std::size_t OneUtf8Character(const char* input, std::size_t left) {
  const auto lead = static_cast<unsigned char>(input[0]);
  std::size_t length = 1;
  if (lead >= 0xF0) {
    length = 4;
  } else if (lead >= 0xE0) {
    length = 3;
  } else if (lead >= 0xC0) {
    length = 2;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= left || (static_cast<unsigned char>(input[i]) & 0xC0) != 0x80) return 1;
  }
  return length;
}

std::string Recode(const Direction& direction, std::string_view input) {
  const iconv_t converter = iconv_open(direction.to, direction.from);
  if (converter == reinterpret_cast<iconv_t>(-1)) return {};
  std::string output(input.size() * direction.growth, '\0');
  // iconv's interface takes a non-const input pointer but does not write
  // through it.
  char* in = const_cast<char*>(input.data());
  std::size_t in_left = input.size();
  char* out = output.data();
  std::size_t out_left = output.size();
  while (in_left > 0) {
    if (iconv(converter, &in, &in_left, &out, &out_left) != static_cast<std::size_t>(-1)) break;
    if (errno != EILSEQ && errno != EINVAL) break;
    // Every substitute is at most as long as the input it stands for times
    // the growth, so it still fits.
    const std::size_t skipped = direction.skip(in, in_left);
    for (const char byte : direction.substitute) {
      *out++ = byte;
      --out_left;
    }
    in += skipped;
    in_left -= skipped;
  }
  iconv_close(converter);
  output.resize(output.size() - out_left);
  return output;
}

}  // namespace

std::string Cp1251ToUtf8(std::string_view bytes) {
  // A Windows-1251 character is at most three UTF-8 bytes.
  static constexpr Direction kDecode{kUtf8, kCp1251, 3, "\xEF\xBF\xBD", OneByte};
  return Recode(kDecode, bytes);
}

std::string Utf8ToCp1251(std::string_view text) {
  static constexpr Direction kEncode{kCp1251, kUtf8, 1, "?", OneUtf8Character};
  return Recode(kEncode, text);
}

}  // namespace platform
