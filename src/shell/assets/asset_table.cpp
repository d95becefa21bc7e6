#include "shell/assets/asset_table.h"

namespace ambrook {

const AssetTable& embedded_page_files() {
  static const AssetTable table;
  return table;
}

}  // namespace ambrook
