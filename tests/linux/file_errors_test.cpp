// What an operator reads when a file operation fails: every errno becomes a file or disk error,
// never the serial line's device error, which the recovery answers with a status request.
#include "platform/linux/file_errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "platform/error.h"

namespace orvex {
namespace {

TEST(FileErrors, ErrnoTable) {
  struct Case {
    int err;
    int number;
  };
  const Case cases[] = {
      {ENOENT, errnum::FileNotFound},     {ENOTDIR, errnum::FileNotFound},
      {ENOSPC, errnum::DiskFull},         {EDQUOT, errnum::DiskFull},
      {EFBIG, errnum::DiskFull},          {EROFS, errnum::PermissionDenied},
      {EACCES, errnum::PermissionDenied}, {EPERM, errnum::PermissionDenied},
      {EMFILE, errnum::TooManyFiles},     {ENFILE, errnum::TooManyFiles},
      {ELOOP, errnum::BadFileName},       {ENAMETOOLONG, errnum::BadFileName},
      {EISDIR, errnum::BadFileName},      {EINVAL, errnum::BadFileName},
      {ENXIO, errnum::DiskNotReady},      {ENOMEDIUM, errnum::DiskNotReady},
      {EBUSY, errnum::DiskNotReady},      {ESTALE, errnum::DiskNotReady},
      {ETIMEDOUT, errnum::DiskNotReady},  {EIO, errnum::DiskMediaError},
      {ENOEXEC, errnum::DiskMediaError},  {9999, errnum::DiskMediaError},
  };
  for (const Case& c : cases)
    EXPECT_EQ(errorNumberForFileErrno(c.err), c.number)
        << "errno " << c.err << " " << strerror(c.err);
}

TEST(FileErrors, NoErrnoBecomesTheSerialDeviceError) {
  const int fileErrors[] = {errnum::FileNotFound, errnum::DiskFull,      errnum::InputPastEnd,
                            errnum::BadFileName,  errnum::TooManyFiles,  errnum::PermissionDenied,
                            errnum::DiskNotReady, errnum::DiskMediaError};
  for (int err = 0; err <= 200; ++err) {
    int number = errorNumberForFileErrno(err);
    EXPECT_NE(number, errnum::DeviceIoError) << "errno " << err << " " << strerror(err);
    EXPECT_NE(std::find(std::begin(fileErrors), std::end(fileErrors), number), std::end(fileErrors))
        << "errno " << err << " gives " << number;
  }
}

}  // namespace
}  // namespace orvex
