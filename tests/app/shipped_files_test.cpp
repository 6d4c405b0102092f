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

// A screen image missing after the recovery is installed: its prompt's cause line says where the
// installed copies are, a folder too long for the line keeping its end; when the file is still
// missing, the way out has the room.
TEST(ShippedFilesNote, AMissingScreenImageNamesTheFolderOnTheCauseLine) {
  struct Case {
    std::string folder;
    std::string first;   // row 25 at the first prompt
    std::string second;  // and when the file is still missing
  } cases[] = {
      // The way out takes the room on the repeated prompt.
      {"/usr/share/orvex", "SC1CLUM.SCR: File not found - copy it from /usr/share/orvex",
       "SC1CLUM.SCR: File not found - type QUIT to leave the program"},
      {"/home/operator/src/orvex/build-release/data",
       "SC1CLUM.SCR: File not found - copy it from ...ator/src/orvex/build-release/data",
       "SC1CLUM.SCR: File not found - type QUIT to leave the program"},
      {"", "SC1CLUM.SCR: File not found",
       "SC1CLUM.SCR: File not found - type QUIT to leave the program"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    Scenario s;
    s.program.setShippedFolder(c.folder);
    s.files.remove("SC1CLUM.SCR");
    EXPECT_EQ(s.run(), std::nullopt);
    std::string first = s.row(25);
    EXPECT_EQ(first.substr(0, first.find_last_not_of(' ') + 1), c.first);
    s.keys.type("\r");
    EXPECT_EQ(s.run(), std::nullopt);
    std::string second = s.row(25);
    EXPECT_EQ(second.substr(0, second.find_last_not_of(' ') + 1), c.second);
  }
}

TEST(ShippedFilesNote, TheCauseNoteFitsItsRoom) {
  const PlatformError missing(errnum::FileNotFound, "SC2MLUM.SCR");
  struct Case {
    PlatformError error;
    std::size_t room;
    std::string note;
  } cases[] = {
      {missing, 60, " - copy it from /opt/orvex/share/orvex"},
      {missing, 38, " - copy it from /opt/orvex/share/orvex"},
      {missing, 37, " - copy it from .../orvex/share/orvex"},
      {missing, 28, " - copy it from ...are/orvex"},
      {missing, 27, ""},  // too little of the folder would show
      {PlatformError(errnum::FileNotFound, "NOTES.TXT"), 60, ""},
      {PlatformError(errnum::PermissionDenied, "SC2MLUM.SCR"), 60, ""},
  };
  for (const Case& c : cases) {
    std::string note = shippedFileCauseNote(c.error, "/opt/orvex/share/orvex", c.room);
    EXPECT_EQ(note, c.note) << c.error.subject() << " in " << c.room;
    EXPECT_LE(note.size(), c.room);
  }
}

}  // namespace
}  // namespace orvex::testing
