// Two radios other than the one at 28h driven whole: a 735-like one (04h, 4-byte frequencies, mode
// replies without the filter byte, 10 channels) and a 765-like one (2Ch, 5 bytes, 99 channels,
// 9600 baud), through F, M, the directory's L and B and a status request.

#include "panel/panel_fixture.h"

namespace orvex::testing {
namespace {

struct OtherRadio {
  const char* name;
  const char* profileFile;
  radio::RadioOptions options;
  int baud;
  // The frames, worked out by hand from the radio's address, frequency length and channels.
  std::vector<std::string> frequencyAndMode;  // F7074, then M C
  std::vector<std::string> loadOne;           // the directory's L: entry 1 into the last channel
  std::vector<std::string> loadBlock;         // B: entries 1 and 2 into the last two channels
  std::vector<std::string> status;            // R
  int last;
};

radio::RadioOptions options(std::uint8_t address, int bytes, bool filter, int channels) {
  radio::RadioOptions o;
  o.address = address;
  o.frequencyBytes = bytes;
  o.modeFilterByte = filter;
  o.channels = channels;
  return o;
}

std::vector<OtherRadio> radios() {
  return {
      {"735-like",
       "ic735\n",
       options(0x04, 4, false, 10),
       1200,
       {"FE FE 04 02 05 00 40 07 07 FD", "FE FE 04 02 03 FD", "FE FE 04 02 04 FD",
        "FE FE 04 02 06 03 FD", "FE FE 04 02 03 FD", "FE FE 04 02 04 FD"},
       {"FE FE 04 02 08 10 FD", "FE FE 04 02 05 00 00 95 03 FD", "FE FE 04 02 06 00 FD",
        "FE FE 04 02 09 FD"},
       {"FE FE 04 02 08 09 FD", "FE FE 04 02 05 00 00 95 03 FD", "FE FE 04 02 06 00 FD",
        "FE FE 04 02 09 FD", "FE FE 04 02 08 10 FD", "FE FE 04 02 05 00 00 00 10 FD",
        "FE FE 04 02 06 02 FD", "FE FE 04 02 09 FD", "FE FE 04 02 08 01 FD"},
       {"FE FE 04 02 03 FD", "FE FE 04 02 04 FD"},
       10},
      {"765-like",
       "ic765 rate=9600\n",
       options(0x2C, 5, true, 99),
       9600,
       {"FE FE 2C 02 05 00 40 07 07 00 FD", "FE FE 2C 02 03 FD", "FE FE 2C 02 04 FD",
        "FE FE 2C 02 06 03 FD", "FE FE 2C 02 03 FD", "FE FE 2C 02 04 FD"},
       {"FE FE 2C 02 08 99 FD", "FE FE 2C 02 05 00 00 95 03 00 FD", "FE FE 2C 02 06 00 FD",
        "FE FE 2C 02 09 FD"},
       {"FE FE 2C 02 08 98 FD", "FE FE 2C 02 05 00 00 95 03 00 FD", "FE FE 2C 02 06 00 FD",
        "FE FE 2C 02 09 FD", "FE FE 2C 02 08 99 FD", "FE FE 2C 02 05 00 00 00 10 00 FD",
        "FE FE 2C 02 06 02 FD", "FE FE 2C 02 09 FD", "FE FE 2C 02 08 01 FD"},
       {"FE FE 2C 02 03 FD", "FE FE 2C 02 04 FD"},
       99},
  };
}

TEST(OtherRadios, DrivenThroughTheFrontPanelAndTheDirectory) {
  for (const OtherRadio& r : radios()) {
    SCOPED_TRACE(r.name);
    Panel p(r.profileFile, r.options);
    EXPECT_EQ(p.s.com1().baud(), r.baud);
    EXPECT_EQ(p.s.text(25, 1, 23), " VFO FREQ-> 14250.5 KHz");
    EXPECT_EQ(p.s.text(25, 45, 13), " MODE-> USB  ");

    p.press("F7074\r");
    p.press("MC");
    EXPECT_EQ(p.frameBytes(), r.frequencyAndMode);
    EXPECT_EQ(p.s.text(25, 1, 20), " VFO FREQ-> 7074 KHz");
    EXPECT_EQ(p.s.text(25, 45, 13), " MODE-> CW   ");

    p.press("T");
    p.s.com1().clearSent();
    p.press("L\r1\r" + std::to_string(r.last) + "\r");
    EXPECT_EQ(p.frameBytes(), r.loadOne) << "L";
    p.s.com1().clearSent();
    p.press("B\r1\r2\r" + std::to_string(r.last - 1) + "\r");
    EXPECT_EQ(p.frameBytes(), r.loadBlock) << "B";
    EXPECT_EQ(p.radio.model.channel(r.last - 1), (radio::Setting{3950000, 0, 1}));
    EXPECT_EQ(p.radio.model.channel(r.last), (radio::Setting{10000000, 2, 1}));
    p.press("Q\r");

    // The dial turned with no announcement: only the status request can tell.
    p.radio.model.options().transceive = false;
    p.radio.dialTurned(21074000, p.s.clock.now(), p.s.com1());
    p.s.com1().clearSent();
    p.press("R");
    EXPECT_EQ(p.frameBytes(), r.status) << "R";
    EXPECT_EQ(p.s.text(25, 1, 20), " VFO FREQ-> 21074 KH");

    // With transceive on the panel follows the radio's own announcement of its dial.
    p.radio.model.options().transceive = true;
    p.radio.dialTurned(18100000, p.s.clock.now() + 1, p.s.com1());
    p.s.run();
    EXPECT_EQ(p.s.text(25, 1, 20), " VFO FREQ-> 18100 KH");
  }
}

}  // namespace
}  // namespace orvex::testing
