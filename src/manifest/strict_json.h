#pragma once

// Strict typed JSON reading on the SAX interface of the JSON library: the
// library checks the syntax (one value, only JSON white space around it); a
// tree of value readers checks shapes and types and fills the caller's record
// as the events arrive, so nothing but the record is built.

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text/json_description.h"

namespace ambrook::strict_json {

// A fault description without its position; the reader adds line and column.
using Status = std::expected<void, std::string>;

// A scalar JSON value as the events give it.
struct Scalar {
  using Kind = text::JsonKind;  // never kArray or kObject
  Kind kind = Kind::kNull;
  std::string text;  // the string's characters, or the literal of a number or boolean

  // "null", "boolean `true`", "integer `7`", "floating point `1.5`", "string \"a\"".
  std::string describe() const;
};

// Reads one JSON value. Every method but expected() by default fails with
// "invalid type: {found}, expected {expected()}".
class ValueReader {
 public:
  virtual ~ValueReader() = default;

  // What the reader accepts, for fault descriptions: "a string", "struct VersionEntry".
  virtual std::string expected() const = 0;

  virtual Status scalar(Scalar& value);
  // Success makes this reader the reader of the container's events below.
  virtual Status open_object();
  virtual Status open_array();
  // The next member's key (objects only).
  virtual Status key(std::string& key);
  // The reader of the next element, or of the value of the member just keyed.
  virtual std::unique_ptr<ValueReader> child();
  // The end of the container: checks what a complete value needs.
  virtual Status close();

 protected:
  Status wrong_type(std::string_view found) const;
};

// Reads the whole text as one value with the root reader; the fault, with
// its line and column, on failure.
std::expected<void, std::string> read_strict(std::string_view text,
                                             std::unique_ptr<ValueReader> root);

// Accepts any well-formed value and keeps nothing of it.
std::unique_ptr<ValueReader> skip_value();
// A JSON string.
std::unique_ptr<ValueReader> text_into(std::string& out);
// A JSON string, or null for none.
std::unique_ptr<ValueReader> optional_text_into(std::optional<std::string>& out);

// An array whose elements each go through the element reader. `out` must
// outlive the reading; it is not touched by anything else meanwhile.
template <class T>
using ElementReader = std::unique_ptr<ValueReader> (*)(T& element);

template <class T>
class ListReader : public ValueReader {
 public:
  ListReader(std::vector<T>& out, ElementReader<T> element) : list_(&out), element_(element) {}
  // The nullable form: null leaves `out` empty.
  ListReader(std::optional<std::vector<T>>& out, ElementReader<T> element)
      : nullable_(&out), element_(element) {}

  std::string expected() const override { return nullable_ ? "a sequence or null" : "a sequence"; }
  Status scalar(Scalar& value) override {
    if (nullable_ && value.kind == Scalar::Kind::kNull) return {};
    return ValueReader::scalar(value);
  }
  Status open_array() override {
    if (nullable_) list_ = &nullable_->emplace();
    return {};
  }
  std::unique_ptr<ValueReader> child() override { return element_(list_->emplace_back()); }
  Status close() override { return {}; }

 private:
  std::optional<std::vector<T>>* nullable_ = nullptr;
  std::vector<T>* list_ = nullptr;
  ElementReader<T> element_;
};

// One member of a record: its key, whether it must be there, and the reader
// of its value into the record.
template <class Record>
struct Field {
  std::string_view key;
  bool required;
  ElementReader<Record> reader;
};

// A record in object shape (members by exact key in any order, unknown ones
// skipped, defined ones at most once, required ones present) or in array
// shape (exactly one element per field, in field order).
class RecordShape {
 public:
  RecordShape(std::string_view name, std::vector<std::string_view> keys, std::vector<bool> required)
      : name_(name), keys_(std::move(keys)), required_(std::move(required)) {}

  std::string expected() const;
  void open(bool as_array);
  // Object shape: the member's key; fails for a defined key seen before.
  Status key(std::string_view key);
  // The field that the next value belongs to; none for a value to skip.
  std::optional<std::size_t> next_value();
  Status close() const;

 private:
  std::string_view name_;
  std::vector<std::string_view> keys_;
  std::vector<bool> required_;
  std::vector<bool> seen_;
  std::optional<std::size_t> current_;
  std::size_t elements_ = 0;
  bool as_array_ = false;
};

template <class Record>
class RecordReader : public ValueReader {
 public:
  RecordReader(Record& out, std::string_view name, std::span<const Field<Record>> fields)
      : out_(out), fields_(fields), shape_(name, keys_of(fields), required_of(fields)) {}

  std::string expected() const override { return shape_.expected(); }
  Status open_object() override {
    shape_.open(false);
    return {};
  }
  Status open_array() override {
    shape_.open(true);
    return {};
  }
  Status key(std::string& key) override { return shape_.key(key); }
  std::unique_ptr<ValueReader> child() override {
    std::optional<std::size_t> field = shape_.next_value();
    return field ? fields_[*field].reader(out_) : skip_value();
  }
  Status close() override { return shape_.close(); }

 private:
  static std::vector<std::string_view> keys_of(std::span<const Field<Record>> fields) {
    std::vector<std::string_view> keys;
    for (const Field<Record>& f : fields) keys.push_back(f.key);
    return keys;
  }
  static std::vector<bool> required_of(std::span<const Field<Record>> fields) {
    std::vector<bool> required;
    for (const Field<Record>& f : fields) required.push_back(f.required);
    return required;
  }

  Record& out_;
  std::span<const Field<Record>> fields_;
  RecordShape shape_;
};

}  // namespace ambrook::strict_json
