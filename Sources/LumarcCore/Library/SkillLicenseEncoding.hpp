#pragma once

// Licence files are written by hand on every system: besides UTF-8 they come as UTF-16 (a Windows editor's
// "Unicode", with or without a byte-order mark) and in a single-byte Western encoding. The licence judgement
// reads them all as UTF-8.
//
//   detectLicenceTextEncoding  the encoding of a text by its first bytes: a byte-order mark; else UTF-16
//   where
//                              every other byte of mostly ASCII text is zero; else UTF-8 where the bytes are
//                              valid UTF-8 (a sequence cut at the end of `head` counts as valid); else
//                              Windows-1252, the superset of Latin-1 that such files are really written in
//                              (bytes it leaves undefined read as Latin-1);
//   LicenceTextDecoder         turns the pieces of a text, in order, into UTF-8: a character cut between two
//                              pieces is completed by the next, a byte-order mark at the start is dropped,
//                              and what is ill-formed becomes U+FFFD, so that its output is always valid
//                              UTF-8.
//
// Nothing here throws but std::bad_alloc.

#include <string>
#include <string_view>

namespace lumarc {

enum class LicenceTextEncoding { utf8, utf16LittleEndian, utf16BigEndian, windows1252 };

LicenceTextEncoding detectLicenceTextEncoding(std::string_view head);

class LicenceTextDecoder {
 public:
  explicit LicenceTextDecoder(LicenceTextEncoding encoding) : encoding_(encoding) {}

  // The UTF-8 of the complete characters `piece` ends, after what earlier pieces left unfinished.
  std::string decode(std::string_view piece);
  // What is left unfinished at the end of the text, as U+FFFD; nothing when the text ended whole.
  std::string finish();

 private:
  std::string decodeUtf16(std::string_view bytes);

  LicenceTextEncoding encoding_;
  std::string pending_;  // bytes of a character the next piece completes
  char16_t highSurrogate_ = 0;
  bool started_ = false;
};

// The whole of `bytes` as UTF-8, in the encoding detectLicenceTextEncoding finds.
std::string licenceTextAsUtf8(std::string_view bytes);

}  // namespace lumarc
