#include "directory/station_directory.h"

#include <algorithm>

#include "platform/error.h"
#include "platform/number_form.h"

namespace orvex {

namespace {

constexpr char kEndOfFile = 26;  // Ctrl-Z: nothing after it is read

// Reads a directory file field by field; a line end matters only where it ends a field.
class FieldReader {
 public:
  explicit FieldReader(std::string_view bytes)
      : bytes_(bytes.substr(0, std::min(bytes.find(kEndOfFile), bytes.size()))) {}

  // The number ends at a blank, comma or line end; blanks after it and one comma or one line end
  // are passed over.
  double readNumber() {
    while (more() && peek() == ' ') ++pos_;
    if (!more()) throw PlatformError(errnum::InputPastEnd, "ORVEX.DIR");
    std::size_t start = pos_;
    while (more() && peek() != ' ' && peek() != ',' && peek() != '\r' && peek() != '\n') ++pos_;
    double value = valueOfText(bytes_.substr(start, pos_ - start));
    while (more() && peek() == ' ') ++pos_;
    if (more() && peek() == ',') {
      ++pos_;
    } else {
      passLineEnd();
    }
    return value;
  }

  std::string readText() {
    while (more() && (peek() == ' ' || peek() == '\n')) ++pos_;
    if (!more()) throw PlatformError(errnum::InputPastEnd, "ORVEX.DIR");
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

 private:
  // A quoted field runs to the closing quote (a line end or the end of the file also closes it);
  // whatever stands between the closing quote and the next comma or line end is dropped.
  std::string readQuoted() {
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

  void passLineEnd() {
    if (more() && peek() == '\r') ++pos_;
    if (more() && peek() == '\n') ++pos_;
  }

  bool more() const { return pos_ < bytes_.size(); }
  char peek() const { return bytes_[pos_]; }

  std::string_view bytes_;
  std::size_t pos_ = 0;
};

}  // namespace

StationDirectory parseDirectoryFile(std::string_view bytes) {
  FieldReader reader(bytes);
  StationDirectory directory;
  // Clamped before rounding so that a huge count cannot overflow the whole-number conversion.
  double wanted = std::clamp(reader.readNumber(), -1.0, double{kDirectorySlots});
  directory.count = std::max(0L, roundHalfEven(wanted));
  for (int k = 1; k <= directory.count; ++k) {
    DirectoryEntry& entry = directory.entries[k];
    entry.name = reader.readText();
    entry.frequency = reader.readText();
    entry.mode = reader.readText();
  }
  return directory;
}

std::string directoryFileBytes(const StationDirectory& directory) {
  int count = std::clamp(directory.count, 0, kDirectorySlots);
  std::string bytes = numberForm(static_cast<float>(count)) + "\r\n";
  for (int k = 1; k <= count; ++k) {
    const DirectoryEntry& entry = directory.entries[k];
    bytes += entry.name + "," + entry.frequency + "," + entry.mode + "\r\n";
  }
  return bytes;
}

}  // namespace orvex
