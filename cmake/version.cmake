# Writes the program's version text into OUT (a C++ source), changing the file only when the text
# changes: the project version, and where the sources are a git repository, what `git describe`
# says of the commit built.
set(text "${VERSION}")
if(EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND git -C "${SOURCE_DIR}" describe --tags --always --dirty
                  OUTPUT_VARIABLE described OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET RESULT_VARIABLE failed)
  if(NOT failed AND described)
    set(text "${VERSION} (${described})")
  endif()
endif()
set(source "// Made by cmake/version.cmake at build time.\n#include \"platform/version.h\"\n\nnamespace orvex {\nstd::string_view programVersion() { return \"${text}\"; }\n}  // namespace orvex\n")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT "${old}" STREQUAL "${source}")
  file(WRITE "${OUT}" "${source}")
endif()
