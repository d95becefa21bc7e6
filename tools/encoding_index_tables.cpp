// Writes the Encoding Standard's index tables, as a packaged encoding-indexes.js holds them, as
// C++ arrays: encoding_index_tables INDEXES_JS OUTPUT.inc
//
// The input is one object literal, "name": [entries], each entry a code point, null or (for
// gb18030-ranges) a [pointer, code point] pair. Every table the decoders read must be there;
// others are left out. A missing entry is written as 0 (no index maps a pointer to U+0000).
// The output is written only when whole, and is the same for the same input.

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

enum class Kind { kCodeUnits, kCodePoints, kRanges };

struct Table {
  std::string_view name;  // as in the file
  std::string_view identifier;
  Kind kind;
  std::size_t size;  // entries; 0 for any
};

// The tables of the decoders: the upper halves of the single-byte encodings, then the
// double-byte ones.
constexpr Table kTables[] = {
    {"ibm866", "kIndexIbm866", Kind::kCodeUnits, 128},
    {"iso-8859-2", "kIndexIso8859_2", Kind::kCodeUnits, 128},
    {"iso-8859-3", "kIndexIso8859_3", Kind::kCodeUnits, 128},
    {"iso-8859-4", "kIndexIso8859_4", Kind::kCodeUnits, 128},
    {"iso-8859-5", "kIndexIso8859_5", Kind::kCodeUnits, 128},
    {"iso-8859-6", "kIndexIso8859_6", Kind::kCodeUnits, 128},
    {"iso-8859-7", "kIndexIso8859_7", Kind::kCodeUnits, 128},
    {"iso-8859-8", "kIndexIso8859_8", Kind::kCodeUnits, 128},
    {"iso-8859-10", "kIndexIso8859_10", Kind::kCodeUnits, 128},
    {"iso-8859-13", "kIndexIso8859_13", Kind::kCodeUnits, 128},
    {"iso-8859-14", "kIndexIso8859_14", Kind::kCodeUnits, 128},
    {"iso-8859-15", "kIndexIso8859_15", Kind::kCodeUnits, 128},
    {"iso-8859-16", "kIndexIso8859_16", Kind::kCodeUnits, 128},
    {"koi8-r", "kIndexKoi8R", Kind::kCodeUnits, 128},
    {"koi8-u", "kIndexKoi8U", Kind::kCodeUnits, 128},
    {"macintosh", "kIndexMacintosh", Kind::kCodeUnits, 128},
    {"windows-874", "kIndexWindows874", Kind::kCodeUnits, 128},
    {"windows-1250", "kIndexWindows1250", Kind::kCodeUnits, 128},
    {"windows-1251", "kIndexWindows1251", Kind::kCodeUnits, 128},
    {"windows-1252", "kIndexWindows1252", Kind::kCodeUnits, 128},
    {"windows-1253", "kIndexWindows1253", Kind::kCodeUnits, 128},
    {"windows-1254", "kIndexWindows1254", Kind::kCodeUnits, 128},
    {"windows-1255", "kIndexWindows1255", Kind::kCodeUnits, 128},
    {"windows-1256", "kIndexWindows1256", Kind::kCodeUnits, 128},
    {"windows-1257", "kIndexWindows1257", Kind::kCodeUnits, 128},
    {"windows-1258", "kIndexWindows1258", Kind::kCodeUnits, 128},
    {"x-mac-cyrillic", "kIndexXMacCyrillic", Kind::kCodeUnits, 128},
    {"gb18030", "kIndexGb18030", Kind::kCodeUnits, 23940},
    {"gb18030-ranges", "kIndexGb18030Ranges", Kind::kRanges, 0},
    {"big5", "kIndexBig5", Kind::kCodePoints, 19782},
    {"jis0208", "kIndexJis0208", Kind::kCodeUnits, 11280},
    {"jis0212", "kIndexJis0212", Kind::kCodeUnits, 8836},
    {"euc-kr", "kIndexEucKr", Kind::kCodeUnits, 23940},
};

