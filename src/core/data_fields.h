#pragma once
// The field reader the data files share: numbers and texts separated by commas, blanks or line
// ends, read one after another with no regard to lines; and the field form they write.

#include <string>
#include <string_view>

namespace orvex {

class FieldReader {
 public:
  // `fileName` names the file in the error raised when the bytes end too soon. A UTF-8 byte-order
  // mark at the start (as Windows editors write it) is passed over. A byte 26 (Ctrl-Z) ends the
  // file: nothing after it is read.
  FieldReader(std::string_view bytes, std::string fileName);

  // Blanks are passed over; the number's text runs to the next blank, comma or line end; then
  // blanks and one comma or one line end (CR, LF or CR LF) are passed over. A text that does not
  // begin a number reads 0. Raises PlatformError(62) at the end of the bytes.
  double readNumber();

  // Leading blanks are passed over; the text ends at a comma or a line end (CR, LF or CR LF), all
  // consumed; blanks before the end belong to it. A field that begins with a double quote runs to
  // the closing quote, and what follows the quote up to the next comma or line end is dropped.
  // Raises PlatformError(62) at the end of the bytes.
  std::string readText();

  // Whether the bytes hold something the reads so far did not take in: text after a number or
  // after a closing quote, or anything but blanks and line ends after the last field read
  // (after the Ctrl-Z too). A save of what was read would lose it.
  bool leftUnread() const;

 private:
  char takeUntil(char end, std::string& text);
  void passLineEnd();
  [[noreturn]] void pastEnd() const;
  bool more() const { return pos_ < bytes_.size(); }
  char peek() const { return bytes_[pos_]; }

  std::string_view bytes_;  // up to the Ctrl-Z
  std::string_view afterEnd_;
  std::string fileName_;
  std::size_t pos_ = 0;
  bool dropped_ = false;
};

// A text field as the files write it: plain, or in double quotes when it holds a comma or begins
// with a blank or a double quote, so that readText brings it back the same.
std::string fileField(const std::string& text);

// Whether a text reads back from a file as the same one field (see fileField): no line-end byte
// or Ctrl-Z in it, and no double quote in a text that needs the quotes. Every text the reader
// brings in is one.
bool fileCarries(std::string_view text);

}  // namespace orvex
