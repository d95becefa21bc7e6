#pragma once

// Where install_dctl writes: a fixed folder for the maker's files inside
// DaVinci Resolve's LUT/DCTL folder.

#include <filesystem>
#include <string>

namespace ambrook {

// "/Library", "Application Support", "Blackmagic Design", "DaVinci Resolve",
// "LUT", "DCTL", "Ambrook" joined with the separator. The first piece keeps its
// "/", so with "\" the text has a root and no drive.
std::string dctl_install_folder_text(char separator);

// The folder as a path, joined with the platform's separator. Only builds the
// path; nothing is created.
std::filesystem::path dctl_install_folder();

}  // namespace ambrook
