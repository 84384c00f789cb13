// Helpers of the reader's tests: temporary recordings, captured log lines,
// and small recordings built with the project's recording writer.  The
// helpers that open a file object are in file/tests/test_support.h.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "qvr.h"
#include "qvr_writer.h"

namespace qvr {

namespace coretest {

using Bytes = std::vector<std::uint8_t>;

// Collects every line the library logs while it lives.
class LogCapture {
 public:
  LogCapture() {
    lines().clear();
    qvr_set_log_function(&LogCapture::sink);
  }
  ~LogCapture() { qvr_set_log_function(nullptr); }
  static std::vector<std::string>& lines() {
    static std::vector<std::string> captured;
    return captured;
  }
  static std::string all() {
    std::string s;
    for (const auto& l : lines()) s += l;
    return s;
  }
  static bool has(const std::string& line) {
    for (const auto& l : lines())
      if (l == line) return true;
    return false;
  }

 private:
  static void sink(char* line) { lines().emplace_back(line); }
};

// A file in the temporary directory, removed when the object goes.
class TempFile {
 public:
  TempFile() {
    static int counter = 0;
    path_ = ::testing::TempDir() + "core_" + std::to_string(::getpid()) + "_" +
            std::to_string(counter++) + ".qvr";
  }
  explicit TempFile(const Bytes& bytes) : TempFile() { write(bytes); }
  ~TempFile() { std::remove(path_.c_str()); }
  void write(const Bytes& bytes) const {
    ASSERT_TRUE(qvrw::write_bytes(path_, bytes));
  }
  const std::string& path() const { return path_; }
  const char* c_str() const { return path_.c_str(); }

 private:
  std::string path_;
};

// A plain Vorsan MX recording header (revision 4) ready for items.
inline qvrw::QvrWriter mxWriter(bool compressed = false) {
  qvrw::QvrWriter w;
  w.first_line(qvrw::FileKind::Vorsan5200, compressed);
  w.preamble_line("DATE: Mon Jan 5 10:00:00 2026");
  w.preamble_line("VERSION: VORSAN MX 4");
  return w;
}

// A binocular gaze sample at `time`.
inline FSAMPLE gazeSample(std::uint32_t time, float x = 100.0f,
                          float y = 200.0f) {
  FSAMPLE s = qvrw::blank_sample(time, qvrw::kDefaultSampleContent);
  for (int e = 0; e < 2; ++e) {
    s.gx[e] = x + e;
    s.gy[e] = y + e;
    s.pa[e] = 800.0f;
  }
  s.rx = s.ry = 30.0f;
  s.errors = 0;
  s.input = 0;
  s.buttons = 0;
  return s;
}

// Block settings of a start at `time` (record type 3 writes both starts).
inline qvrw::BlockSettings block(std::uint32_t time, float rate = 1000.0f,
                                 std::uint8_t recordType = 3) {
  qvrw::BlockSettings b;
  b.time = time;
  b.sample_rate = rate;
  b.record_type = recordType;
  return b;
}

// A sample stored with its full 32-bit time.
inline qvrw::SampleExtras absoluteTime() {
  qvrw::SampleExtras x;
  x.time = qvrw::TimeCoding::Absolute;
  return x;
}

// The bytes that a compressed item stream `z` has always read as: inflated
// 16 KB of input at a time, in calls of 16 KB of output, a failing call
// giving nothing.  Where a damaged stream ends depends on these steps.
inline Bytes inflatedInSteps(const Bytes& z) {
  Bytes out;
  z_stream strm{};
  EXPECT_EQ(inflateInit(&strm), Z_OK);
  unsigned char buf[16384];
  int ret = Z_OK;
  for (size_t at = 0; ret != Z_STREAM_END && at < z.size();) {
    strm.next_in = const_cast<Bytef*>(z.data() + at);
    strm.avail_in = static_cast<uInt>(std::min<size_t>(16384, z.size() - at));
    at += strm.avail_in;
    do {
      strm.next_out = buf;
      strm.avail_out = sizeof buf;
      ret = inflate(&strm, Z_NO_FLUSH);
      if (ret == Z_NEED_DICT || ret == Z_DATA_ERROR || ret == Z_STREAM_ERROR) {
        inflateEnd(&strm);
        return out;
      }
      out.insert(out.end(), buf, buf + sizeof buf - strm.avail_out);
    } while (strm.avail_out == 0 && ret != Z_STREAM_END);
  }
  inflateEnd(&strm);
  return out;
}

// Big-endian byte table builder for hand-made records.
struct Be {
  Bytes b;
  Be& u8(int v) {
    b.push_back(static_cast<std::uint8_t>(v));
    return *this;
  }
  Be& w(int v) { return u8((v >> 8) & 0xFF).u8(v & 0xFF); }
  Be& l(std::uint32_t v) { return w(static_cast<int>(v >> 16)).w(v & 0xFFFF); }
  Be& str(const std::string& s) {
    for (char c : s) u8(static_cast<unsigned char>(c));
    return *this;
  }
  Be& bytes(const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
    return *this;
  }
};

}  // namespace coretest

}  // namespace qvr
