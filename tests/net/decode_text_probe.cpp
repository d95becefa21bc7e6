// The decoder behind one command line, for the comparison with a browser's TextDecoder.
//   ambrook-decode-text --labels   every label, one a line
//   ambrook-decode-text            reads records "LABEL SIZE\n" followed by SIZE bytes from
//                                  standard input; writes "SIZE\n" and the decoded text for each
// No byte order mark is looked for, as with TextDecoder's ignoreBOM.

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "net/text_decoding.h"
#include "net/text_encoding.h"

int main(int argc, char** argv) {
  using namespace ambrook;
  if (argc == 2 && std::string_view(argv[1]) == "--labels") {
    for (std::string_view label : encoding_labels()) std::cout << label << '\n';
    return 0;
  }
  if (argc != 1) {
    std::cerr << "usage: ambrook-decode-text [--labels] < records\n";
    return 2;
  }
  std::string label;
  std::size_t size = 0;
  while (std::cin >> label >> size && std::cin.get() == '\n') {
    std::vector<std::uint8_t> body(size);
    if (!std::cin.read(reinterpret_cast<char*>(body.data()), static_cast<std::streamsize>(size))) {
      std::cerr << "ambrook-decode-text: a record is cut short\n";
      return 1;
    }
    std::optional<TextEncoding> encoding = encoding_for_label(label);
    if (!encoding) {
      std::cerr << "ambrook-decode-text: no encoding for " << label << '\n';
      return 1;
    }
    std::string text = decode_text(*encoding, body);
    std::cout << text.size() << '\n' << text;
  }
  return std::cin.eof() ? 0 : 1;
}
