#include "core/data_fields.h"

#include <algorithm>

#include "platform/error.h"
#include "platform/number_form.h"

namespace orvex {

namespace {

constexpr char kEndOfFile = 26;

bool endsNumber(char c) { return c == ' ' || c == ',' || c == '\r' || c == '\n'; }

}  // namespace

FieldReader::FieldReader(std::string_view bytes, std::string fileName)
    : bytes_(bytes.substr(0, std::min(bytes.find(kEndOfFile), bytes.size()))),
      fileName_(std::move(fileName)) {}

void FieldReader::pastEnd() const { throw PlatformError(errnum::InputPastEnd, fileName_); }

double FieldReader::readNumber() {
  while (more() && peek() == ' ') ++pos_;
  if (!more()) pastEnd();
  std::size_t start = pos_;
  while (more() && !endsNumber(peek())) ++pos_;
  double value = valueOfText(bytes_.substr(start, pos_ - start));
  while (more() && peek() == ' ') ++pos_;
  if (more() && peek() == ',') {
    ++pos_;
  } else {
    passLineEnd();
  }
  return value;
}

std::string FieldReader::readText() {
  while (more() && (peek() == ' ' || peek() == '\n')) ++pos_;
  if (!more()) pastEnd();
  if (peek() == '"') {
    ++pos_;
    std::string text;
    // A line end or the end of the file also closes a quoted field; what stands between the
    // closing quote and the field's end is dropped.
    if (takeUntil('"', text) == '"') takeUntil(',', text, false);
    return text;
  }
  std::string text;
  takeUntil(',', text);
  return text;
}

// Takes bytes into `text` (when `keep`) up to `end` or a CR (with the LF after it), both consumed;
// stray LFs are skipped. Returns the byte that ended the run, 0 at the end of the bytes.
char FieldReader::takeUntil(char end, std::string& text, bool keep) {
  while (more()) {
    char c = bytes_[pos_++];
    if (c == end) return c;
    if (c == '\r') {
      if (more() && peek() == '\n') ++pos_;
      return c;
    }
    if (keep && c != '\n') text += c;
  }
  return 0;
}

void FieldReader::passLineEnd() {
  if (more() && peek() == '\r') ++pos_;
  if (more() && peek() == '\n') ++pos_;
}

}  // namespace orvex
