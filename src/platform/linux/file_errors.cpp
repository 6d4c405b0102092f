#include "platform/linux/file_errors.h"

#include <cerrno>

#include "platform/error.h"

namespace orvex {

int errorNumberForFileErrno(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR: return errnum::FileNotFound;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return errnum::DiskFull;
    case EROFS:
    case EACCES:
    case EPERM:
    case ETXTBSY: return errnum::PermissionDenied;
    case EMFILE:
    case ENFILE: return errnum::TooManyFiles;
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL:
    case EISDIR: return errnum::BadFileName;
    // The medium or the file server is absent, busy or gone for now: worth a retry once fixed.
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case EBUSY:
    case EAGAIN:
    case ESTALE:
    case ETIMEDOUT:
    case ENOTCONN:
    case ECONNREFUSED:
    case ECONNRESET:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
    case ENOLINK: return errnum::DiskNotReady;
    case EIO:
    default: return errnum::DiskMediaError;
  }
}

}  // namespace orvex
