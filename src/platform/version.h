#pragma once
// The version every program of the project prints for --version: the project version, and the
// commit it was built from when the build had a repository to ask.

#include <string_view>

namespace orvex {

std::string_view programVersion();

}  // namespace orvex
