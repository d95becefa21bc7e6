#pragma once

// The system's error texts of the failures that the install tests cause, as each platform
// gives them: POSIX's written out, Windows' from the system (they follow its language).

#include <string>

#ifdef _WIN32
#include <windows.h>

#include "sys/platform.h"
#endif

namespace ambrook::testing {

struct ErrorTexts {
  std::string no_such_file;          // a folder that is missing, listed
  std::string below_a_file;          // one file or folder made where a file is a parent
  std::string folders_below_a_file;  // folders made with their parents where a file is one
  std::string file_on_a_folder;      // a file written where a folder is
};

inline const ErrorTexts& error_texts() {
#ifdef _WIN32
  static const ErrorTexts texts{
      sys::error_text(ERROR_PATH_NOT_FOUND), sys::error_text(ERROR_PATH_NOT_FOUND),
      sys::error_text(ERROR_ALREADY_EXISTS), sys::error_text(ERROR_ACCESS_DENIED)};
#else
  static const ErrorTexts texts{"No such file or directory (os error 2)",
                                "Not a directory (os error 20)", "Not a directory (os error 20)",
                                "Is a directory (os error 21)"};
#endif
  return texts;
}

}  // namespace ambrook::testing
