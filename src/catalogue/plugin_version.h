#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace ambrook {

// One version offered to the page.
struct PluginVersion {
  std::string changelog;  // "" when the manifest gives none
  std::string filename;   // the archive's name as the manifest lists it
  std::string version;    // display text

  bool operator==(const PluginVersion&) const = default;
};

// The JSON object {"changelog", "filename", "version"}; its keys are written
// in that (ascending) order.
inline nlohmann::json to_json(const PluginVersion& v) {
  return {{"changelog", v.changelog}, {"filename", v.filename}, {"version", v.version}};
}

}  // namespace ambrook