// Reads the entries of one table from the text right after its "[".
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  std::optional<std::vector<std::uint32_t>> entries(Kind kind) {
    std::vector<std::uint32_t> out;
    skip_space();
    if (take(']')) return out;
    do {
      skip_space();
      if (kind == Kind::kRanges) {
        if (!take('[')) return std::nullopt;
        for (int i = 0; i < 2; ++i) {
          skip_space();
          std::optional<std::uint32_t> value = number();
          if (!value) return std::nullopt;
          out.push_back(*value);
          skip_space();
          if (!take(i == 0 ? ',' : ']')) return std::nullopt;
        }
      } else if (text_.starts_with("null")) {
        text_.remove_prefix(4);
        out.push_back(0);
      } else {
        std::optional<std::uint32_t> value = number();
        if (!value || *value == 0 || *value > 0x10FFFF) return std::nullopt;
        out.push_back(*value);
      }
      skip_space();
    } while (take(','));
    if (!take(']')) return std::nullopt;
    return out;
  }

 private:
  void skip_space() {
    while (!text_.empty() && std::isspace(static_cast<unsigned char>(text_.front()))) {
      text_.remove_prefix(1);
    }
  }
  bool take(char c) {
    if (text_.empty() || text_.front() != c) return false;
    text_.remove_prefix(1);
    return true;
  }
  std::optional<std::uint32_t> number() {
    std::uint64_t value = 0;
    std::size_t digits = 0;
    while (digits < text_.size() && std::isdigit(static_cast<unsigned char>(text_[digits]))) {
      value = value * 10 + static_cast<unsigned>(text_[digits] - '0');
      if (value > 0xFFFFFFFF) return std::nullopt;
      ++digits;
    }
    if (digits == 0) return std::nullopt;
    text_.remove_prefix(digits);
    return static_cast<std::uint32_t>(value);
  }

  std::string_view text_;
};

void write_array(std::ostream& out, std::string_view type, std::string_view identifier,
                 const std::vector<std::uint32_t>& values, std::size_t per_line) {
  out << "constexpr " << type << ' ' << identifier << '[' << values.size() << "] = {";
  char number[16];
  for (std::size_t i = 0; i < values.size(); ++i) {
    out << (i % per_line == 0 ? "\n   " : "");
    std::snprintf(number, sizeof number, " 0x%04X,", static_cast<unsigned>(values[i]));
    out << number;
  }
  out << "\n};\n\n";
}

int fail(const std::string& message) {
  std::fprintf(stderr, "encoding_index_tables: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: encoding_index_tables INDEXES_JS OUTPUT.inc\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) return fail(std::string("cannot read ") + argv[1]);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  std::ostringstream out;
  out << "// Generated by tools/encoding_index_tables.cpp from the Encoding Standard's index\n"
         "// tables; do not edit. 0 stands for a pointer that the index leaves without a code\n"
         "// point.\n\n";
  for (const Table& table : kTables) {
    const std::string key = "\"" + std::string(table.name) + "\":[";
    const std::size_t at = text.find(key);
    if (at == std::string::npos || text.find(key, at + 1) != std::string::npos) {
      return fail("no single table " + std::string(table.name) + " in " + argv[1]);
    }
    Reader reader(std::string_view(text).substr(at + key.size()));
    std::optional<std::vector<std::uint32_t>> entries = reader.entries(table.kind);
    if (!entries) return fail("malformed table " + std::string(table.name));
    if (table.size != 0 && entries->size() != table.size) {
      return fail("table " + std::string(table.name) + " has " + std::to_string(entries->size()) +
                  " entries, not " + std::to_string(table.size));
    }
    switch (table.kind) {
      case Kind::kCodeUnits:
        for (std::uint32_t value : *entries) {
          if (value > 0xFFFF) return fail("table " + std::string(table.name) + " leaves the BMP");
        }
        write_array(out, "char16_t", table.identifier, *entries, 12);
        break;
      case Kind::kCodePoints:
        write_array(out, "char32_t", table.identifier, *entries, 10);
        break;
      case Kind::kRanges: {
        // Pointers rising, each with the code point it starts at.
        for (std::size_t i = 2; i < entries->size(); i += 2) {
          if ((*entries)[i] <= (*entries)[i - 2]) return fail("gb18030-ranges out of order");
        }
        out << "struct Gb18030Range {\n  std::uint32_t pointer;\n  char32_t code_point;\n};\n\n";
        out << "constexpr Gb18030Range " << table.identifier << '[' << entries->size() / 2
            << "] = {\n";
        for (std::size_t i = 0; i < entries->size(); i += 2) {
          out << "    {" << (*entries)[i] << ", 0x" << std::hex << std::uppercase
              << (*entries)[i + 1] << std::dec << "},\n";
        }
        out << "};\n\n";
        break;
      }
    }
  }

  const std::filesystem::path output = argv[2];
  std::filesystem::path partial = output;
  partial += ".partial";
  {
    std::ofstream file(partial, std::ios::binary | std::ios::trunc);
    file << out.str();
    if (!file.flush()) return fail("cannot write " + partial.string());
  }
  std::error_code error;
  std::filesystem::rename(partial, output, error);
  if (error) return fail("cannot write " + output.string() + ": " + error.message());
  return 0;
}
