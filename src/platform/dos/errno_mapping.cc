/*
 * Translates errno values into the few errors the file services report, and those into English
 * text. Several host errors share one result, so the original number cannot be recovered from it.
 */
#include "platform/dos/errno_mapping.h"

#include <cerrno>

namespace zz::dos {

Error ErrorFromErrno(int hostErrno) {
  switch (hostErrno) {
    case 0:
      return Error::kNone;
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
      return Error::kNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
      return Error::kAccessDenied;
    case EBUSY:
    case ETXTBSY:
    case EAGAIN:
      return Error::kInUse;
    // An exhausted quota or a file beyond the size limit also counts as a full disk, even when the
    // disk has space left.
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return Error::kDiskFull;
    case EINVAL:
    case ENAMETOOLONG:
    case EBADF:
      return Error::kInvalid;
#ifdef ENOMEDIUM
    case ENOMEDIUM:
      return Error::kNoMedium;
#endif
    default:
      return Error::kIo;
  }
}

const char* ErrorText(Error error) {
  switch (error) {
    case Error::kNone: return "no error";
    case Error::kNotFound: return "file or directory not found";
    case Error::kNoMedium: return "no medium in drive (drive not mapped)";
    case Error::kAccessDenied: return "access denied";
    case Error::kInUse: return "file in use";
    case Error::kDiskFull: return "disk full";
    case Error::kIo: return "input/output error";
    case Error::kInvalid: return "invalid name or mode";
  }
  // Reached only by a value outside the enumeration, since the switch returns for each enumerator.
  return "unknown error";
}

}  // namespace zz::dos
