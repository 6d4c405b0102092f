// The front-panel commands on each of the known radios: the address every frame goes to, the
// frequency's length, the memory channels and the range, as the profile file names them.

#include <set>

#include "civ/radio_profile.h"
#include "panel/panel_fixture.h"

namespace orvex::testing {
namespace {

// Each known radio's facts, written down from Hamlib's files rather than read from the table.
struct Radio {
  const char* name;
  const char* address;  // hex, as the frames show it
  int bytes;
  const char* first;  // the first and last channel as BCD bytes
  const char* last;
};

const Radio kRadios[] = {
    {"orvex", "28", 4, "01", "26"}, {"ic725", "28", 5, "01", "26"}, {"ic726", "30", 5, "01", "26"},
    {"ic728", "38", 5, "01", "26"}, {"ic729", "3A", 5, "01", "26"}, {"ic735", "04", 4, "01", "10"},
    {"ic737", "3C", 5, "01", "99"}, {"ic707", "3E", 5, "01", "25"}, {"ic751", "1C", 5, "01", "32"},
    {"ic765", "2C", 5, "01", "99"}, {"ic781", "26", 5, "01", "99"},
};

radio::RadioOptions optionsOf(const Radio& r) {
  radio::RadioOptions options;
  options.address = static_cast<std::uint8_t>(std::stoi(r.address, nullptr, 16));
  options.frequencyBytes = r.bytes;
  options.channels = std::stoi(r.last);
  return options;
}

TEST(RadioProfiles, EveryKnownRadioHasItsHandWrittenRow) {
  std::set<std::string> named, written;
  for (const ProfileRow& row : profileTable()) named.insert(row.profile.name);
  for (const Radio& r : kRadios) written.insert(r.name);
  EXPECT_EQ(named, written);
}

TEST(RadioProfiles, EachRadiosFramesCarryItsAddressFrequencyLengthAndChannels) {
  for (const Radio& r : kRadios) {
    SCOPED_TRACE(r.name);
    const std::string to = std::string("FE FE ") + r.address + " 02 ";
    auto frame = [&](const std::string& body) { return to + body + " FD"; };
    const std::string read[] = {frame("03"), frame("04")};
    // 14250 kHz and 7050 kHz, least significant pair first; a fifth byte for the hundreds of
    // megahertz.
    const std::string high = r.bytes == 5 ? " 00" : "";
    const std::string f14250 = frame("05 00 00 25 14" + high);
    const std::string f7050 = frame("05 00 00 05 07" + high);

    Panel p(std::string(r.name) + "\n", optionsOf(r));
    EXPECT_EQ(p.s.text(25, 1, 23), " VFO FREQ-> 14250.5 KHz") << "the start-up's status request";

    p.press("F14250\r");
    p.expectFrames({{f14250}, {read[0]}, {read[1]}}, "F");
    p.s.com1().clearSent();
    p.press("MU");
    p.expectFrames({{frame("06 01")}, {read[0]}, {read[1]}}, "M");
    p.s.com1().clearSent();
    p.press(std::string("S") + r.last + "\r");
    p.expectFrames({{frame(std::string("08 ") + r.last)}, {frame("08")}, {read[0]}, {read[1]}},
                   "S to the last channel");
    EXPECT_EQ(p.radio.model.selectedChannel(), std::stoi(r.last));
    p.s.com1().clearSent();
    p.press("U");
    p.expectFrames({{frame(std::string("08 ") + r.first)}, {read[0]}, {read[1]}},
                   "U from the last channel");
    p.s.com1().clearSent();
    p.press("W");
    p.expectFrames({{frame("09")}}, "W");
    p.s.com1().clearSent();
    p.press("I");
    p.expectFrames({{frame("0A")}, {read[0]}, {read[1]}}, "I");
    p.s.com1().clearSent();
    p.press(std::string("L") + r.last + "\r7050\rL\r");
    p.expectFrames({{frame(std::string("08 ") + r.last)},
                    {f7050},
                    {frame("06 00")},
                    {frame("09")},
                    {read[0]},
                    {read[1]}},
                   "L into the last channel");
    EXPECT_EQ(p.radio.model.channel(std::stoi(r.last)), (radio::Setting{7050000, 0, 1}));
    p.s.com1().clearSent();
    p.press("R");
    p.expectFrames({{read[0]}, {read[1]}}, "R");
    EXPECT_EQ(p.s.text(25, 1, 20), " VFO FREQ-> 7050 KHz");
    EXPECT_EQ(p.s.text(25, 45, 13), " MODE-> LSB  ");
  }
}

}  // namespace
}  // namespace orvex::testing
