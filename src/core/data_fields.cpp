#include "core/data_fields.h"

#include <algorithm>

#include "platform/error.h"
#include "platform/number_form.h"

namespace orvex {

namespace {

constexpr char kEndOfFile = 26;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }
bool endsNumber(char c) { return c == ' ' || c == ',' || isLineEnd(c); }

// Whether a text carries anything but blanks and line ends.
bool holdsSomething(std::string_view text) {
  return text.find_first_not_of(" \r\n") != std::string_view::npos;
}

std::string_view withoutMark(std::string_view bytes) {
  if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    bytes.remove_prefix(kByteOrderMark.size());
  return bytes;
}

}  // namespace

FieldReader::FieldReader(std::string_view bytes, std::string fileName)
    : fileName_(std::move(fileName)) {
  bytes = withoutMark(bytes);
  std::size_t end = std::min(bytes.find(kEndOfFile), bytes.size());
  bytes_ = bytes.substr(0, end);
  afterEnd_ = bytes.substr(std::min(end + 1, bytes.size()));
}

void FieldReader::pastEnd() const { throw PlatformError(errnum::InputPastEnd, fileName_); }

double FieldReader::readNumber() {
  while (more() && peek() == ' ') ++pos_;
  if (!more()) pastEnd();
  std::size_t start = pos_;
  while (more() && !endsNumber(peek())) ++pos_;
  std::string_view text = bytes_.substr(start, pos_ - start);
  if (!text.empty() && !numberItemValue(text)) dropped_ = true;
  double value = valueOfText(text);
  while (more() && peek() == ' ') ++pos_;
  if (more() && peek() == ',') {
    ++pos_;
  } else {
    passLineEnd();
  }
  return value;
}

std::string FieldReader::readText() {
  while (more() && peek() == ' ') ++pos_;
  if (!more()) pastEnd();
  std::string text;
  if (peek() == '"') {
    ++pos_;
    // A line end or the end of the file also closes a quoted field; what stands between the
    // closing quote and the field's end is dropped.
    if (takeUntil('"', text) == '"') {
      std::string rest;
      takeUntil(',', rest);
      if (holdsSomething(rest)) dropped_ = true;
    }
    return text;
  }
  takeUntil(',', text);
  return text;
}

bool FieldReader::leftUnread() const {
  return dropped_ || holdsSomething(bytes_.substr(pos_)) ||
         afterEnd_.find_first_not_of(std::string_view(" \r\n\x1A")) != std::string_view::npos;
}

// Takes bytes into `text` up to `end` or a line end (CR, LF or CR LF), both consumed. Returns
// the byte that ended the run, 0 at the end of the bytes.
char FieldReader::takeUntil(char end, std::string& text) {
  while (more()) {
    char c = bytes_[pos_++];
    if (c == end) return c;
    if (isLineEnd(c)) {
      if (c == '\r' && more() && peek() == '\n') ++pos_;
      return c;
    }
    text += c;
  }
  return 0;
}

void FieldReader::passLineEnd() {
  if (more() && peek() == '\r') ++pos_;
  if (more() && peek() == '\n') ++pos_;
}

namespace {

// Whether a text read back from its plain form would come out otherwise: a comma would end it
// early, and leading blanks or a leading double quote would be taken by the reader.
bool needsQuotes(std::string_view text) {
  return text.find(',') != std::string_view::npos ||
         (!text.empty() && (text.front() == '"' || text.front() == ' '));
}

}  // namespace

std::string fileField(const std::string& text) {
  return needsQuotes(text) ? "\"" + text + "\"" : text;
}

bool fileCarries(std::string_view text) {
  if (text.find_first_of("\r\n\x1A") != std::string_view::npos) return false;
  return !needsQuotes(text) || text.find('"') == std::string_view::npos;
}

}  // namespace orvex
