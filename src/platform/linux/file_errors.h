#pragma once
// How a failed file operation on Linux reads to the operator.

namespace orvex {

// The error number for an errno from a file operation: always a file or disk error (53, 61, 64,
// 67, 70, 71 or 72), never the serial line's device error, whose recovery is a status request.
// What no other number describes is a disk that cannot be read or written (72).
int errorNumberForFileErrno(int err);

}  // namespace orvex
