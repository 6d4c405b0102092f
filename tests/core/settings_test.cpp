/*
 * Checks the five-number settings text in both directions, with settingsFileBytes writing one
 * strict layout and parseSettings accepting many. Values are kept as read, and colour() and
 * beepsOn() interpret them only when asked. Running out of input is the one failure tested, and it
 * arrives as a PlatformError.
 */
#include "core/settings.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/error.h"

namespace orvex {
namespace {

// Compares field by field without stopping, so one run reports every field that differs, with the
// input in where.
void expectSettings(const Settings& got, const Settings& want, const std::string& where) {
  EXPECT_EQ(got.controllerPort, want.controllerPort) << where;
  EXPECT_EQ(got.terminalPort, want.terminalPort) << where;
  EXPECT_EQ(got.monitorKind, want.monitorKind) << where;
  EXPECT_EQ(got.keyBeeps, want.keyBeeps) << where;
  EXPECT_EQ(got.scanDelay, want.scanDelay) << where;
}

struct FileCase {
  Settings settings;
  std::string bytes;
};

TEST(SettingsFile, WrittenLineIsExactAndReadsBack) {
  const FileCase cases[] = {
      {{1, 2, 1, 1, 2}, " 1 , 2 , 1 , 1 , 2 \r\n"},
      {{2, 1, 0, 0, 0.5f}, " 2 , 1 , 0 , 0 , .5 \r\n"},
      {{1, 2, 1, 1, 10}, " 1 , 2 , 1 , 1 , 10 \r\n"},
      {{1, 2, 1, 1, 2.25f}, " 1 , 2 , 1 , 1 , 2.25 \r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(settingsFileBytes(c.settings), c.bytes);
    expectSettings(parseSettings(c.bytes), c.settings, c.bytes);
  }
  // Five numbers of three characters with their blanks, four commas and CR LF: 15 + 4 + 2 = 21.
  EXPECT_EQ(settingsFileBytes(cases[0].settings).size(), 21u);
  EXPECT_EQ(settingsFileBytes(cases[1].settings),
            std::string("\x20\x32\x20\x2C\x20\x31\x20\x2C\x20\x30\x20\x2C\x20\x30\x20\x2C\x20\x2E"
                        "\x35\x20\x0D\x0A"));
}

TEST(SettingsFile, HandMadeLayoutsReadLikeTheWrittenForm) {
  const Settings want{1, 2, 1, 1, 0.5f};
  // Blanks around a comma add no empty field, so "2,1 ,  1" still holds three numbers.
  for (const char* bytes : {
           "1\r\n2\r\n1\r\n1\r\n.5\r\n",            // one per line
           "1\n2\n1\n1\n.5\n",                      // bare line feeds
           "1 2 1 1 .5",                            // blanks only, no line end
           "  1   2,1 ,  1\r\n 0.5 \r\n",           // a mixture
           "1,2,1,1,.5\r\nmore text",               // what follows the fifth number is not read
           "\xEF\xBB\xBF 1 , 2 , 1 , 1 , .5 \r\n",  // a UTF-8 byte-order mark first
       }) {
    expectSettings(parseSettings(bytes), want, bytes);
  }
}

TEST(SettingsFile, FieldsThatAreNotPlainNumbers) {
  // A bad field does not fail the read: it gives 0 or the number it begins with, and later fields
  // keep their places. Values such as 2 and 5 are stored unchanged.
  const struct {
    const char* bytes;
    Settings want;
  } cases[] = {
      {"COM1,2,1,1,2\r\n", {0, 2, 1, 1, 2}},     // does not begin a number
      {"1,2,1,1,3.5X\r\n", {1, 2, 1, 1, 3.5f}},  // reading stops at the X
      {"1,2,,1,2\r\n", {1, 2, 0, 1, 2}},         // an empty field
      {"1,2,2,5,2\r\n", {1, 2, 2, 5, 2}},
  };
  for (const auto& c : cases) expectSettings(parseSettings(c.bytes), c.want, c.bytes);
}

TEST(SettingsFile, EndingBeforeFiveNumbersIsInputPastEnd) {
  // A trailing comma or trailing blanks do not count as an empty fifth field.
  for (const char* bytes : {"", "\r\n", "1,2,1,1\r\n", "1,2,1,1,", "1 2 1 1   "}) {
    try {
      parseSettings(bytes);
      // Reached only when nothing was thrown; it records the failure and the loop goes on.
      ADD_FAILURE() << "no error for \"" << bytes << '"';
    } catch (const PlatformError& e) {
      EXPECT_EQ(e.number(), errnum::InputPastEnd) << '"' << bytes << '"';
    }
  }
}

TEST(Settings, MonitorKindAndBeepsAsTheProgramReadsThem) {
  // Colour needs exactly 1, while beeps are on for anything but 0, so 0.5 and -1 give beeps
  // without colour.
  const struct {
    float value;
    bool colour;
    bool beeps;
  } cases[] = {{1, true, true},  {0, false, false}, {2, false, true},
               {5, false, true}, {-1, false, true}, {0.5f, false, true}};
  for (const auto& c : cases) {
    Settings s;
    s.monitorKind = c.value;
    s.keyBeeps = c.value;
    EXPECT_EQ(s.colour(), c.colour) << c.value;
    EXPECT_EQ(s.beepsOn(), c.beeps) << c.value;
  }
}

TEST(Settings, PortDeviceTextTakesTheLastDigit) {
  EXPECT_EQ(portDeviceText(1), "COM1:1200,N,8,1,CS,DS");
  EXPECT_EQ(portDeviceText(2), "COM2:1200,N,8,1,CS,DS");
  EXPECT_EQ(portDeviceText(12), "COM2:1200,N,8,1,CS,DS");
  // Zero is not refused but passed into the text as COM0.
  EXPECT_EQ(portDeviceText(0), "COM0:1200,N,8,1,CS,DS");
}

}  // namespace
}  // namespace orvex
