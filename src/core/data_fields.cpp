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
  if (peek() == '"') return readQuoted();
  std::string text;
  while (more()) {
    char c = bytes_[pos_++];
    if (c == ',') break;
    if (c == '\r') {
      if (more() && peek() == '\n') ++pos_;
      break;
    }
    if (c != '\n') text += c;
  }
  return text;
}

// A line end or the end of the file also closes a quoted field.
std::string FieldReader::readQuoted() {
  ++pos_;
  std::string text;
  while (more()) {
    char c = bytes_[pos_++];
    if (c == '"') break;
    if (c == '\r') {
      if (more() && peek() == '\n') ++pos_;
      return text;
    }
    if (c != '\n') text += c;
  }
  while (more()) {
    char c = bytes_[pos_++];
    if (c == ',') break;
    if (c == '\r') {
      if (more() && peek() == '\n') ++pos_;
      break;
    }
  }
  return text;
}

void FieldReader::passLineEnd() {
  if (more() && peek() == '\r') ++pos_;
  if (more() && peek() == '\n') ++pos_;
}

}  // namespace orvex
