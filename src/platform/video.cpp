#include "platform/video.h"

#include <stdexcept>
#include <string>

namespace orvex {

namespace {

void checkPage(int page) {
  if (page < 0 || page >= kPages) throw std::out_of_range("video page " + std::to_string(page));
}

int cellOffset(int row, int column) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns)
    throw std::out_of_range("video cell " + std::to_string(row) + "," + std::to_string(column));
  return ((row - 1) * kColumns + (column - 1)) * 2;
}

}  // namespace

VideoMemory::VideoMemory() {
  for (auto& page : pages_)
    for (int i = 0; i < kPageBytes; i += 2) {
      page[i] = ' ';
      page[i + 1] = 0x07;
    }
  // The first frame draws every cell.
  damage_.set();
}

Cell VideoMemory::cell(int page, int row, int column) const {
  checkPage(page);
  int offset = cellOffset(row, column);
  return {pages_[page][offset], pages_[page][offset + 1]};
}

void VideoMemory::setCell(int page, int row, int column, Cell cell) {
  checkPage(page);
  int offset = cellOffset(row, column);
  const char bytes[2] = {static_cast<char>(cell.character), static_cast<char>(cell.attribute)};
  writeBytes(page, offset, std::string_view(bytes, 2));
}

void VideoMemory::copyPage(int from, int to) {
  checkPage(from);
  checkPage(to);
  if (from == to) return;
  const auto& source = pages_[from];
  writeBytes(to, 0, std::string_view(reinterpret_cast<const char*>(source.data()), source.size()));
}

void VideoMemory::writeBytes(int page, int offset, std::string_view bytes) {
  checkPage(page);
  if (offset < 0 || offset > kPageBytes || bytes.size() > std::size_t(kPageBytes - offset))
    throw std::out_of_range("video bytes beyond the page");
  auto& target = pages_[page];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto value = static_cast<std::uint8_t>(bytes[i]);
    std::size_t at = offset + i;
    if (target[at] == value) continue;
    target[at] = value;
    if (page == 0) markPage0(static_cast<int>(at), 1);
  }
}

std::string_view VideoMemory::pageBytes(int page) const {
  checkPage(page);
  return {reinterpret_cast<const char*>(pages_[page].data()), pages_[page].size()};
}

void VideoMemory::setBorder(int colour) {
  if (colour == border_) return;
  border_ = colour;
  borderChanged_ = true;
}

void VideoMemory::setMonochrome(bool on) {
  if (on == monochrome_) return;
  monochrome_ = on;
  damage_.set();
  borderChanged_ = true;
}

void VideoMemory::clearDamage() {
  damage_.reset();
  borderChanged_ = false;
}

void VideoMemory::markPage0(int offset, int length) {
  // Bytes past the 4000 of the cells are kept but never shown.
  for (int at = offset; at < offset + length && at < kPageCellBytes; ++at) damage_.set(at / 2);
}

}  // namespace orvex
