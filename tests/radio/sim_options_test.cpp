/*
 * Checks the parsing of the simulator's command line into SimOptions, from both sides. One table
 * holds argument lists that must throw OptionError, the other holds lists that must parse, each
 * with a callback that inspects the result. The two tables meet at the limits, so a changed range
 * needs a change in both: 99999999 is taken as a frequency while 100000000 is refused, and noise
 * runs from 1 to 100000000.
 */
#include "radio/model/sim_options.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace radio {
namespace {

using Args = std::vector<std::string>;

TEST(SimOptions, MalformedValuesAreRefusedNamingTheOption) {
  // Where a row has two options, the one to be blamed comes first, because the loop looks for
  // args[0] in the message. Channel 11 is refused although the ic735 profile, with its 10
  // channels, follows it, so the check must hold whatever the order of the options.
  const Args refused[] = {
      {"--freq", "-5"},
      {"--freq", ""},
      {"--freq", "14250k"},
      {"--freq", " 14250500"},
      {"--freq", "+5"},
      {"--freq", "1.5"},
      {"--freq", "100000000"},
      {"--freq", "18446744073709551616"},
      {"--freq"},
      {"--address", "zz"},
      {"--address", ""},
      {"--address", "0"},
      {"--address", "0x00"},
      {"--address", "E0"},
      {"--address", "FE"},
      {"--address", "100"},
      {"--address", "28h"},
      {"--address", "-28"},
      {"--address", "0x"},
      {"--mode", "USBX"},
      {"--vfo-b", "7050000,XX"},
      {"--vfo-b", "7050000,"},
      {"--vfo-b", "-1,LSB"},
      {"--mem", "0=7000000"},
      {"--mem", "27=7000000"},
      {"--profile", "ic999"},
      {"--mem", "11=7000000", "--profile", "ic735"},
      {"--profile", ""},
      {"--mem", "3x=7000000"},
      {"--mem", "=7000000"},
      {"--mem", "7000000"},
      {"--mem", "3=abc"},
      {"--mem", "3=7000000,ZZ"},
      {"--delay", "-0.1"},
      {"--delay", "nan"},
      {"--delay", "inf"},
      {"--delay", "1s"},
      {"--delay", ""},
      {"--delay", "3601"},
      {"--late", "x"},
      {"--split", ""},
      {"--unsolicited", "0.01"},
      {"--unsolicited", "-1"},
      {"--link", ""},
      {"--baud", "1201"},
      {"--baud", ""},
      {"--baud", "9600x"},
      {"--baud", "-1200"},
      {"--baud", "115200"},
      {"--second-controller", "F0"},
      {"--second-controller", "00"},
      {"--second-controller", "28"},  // the radio's own address
      {"--second-controller", "5e", "--address", "5E"},
      {"--second-controller"},
      {"--hold", "9"},
      {"--hold", "64,0.01"},
      {"--hold", "-1,0.01"},
      {"--hold", "x,0.01"},
      {"--hold", "9,-0.01"},
      {"--hold", "9,"},
      {"--noise", "0"},
      {"--noise", "100000001"},
      {"--noise", "1M"},
      {"--noise"},
      {"--bogus"},
  };
  for (const Args& args : refused) {
    // A row may be an option alone, as with a value left out at the end, so args[1] is read only
    // after the size check.
    std::string shown = args[0] + (args.size() > 1 ? " '" + args[1] + "'" : "");
    // Only OptionError counts as a refusal; an exception of another type leaves the loop and fails
    // the test.
    try {
      parseSimOptions(args);
      // Records the failure without leaving the loop, so one run shows every row that was wrongly
      // taken.
      ADD_FAILURE() << shown << " was taken";
    } catch (const OptionError& e) {
      EXPECT_NE(std::string(e.what()).find(args[0]), std::string::npos) << e.what();
    }
  }
}

struct AcceptedCase {
  // Holds the options alone, with no program name in front.
  Args args;
  std::function<void(const SimOptions&)> check;
};

TEST(SimOptions, WellFormedValuesUpToTheirLimits) {
  const AcceptedCase cases[] = {
      {{},
       [](const SimOptions& o) {
         // With no arguments, VFO A starts at 14250500 Hz, mode 1 (USB), filter 1.
         EXPECT_EQ(o.vfoA, (Setting{14250500, 1, 1}));
         EXPECT_EQ(o.radio.address, kDefaultAddress);
         EXPECT_TRUE(o.echo);
         EXPECT_FALSE(o.help);
         EXPECT_EQ(o.baud, 1200);
         EXPECT_FALSE(o.radio.jam);
         EXPECT_FALSE(o.secondController.has_value());
       }},
      {{"--baud", "300"}, [](const SimOptions& o) { EXPECT_EQ(o.baud, 300); }},
      {{"--baud", "19200"}, [](const SimOptions& o) { EXPECT_EQ(o.baud, 19200); }},
      {{"--jam"}, [](const SimOptions& o) { EXPECT_TRUE(o.radio.jam); }},
      {{"--locked"}, [](const SimOptions& o) { EXPECT_TRUE(o.radio.locked); }},
      {{"--no-transceive"}, [](const SimOptions& o) { EXPECT_FALSE(o.radio.transceive); }},
      {{"--no-transceive", "--transceive"},
       [](const SimOptions& o) { EXPECT_TRUE(o.radio.transceive); }},
      {{"--second-controller", "0xEF"},
       [](const SimOptions& o) { EXPECT_EQ(o.secondController, 0xEF); }},
      {{"--address", "01", "--second-controller", "e0"},
       [](const SimOptions& o) { EXPECT_EQ(o.secondController, 0xE0); }},
      {{"--freq", "0"}, [](const SimOptions& o) { EXPECT_EQ(o.vfoA.hz, 0u); }},
      {{"--freq", "99999999"}, [](const SimOptions& o) { EXPECT_EQ(o.vfoA.hz, 99999999u); }},
      {{"--freq", "007050000"}, [](const SimOptions& o) { EXPECT_EQ(o.vfoA.hz, 7050000u); }},
      {{"--address", "01"}, [](const SimOptions& o) { EXPECT_EQ(o.radio.address, 0x01); }},
      {{"--address", "0xDF"}, [](const SimOptions& o) { EXPECT_EQ(o.radio.address, 0xDF); }},
      {{"--address", "5e"}, [](const SimOptions& o) { EXPECT_EQ(o.radio.address, 0x5E); }},
      {{"--mode", "cw", "--vfo-b", "3525125"},
       [](const SimOptions& o) {
         EXPECT_EQ(o.vfoA.mode, 3);
         // --mode cw reaches VFO A only; VFO B, given no mode of its own, gets 0 (LSB).
         EXPECT_EQ(o.vfoB, (Setting{3525125, 0, 1}));
       }},
      {{"--mem", "26=1830000,rtty", "--mem", "1=0"},
       [](const SimOptions& o) {
         // Guards the indexing below. ASSERT returns from this callback only, so the outer loop
         // still goes on to the next row.
         ASSERT_EQ(o.memories.size(), 2u);
         // Memories keep the order of the command line, so channel 26 stays ahead of channel 1.
         EXPECT_EQ(o.memories[0], (std::pair{26, Setting{1830000, 4, 1}}));
         // A memory without a mode gets 1 (USB), and 0 Hz is a valid frequency.
         EXPECT_EQ(o.memories[1], (std::pair{1, Setting{0, 1, 1}}));
       }},
      {{"--delay", "0", "--late", "3600"},
       [](const SimOptions& o) {
         EXPECT_EQ(o.radio.replyDelay, 0);
         // 3600 is the highest value taken; the refused table has 3601 for --delay.
         EXPECT_EQ(o.radio.lateBy, 3600);
       }},
      {{"--delay", ".5"}, [](const SimOptions& o) { EXPECT_EQ(o.radio.replyDelay, 0.5); }},
      {{"--split", "--no-echo"},
       [](const SimOptions& o) {
         // The value is optional: --no-echo after --split is read as the next option, and the gap
         // falls back to 0.1. An empty string does count as a value and is refused.
         EXPECT_EQ(o.radio.splitGap, 0.1);
         EXPECT_FALSE(o.echo);
       }},
      {{"--split", "0.3"}, [](const SimOptions& o) { EXPECT_EQ(o.radio.splitGap, 0.3); }},
      {{"--hold", "63,0.04"},
       [](const SimOptions& o) {
         // 63 is the last position allowed, as 64 is refused; the part after the comma is the hold
         // time.
         EXPECT_EQ(o.radio.holdAt, 63u);
         EXPECT_EQ(o.radio.holdFor, 0.04);
       }},
      {{"--unsolicited", "0"}, [](const SimOptions& o) { EXPECT_EQ(o.unsolicited, 0); }},
      {{"--unsolicited", "0.1"}, [](const SimOptions& o) { EXPECT_EQ(o.unsolicited, 0.1); }},
      {{"--noise", "1048576"}, [](const SimOptions& o) { EXPECT_EQ(o.noise, 1048576u); }},
      {{"--noise", "100000000"}, [](const SimOptions& o) { EXPECT_EQ(o.noise, 100000000u); }},
      {{"--profile", "IC765", "--mem", "99=7000000"},
       [](const SimOptions& o) {
         // The profile name is matched without regard to case and sets address, frequency length
         // and channel count together. Channel 99 is taken only because of it: without a profile
         // 27 is already refused.
         EXPECT_EQ(o.radio.address, 0x2C);
         EXPECT_EQ(o.radio.frequencyBytes, 5);
         EXPECT_EQ(o.radio.channels, 99);
         ASSERT_EQ(o.memories.size(), 1u);
         EXPECT_EQ(o.memories[0].first, 99);
       }},
      {{"--profile", "ic735", "--address", "05"},
       [](const SimOptions& o) {
         // An --address after the profile replaces the profile's address alone; its 4 frequency
         // bytes and 10 channels stay.
         EXPECT_EQ(o.radio.address, 0x05);
         EXPECT_EQ(o.radio.frequencyBytes, 4);
         EXPECT_EQ(o.radio.channels, 10);
       }},
      {{"--five-byte", "--no-filter", "--silent", "--garbage", "--help"},
       [](const SimOptions& o) {
         EXPECT_EQ(o.radio.frequencyBytes, 5);
         EXPECT_FALSE(o.radio.modeFilterByte);
         EXPECT_TRUE(o.radio.silent);
         // Checks only that some garbage is set, leaving its bytes open.
         EXPECT_FALSE(o.radio.garbage.empty());
         EXPECT_TRUE(o.help);
       }},
  };
  for (const AcceptedCase& c : cases) {
    // The empty row needs its own label, since args[0] and back() are undefined on an empty
    // vector.
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0] + " " + c.args.back());
    try {
      c.check(parseSimOptions(c.args));
    } catch (const OptionError& e) {
      // Caught inside the loop so that one wrongly refused row does not keep the later ones from
      // running.
      ADD_FAILURE() << e.what();
    }
  }
}

}  // namespace
}  // namespace radio
