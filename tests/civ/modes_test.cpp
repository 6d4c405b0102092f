// The one mode table read two ways: the names a network client may set a mode by and the names a
// channel list may carry differ on purpose.

#include "civ/modes.h"

#include <gtest/gtest.h>

namespace orvex {
namespace {

TEST(ModeTable, ClientsAndChannelListsNameTheModesTheirOwnWay) {
  const struct {
    const char* name;
    std::optional<ModeCode> client;
    std::optional<ModeCode> list;
  } cases[] = {
      {"USB", ModeCode::Usb, ModeCode::Usb},
      {"FM", ModeCode::Fm, ModeCode::Fm},
      {"PKTFM", ModeCode::Fm, ModeCode::Fm},
      {"PKTUSB", ModeCode::Usb, ModeCode::Usb},
      // Hamlib's spellings of the data modes, sent by its clients and written in no list
      {"FM-D", ModeCode::Fm, std::nullopt},
      {"AM-D", ModeCode::Am, std::nullopt},
      {"PKTAM", ModeCode::Am, std::nullopt},
      {"CW-R", ModeCode::Cw, std::nullopt},
      // a narrow or wide variant in a list is kept as the radio's one mode; a client asking for
      // it is told the radio lacks it
      {"FMN", std::nullopt, ModeCode::Fm},
      {"AMN", std::nullopt, ModeCode::Am},
      {"NFM", std::nullopt, ModeCode::Fm},
      {"WFM", std::nullopt, ModeCode::Fm},
      {"DIG", std::nullopt, ModeCode::Usb},
      {"FM D", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"usb", std::nullopt, std::nullopt},  // both exact: the directory tool upper-cases first
  };
  for (const auto& c : cases) {
    EXPECT_EQ(modeOfClientName(c.name), c.client) << c.name;
    std::optional<ModeByName> list = modeOfDirectoryName(c.name);
    EXPECT_EQ(list ? std::optional<ModeCode>(list->code) : std::nullopt, c.list) << c.name;
    if (list) {
      EXPECT_EQ(list->near, std::string_view(c.name) != modeRow(list->code).name) << c.name;
    }
  }
}

}  // namespace
}  // namespace orvex
