// Whole-file reads and atomic replacement on a real disk, with failures forced the honest way:
// a file-size limit for a write that runs out of room, an immutable file, a folder, a FIFO or a
// link in the way, a save killed at random moments.
#include "platform/linux/disk_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/error.h"

namespace orvex {
namespace {

namespace fs = std::filesystem;

class DiskFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orvex-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    for (const std::string& path : immutable_) setImmutable(path, false);
    fs::remove_all(folder_);
  }

  std::string path(const std::string& name) const { return folder_ + "/" + name; }
  void put(const std::string& name, const std::string& bytes) {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  std::string contentOf(const std::string& name) {
    std::ifstream in(path(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder_)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }
  // Sets or clears the immutable flag (chattr +i); false when the file system or the
  // capabilities do not allow it.
  bool setImmutable(const std::string& p, bool on) {
    int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    if (ok && on) immutable_.push_back(p);
    return ok;
  }
  // The number of the failure `step` raises (0 for none); the failure must name the file.
  int errorOf(const std::function<void()>& step, const std::string& name = "ORVEX.DIR") {
    try {
      step();
    } catch (const PlatformError& e) {
      EXPECT_EQ(e.subject().substr(0, name.size()), name) << e.what();
      return e.number();
    }
    return 0;
  }

  std::string folder_;
  std::vector<std::string> immutable_;
};

TEST_F(DiskFilesTest, ReadsWholeFileWithEveryByte) {
  std::string bytes;
  for (int i = 0; i < 3 * 8192 + 7; ++i) bytes.push_back(static_cast<char>(i * 7));
  put("ORVEX.DIR", bytes);
  EXPECT_EQ(DiskFiles(folder_).readFile("ORVEX.DIR"), bytes);
  put("EMPTY", "");
  EXPECT_EQ(DiskFiles(folder_).readFile("EMPTY"), "");
}

TEST_F(DiskFilesTest, ReadFailuresMapToErrorNumbers) {
  DiskFiles files(folder_);
  EXPECT_EQ(errorOf([&] { files.readFile("ORVEX.DIR"); }), errnum::FileNotFound);
  fs::create_directory(path("ORVEX.DIR"));
  EXPECT_EQ(errorOf([&] { files.readFile("ORVEX.DIR"); }), errnum::BadFileName);
}

TEST_F(DiskFilesTest, DefaultFolderIsTheCurrentOne) {
  put("ORVEX.PIF", " 1 , 2 \r\n");
  fs::path before = fs::current_path();
  fs::current_path(folder_);
  DiskFiles files;
  files.replaceFile("ORVEX.DIR", "x\r\n");
  std::string pif = files.readFile("ORVEX.PIF");
  fs::current_path(before);
  EXPECT_EQ(pif, " 1 , 2 \r\n");
  EXPECT_EQ(contentOf("ORVEX.DIR"), "x\r\n");
}

TEST_F(DiskFilesTest, ReplaceCreatesOrReplacesAndLeavesNoTemporaryFile) {
  DiskFiles files(folder_);
  files.replaceFile("ORVEX.DIR", "first\r\n");
  EXPECT_EQ(contentOf("ORVEX.DIR"), "first\r\n");
  mode_t mask = umask(0);
  umask(mask);
  struct stat st {};
  ASSERT_EQ(stat(path("ORVEX.DIR").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << "a new file gets the usual mode, not mkstemp's";

  ASSERT_EQ(chmod(path("ORVEX.DIR").c_str(), 0640), 0);
  files.replaceFile("ORVEX.DIR", "second, longer\r\n");
  EXPECT_EQ(contentOf("ORVEX.DIR"), "second, longer\r\n");
  ASSERT_EQ(stat(path("ORVEX.DIR").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "the old file's mode is kept";
  files.replaceFile("ORVEX.DIR", "");
  EXPECT_EQ(contentOf("ORVEX.DIR"), "");
  EXPECT_EQ(names(), std::vector<std::string>{"ORVEX.DIR"});
}

// The copy a save keeps of a file it could not read whole: the old bytes beside the file, a
// copy kept before replaced in turn, and no copy (and no failure) when there is no file to keep.
TEST_F(DiskFilesTest, KeepCopyWritesTheFilesBytesBesideIt) {
  DiskFiles files(folder_);
  EXPECT_FALSE(files.keepCopy("ORVEX.DIR", "ORVEX.DIR.bak"));
  EXPECT_TRUE(names().empty());
  put("ORVEX.DIR", " 1 \r\nOLD,1,CW\r\nUNREAD\r\n");
  put("ORVEX.DIR.bak", "an older copy, longer than the file");
  EXPECT_TRUE(files.keepCopy("ORVEX.DIR", "ORVEX.DIR.bak"));
  EXPECT_EQ(contentOf("ORVEX.DIR.bak"), " 1 \r\nOLD,1,CW\r\nUNREAD\r\n");
  EXPECT_EQ(contentOf("ORVEX.DIR"), " 1 \r\nOLD,1,CW\r\nUNREAD\r\n");
  EXPECT_EQ(names(), (std::vector<std::string>{"ORVEX.DIR", "ORVEX.DIR.bak"}));
}

// No station file comes near 16 MB; a bigger one is refused before it is read into memory.
TEST_F(DiskFilesTest, FileFarLargerThanAnyDataFileIsRefusedNamingIt) {
  DiskFiles files(folder_);
  for (off_t size : {off_t{16} << 20, (off_t{16} << 20) + 1, off_t{2} << 30}) {
    SCOPED_TRACE(size);
    put("ORVEX.DIR", "");
    ASSERT_EQ(truncate(path("ORVEX.DIR").c_str(), size), 0);  // sparse: no room taken
    if (size == off_t{16} << 20) {
      EXPECT_EQ(files.readFile("ORVEX.DIR").size(), static_cast<std::size_t>(size));
      continue;
    }
    try {
      files.readFile("ORVEX.DIR");
      ADD_FAILURE() << "read whole";
    } catch (const PlatformError& e) {
      EXPECT_EQ(e.subject().substr(0, 9), "ORVEX.DIR");
      EXPECT_NE(std::string(e.what()).find("16 MB"), std::string::npos) << e.what();
    }
  }
}

// A write that runs out of room: the file-size limit stops the temporary file the way a full
// disk would, even for root.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    oldHandler_ = signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG
    rlimit small{bytes, saved_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit saved_{};
  sighandler_t oldHandler_;
};

TEST_F(DiskFilesTest, FailedWriteLeavesOldFileWholeAndRemovesTemporary) {
  put("ORVEX.DIR", "old content\r\n");
  DiskFiles files(folder_);
  int error;
  {
    FileSizeLimit limit(1000);
    error = errorOf([&] { files.replaceFile("ORVEX.DIR", std::string(5000, 'n')); });
  }
  EXPECT_EQ(error, errnum::DiskFull);
  EXPECT_EQ(contentOf("ORVEX.DIR"), "old content\r\n");
  EXPECT_EQ(names(), std::vector<std::string>{"ORVEX.DIR"});
}

TEST_F(DiskFilesTest, FolderInPlaceOfTheFileStaysAndNoTemporaryIsLeft) {
  fs::create_directory(path("ORVEX.DIR"));
  DiskFiles files(folder_);
  EXPECT_EQ(errorOf([&] { files.replaceFile("ORVEX.DIR", "new\r\n"); }), errnum::BadFileName);
  EXPECT_TRUE(fs::is_directory(path("ORVEX.DIR")));
  EXPECT_EQ(names(), std::vector<std::string>{"ORVEX.DIR"});
}

TEST_F(DiskFilesTest, ImmutableFileOrFolderIsWriteProtected) {
  put("ORVEX.DIR", "kept\r\n");
  if (!setImmutable(path("ORVEX.DIR"), true))
    GTEST_SKIP() << "this file system or this process cannot set the immutable flag";
  DiskFiles files(folder_);
  EXPECT_EQ(errorOf([&] { files.replaceFile("ORVEX.DIR", "new\r\n"); }), errnum::PermissionDenied);
  EXPECT_EQ(contentOf("ORVEX.DIR"), "kept\r\n");
  EXPECT_EQ(names(), std::vector<std::string>{"ORVEX.DIR"});
  setImmutable(path("ORVEX.DIR"), false);

  // With the folder protected not even the temporary file can be made.
  ASSERT_TRUE(setImmutable(folder_, true));
  EXPECT_EQ(errorOf([&] { files.replaceFile("ORVEX.DIR", "new\r\n"); }), errnum::PermissionDenied);
  setImmutable(folder_, false);
  EXPECT_EQ(contentOf("ORVEX.DIR"), "kept\r\n");
  EXPECT_EQ(names(), std::vector<std::string>{"ORVEX.DIR"});

  // Once the protection is gone the same step succeeds.
  files.replaceFile("ORVEX.DIR", "new\r\n");
  EXPECT_EQ(contentOf("ORVEX.DIR"), "new\r\n");
}

// Runs `step` in a forked child and gives back the text it returns, or nullopt when it has not
// finished within `seconds`: a step that blocks for ever fails the test instead of hanging it.
std::optional<std::string> inChild(int seconds, const std::function<std::string()>& step) {
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return "pipe failed";
  pid_t pid = fork();
  if (pid == 0) {
    ::close(pipeEnds[0]);
    std::string text;
    try {
      text = step();
    } catch (const std::exception& e) {
      text = e.what();
    }
    ssize_t written = ::write(pipeEnds[1], text.data(), text.size());
    _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  ::close(pipeEnds[1]);
  std::optional<std::string> text = std::string();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ready{pipeEnds[0], POLLIN, 0};
    if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
      text.reset();
      break;
    }
    char chunk[512];
    ssize_t n = ::read(pipeEnds[0], chunk, sizeof chunk);
    if (n <= 0) break;  // the child is done
    text->append(chunk, static_cast<std::size_t>(n));
  }
  ::close(pipeEnds[0]);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return text;
}

std::string outcomeOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const PlatformError& e) {
    return std::to_string(e.number()) + " " + e.what();
  }
  return "done";
}

TEST_F(DiskFilesTest, ReadRefusesAFifoADeviceOrAFolderWithoutBlocking) {
  ASSERT_EQ(mkfifo(path("ORVEX.PIF").c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/null", path("SC1CLUM.SCR").c_str()), 0);
  fs::create_directory(path("ORVEX.DIR"));
  DiskFiles files(folder_);
  for (std::string name : {"ORVEX.PIF", "SC1CLUM.SCR", "ORVEX.DIR"}) {
    std::optional<std::string> outcome =
        inChild(5, [&] { return outcomeOf([&] { files.readFile(name); }); });
    ASSERT_TRUE(outcome.has_value()) << "reading " << name << " blocked";
    EXPECT_EQ(*outcome, "64 " + name + " (not a regular file): Bad file name");
  }
}

TEST_F(DiskFilesTest, ReplaceRefusesAFifoInPlaceOfTheFile) {
  ASSERT_EQ(mkfifo(path("ORVEX.DIR").c_str(), 0644), 0);
  DiskFiles files(folder_);
  std::optional<std::string> outcome =
      inChild(5, [&] { return outcomeOf([&] { files.replaceFile("ORVEX.DIR", "new\r\n"); }); });
  ASSERT_TRUE(outcome.has_value()) << "the save blocked";
  EXPECT_EQ(*outcome, "64 ORVEX.DIR (not a regular file): Bad file name");
  struct stat st {};
  ASSERT_EQ(lstat(path("ORVEX.DIR").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced";
  EXPECT_EQ(names(), std::vector<std::string>{"ORVEX.DIR"});
}

TEST_F(DiskFilesTest, ReplacedFileKeepsModeAndOwner) {
  DiskFiles files(folder_);
  for (mode_t mode : {0600, 0640, 0604, 0660, 0755}) {
    put("ORVEX.PIF", "old\r\n");
    ASSERT_EQ(chmod(path("ORVEX.PIF").c_str(), mode), 0);
    files.replaceFile("ORVEX.PIF", "new\r\n");
    struct stat st {};
    ASSERT_EQ(stat(path("ORVEX.PIF").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
    EXPECT_EQ(contentOf("ORVEX.PIF"), "new\r\n");
  }
  // A save by root (who may open the serial ports) leaves the file with its owner.
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file away";
  ASSERT_EQ(chown(path("ORVEX.PIF").c_str(), 4321, 4322), 0);
  files.replaceFile("ORVEX.PIF", "newer\r\n");
  struct stat st {};
  ASSERT_EQ(stat(path("ORVEX.PIF").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 4322u);
}

// Root may write anything, so a file or folder without a single write bit counts as protected
// too: the operator who took the bits away meant it.
TEST_F(DiskFilesTest, FileOrFolderWithoutWritePermissionIsWriteProtected) {
  put("ORVEX.PIF", "kept\r\n");
  ASSERT_EQ(chmod(path("ORVEX.PIF").c_str(), 0444), 0);
  DiskFiles files(folder_);
  EXPECT_EQ(errorOf([&] { files.replaceFile("ORVEX.PIF", "new\r\n"); }, "ORVEX.PIF"),
            errnum::PermissionDenied);
  EXPECT_EQ(contentOf("ORVEX.PIF"), "kept\r\n");
  EXPECT_EQ(names(), std::vector<std::string>{"ORVEX.PIF"});
  ASSERT_EQ(chmod(path("ORVEX.PIF").c_str(), 0644), 0);
  files.replaceFile("ORVEX.PIF", "new\r\n");
  EXPECT_EQ(contentOf("ORVEX.PIF"), "new\r\n");

  ASSERT_EQ(chmod(folder_.c_str(), 0555), 0);
  EXPECT_EQ(errorOf([&] { files.replaceFile("ORVEX.PIF", "newer\r\n"); }, "ORVEX.PIF"),
            errnum::PermissionDenied);
  EXPECT_EQ(errorOf([&] { files.replaceFile("ORVEX.DIR", "new\r\n"); }), errnum::PermissionDenied);
  ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
  EXPECT_EQ(contentOf("ORVEX.PIF"), "new\r\n");
  EXPECT_EQ(names(), std::vector<std::string>{"ORVEX.PIF"});
  files.replaceFile("ORVEX.PIF", "newer\r\n");
  EXPECT_EQ(contentOf("ORVEX.PIF"), "newer\r\n");
}

TEST_F(DiskFilesTest, SaveThroughLinksReplacesTheFileTheyPointTo) {
  fs::create_directory(path("data"));
  fs::create_directory(path("store"));
  put("store/final.dir", "old\r\n");
  ASSERT_EQ(chmod(path("store/final.dir").c_str(), 0640), 0);
  // A chain of relative links, each relative to its own folder, and an absolute one that
  // points to no file yet.
  ASSERT_EQ(symlink("data/middle.dir", path("ORVEX.DIR").c_str()), 0);
  ASSERT_EQ(symlink("../store/final.dir", path("data/middle.dir").c_str()), 0);
  ASSERT_EQ(symlink(path("store/new.pif").c_str(), path("ORVEX.PIF").c_str()), 0);

  DiskFiles files(folder_);
  files.replaceFile("ORVEX.DIR", "new\r\n");
  files.replaceFile("ORVEX.PIF", "1,2\r\n");

  EXPECT_EQ(fs::read_symlink(path("ORVEX.DIR")), "data/middle.dir");
  EXPECT_EQ(fs::read_symlink(path("data/middle.dir")), "../store/final.dir");
  EXPECT_EQ(fs::read_symlink(path("ORVEX.PIF")), path("store/new.pif"));
  EXPECT_EQ(contentOf("store/final.dir"), "new\r\n");
  EXPECT_EQ(contentOf("store/new.pif"), "1,2\r\n");
  EXPECT_EQ(files.readFile("ORVEX.DIR"), "new\r\n");
  struct stat st {};
  ASSERT_EQ(lstat(path("store/final.dir").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(names(), (std::vector<std::string>{"ORVEX.DIR", "ORVEX.PIF", "data", "store"}));
  std::vector<std::string> stored;
  for (const auto& e : fs::directory_iterator(path("store"))) stored.push_back(e.path().filename());
  std::sort(stored.begin(), stored.end());
  EXPECT_EQ(stored, (std::vector<std::string>{"final.dir", "new.pif"}));
}

TEST_F(DiskFilesTest, LinkLoopIsABadFileName) {
  ASSERT_EQ(symlink("ORVEX.PIF", path("ORVEX.DIR").c_str()), 0);
  ASSERT_EQ(symlink("ORVEX.DIR", path("ORVEX.PIF").c_str()), 0);
  DiskFiles files(folder_);
  EXPECT_EQ(errorOf([&] { files.readFile("ORVEX.DIR"); }), errnum::BadFileName);
  EXPECT_EQ(errorOf([&] { files.replaceFile("ORVEX.DIR", "new\r\n"); }), errnum::BadFileName);
  EXPECT_EQ(names(), (std::vector<std::string>{"ORVEX.DIR", "ORVEX.PIF"}));
}

TEST_F(DiskFilesTest, NextSaveTakesOverTheTemporariesOfAKilledOne) {
  put("ORVEX.DIR", "old\r\n");
  put("ORVEX.DIR.tmp", "half of a longer new content");
  put("ORVEX.DIR.tmp-Ab12Cd", "half of an older save");
  put("ORVEX.PIF.tmp-Zz9876", "not this file's");
  DiskFiles files(folder_);
  files.replaceFile("ORVEX.DIR", "new\r\n");
  EXPECT_EQ(contentOf("ORVEX.DIR"), "new\r\n");
  EXPECT_EQ(names(), (std::vector<std::string>{"ORVEX.DIR", "ORVEX.PIF.tmp-Zz9876"}));
}

TEST_F(DiskFilesTest, LinkInPlaceOfTheTemporaryIsRefused) {
  put("ORVEX.DIR", "old\r\n");
  put("victim", "precious\r\n");
  ASSERT_EQ(symlink("victim", path("ORVEX.DIR.tmp").c_str()), 0);
  DiskFiles files(folder_);
  EXPECT_EQ(errorOf([&] { files.replaceFile("ORVEX.DIR", "new\r\n"); }), errnum::BadFileName);
  EXPECT_EQ(contentOf("victim"), "precious\r\n");
  EXPECT_EQ(contentOf("ORVEX.DIR"), "old\r\n");
}

TEST_F(DiskFilesTest, TemporaryOfASaveInAnotherProgramIsLeftAlone) {
  put("ORVEX.DIR", "old\r\n");
  put("ORVEX.DIR.tmp", "the other program's half");
  int other = ::open(path("ORVEX.DIR.tmp").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX), 0);
  DiskFiles files(folder_);
  EXPECT_EQ(errorOf([&] { files.replaceFile("ORVEX.DIR", "new\r\n"); }), errnum::DiskNotReady);
  EXPECT_EQ(contentOf("ORVEX.DIR.tmp"), "the other program's half");
  EXPECT_EQ(contentOf("ORVEX.DIR"), "old\r\n");
  ::close(other);
  files.replaceFile("ORVEX.DIR", "new\r\n");
  EXPECT_EQ(contentOf("ORVEX.DIR"), "new\r\n");
  EXPECT_EQ(names(), std::vector<std::string>{"ORVEX.DIR"});
}

// A full directory of 500 entries as the program writes it, each entry told apart by `tag`.
std::string fullDirectory(const std::string& tag) {
  std::string text = " 500 \r\n";
  for (int i = 1; i <= 500; ++i)
    text +=
        tag + " STATION " + std::to_string(i) + "," + std::to_string(1800 + i * 7) + ".5,USB\r\n";
  return text;
}

// Saves of a full directory killed at random moments; ORVEX_SAVE_KILLS sets how many (40 unless
// told; the long fault run asks for 1000).
TEST_F(DiskFilesTest, KillDuringASaveLeavesOldOrNewAndAtMostOneTemporary) {
  const std::string oldContent = fullDirectory("OLD");
  const std::string newContent = fullDirectory("NEW NET");
  put("ORVEX.DIR", oldContent);
  DiskFiles files(folder_);
  const char* kills = std::getenv("ORVEX_SAVE_KILLS");
  const int rounds = kills ? std::atoi(kills) : 40;
  std::mt19937 random(437);
  // A save of 20 kB takes well under a millisecond to write, and its sync longer: kills land in
  // the writing, the sync, the rename and between saves.
  std::uniform_int_distribution<int> delayUs(0, 3000);
  int cutShort = 0;
  for (int round = 0; round < rounds; ++round) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int i = 0;; ++i) {
        try {
          files.replaceFile("ORVEX.DIR", i % 2 ? oldContent : newContent);
        } catch (...) {
          _exit(1);
        }
      }
    }
    usleep(static_cast<useconds_t>(delayUs(random)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child failed on its own in round " << round;
    std::string content = contentOf("ORVEX.DIR");
    ASSERT_TRUE(content == oldContent || content == newContent)
        << "round " << round << ": " << content.size() << " bytes";
    std::vector<std::string> all = names();
    ASSERT_LE(all.size(), 2u) << "round " << round << ": " << ::testing::PrintToString(all);
    cutShort += all.size() == 2;
  }
  // How many kills landed inside a save (a temporary left behind), for the log of a long run.
  RecordProperty("kills_inside_a_save", cutShort);
  std::printf("%d of %d kills landed inside a save\n", cutShort, rounds);
  files.replaceFile("ORVEX.DIR", newContent);
  EXPECT_EQ(contentOf("ORVEX.DIR"), newContent);
  EXPECT_EQ(names(), std::vector<std::string>{"ORVEX.DIR"});
}

}  // namespace
}  // namespace orvex
