/*
 * Drives a tree of value readers from the JSON library's SAX events, so a document is checked and
 * stored straight into the caller's records. Handler gives each value to the child reader of the
 * innermost open container, or to the root reader for the top value, and keeps a stack of the
 * readers of unfinished containers. A reader's first fault stops the parse, and read_strict then
 * adds a line and column from how far TrackedIterator saw the library read. RecordShape keeps the
 * per-field bookkeeping behind RecordReader's object and array forms.
 */
#include "manifest/strict_json.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <nlohmann/json.hpp>
#include <utility>

namespace ambrook::strict_json {
namespace {

// Accepts every event; each element or member value gets another skip reader, so nested containers
// are walked and dropped.
class SkipReader final : public ValueReader {
 public:
  std::string expected() const override { return "any value"; }
  Status scalar(Scalar&) override { return {}; }
  Status open_object() override { return {}; }
  Status open_array() override { return {}; }
  Status key(std::string&) override { return {}; }
  std::unique_ptr<ValueReader> child() override { return skip_value(); }
  Status close() override { return {}; }
};

// Exactly one of the two targets is set: the plain string or the nullable one.
class TextReader final : public ValueReader {
 public:
  TextReader(std::string* out, std::optional<std::string>* nullable)
      : out_(out), nullable_(nullable) {}

  std::string expected() const override { return nullable_ ? "a string or null" : "a string"; }
  Status scalar(Scalar& value) override {
    if (value.kind == Scalar::Kind::kString) {
      if (nullable_) {
        *nullable_ = std::move(value.text);
      } else {
        *out_ = std::move(value.text);
      }
      return {};
    }
    // Null leaves the optional as it was; the plain form reports null as a wrong type through the
    // base.
    if (nullable_ && value.kind == Scalar::Kind::kNull) return {};
    return ValueReader::scalar(value);
  }

 private:
  std::string* out_;
  std::optional<std::string>* nullable_;
};

// A character iterator that records how far the JSON library has read, so
// that a fault found by a value reader can be given a line and column.
class TrackedIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  TrackedIterator() = default;
  TrackedIterator(const char* at, const char** furthest) : at_(at), furthest_(furthest) {}

  reference operator*() const { return *at_; }
  TrackedIterator& operator++() {
    ++at_;
    if (furthest_) *furthest_ = at_;
    return *this;
  }
  TrackedIterator operator++(int) {
    TrackedIterator before = *this;
    ++*this;
    return before;
  }
  // Only positions count, so the end iterator, which keeps no record, still compares equal once
  // the library reaches it.
  bool operator==(const TrackedIterator& other) const { return at_ == other.at_; }

 private:
  const char* at_ = nullptr;
  const char** furthest_ = nullptr;
};

using Json = nlohmann::json;

// Turns the library's events into calls of the value readers.
class Handler final : public nlohmann::json_sax<Json> {
 public:
  explicit Handler(std::unique_ptr<ValueReader> root) : root_(std::move(root)) {}

  // The first fault; empty after a successful read.
  std::string& fault() { return fault_; }
  bool fault_is_syntax() const { return syntax_; }

  bool null() override { return scalar(Scalar::Kind::kNull, "null"); }
  bool boolean(bool value) override {
    return scalar(Scalar::Kind::kBoolean, value ? "true" : "false");
  }
  bool number_integer(number_integer_t value) override {
    return scalar(Scalar::Kind::kInteger, std::to_string(value));
  }
  bool number_unsigned(number_unsigned_t value) override {
    return scalar(Scalar::Kind::kInteger, std::to_string(value));
  }
  // The literal is kept as written, so a fault shows 1.50 rather than a reformatted number.
  bool number_float(number_float_t, const string_t& literal) override {
    return scalar(Scalar::Kind::kFloat, literal);
  }
  bool string(string_t& value) override { return scalar(Scalar::Kind::kString, std::move(value)); }
  bool binary(binary_t&) override { return failed("binary values are not JSON"); }

  bool start_object(std::size_t) override { return open(true); }
  bool start_array(std::size_t) override { return open(false); }
  // A key only arrives inside an object, so the stack is not empty; the object's reader then
  // decides the next child.
  bool key(string_t& key) override { return checked(open_.back()->key(key)); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    // "[json.exception.parse_error.101] parse error at line 1, column 5: ..."
    std::string_view what = e.what();
    if (std::size_t end = what.find("] "); end != std::string_view::npos) {
      what.remove_prefix(end + 2);
    }
    // Marks the fault as already positioned by the library, so read_strict returns it without
    // adding another.
    syntax_ = true;
    return failed(std::string(what));
  }

 private:
  // The root reader is moved out for the top value; once it is gone this yields null, which scalar
  // and open report as "a second value".
  std::unique_ptr<ValueReader> next_reader() {
    if (open_.empty()) return std::move(root_);
    return open_.back()->child();
  }
  bool scalar(Scalar::Kind kind, std::string text) {
    Scalar value{kind, std::move(text)};
    std::unique_ptr<ValueReader> reader = next_reader();
    return reader ? checked(reader->scalar(value)) : failed("a second value");
  }
  bool open(bool object) {
    std::unique_ptr<ValueReader> reader = next_reader();
    if (!reader) return failed("a second value");
    // A reader that refuses the container is not pushed; the parse stops on false, so no events
    // for it follow.
    if (!checked(object ? reader->open_object() : reader->open_array())) return false;
    open_.push_back(std::move(reader));
    return true;
  }
  bool close() {
    // The reader is popped before its status is checked, so the stack matches the nesting even
    // when closing fails.
    Status status = open_.back()->close();
    open_.pop_back();
    return checked(std::move(status));
  }
  bool checked(Status status) { return status ? true : failed(std::move(status.error())); }
  bool failed(std::string fault) {
    // Only the first fault is kept, so a later failure cannot replace the one that stopped the
    // parse.
    if (fault_.empty()) fault_ = std::move(fault);
    return false;
  }

