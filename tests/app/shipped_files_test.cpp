// The line that follows the report when a shipped file is missing at the first start.

#include "app/shipped_files.h"

#include <gtest/gtest.h>

#include "support/scenario.h"

namespace orvex::testing {
namespace {

const std::string kNote =
    "the shipped files are in /opt/orvex/share/orvex: copy them into this folder";

TEST(ShippedFilesNote, OnlyAShippedFileNotFoundBeforeTheRecoveryGetsIt) {
  struct Case {
    int number;
    const char* subject;
    bool recoveryInstalled;
    std::string note;
  } cases[] = {
      {errnum::FileNotFound, "ORVEX.PIF", false, kNote},
      {errnum::FileNotFound, "ORVEX.DIR", false, kNote},
      {errnum::FileNotFound, "SC1CLUM.SCR", false, kNote},
      {errnum::FileNotFound, "SC2MLUM.SCR", false, kNote},
      // The recovery's prompt has told the operator already.
      {errnum::FileNotFound, "ORVEX.PIF", true, ""},
      // A file that is there but bad, or unreadable: a fresh copy is not what is wanted.
      {errnum::InputPastEnd, "ORVEX.PIF", false, ""},
      {errnum::PermissionDenied, "ORVEX.DIR", false, ""},
      // Not a shipped file.
      {errnum::FileNotFound, "COM1", false, ""},
      {errnum::DeviceUnavailable, "COM1", false, ""},
      {errnum::FileNotFound, "orvex.pif", false, ""},
      {errnum::FileNotFound, "", false, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shippedFilesNote(PlatformError(c.number, c.subject), c.recoveryInstalled,
                               "/opt/orvex/share/orvex"),
              c.note)
        << c.number << " " << c.subject << (c.recoveryInstalled ? " after" : " before");
}

TEST(ShippedFilesNote, NoInstalledFolderKnownGivesNone) {
  EXPECT_EQ(shippedFilesNote(PlatformError(errnum::FileNotFound, "ORVEX.PIF"), false, ""), "");
}

// The whole start-up: the failures that end it are the ones the note is for, raised while the
// recovery is not yet installed; a missing screen image goes to the recovery's prompt instead.
TEST(ShippedFilesNote, FirstStartWithoutADataFileEndsWithTheNote) {
  for (const char* file : {"ORVEX.PIF", "ORVEX.DIR"}) {
    Scenario s;
    s.files.remove(file);
    try {
      s.run();
      ADD_FAILURE() << file << ": the run went on";
    } catch (const PlatformError& e) {
      EXPECT_EQ(e.subject(), file);
      EXPECT_EQ(
          shippedFilesNote(e, s.program.services.recovery.installed(), "/opt/orvex/share/orvex"),
          kNote)
          << file;
    }
  }
  Scenario s;
  s.files.remove("SC1CLUM.SCR");
  EXPECT_EQ(s.run(), std::nullopt) << "a missing screen image waits at the recovery's prompt";
  EXPECT_TRUE(s.program.services.recovery.installed());
}

}  // namespace
}  // namespace orvex::testing
