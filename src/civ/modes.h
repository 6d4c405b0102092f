#pragma once
// The radio's six modes in one table: the name the directory file stores and Hamlib uses, the
// panel's text, the CI-V code, Hamlib's mode bit and the passband reported with it, and the other
// names each reader accepts for the mode. The network server takes what Hamlib's clients send
// (both the 4.5 and the 4.6 spellings of the data modes); the directory tool takes what CHIRP
// and rigmem lists carry. The two lists differ on purpose: a client names a mode exactly,
// a channel list may name a narrow or wide variant the radio only has one of.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvex {

enum class ModeCode : std::uint8_t { Lsb = 0, Usb = 1, Am = 2, Cw = 3, Rtty = 4, Fm = 5 };

struct ModeRow {
  ModeCode code;
  std::string_view name;         // "USB"
  std::string_view panelText;    // "USB ": four characters
  std::uint64_t hamlibBit;       // RIG_MODE_USB
  int passband;                  // Hz, the normal passband Hamlib's clients are told
  std::string_view clientNames;  // blank-separated, besides `name`: what a network client may set
  std::string_view directoryNames;  // blank-separated, besides `name`: what a channel list may hold
};

// In CI-V code order, so kModes[code] is the row of that code.
inline constexpr std::array<ModeRow, 6> kModes{{
    {ModeCode::Lsb, "LSB", "LSB ", 1u << 3, 2400, "PKTLSB LSB-D", "PKTLSB"},
    {ModeCode::Usb, "USB", "USB ", 1u << 2, 2400, "PKTUSB USB-D", "PKTUSB DIG PKT"},
    {ModeCode::Am, "AM", "AM  ", 1u << 0, 6000, "PKTAM AM-D", "NAM AMN"},
    {ModeCode::Cw, "CW", "CW  ", 1u << 1, 500, "CWR CW-R", "CWR"},
    {ModeCode::Rtty, "RTTY", "RTTY", 1u << 4, 500, "RTTYR RTTY-R", "RTTYR"},
    {ModeCode::Fm, "FM", "FM  ", 1u << 5, 15000, "PKTFM FM-D", "NFM WFM FMN PKTFM"},
}};

inline constexpr const ModeRow& modeRow(ModeCode code) {
  return kModes[static_cast<std::size_t>(code)];
}

// The names the directory file stores, in code order.
inline constexpr std::array<std::string_view, 6> modeNames{
    kModes[0].name, kModes[1].name, kModes[2].name, kModes[3].name, kModes[4].name, kModes[5].name};

// Whether `name` is one of the blank-separated names of `list`, matched exactly.
bool modeListHas(std::string_view list, std::string_view name);

// The mode a network client names (exact: Hamlib's names are upper case).
std::optional<ModeCode> modeOfClientName(std::string_view name);

// The mode a channel list names, and whether it was by another name than the directory's own.
struct ModeByName {
  ModeCode code;
  bool near;
};
std::optional<ModeByName> modeOfDirectoryName(std::string_view upperName);

}  // namespace orvex
