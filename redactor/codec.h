// Text codecs by name, between the bytes of a recording and the redactor's
// text (UTF-8).  Conversion is strict: bytes that the codec cannot decode
// and text that it cannot encode stop with CodecError, never a substitute.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace redactor {

class CodecError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Codec {
 public:
  // Throws CodecError("unknown codec: <name>") for a name that no converter
  // has.  Names are matched as converter names and aliases, ignoring case
  // and punctuation ("utf-8", "UTF8", "utf_16", "cp1252", "ascii", ...).
  explicit Codec(const std::string& name);
  ~Codec();
  Codec(Codec&&) noexcept;
  Codec& operator=(Codec&&) noexcept;

  static bool exists(const std::string& name);

  const std::string& name() const { return name_; }

  // Bytes to UTF-8 text.  For utf-16 and utf-32 a leading byte-order mark
  // chooses the byte order and is not part of the text; without one the
  // bytes are read little-endian.  Throws CodecError on bytes that the
  // codec cannot decode (a cut-off sequence included).
  std::string decode(std::string_view bytes) const;

  // UTF-8 text to bytes.  `original` is the unredacted bytes that the text
  // replaces: for utf-16 and utf-32 the result carries a byte-order mark,
  // in the same byte order, only when `original` began with one.  Throws
  // CodecError on text the codec cannot encode.
  std::string encode(std::string_view text,
                     std::string_view original = {}) const;

 private:
  struct Impl;
  std::string name_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace redactor
