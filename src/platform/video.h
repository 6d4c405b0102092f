#pragma once
// The text memory behind the console: three pages of 80 x 25 cells (character byte, attribute
// byte), 4096 bytes apart. Page 0 is the one on view; its changed cells are tracked so a renderer
// writes only those.

#include <array>
#include <bitset>
#include <cstdint>
#include <string_view>

namespace orvex {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;
inline constexpr int kPageBytes = 4096;
inline constexpr int kPageCellBytes = kRows * kColumns * 2;  // 4000
inline constexpr int kPages = 3;

// attribute = background * 16 + foreground, both 0 to 15
inline constexpr std::uint8_t attribute(int foreground, int background) {
  return static_cast<std::uint8_t>(((background & 15) << 4) | (foreground & 15));
}

struct Cell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0x07;
  bool operator==(const Cell&) const = default;
};

// The text cursor: where the next character goes, shown only while the operator is asked for
// something.
struct CursorPlace {
  bool shown = false;
  int row = 1, column = 1;
  bool operator==(const CursorPlace&) const = default;
};

class VideoMemory {
 public:
  VideoMemory();

  // row and column from 1
  Cell cell(int page, int row, int column) const;
  void setCell(int page, int row, int column, Cell cell);
  void copyPage(int from, int to);
  // Raw bytes of a page (used by the screen-image loader); offset + size must fit kPageBytes.
  void writeBytes(int page, int offset, std::string_view bytes);
  // All bytes of a page, the 96 after the cells included.
  std::string_view pageBytes(int page) const;

  int border() const { return border_; }
  void setBorder(int colour);
  // A monochrome screen: the attributes are normal, intense, underlined, reverse or blank text
  // rather than colours. Changing it redraws every cell.
  bool monochrome() const { return monochrome_; }
  void setMonochrome(bool on);

  CursorPlace cursor() const { return cursor_; }
  void setCursor(CursorPlace place) { cursor_ = place; }

  // Changed cells of page 0 since the last takeDamage(); index (row-1)*80 + (column-1).
  const std::bitset<kRows * kColumns>& damage() const { return damage_; }
  bool borderChanged() const { return borderChanged_; }
  void clearDamage();

 private:
  void markPage0(int offset, int length);
  std::array<std::array<std::uint8_t, kPageBytes>, kPages> pages_{};
  std::bitset<kRows * kColumns> damage_;
  int border_ = 0;
  bool borderChanged_ = true;
  bool monochrome_ = false;
  CursorPlace cursor_;
};

}  // namespace orvex
