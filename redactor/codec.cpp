#include "codec.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <vector>

namespace redactor {
namespace {

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// Opens a converter that stops at the first byte it cannot decode and the
// first character it cannot encode, instead of writing a substitute.
ConverterPtr openStrict(const char* name) {
  UErrorCode status = U_ZERO_ERROR;
  ConverterPtr conv(ucnv_open(name, &status));
  if (U_FAILURE(status) || !conv) return nullptr;
  ucnv_setToUCallBack(conv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr,
                      nullptr, &status);
  ucnv_setFromUCallBack(conv.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr,
                        nullptr, &status);
  if (U_FAILURE(status)) return nullptr;
  return conv;
}

// Windows code page 1252 leaves five bytes undefined; the converter maps
// them to the C1 control characters of the same value, which would let
// undefined bytes pass as text.  They are neither decoded nor encoded.
bool isCp1252Undefined(unsigned value) {
  return value == 0x81 || value == 0x8D || value == 0x8F || value == 0x90 ||
         value == 0x9D;
}

std::string describe(UErrorCode status) {
  switch (status) {
    case U_TRUNCATED_CHAR_FOUND:
      return "incomplete character";
    case U_ILLEGAL_CHAR_FOUND:
    case U_INVALID_CHAR_FOUND:
      return "invalid character";
    default:
      return u_errorName(status);
  }
}

}  // namespace

struct Codec::Impl {
  ConverterPtr conv;       // the named converter
  bool bomFamily = false;  // utf-16 / utf-32: byte-order mark rule
  bool cp1252 = false;
  ConverterPtr little, big;  // bomFamily: the two byte orders
  std::string littleBom, bigBom;
  mutable std::vector<UChar> units;  // reused between conversions

