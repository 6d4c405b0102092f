// The radio's profile file taken up at the start and at every restart from the setup dialog.

#include <gtest/gtest.h>

#include "support/scenario.h"

namespace orvex::testing {
namespace {

const std::string k14250_5 = std::string("\x00\x05\x25\x14", 4);

// Files the program refuses, with the reason it gives.
const std::pair<const char*, const char*> kRefused[] = {
    {"ic999\n",
     "ORVEX.RIG: profile: no profile named \"ic999\" (orvex ic725 ic726 ic728 ic729 "
     "ic735 ic737 ic707 ic751 ic765 ic781)"},
    {"address=2C bytes=5 range=100-30000 rtty=yes model=3029\n", "ORVEX.RIG: channels: missing"},
    {"address=2C bytes=5 channels=5-1 range=100-30000 rtty=yes model=3029\n",
     "ORVEX.RIG: channels: no channels in \"5-1\""},
    {"address=00 bytes=5 channels=1-99 range=100-30000 rtty=yes model=3029\n",
     "ORVEX.RIG: address: \"00\" is not a radio's address (01 to DF)"},
    {"address=E0 bytes=5 channels=1-99 range=100-30000 rtty=yes model=3029\n",
     "ORVEX.RIG: address: \"E0\" is not a radio's address (01 to DF)"},
    {"ic726 rate=9600\n", "ORVEX.RIG: rate: 9600 is not a rate of ic726 (1200)"},
    {"address=2C bytes=7 channels=1-99 range=100-30000 rtty=yes model=3029\n",
     "ORVEX.RIG: bytes: \"7\" is neither 4 nor 5"},
};

TEST(ProfileFile, ARefusedFileEndsTheStartWithItsReasonAndNothingSent) {
  for (const auto& [file, reason] : kRefused) {
    Scenario s;
    s.files.put("ORVEX.RIG", file);
    s.keys.type("x");
    try {
      s.run();
      ADD_FAILURE() << "the run went on with " << file;
    } catch (const PlatformError& e) {
      EXPECT_EQ(e.number(), errnum::BadFileName) << file;
      EXPECT_EQ(e.subject(), reason) << file;
    }
    EXPECT_EQ(s.com1().opens(), 0) << file;
    EXPECT_TRUE(s.com1().sent().empty()) << file;
  }
}

TEST(ProfileFile, NoFileIsTheRadioAt28hAt1200Baud) {
  Scenario s;
  ReplyingRadio radio(k14250_5, 1);
  s.com1().setPeer(&radio);
  s.keys.type("x");
  s.run();
  EXPECT_EQ(s.com1().baud(), 1200);
  EXPECT_EQ(hex(s.com1().sentFrames().at(0)), "FE FE 28 02 03 FD");
  EXPECT_EQ(s.program.services.profile, defaultProfile());
}

TEST(ProfileFile, TheControllerPortRunsAtTheProfilesRate) {
  Scenario s;
  s.files.put("ORVEX.RIG", "ic765 rate=9600\r\n");
  s.keys.type("x");
  s.run();
  EXPECT_EQ(s.com1().baud(), 9600);
  EXPECT_EQ(s.program.services.profile.name, "ic765");
}

TEST(ProfileFile, ARefusalAtTheRestartPromptsWithTheReasonUntilTheFileIsMended) {
  Scenario s;
  ReplyingRadio radio(k14250_5, 1);
  s.com1().setPeer(&radio);
  s.keys.type("x");
  s.run();
  s.files.put("ORVEX.RIG", "ic726 rate=9600\n");
  s.keys.type("o12cy2\r");
  EXPECT_EQ(s.run(), std::nullopt);
  EXPECT_EQ(s.text(1, 1, 30), "Bad file name. New file name? ");
  EXPECT_EQ(s.text(24, 1, 52), "ORVEX.RIG: rate: 9600 is not a rate of ic726 (1200) ");
  EXPECT_EQ(s.text(25, 1, 62), "Mend the file and press ENTER - type QUIT to leave the program");
  s.keys.type("\r");
  s.run();
  EXPECT_EQ(s.text(1, 1, 30), "Bad file name. New file name? ") << "read again, refused again";
  s.files.put("ORVEX.RIG", "ic726\n");
  s.keys.type("\rx");
  s.run();
  EXPECT_EQ(s.text(1, 1, 11), "COLOUR MAIN");
  EXPECT_EQ(s.program.services.profile.name, "ic726");
}

TEST(ProfileFile, QuitAtTheFirstRefusalAtTheRestartEndsTheRun) {
  Scenario s;
  s.keys.type("x");
  s.run();
  s.files.put("ORVEX.RIG", "ic999\n");
  s.com1().clearSent();
  s.keys.type("o12cy2\rquit\r");
  EXPECT_EQ(s.run(), 1);
  EXPECT_TRUE(s.com1().sent().empty());
}

}  // namespace
}  // namespace orvex::testing
