/*
 * Reads the version manifest's three forms from JSON text by describing each record as a constant
 * table of fields and handing the tables to the strict_json readers. Each field pairs a key with a
 * lambda that makes a reader writing straight into one member of the record being filled, so every
 * reader only holds references into a value owned by read_whole. The order of a table is also the
 * order of the record's array shape. The three public functions differ only in the top-level
 * reader they build.
 */
#include "manifest/version_manifest.h"

#include <array>
#include <memory>

#include "manifest/strict_json.h"

namespace ambrook {
namespace {

using strict_json::Field;
using strict_json::ListReader;
using strict_json::RecordReader;
using strict_json::ValueReader;

using Reader = std::unique_ptr<ValueReader>;

Reader file_name_into(std::string& name) { return strict_json::text_into(name); }

// Order here is the array shape [version, mac, win, changelog]; version is read with text_into,
// the other three with optional_text_into.
constexpr std::array<Field<VersionEntry>, 4> kVersionEntryFields{{
    {"version", true, [](VersionEntry& e) { return strict_json::text_into(e.version); }},
    {"mac", false, [](VersionEntry& e) { return strict_json::optional_text_into(e.mac); }},
    {"win", false, [](VersionEntry& e) { return strict_json::optional_text_into(e.win); }},
    {"changelog", false,
     [](VersionEntry& e) { return strict_json::optional_text_into(e.changelog); }},
}};

// One VersionEntry, in object or array shape.
Reader read_version_entry(VersionEntry& entry) {
  return std::make_unique<RecordReader<VersionEntry>>(entry, "VersionEntry", kVersionEntryFields);
}

// The "versions" array, entry by entry.
Reader read_version_entry_list(std::vector<VersionEntry>& entries) {
  // Each element of the list is read by a reader built with read_version_entry.
  return std::make_unique<ListReader<VersionEntry>>(entries, read_version_entry);
}

constexpr std::array<Field<OFXVersionsNew>, 1> kNewFields{{
    {"versions", true, [](OFXVersionsNew& m) { return read_version_entry_list(m.versions); }},
}};

constexpr std::array<Field<OFXVersionsOld>, 2> kOldFields{{
    {"mac", false,
     [](OFXVersionsOld& m) -> Reader {
       return std::make_unique<ListReader<std::string>>(m.mac, file_name_into);
     }},
    {"win", false,
     [](OFXVersionsOld& m) -> Reader {
       return std::make_unique<ListReader<std::string>>(m.win, file_name_into);
     }},
}};

// Reads the whole text into a fresh value; nothing of it survives a fault.
template <class Value, class MakeReader>
std::expected<Value, std::string> read_whole(std::string_view text, MakeReader make_reader) {
  Value value;
  // The reader made here refers to `value`, so `value` must be declared first and stay alive until
  // read_strict returns.
  if (auto read = strict_json::read_strict(text, make_reader(value)); !read) {
    return std::unexpected(std::move(read.error()));
  }
  return value;
}

}  // namespace

std::expected<OFXVersionsNew, std::string> read_ofx_versions_new(std::string_view text) {
  return read_whole<OFXVersionsNew>(text, [](OFXVersionsNew& m) {
    return std::make_unique<RecordReader<OFXVersionsNew>>(m, "OFXVersionsNew", kNewFields);
  });
}

std::expected<OFXVersionsOld, std::string> read_ofx_versions_old(std::string_view text) {
  return read_whole<OFXVersionsOld>(text, [](OFXVersionsOld& m) {
    return std::make_unique<RecordReader<OFXVersionsOld>>(m, "OFXVersionsOld", kOldFields);
  });
}

std::expected<FileNameList, std::string> read_file_name_list(std::string_view text) {
  return read_whole<FileNameList>(text, [](FileNameList& names) {
    return std::make_unique<ListReader<std::string>>(names, file_name_into);
  });
}

}  // namespace ambrook
