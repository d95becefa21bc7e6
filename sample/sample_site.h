#pragma once

// The content of the sample file server: a maker's file server with three
// versions of the plug-in for Windows and macOS, and a newer program version.

#include <expected>
#include <map>
#include <string>

namespace ambrook::sample {

struct SiteFile {
  std::string content_type;
  std::string body;
};

// Every file of the site, keyed by its decoded request path
// ("/OFX/Vornix/OFX-versions.json", "/OFX/Vornix/Win/Vornix_v1.2.0_Win.zip",
// "/Plugin Derurar/version.json", ...). The archives are made in memory;
// nothing is written to disk. Fails with the zip writer's error text.
std::expected<std::map<std::string, SiteFile>, std::string> make_sample_site();

}  // namespace ambrook::sample
