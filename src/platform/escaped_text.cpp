#include "platform/escaped_text.h"

#include <cstdio>
#include <optional>

#include "platform/utf8.h"

namespace orvex {

namespace {

void appendHex(std::string& out, unsigned char byte) {
  char text[5];
  std::snprintf(text, sizeof text, "\\x%02x", byte);
  out += text;
}

}  // namespace

std::string escapedControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == 0x1B) {
      out += "\\e";
      ++i;
    } else if (byte < 0x20 || byte == 0x7F) {
      appendHex(out, byte);
      ++i;
    } else if (byte < 0x80) {
      out += static_cast<char>(byte);
      ++i;
    } else if (std::optional<Utf8Char> c = utf8CharAt(text, i)) {
      // U+0080 to U+009F are the C1 controls, which some terminals act on.
      if (c->codePoint < 0xA0) {
        appendHex(out, byte);
        appendHex(out, static_cast<unsigned char>(text[i + 1]));
      } else {
        out.append(text.substr(i, c->length));
      }
      i += c->length;
    } else {
      appendHex(out, byte);
      ++i;
    }
  }
  return out;
}

}  // namespace orvex
