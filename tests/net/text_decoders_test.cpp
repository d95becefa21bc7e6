// The decoders, encoding by encoding. The expected texts are those of the Encoding Standard's
// decoders (a browser's TextDecoder agrees with each, except where a comment says otherwise).

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/text_decoding.h"
#include "net/text_encoding.h"

namespace ambrook {
namespace {

using namespace std::string_literals;

// Looks the label up and decodes the bytes with the encoding it names. An unknown label records a
// non-fatal failure that names it, then decodes as UTF-8 anyway. The case still runs, so its text
// comparison reports as well, and value_or avoids the exception that value() would throw on an
// empty optional.
std::string decode(std::string_view label, std::string_view bytes) {
  std::optional<TextEncoding> encoding = encoding_for_label(label);
  if (!encoding) ADD_FAILURE() << "no encoding for " << label;
  // decode_text takes unsigned bytes. Converting each char of the view to std::uint8_t keeps its
  // bit pattern, so a literal "\xe9" arrives as 0xE9 even where char is signed. Zero bytes inside
  // the input are kept because the view carries its own length rather than ending at a terminator.
  std::vector<std::uint8_t> input(bytes.begin(), bytes.end());
  return decode_text(encoding.value_or(TextEncoding::kUtf8), input);
}

// One case of the single-byte test. The lower half is not stored, because every encoding listed
// must give the bytes 0x00 to 0x7F back unchanged.
struct SingleByte {
  // Passed to encoding_for_label exactly as written, so each label here must be one that the
  // lookup knows, or decode records a failure for it.
  std::string label;
  std::string upper_half;  // the text of the bytes 0x80-0xFF
};

// Every single-byte encoding over all 256 bytes: ASCII as it is, the upper half by the index
// (U+FFFD where the index has no code point).
TEST(TextDecoders, SingleByteEncodingsOverEveryByte) {
  // Built in UTF-8 by hand. For c from 0x80 to 0x9F, c >> 6 is 2, so the lead byte is always 0xC2
  // and the trail is 0x80 | (c & 0x3F): for c = 0x85 that gives C2 85. Each ISO-8859 case starts
  // its upper half with this string, while the other tables spell out their own row for 0x80-0x9F.
  std::string c1;  // the C1 controls U+0080-U+009F, as several encodings read 0x80-0x9F
  for (char32_t c = 0x80; c < 0xA0; ++c)
    c1 += {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
  const SingleByte cases[] = {
      {"ibm866",
       "АБВГДЕЖЗИЙКЛМНОП"
       "РСТУФХЦЧШЩЪЫЬЭЮЯ"
       "абвгдежзийклмноп"
       "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
       "└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
       "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
       "рстуфхцчшщъыьэюя"
       "ЁёЄєЇїЎў°∙·√№¤■\u00A0"},
      {"iso-8859-2", c1 + "\u00A0Ą˘Ł¤ĽŚ§¨ŠŞŤŹ\u00ADŽŻ"
                          "°ą˛ł´ľśˇ¸šşťź˝žż"
                          "ŔÁÂĂÄĹĆÇČÉĘËĚÍÎĎ"
                          "ĐŃŇÓÔŐÖ×ŘŮÚŰÜÝŢß"
                          "ŕáâăäĺćçčéęëěíîď"
                          "đńňóôőö÷řůúűüýţ˙"},
      {"iso-8859-3", c1 + "\u00A0Ħ˘£¤\uFFFDĤ§¨İŞĞĴ\u00AD\uFFFDŻ"
                          "°ħ²³´µĥ·¸ışğĵ½\uFFFDż"
                          "ÀÁÂ\uFFFDÄĊĈÇÈÉÊËÌÍÎÏ"
                          "\uFFFDÑÒÓÔĠÖ×ĜÙÚÛÜŬŜß"
                          "àáâ\uFFFDäċĉçèéêëìíîï"
                          "\uFFFDñòóôġö÷ĝùúûüŭŝ˙"},
      {"iso-8859-4", c1 + "\u00A0ĄĸŖ¤ĨĻ§¨ŠĒĢŦ\u00ADŽ¯"
                          "°ą˛ŗ´ĩļˇ¸šēģŧŊžŋ"
                          "ĀÁÂÃÄÅÆĮČÉĘËĖÍÎĪ"
                          "ĐŅŌĶÔÕÖ×ØŲÚÛÜŨŪß"
                          "āáâãäåæįčéęëėíîī"
                          "đņōķôõö÷øųúûüũū˙"},
      {"iso-8859-5", c1 + "\u00A0ЁЂЃЄЅІЇЈЉЊЋЌ\u00ADЎЏ"
                          "АБВГДЕЖЗИЙКЛМНОП"
                          "РСТУФХЦЧШЩЪЫЬЭЮЯ"
                          "абвгдежзийклмноп"
                          "рстуфхцчшщъыьэюя"
                          "№ёђѓєѕіїјљњћќ§ўџ"},
      {"iso-8859-6",
       c1 + "\u00A0\uFFFD\uFFFD\uFFFD¤\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD،\u00AD\uFFFD\uFFFD"
            "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD؛\uFFFD\uFFFD\uFFFD؟"
            "\uFFFDءآأؤإئابةتثجحخد"
            "ذرزسشصضطظعغ\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"
            "ـفقكلمنهوىي\u064B\u064C\u064D\u064E\u064F"
            "\u0650\u0651\u0652\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"
            "\uFFFD\uFFFD"},
      {"iso-8859-7", c1 + "\u00A0‘’£€₯¦§¨©ͺ«¬\u00AD\uFFFD―"
                          "°±²³΄΅Ά·ΈΉΊ»Ό½ΎΏ"
                          "ΐΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟ"
                          "ΠΡ\uFFFDΣΤΥΦΧΨΩΪΫάέήί"
                          "ΰαβγδεζηθικλμνξο"
                          "πρςστυφχψωϊϋόύώ\uFFFD"},
      {"iso-8859-8", c1 + "\u00A0\uFFFD¢£¤¥¦§¨©×«¬\u00AD®¯"
                          "°±²³´µ¶·¸¹÷»¼½¾\uFFFD"
                          "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"
                          "\uFFFD\uFFFD\uFFFD\uFFFD"
                          "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"
                          "\uFFFD\uFFFD\uFFFD‗"
                          "אבגדהוזחטיךכלםמן"
                          "נסעףפץצקרשת\uFFFD\uFFFD\u200E\u200F\uFFFD"},
      {"iso-8859-8-i", c1 + "\u00A0\uFFFD¢£¤¥¦§¨©×«¬\u00AD®¯"
                            "°±²³´µ¶·¸¹÷»¼½¾\uFFFD"
                            "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"
                            "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"
                            "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"
                            "\uFFFD\uFFFD\uFFFD\uFFFD‗"
                            "אבגדהוזחטיךכלםמן"
                            "נסעףפץצקרשת\uFFFD\uFFFD\u200E\u200F\uFFFD"},
      {"iso-8859-10", c1 + "\u00A0ĄĒĢĪĨĶ§ĻĐŠŦŽ\u00ADŪŊ"
                           "°ąēģīĩķ·ļđšŧž―ūŋ"
                           "ĀÁÂÃÄÅÆĮČÉĘËĖÍÎÏ"
                           "ÐŅŌÓÔÕÖŨØŲÚÛÜÝÞß"
                           "āáâãäåæįčéęëėíîï"
                           "ðņōóôõöũøųúûüýþĸ"},
      {"iso-8859-13", c1 + "\u00A0”¢£¤„¦§Ø©Ŗ«¬\u00AD®Æ"
                           "°±²³“µ¶·ø¹ŗ»¼½¾æ"
                           "ĄĮĀĆÄÅĘĒČÉŹĖĢĶĪĻ"
                           "ŠŃŅÓŌÕÖ×ŲŁŚŪÜŻŽß"
                           "ąįāćäåęēčéźėģķīļ"
                           "šńņóōõö÷ųłśūüżž’"},
      {"iso-8859-14", c1 + "\u00A0Ḃḃ£ĊċḊ§Ẁ©ẂḋỲ\u00AD®Ÿ"
                           "ḞḟĠġṀṁ¶ṖẁṗẃṠỳẄẅṡ"
                           "ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏ"
                           "ŴÑÒÓÔÕÖṪØÙÚÛÜÝŶß"
                           "àáâãäåæçèéêëìíîï"
                           "ŵñòóôõöṫøùúûüýŷÿ"},
      {"iso-8859-15", c1 + "\u00A0¡¢£€¥Š§š©ª«¬\u00AD®¯"
                           "°±²³Žµ¶·ž¹º»ŒœŸ¿"
                           "ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏ"
                           "ÐÑÒÓÔÕÖ×ØÙÚÛÜÝÞß"
                           "àáâãäåæçèéêëìíîï"
                           "ðñòóôõö÷øùúûüýþÿ"},
      {"iso-8859-16", c1 + "\u00A0ĄąŁ€„Š§š©Ș«Ź\u00ADźŻ"
                           "°±ČłŽ”¶·žčș»ŒœŸż"
                           "ÀÁÂĂÄĆÆÇÈÉÊËÌÍÎÏ"
                           "ĐŃÒÓÔŐÖŚŰÙÚÛÜĘȚß"
                           "àáâăäćæçèéêëìíîï"
                           "đńòóôőöśűùúûüęțÿ"},
      {"koi8-r",
       "─│┌┐└┘├┤┬┴┼▀▄█▌▐"
       "░▒▓⌠■∙√≈≤≥\u00A0⌡°²·÷"
       "═║╒ё╓╔╕╖╗╘╙╚╛╜╝╞"
       "╟╠╡Ё╢╣╤╥╦╧╨╩╪╫╬©"
       "юабцдефгхийклмно"
       "пярстужвьызшэщчъ"
       "ЮАБЦДЕФГХИЙКЛМНО"
       "ПЯРСТУЖВЬЫЗШЭЩЧЪ"},
      {"koi8-u",
       "─│┌┐└┘├┤┬┴┼▀▄█▌▐"
       "░▒▓⌠■∙√≈≤≥\u00A0⌡°²·÷"
       "═║╒ёє╔ії╗╘╙╚╛ґў╞"
       "╟╠╡ЁЄ╣ІЇ╦╧╨╩╪ҐЎ©"
       "юабцдефгхийклмно"
       "пярстужвьызшэщчъ"
       "ЮАБЦДЕФГХИЙКЛМНО"
       "ПЯРСТУЖВЬЫЗШЭЩЧЪ"},
      {"macintosh",
       "ÄÅÇÉÑÖÜáàâäãåçéè"
       "êëíìîïñóòôöõúùûü"
       "†°¢£§•¶ß®©™´¨≠ÆØ"
       "∞±≤≥¥µ∂∑∏π∫ªºΩæø"
       "¿¡¬√ƒ≈∆«»…\u00A0ÀÃÕŒœ"
       "–—“”‘’÷◊ÿŸ⁄€‹›ﬁﬂ"
       "‡·‚„‰ÂÊÁËÈÍÎÏÌÓÔ"
       "\uF8FFÒÚÛÙıˆ˜¯˘˙˚¸˝˛ˇ"},
      {"windows-874",
       "€\u0081\u0082\u0083\u0084…\u0086\u0087\u0088\u0089\u008A\u008B\u008C\u008D\u008E\u008F"
       "\u0090‘’“”•–—\u0098\u0099\u009A\u009B\u009C\u009D\u009E\u009F"
       "\u00A0กขฃคฅฆงจฉชซฌญฎฏ"
       "ฐฑฒณดตถทธนบปผฝพฟ"
       "ภมยรฤลฦวศษสหฬอฮฯ"
       "ะ\u0E31าำ\u0E34\u0E35\u0E36\u0E37\u0E38\u0E39\u0E3A\uFFFD\uFFFD\uFFFD\uFFFD฿"
       "เแโใไๅๆ\u0E47\u0E48\u0E49\u0E4A\u0E4B\u0E4C\u0E4D\u0E4E๏"
       "๐๑๒๓๔๕๖๗๘๙๚๛\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"windows-1250",
       "€\u0081‚\u0083„…†‡\u0088‰Š‹ŚŤŽŹ"
       "\u0090‘’“”•–—\u0098™š›śťžź"
       "\u00A0ˇ˘Ł¤Ą¦§¨©Ş«¬\u00AD®Ż"
       "°±˛ł´µ¶·¸ąş»Ľ˝ľż"
       "ŔÁÂĂÄĹĆÇČÉĘËĚÍÎĎ"
       "ĐŃŇÓÔŐÖ×ŘŮÚŰÜÝŢß"
       "ŕáâăäĺćçčéęëěíîď"
       "đńňóôőö÷řůúűüýţ˙"},
      {"windows-1251",
       "ЂЃ‚ѓ„…†‡€‰Љ‹ЊЌЋЏ"
       "ђ‘’“”•–—\u0098™љ›њќћџ"
       "\u00A0ЎўЈ¤Ґ¦§Ё©Є«¬\u00AD®Ї"
       "°±Ііґµ¶·ё№є»јЅѕї"
       "АБВГДЕЖЗИЙКЛМНОП"
       "РСТУФХЦЧШЩЪЫЬЭЮЯ"
       "абвгдежзийклмноп"
       "рстуфхцчшщъыьэюя"},
      {"windows-1252",
       "€\u0081‚ƒ„…†‡ˆ‰Š‹Œ\u008DŽ\u008F"
       "\u0090‘’“”•–—˜™š›œ\u009DžŸ"
       "\u00A0¡¢£¤¥¦§¨©ª«¬\u00AD®¯"
       "°±²³´µ¶·¸¹º»¼½¾¿"
       "ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏ"
       "ÐÑÒÓÔÕÖ×ØÙÚÛÜÝÞß"
       "àáâãäåæçèéêëìíîï"
       "ðñòóôõö÷øùúûüýþÿ"},
      {"windows-1253",
       "€\u0081‚ƒ„…†‡\u0088‰\u008A‹\u008C\u008D\u008E\u008F"
       "\u0090‘’“”•–—\u0098™\u009A›\u009C\u009D\u009E\u009F"
       "\u00A0΅Ά£¤¥¦§¨©\uFFFD«¬\u00AD®―"
       "°±²³΄µ¶·ΈΉΊ»Ό½ΎΏ"
       "ΐΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟ"
       "ΠΡ\uFFFDΣΤΥΦΧΨΩΪΫάέήί"
       "ΰαβγδεζηθικλμνξο"
       "πρςστυφχψωϊϋόύώ\uFFFD"},
      {"windows-1254",
       "€\u0081‚ƒ„…†‡ˆ‰Š‹Œ\u008D\u008E\u008F"
       "\u0090‘’“”•–—˜™š›œ\u009D\u009EŸ"
       "\u00A0¡¢£¤¥¦§¨©ª«¬\u00AD®¯"
       "°±²³´µ¶·¸¹º»¼½¾¿"
       "ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏ"
       "ĞÑÒÓÔÕÖ×ØÙÚÛÜİŞß"
       "àáâãäåæçèéêëìíîï"
       "ğñòóôõö÷øùúûüışÿ"},
      {"windows-1255",
       "€\u0081‚ƒ„…†‡ˆ‰\u008A‹\u008C\u008D\u008E\u008F"
       "\u0090‘’“”•–—˜™\u009A›\u009C\u009D\u009E\u009F"
       "\u00A0¡¢£₪¥¦§¨©×«¬\u00AD®¯"
       "°±²³´µ¶·¸¹÷»¼½¾¿"
       "\u05B0\u05B1\u05B2\u05B3\u05B4\u05B5\u05B6\u05B7\u05B8\u05B9\u05BA\u05BB\u05BC\u05BD־\u05BF"
       "׀\u05C1\u05C2׃װױײ׳״\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"
       "אבגדהוזחטיךכלםמן"
       "נסעףפץצקרשת\uFFFD\uFFFD\u200E\u200F\uFFFD"},
      {"windows-1256",
       "€پ‚ƒ„…†‡ˆ‰ٹ‹Œچژڈ"
       "گ‘’“”•–—ک™ڑ›œ\u200C\u200Dں"
       "\u00A0،¢£¤¥¦§¨©ھ«¬\u00AD®¯"
       "°±²³´µ¶·¸¹؛»¼½¾؟"
       "ہءآأؤإئابةتثجحخد"
       "ذرزسشصض×طظعغـفقك"
       "àلâمنهوçèéêëىيîï"
       "\u064B\u064C\u064D\u064Eô\u064F\u0650÷\u0651ù\u0652ûü\u200E\u200Fے"},
      {"windows-1257",
       "€\u0081‚\u0083„…†‡\u0088‰\u008A‹\u008C¨ˇ¸"
       "\u0090‘’“”•–—\u0098™\u009A›\u009C¯˛\u009F"
       "\u00A0\uFFFD¢£¤\uFFFD¦§Ø©Ŗ«¬\u00AD®Æ"
       "°±²³´µ¶·ø¹ŗ»¼½¾æ"
       "ĄĮĀĆÄÅĘĒČÉŹĖĢĶĪĻ"
       "ŠŃŅÓŌÕÖ×ŲŁŚŪÜŻŽß"
       "ąįāćäåęēčéźėģķīļ"
       "šńņóōõö÷ųłśūüżž˙"},
      {"windows-1258",
       "€\u0081‚ƒ„…†‡ˆ‰\u008A‹Œ\u008D\u008E\u008F"
       "\u0090‘’“”•–—˜™\u009A›œ\u009D\u009EŸ"
       "\u00A0¡¢£¤¥¦§¨©ª«¬\u00AD®¯"
       "°±²³´µ¶·¸¹º»¼½¾¿"
       "ÀÁÂĂÄÅÆÇÈÉÊË\u0300ÍÎÏ"
       "ĐÑ\u0309ÓÔƠÖ×ØÙÚÛÜƯ\u0303ß"
       "àáâăäåæçèéêë\u0301íîï"
       "đñ\u0323óôơö÷øùúûüư₫ÿ"},
      {"x-mac-cyrillic",
       "АБВГДЕЖЗИЙКЛМНОП"
       "РСТУФХЦЧШЩЪЫЬЭЮЯ"
       "†°Ґ£§•¶І®©™Ђђ≠Ѓѓ"
       "∞±≤≥іµґЈЄєЇїЉљЊњ"
       "јЅ¬√ƒ≈∆«»…\u00A0ЋћЌќѕ"
       "–—“”‘’÷„ЎўЏџ№Ёёя"
       "абвгдежзийклмноп"
       "рстуфхцчшщъыьэю€"},
  };
  // Holds the bytes 0x00 to 0x7F, NUL included. Appending a char to a std::string keeps an
  // embedded zero, and the string's size, not a terminator, gives the length that is passed on.
  std::string ascii, upper;
  for (int byte = 0; byte < 0x80; ++byte) ascii += static_cast<char>(byte);
  // The conversion from int to char keeps the low eight bits, so upper holds the 128 bytes 0x80 to
  // 0xFF in order whether char is signed or not.
  for (int byte = 0x80; byte < 0x100; ++byte) upper += static_cast<char>(byte);
  for (const SingleByte& c : cases) {
    // Puts the encoding's label on every failure in this iteration, since the three checks below
    // share the same expressions.
    SCOPED_TRACE(c.label);
    // The checks run on ASCII alone, on the upper half alone, and then on the two joined.
    EXPECT_EQ(decode(c.label, ascii), ascii);
    EXPECT_EQ(decode(c.label, upper), c.upper_half);
    // The joined check requires the output to be exactly the two results concatenated, so a byte's
    // text may not depend on the bytes before it.
    EXPECT_EQ(decode(c.label, ascii + upper), ascii + c.upper_half);
  }
}

// A label, the input bytes and the expected UTF-8 text. The inputs are std::string literals (the s
// suffix), so zero bytes inside them, as in the UTF-16 cases, are kept rather than ending the
// string.
struct Case {
  std::string label, bytes, text;
};

// The multi-byte decoders: the first and last of their lead and trail ranges, the tables'
// special pointers, sequences cut off by the end, and errors followed by ASCII (given back).
TEST(TextDecoders, MultiByteEncodings) {
  // A literal is split where a hex digit follows a \x escape, as in "a\x81\x30" "A": a \x escape
  // takes every hex digit after it, so "\x30A" would be one escape. In the expected texts, a
  // failed sequence does not consume an ASCII trail byte but reads it again, so gb18030 81 7F
  // gives U+FFFD and then 0x7F. A non-ASCII trail, as in A1 FF, is swallowed into the single
  // U+FFFD. Input cut off by its end gives one U+FFFD.
  const Case cases[] = {
      {"gb18030", "\x81\x40"s, "丂"},
      {"gb18030", "\xfe\xfe"s, "\uE4C5"},
      {"gb18030", "\xa1\xa1"s, "\u3000"},
      {"gb18030", "\xa2\xe3"s, "€"},
      {"gb18030", "\x80"s, "€"},
      {"gb18030", "\xff"s, "\uFFFD"},
      {"gb18030", "\x81\x7f"s, "\uFFFD\x7f"},
      {"gb18030", "\x81\x20"s, "\uFFFD "},
      {"gb18030", "\xa1\xff"s, "\uFFFD"},
      {"gb18030", "\x81\x30\x81\x30"s, "\u0080"},
      {"gb18030", "\x84\x31\xa4\x39"s, "\uFFFF"},
      {"gb18030", "\x81\x35\xf4\x37"s, "\uE7C7"},
      {"gb18030", "\x84\x31\xa5\x30"s, "\uFFFD"},
      {"gb18030", "\x90\x30\x81\x30"s, "𐀀"},
      {"gb18030", "\xe3\x32\x9a\x35"s, "\U0010FFFF"},
      {"gb18030", "\xe3\x32\x9a\x36"s, "\uFFFD"},
      {"gb18030", "\xfe\x39\xfe\x39"s, "\uFFFD"},
      {"gb18030", "\x81"s, "\uFFFD"},
      {"gb18030", "\x81\x30"s, "\uFFFD"},
      {"gb18030", "\x81\x30\x81"s, "\uFFFD"},
      {"gb18030",
       "a\x81\x30"
       "A"s,
       "a\uFFFD0A"},
      {"gb18030",
       "\x81\x30\x81"
       "A"s,
       "\uFFFD0丄"},
      {"gb18030", "\x81\x30\xff\x30"s, "\uFFFD0\uFFFD0"},
      {"gb18030", "\xfe\x51"s, "\uE816"},
      // The packaged tables predate the standard's move to GB18030-2022 (see the README).
      {"gb18030", "\xa6\xd9"s, "\uE78D"},
      {"gbk", "\x81\x40"s, "丂"},
      {"gbk", "\x80"s, "€"},
      {"gbk", "\x81\x30\x81\x30"s, "\u0080"},
      {"big5", "\xa4\x40"s, "一"},
      {"big5", "\xf9\xfe"s, "￭"},
      {"big5", "\xa1\x45"s, "‧"},
      // Four pointers stand for a letter and a combining mark (Chromium gives others).
      {"big5", "\x88\x62"s, "\u00CA\u0304"},
      {"big5", "\x88\x64"s, "\u00CA\u030C"},
      {"big5", "\x88\xa3"s, "\u00EA\u0304"},
      {"big5", "\x88\xa5"s, "\u00EA\u030C"},
      {"big5", "\x87\x40"s, "䏰"},
      {"big5", "\x88\x45"s, "𠄌"},
      {"big5", "\xfe\xfe"s, "秔"},
      {"big5", "\x81\x40\x41\x42"s, "\uFFFD@AB"},
      {"big5", "\x80"s, "\uFFFD"},
      {"big5", "\xff"s, "\uFFFD"},
      {"big5", "\xa4"s, "\uFFFD"},
      {"big5", "a\xa4"s, "a\uFFFD"},
      {"big5", "\xa4\x7f"s, "\uFFFD\x7f"},
      {"big5",
       "\xa4\xa0"
       "b"s,
       "\uFFFDb"},
      {"big5", "\xa4\x30"s, "\uFFFD0"},
      {"euc-jp", "\xa4\xa2"s, "あ"},
      {"euc-jp", "\xb0\xa1"s, "亜"},
      {"euc-jp", "\xad\xa1"s, "①"},
      {"euc-jp", "\xfc\xfe"s, "＂"},
      {"euc-jp", "\x8e\xa1"s, "｡"},
      {"euc-jp", "\x8e\xdf"s, "ﾟ"},
      {"euc-jp", "\x8e\xe0"s, "\uFFFD"},
      {"euc-jp", "\x8e\x41"s, "\uFFFDA"},
      {"euc-jp", "\x8f\xb0\xa1"s, "丂"},
      {"euc-jp", "\x8f\xa2\xaf"s, "˘"},
      {"euc-jp", "\x8f\xed\xe3"s, "龥"},
      {"euc-jp", "\x8f\xa1\xa1"s, "\uFFFD"},
      {"euc-jp", "\x8f\x41"s, "\uFFFDA"},
      {"euc-jp", "\x8f\xb0\x41"s, "\uFFFDA"},
      // After a failed JIS X 0212 sequence the next pair is JIS X 0208 again (not in Chromium).
      {"euc-jp", "\x8f\xcb\x63\xcb\xae"s, "\uFFFDc\u90A6"},
      {"euc-jp", "\x8f\xb0\xff"s, "\uFFFD"},
      {"euc-jp", "\xa4\x41"s, "\uFFFDA"},
      {"euc-jp", "\x80"s, "\uFFFD"},
      {"euc-jp", "\xff"s, "\uFFFD"},
      {"euc-jp", "\xa4"s, "\uFFFD"},
      {"euc-jp", "\x8f\xb0"s, "\uFFFD"},
      {"iso-2022-jp", "a\x1b$B$\""s, "aあ"},
      {"iso-2022-jp", "\x1b$B$\"\x1b(Bb"s, "あb"},
      {"iso-2022-jp", "\x1b$@$\""s, "あ"},
      {"iso-2022-jp", "\x1b(J\\~a"s, "¥‾a"},
      {"iso-2022-jp", "\x1b(I!_"s, "｡ﾟ"},
      {"iso-2022-jp", "\x1b(I`"s, "\uFFFD"},
      {"iso-2022-jp", "\x1b(B\x1b(Ba"s, "\uFFFDa"},
      {"iso-2022-jp", "\x1b$B\x1b(Ba"s, "\uFFFDa"},
      {"iso-2022-jp", "\x1b$B$"s, "\uFFFD"},
      {"iso-2022-jp", "\x1b$B$\x1b(Ba"s, "\uFFFDa"},
      {"iso-2022-jp", "\x1b$B$\n"s, "\uFFFD"},
      {"iso-2022-jp", "\x1b$B\x7f"s, "\uFFFD"},
      {"iso-2022-jp", "\x1b"s, "\uFFFD"},
      {"iso-2022-jp", "\x1b$"s, "\uFFFD$"},
      {"iso-2022-jp", "\x1b$A"s, "\uFFFD$A"},
      {"iso-2022-jp", "\x1b$(D"s, "\uFFFD$(D"},
      {"iso-2022-jp",
       "a\x1b"
       "b"s,
       "a\uFFFDb"},
      {"iso-2022-jp", "\x0e\x0f"s, "\uFFFD\uFFFD"},
      {"iso-2022-jp", "\x80"s, "\uFFFD"},
      // A failed escape gives back its second byte, read again in the state before it
      // (Chromium reads it otherwise).
      {"iso-2022-jp", "\x1b(I\x1b("s, "\uFFFD\uFF68"},
      {"iso-2022-jp", "\x1b(I\x1b(a"s, "\uFFFD\uFF68\uFFFD"},
      {"iso-2022-jp", "\x1b$B\x1b$"s, "\uFFFD\uFFFD"},
      {"iso-2022-jp", "\x1b$B\x1b$a"s, "\uFFFD\u3081"},
      {"shift_jis", "\x82\xa0"s, "あ"},
      {"shift_jis", "\x81\x40"s, "\u3000"},
      {"shift_jis", "\x87\x40"s, "①"},
      {"shift_jis", "\xea\xa4"s, "熙"},
      {"shift_jis", "\xfa\x40"s, "ⅰ"},
      {"shift_jis", "\xfc\x4b"s, "黑"},
      {"shift_jis", "\xf0\x40"s, "\uE000"},
      {"shift_jis", "\xf9\xfc"s, "\uE757"},
      {"shift_jis", "\x80"s, "\u0080"},
      {"shift_jis", "\xa0"s, "\uFFFD"},
      {"shift_jis", "\xa1"s, "｡"},
      {"shift_jis", "\xdf"s, "ﾟ"},
      {"shift_jis", "\xfd"s, "\uFFFD"},
      {"shift_jis", "\x82"s, "\uFFFD"},
      {"shift_jis", "\x82\x20"s, "\uFFFD "},
      {"shift_jis", "\x82\x7f"s, "\uFFFD\x7f"},
      {"shift_jis", "\x82\xfd"s, "\uFFFD"},
      {"shift_jis", "\x82\x39"s, "\uFFFD9"},
      {"euc-kr", "\xb0\xa1"s, "가"},
      {"euc-kr", "\x81\x41"s, "갂"},
      {"euc-kr", "\xc8\xfe"s, "힝"},
      {"euc-kr", "\xfe\xfe"s, "\uFFFD"},
      {"euc-kr", "\xa2\xe6"s, "€"},
      {"euc-kr", "\xa2\xe8\n\x41"s, "\uFFFD\nA"},
      {"euc-kr", "\x81\x40"s, "\uFFFD@"},
      {"euc-kr", "\xb0\x7f"s, "\uFFFD\x7f"},
      {"euc-kr", "\x80"s, "\uFFFD"},
      {"euc-kr", "\xff"s, "\uFFFD"},
      {"euc-kr", "\xb0"s, "\uFFFD"},
      {"utf-16le", "\x3d\xd8\x00\xde"s, "😀"},
      {"utf-16le", "\x00\xdc"s, "\uFFFD"},
      {"utf-16le",
       "\x00\xd8"
       "A\x00"s,
       "\uFFFDA"},
      {"utf-16le", "\x00\xd8\x00\xd8\x00\xdc"s, "\uFFFD𐀀"},
      {"utf-16le", "\x00\xd8"s, "\uFFFD"},
      {"utf-16le",
       "\x00\xd8"
       "A"s,
       "\uFFFD"},
      {"utf-16le", "A"s, "\uFFFD"},
      {"utf-16be", "\xd8\x3d\xde\x00"s, "😀"},
      {"utf-16be", "\xdc\x00"s, "\uFFFD"},
      {"utf-16be",
       "\xd8\x00\x00"
       "A"s,
       "\uFFFDA"},
      {"utf-16be", "\x00"s, "\uFFFD"},
  };
  // EXPECT_EQ does not stop the loop, so every case runs and reports even after an earlier
  // failure.
  for (const Case& c : cases) {
    // Labels repeat across many cases, so the trace adds the input bytes as PrintToString renders
    // them, with non-printable bytes escaped, to tell a failing case apart.
    SCOPED_TRACE(c.label + " | " + ::testing::PrintToString(c.bytes));
    EXPECT_EQ(decode(c.label, c.bytes), c.text);
  }
}

// decode_text decodes exactly the bytes given. It neither detects nor removes a byte order mark at
// the start, unlike decode_body_text, whose tests expect the mark to select the encoding and
// disappear.
TEST(TextDecoders, KeepAByteOrderMarkThatTheCallerLeftIn) {
  // The three UTF-8 mark bytes come back as the same three bytes, which are U+FEFF in UTF-8.
  EXPECT_EQ(decode("utf-8",
                   "\xef\xbb\xbf"
                   "a"),
            "\xef\xbb\xbf"
            "a");
  // In UTF-16LE the bytes FF FE read as the code unit 0xFEFF and are kept as U+FEFF. The single
  // byte 'a' left over is an odd last byte, so it gives one U+FFFD rather than being dropped.
  EXPECT_EQ(decode("utf-16le",
                   "\xff\xfe"
                   "a"),
            "\uFEFF\uFFFD");
}

}  // namespace
}  // namespace ambrook
