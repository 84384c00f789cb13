#include "log_file.h"

#include <streambuf>
#include <vector>

namespace redactor {

// Collects the text in a block and writes it out when the block is full.
// After a failed write everything further is dropped and the error kept.
class LogFile::Buffer : public std::streambuf {
 public:
  explicit Buffer(OutputFile& file)
      : file_(file), block_(std::size_t{1} << 16) {
    setp(block_.data(), block_.data() + block_.size());
  }
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override {
    if (!drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return drain() ? 0 : -1; }

 private:
  bool drain() {
    const auto used = static_cast<std::size_t>(pptr() - pbase());
    setp(block_.data(), block_.data() + block_.size());
    if (error_ == 0) error_ = file_.write(block_.data(), used);
    return error_ == 0;
  }

  OutputFile& file_;
  std::vector<char> block_;
  int error_ = 0;
};

LogFile::LogFile(std::string name)
    : file_(std::move(name)),
      buffer_(new Buffer(file_)),
      stream_(buffer_.get()) {}

LogFile::~LogFile() = default;

void LogFile::finish() {
  stream_.flush();
  if (buffer_->error() != 0) throw file_.failure(buffer_->error());
  file_.finish();
}

}  // namespace redactor