  std::string decodeWith(UConverter* c, std::string_view bytes,
                         const std::string& codec) const;
  std::string encodeWith(UConverter* c, std::string_view text,
                         const std::string& codec) const;
};

Codec::Codec(const std::string& name) : name_(name), impl_(new Impl) {
  if (name.empty() || name.find('\0') != std::string::npos)
    throw CodecError("unknown codec: " + name);
  impl_->conv = openStrict(name.c_str());
  if (!impl_->conv) throw CodecError("unknown codec: " + name);
  UErrorCode status = U_ZERO_ERROR;
  const std::string canonical = ucnv_getName(impl_->conv.get(), &status);
  impl_->cp1252 = canonical == "ibm-5348_P100-1997";
  // The converters "UTF-16" and "UTF-32" read and write a byte-order mark.
  // Its handling is done here, so that redacted text carries a mark only
  // where the original bytes had one, in the same byte order.
  for (const char* family : {"UTF-16", "UTF-32"}) {
    if (canonical != family) continue;
    const std::string f = family;
    impl_->bomFamily = true;
    impl_->little = openStrict((f + "LE").c_str());
    impl_->big = openStrict((f + "BE").c_str());
    if (!impl_->little || !impl_->big)
      throw CodecError("unknown codec: " + name);
    impl_->littleBom = f == "UTF-16" ? std::string("\xFF\xFE", 2)
                                     : std::string("\xFF\xFE\0\0", 4);
    impl_->bigBom = f == "UTF-16" ? std::string("\xFE\xFF", 2)
                                  : std::string("\0\0\xFE\xFF", 4);
  }
}

Codec::~Codec() = default;
Codec::Codec(Codec&&) noexcept = default;
Codec& Codec::operator=(Codec&&) noexcept = default;

bool Codec::exists(const std::string& name) {
  try {
    Codec probe(name);
    return true;
  } catch (const CodecError&) {
    return false;
  }
}

std::string Codec::Impl::decodeWith(UConverter* c, std::string_view bytes,
                                    const std::string& codec) const {
  if (bytes.empty()) return {};
  // Most codecs yield at most one UTF-16 unit per byte.
  units.resize(bytes.size() + 2);
  UErrorCode status = U_ZERO_ERROR;
  int32_t n =
      ucnv_toUChars(c, units.data(), static_cast<int32_t>(units.size()),
                    bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {  // a code page of wide mappings
    units.resize(static_cast<std::size_t>(n) + 1);
    status = U_ZERO_ERROR;
    n = ucnv_toUChars(c, units.data(), static_cast<int32_t>(units.size()),
                      bytes.data(), static_cast<int32_t>(bytes.size()),
                      &status);
  }
  if (U_FAILURE(status))
    throw CodecError("'" + codec +
                     "' codec can't decode bytes: " + describe(status));
  std::string text;
  int32_t length = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8(nullptr, 0, &length, units.data(), n, &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
    throw CodecError("'" + codec +
                     "' codec can't decode bytes: " + describe(status));
  text.resize(static_cast<std::size_t>(length));
  status = U_ZERO_ERROR;
  u_strToUTF8(text.data(), length, nullptr, units.data(), n, &status);
  if (U_FAILURE(status))
    throw CodecError("'" + codec +
                     "' codec can't decode bytes: " + describe(status));
  return text;
}

std::string Codec::Impl::encodeWith(UConverter* c, std::string_view text,
                                    const std::string& codec) const {
  if (text.empty()) return {};
  units.resize(text.size() + 1);
  int32_t n = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8(units.data(), static_cast<int32_t>(units.size()), &n,
                text.data(), static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status))
    throw CodecError("'" + codec +
                     "' codec can't encode text: " + describe(status));
  if (cp1252 && std::any_of(units.begin(), units.begin() + n,
                            [](UChar u) { return isCp1252Undefined(u); }))
    throw CodecError("'" + codec + "' codec can't encode text: " +
                     describe(U_INVALID_CHAR_FOUND));
  // Up to four bytes per UTF-16 unit covers every codec of interest; the
  // preflight below handles any that needs more.
  std::string bytes(static_cast<std::size_t>(n) * 4 + 8, '\0');
  status = U_ZERO_ERROR;
  int32_t written =
      ucnv_fromUChars(c, bytes.data(), static_cast<int32_t>(bytes.size()),
                      units.data(), n, &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    bytes.resize(static_cast<std::size_t>(written));
    status = U_ZERO_ERROR;
    written =
        ucnv_fromUChars(c, bytes.data(), written, units.data(), n, &status);
  }
  if (U_FAILURE(status))
    throw CodecError("'" + codec +
                     "' codec can't encode text: " + describe(status));
  bytes.resize(static_cast<std::size_t>(written));
  return bytes;
}

std::string Codec::decode(std::string_view bytes) const {
  if (impl_->cp1252 && std::any_of(bytes.begin(), bytes.end(), [](char b) {
        return isCp1252Undefined(static_cast<unsigned char>(b));
      }))
    throw CodecError("'" + name_ + "' codec can't decode bytes: " +
                     describe(U_INVALID_CHAR_FOUND));
  if (!impl_->bomFamily)
    return impl_->decodeWith(impl_->conv.get(), bytes, name_);
  if (bytes.starts_with(impl_->littleBom))
    return impl_->decodeWith(impl_->little.get(),
                             bytes.substr(impl_->littleBom.size()), name_);
  if (bytes.starts_with(impl_->bigBom))
    return impl_->decodeWith(impl_->big.get(),
                             bytes.substr(impl_->bigBom.size()), name_);
  // Without a mark the text is read in the byte order of the machines that
  // write these recordings, little-endian.
  return impl_->decodeWith(impl_->little.get(), bytes, name_);
}

std::string Codec::encode(std::string_view text,
                          std::string_view original) const {
  if (!impl_->bomFamily)
    return impl_->encodeWith(impl_->conv.get(), text, name_);
  if (original.starts_with(impl_->littleBom))
    return impl_->littleBom +
           impl_->encodeWith(impl_->little.get(), text, name_);
  if (original.starts_with(impl_->bigBom))
    return impl_->bigBom + impl_->encodeWith(impl_->big.get(), text, name_);
  return impl_->encodeWith(impl_->little.get(), text, name_);
}

}  // namespace redactor
