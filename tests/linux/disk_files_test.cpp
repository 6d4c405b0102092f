// Whole-file reads and atomic replacement on a real disk, with failures forced the honest way:
// a file-size limit for a write that runs out of room, an immutable file, a folder in the way.
#include "platform/linux/disk_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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
  int errorOf(const std::function<void()>& step) {
    try {
      step();
    } catch (const PlatformError& e) {
      EXPECT_EQ(e.subject(), "ORVEX.DIR");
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

TEST_F(DiskFilesTest, FailedRenameRemovesTemporary) {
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

}  // namespace
}  // namespace orvex
