/*
 * Checks the table of radio profiles, the ways to find a row in it, and the one-line text that
 * stores the chosen radio. readProfileText turns that text into a ProfileReading, which holds
 * either a profile or the text of a refusal, and profileFileText writes a profile back as text.
 * Rows are found by name, or by address, number of frequency bytes and line rate together. A rate
 * left out of the text is read as 1200.
 */
#include "civ/radio_profile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvex {
namespace {

TEST(DefaultProfile, IsTheRadioThisProgramWasMadeFor) {
  const RadioProfile& p = defaultProfile();
  EXPECT_EQ(p.address, 0x28);
  EXPECT_EQ(p.rates, std::vector<int>{1200});
  EXPECT_EQ(p.rate, 1200);
  EXPECT_EQ(p.frequencyBytes, 4);
  EXPECT_EQ(p.firstChannel, 1);
  EXPECT_EQ(p.lastChannel, 26);
  EXPECT_EQ(p.ranges, (std::vector<KHzRange>{{100, 29999.99}}));
  EXPECT_TRUE(p.rtty);
  EXPECT_EQ(p.hamlibModel, 3014);
  // Named for the program, not for Hamlib's 725 row, which differs.
  EXPECT_NE(p, *profileNamed("ic725"));
}

TEST(ProfileTable, EveryRowIsReadBackFromItsOwnFileLineAtEveryRateItAllows) {
  for (const ProfileRow& row : profileTable()) {
    for (int rate : row.profile.rates) {
      RadioProfile p = row.profile;
      p.rate = rate;
      ProfileReading back = readProfileText(profileFileText(p));
      ASSERT_TRUE(back.profile) << p.name << " " << rate << ": " << back.refusal;
      EXPECT_EQ(*back.profile, p) << p.name << " " << rate;
    }
    EXPECT_FALSE(row.source.empty()) << row.profile.name;
    // A file that names a radio and no rate is read as 1200, so a row without that rate would be
    // given one it does not allow.
    EXPECT_TRUE(row.profile.allowsRate(1200)) << row.profile.name;
  }
}

TEST(ProfileTable, ChannelsAboveNinetyNineAreNotOffered) {
  const RadioProfile& ic737 = *profileNamed("IC737");
  EXPECT_EQ(ic737.lastChannel, 99);
  EXPECT_FALSE(ic737.hasChannel(100));
  // A list that runs past 99 is cut to 1-99 and still accepted; one that starts above it, such as
  // 100-101, is refused because nothing is left.
  ProfileReading fields =
      readProfileText("address=3C bytes=5 channels=1-100 range=30-30000 rtty=no model=3021\n");
  ASSERT_TRUE(fields.profile) << fields.refusal;
  EXPECT_EQ(fields.profile->lastChannel, 99);
}

TEST(ProfileMatching, FindsTheRowByAddressLengthAndRate) {
  // Address 28h is shared by the default and ic725, which are told apart by the frequency length,
  // 4 bytes against 5. Comparing pointers shows that the row itself comes back, not a copy.
  EXPECT_EQ(profileMatching(0x28, 4, 1200), &defaultProfile());
  EXPECT_EQ(profileMatching(0x28, 5, 9600)->name, "ic725");
  EXPECT_EQ(profileMatching(0x04, 4, 9600)->name, "ic735");
  EXPECT_EQ(profileMatching(0x28, 4, 9600), nullptr);  // the default allows 1200 only
  EXPECT_EQ(profileMatching(0x30, 5, 9600), nullptr);  // the 726 allows 1200 only
  EXPECT_EQ(profileMatching(0x04, 5, 1200), nullptr);
}

TEST(ProfileRanges, BothEndsIncludedInThePrecisionOfTheValue) {
  const RadioProfile& ic726 = *profileNamed("ic726");
  EXPECT_TRUE(ic726.inRange(500.0));
  EXPECT_TRUE(ic726.inRange(30000.0));
  EXPECT_FALSE(ic726.inRange(30000.01));
  // Lies between the radio's two ranges, 500-30000 and 50000-54000, and so in neither.
  EXPECT_FALSE(ic726.inRange(49999.99));
  EXPECT_TRUE(ic726.inRange(50000.0));
  EXPECT_TRUE(ic726.inRange(54000.0));
  EXPECT_FALSE(ic726.inRange(499.99));
  const RadioProfile& mine = defaultProfile();
  // As a float, 29999.99 is stored as 29999.990234375, just above the bound held as a double, so
  // comparing both as doubles would refuse the top of the range. textValueInRange lets that same
  // excess pass but not 29999.995, which is 0.005 kHz over.
  EXPECT_TRUE(mine.inRange(29999.99f));
  EXPECT_TRUE(mine.textValueInRange(static_cast<double>(29999.99f)));
  EXPECT_FALSE(mine.textValueInRange(29999.995));
}

struct GoodFile {
  const char* text;
  const char* name;
  std::uint8_t address;
  int rate;
  int bytes;
  int first, last;
  std::vector<KHzRange> ranges;
  bool rtty;
  int model;
};

TEST(ProfileFile, ReadsANameOptionallyWithARateOrTheFields) {
  // Names match in either case and come back in lower case. Fields may be reordered, with tabs or
  // spaces between them, hex may be lower case or end in h, and blank line ends are ignored.
  const GoodFile cases[] = {
      {"ic735\n", "ic735", 0x04, 1200, 4, 1, 10, {{30, 30000}}, false, 3019},
      {"IC765 rate=9600\r\n", "ic765", 0x2C, 9600, 5, 1, 99, {{100, 30000}}, true, 3029},
      {"  orvex  ", "orvex", 0x28, 1200, 4, 1, 26, {{100, 29999.99}}, true, 3014},
      {"address=2C rate=9600 bytes=5 channels=1-99 range=100-30000 rtty=yes model=3029\n",
       "",
       0x2C,
       9600,
       5,
       1,
       99,
       {{100, 30000}},
       true,
       3029},
      {"model=3015 rtty=no range=500-30000,50000-54000 channels=1-26 bytes=5 address=30h",
       "",
       0x30,
       1200,
       5,
       1,
       26,
       {{500, 30000}, {50000, 54000}},
       false,
       3015},
      {"address=df bytes=4\tchannels=1-9 range=0.5-29999.5 rtty=no model=1\n\n",
       "",
       0xDF,
       1200,
       4,
       1,
       9,
       {{0.5, 29999.5}},
       false,
       1},
  };
  for (const GoodFile& c : cases) {
    ProfileReading r = readProfileText(c.text);
    ASSERT_TRUE(r.profile) << c.text << ": " << r.refusal;
    const RadioProfile& p = *r.profile;
    EXPECT_EQ(p.name, c.name) << c.text;
    EXPECT_EQ(p.address, c.address) << c.text;
    EXPECT_EQ(p.rate, c.rate) << c.text;
    EXPECT_EQ(p.frequencyBytes, c.bytes) << c.text;
    EXPECT_EQ(p.firstChannel, c.first) << c.text;
    EXPECT_EQ(p.lastChannel, c.last) << c.text;
    EXPECT_EQ(p.ranges, c.ranges) << c.text;
    EXPECT_EQ(p.rtty, c.rtty) << c.text;
    EXPECT_EQ(p.hamlibModel, c.model) << c.text;
  }
}

TEST(ProfileFile, RefusesWithTheFieldAndWhy) {
  // Has no address and starts with a space, so a case can put its own address in front or a stray
  // field behind; with the rest valid, the refusal can only come from the part added.
  const std::string good = " rate=9600 bytes=5 channels=1-99 range=100-30000 rtty=yes model=3029";
  // Texts are compared whole, so a new profile row also changes the name list expected for ic999.
  // Four frequency bytes hold eight digits of hertz, at most 99999.999 kHz, so 100000 kHz does not
  // fit. A rate can fail in two ways: 1000 is no line rate at all, while 19200 is one that ic735
  // does not allow.
  const std::pair<std::string, std::string> cases[] = {
      {"ic999",
       "profile: no profile named \"ic999\" (orvex ic725 ic726 ic728 ic729 ic735 ic737 "
       "ic707 ic751 ic765 ic781)"},
      {"", "profile: empty; give a profile name or the fields"},
      {"\r\n", "profile: empty; give a profile name or the fields"},
      {"ic735\nic765\n", "profile: more than one line"},
      {"ic726 rate=9600", "rate: 9600 is not a rate of ic726 (1200)"},
      {"ic735 rate=19200", "rate: 19200 is not a rate of ic735 (1200 2400 4800 9600)"},
      {"ic735 rate=1000", "rate: \"1000\" is not a line rate (300 600 1200 2400 4800 9600 19200)"},
      {"ic735 bytes=5", "bytes: only rate= may follow a profile name"},
      {"ic735 rate=1200 rate=9600", "rate: given twice"},
      {"address=00" + good, "address: \"00\" is not a radio's address (01 to DF)"},
      {"address=E0" + good, "address: \"E0\" is not a radio's address (01 to DF)"},
      {"address=FF" + good, "address: \"FF\" is not a radio's address (01 to DF)"},
      {"address=02" + good, "address: 02 is this program's own address"},
      {"address=2G" + good, "address: \"2G\" is not a hex byte"},
      {"address=12C" + good, "address: \"12C\" is not a hex byte"},
      {"address=2C rate=9600 bytes=6 channels=1-99 range=100-30000 rtty=yes model=3029",
       "bytes: \"6\" is neither 4 nor 5"},
      {"address=2C bytes=5 channels=9-1 range=100-30000 rtty=yes model=3029",
       "channels: no channels in \"9-1\""},
      {"address=2C bytes=5 channels=0-9 range=100-30000 rtty=yes model=3029",
       "channels: no channels in \"0-9\""},
      {"address=2C bytes=5 channels=100-101 range=100-30000 rtty=yes model=3029",
       "channels: no channels at or below 99 in \"100-101\""},
      {"address=2C bytes=5 channels= range=100-30000 rtty=yes model=3029",
       "channels: \"\" is not FIRST-LAST"},
      {"address=2C bytes=5 range=100-30000 rtty=yes model=3029", "channels: missing"},
      {"address=2C bytes=5 channels=1-99 range=100-30000,x rtty=yes model=3029",
       "range: \"x\" is not LOW-HIGH in kHz"},
      {"address=2C bytes=5 channels=1-99 range=3000-100 rtty=yes model=3029",
       "range: \"3000-100\" is empty"},
      {"address=2C bytes=4 channels=1-99 range=100-100000 rtty=yes model=3029",
       "range: 100-100000 does not fit 4 frequency bytes"},
      {"address=2C bytes=5 channels=1-99 range=100-30000 rtty=maybe model=3029",
       "rtty: \"maybe\" is neither yes nor no"},
      {"address=2C bytes=5 channels=1-99 range=100-30000 rtty=yes model=x",
       "model: \"x\" is not a Hamlib model number"},
      {"address=2C" + good + " colour=red", "colour: no such field"},
      {"address=2C" + good + " model=1", "model: given twice"},
      {"address=2C" + good + " ic765", "ic765: not a field (name=value)"},
  };
  for (const auto& [text, refusal] : cases) {
    ProfileReading r = readProfileText(text);
    EXPECT_FALSE(r.profile) << text;
    EXPECT_EQ(r.refusal, refusal) << text;
  }
}

TEST(ProfileFile, ARadioGivenFieldByFieldIsWrittenAsItsFields) {
  // These are ic735's values, yet the name stays empty, so the fields are written out. They come
  // in a fixed order whatever order was read, and address=4 becomes 04.
  ProfileReading r = readProfileText(
      "address=4 bytes=4 channels=1-10 range=30-30000 rtty=no "
      "model=3019 rate=4800");
  ASSERT_TRUE(r.profile) << r.refusal;
  EXPECT_EQ(profileFileText(*r.profile),
            "address=04 rate=4800 bytes=4 channels=1-10 range=30-30000 rtty=no model=3019\n");
  // A named profile is written by its name, without rate= when the rate is the one assumed on
  // reading.
  EXPECT_EQ(profileFileText(*profileNamed("ic765")), "ic765\n");
}

}  // namespace
}  // namespace orvex