  std::unique_ptr<ValueReader> root_;
  std::vector<std::unique_ptr<ValueReader>>
      open_;  // readers of unfinished containers, innermost last
  std::string fault_;
  bool syntax_ = false;
};

std::string with_position(std::string_view text, const char* reached, std::string_view fault) {
  const auto consumed = static_cast<std::size_t>(reached - text.data());
  std::string_view before = text.substr(0, consumed);
  const std::size_t line = 1 + static_cast<std::size_t>(std::ranges::count(before, '\n'));
  const std::size_t line_start =
      before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
  return fmt::format("{} at line {} column {}", fault, line, consumed - line_start);
}

}  // namespace

std::string Scalar::describe() const { return text::describe_json_value(kind, text); }

Status ValueReader::wrong_type(std::string_view found) const {
  return std::unexpected(fmt::format("invalid type: {}, expected {}", found, expected()));
}
Status ValueReader::scalar(Scalar& value) { return wrong_type(value.describe()); }
Status ValueReader::open_object() {
  return wrong_type(text::describe_json_value(text::JsonKind::kObject));
}
Status ValueReader::open_array() {
  return wrong_type(text::describe_json_value(text::JsonKind::kArray));
}
// Keys and closes pass by default; only a reader whose open_object or open_array succeeded
// receives them, and both of those fail by default.
Status ValueReader::key(std::string&) { return {}; }
std::unique_ptr<ValueReader> ValueReader::child() { return skip_value(); }
Status ValueReader::close() { return {}; }

std::string RecordShape::expected() const { return fmt::format("struct {}", name_); }

void RecordShape::open(bool as_array) {
  as_array_ = as_array;
  seen_.assign(keys_.size(), false);
}

Status RecordShape::key(std::string_view key) {
  auto it = std::ranges::find(keys_, key);
  // An unknown key clears the current field, so its value goes to a skip reader; a repeated
  // unknown key is no fault.
  if (it == keys_.end()) {
    current_.reset();
    return {};
  }
  const auto index = static_cast<std::size_t>(it - keys_.begin());
  if (seen_[index]) return std::unexpected(fmt::format("duplicate field `{}`", key));
  seen_[index] = true;
  current_ = index;
  return {};
}

std::optional<std::size_t> RecordShape::next_value() {
  // Hands out the keyed field once and clears it, so a value is never matched to a field twice.
  if (!as_array_) return std::exchange(current_, std::nullopt);
  // Every element is counted, surplus ones too (they are skipped), so close reports the true
  // length: three elements for two fields give "invalid length 3, expected struct X with 2
  // elements".
  const std::size_t index = elements_++;
  if (index < keys_.size()) return index;
  return std::nullopt;
}

Status RecordShape::close() const {
  if (as_array_) {
    if (elements_ == keys_.size()) return {};
    return std::unexpected(fmt::format("invalid length {}, expected struct {} with {} element{}",
                                       elements_, name_, keys_.size(),
                                       keys_.size() == 1 ? "" : "s"));
  }
  // Reports the first missing required field in field order.
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    if (required_[i] && !seen_[i]) {
      return std::unexpected(fmt::format("missing field `{}`", keys_[i]));
    }
  }
  return {};
}

std::unique_ptr<ValueReader> skip_value() { return std::make_unique<SkipReader>(); }

std::unique_ptr<ValueReader> text_into(std::string& out) {
  return std::make_unique<TextReader>(&out, nullptr);
}

std::unique_ptr<ValueReader> optional_text_into(std::optional<std::string>& out) {
  return std::make_unique<TextReader>(nullptr, &out);
}

std::expected<void, std::string> read_strict(std::string_view text,
                                             std::unique_ptr<ValueReader> root) {
  // The library skips a leading byte order mark; strict JSON has none.
  if (text.starts_with("\xEF\xBB\xBF")) {
    return std::unexpected(std::string("expected value at line 1 column 1"));
  }
  // The library takes a NUL byte for the end of the input. No JSON text holds
  // one (inside a string it must be escaped), so what precedes it is read and
  // the NUL itself is a fault.
  const std::string_view json = text.substr(0, text.find('\0'));
  const char* reached = json.data();
  Handler handler(std::move(root));
  // Strict mode makes the library reject anything but white space after the one value, as a syntax
  // fault.
  const bool read = Json::sax_parse(TrackedIterator(json.data(), &reached),
                                    TrackedIterator(json.data() + json.size(), nullptr), &handler,
                                    Json::input_format_t::json, /*strict=*/true);
  if (!read && handler.fault_is_syntax()) return std::unexpected(std::move(handler.fault()));
  // A reader's fault is placed where the tracked iterator says the library had read to.
  if (!read) return std::unexpected(with_position(text, reached, handler.fault()));
  if (json.size() < text.size()) {
    return std::unexpected(
        with_position(text, json.data() + json.size() + 1, "trailing characters"));
  }
  return {};
}

}  // namespace ambrook::strict_json
