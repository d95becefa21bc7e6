#pragma once

namespace ambrook {

// The page files carried inside the program.
class AssetTable {};

// The table generated from ui/ when the program is built.
const AssetTable& embedded_page_files();

}  // namespace ambrook
