#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace redactor {

namespace {

// The folder part of a name, with its final "/"; empty for a bare name.
std::string folderOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// The permissions open() gives a new file: 0666 less the process's mask.
mode_t newFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

OutputFile::OutputFile(std::string name)
    : name_(std::move(name)),
      temporary_(folderOf(name_) + ".qvrredact-XXXXXX") {
  // The file and its registration come into being together: a signal in
  // between would leave the file behind.
  SignalsHeld held;
  fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
  if (fd_ < 0) throw failure(errno);
  int error = guard_.set(temporary_);
  if (error == 0 && ::fchmod(fd_, newFileMode()) != 0) error = errno;
  if (error != 0) {
    ::close(fd_);
    ::unlink(temporary_.c_str());
    guard_.clear();
    fd_ = -1;
    throw failure(error);
  }
}

OutputFile::~OutputFile() {
  SignalsHeld held;
  if (fd_ >= 0) ::close(fd_);
  if (!finished_) ::unlink(temporary_.c_str());
  guard_.clear();
}

int OutputFile::write(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t put = ::write(fd_, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return 0;
}

void OutputFile::finish() {
  SignalsHeld held;
  // Some file systems report a failed write only when the file is closed.
  const int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0) throw failure(errno);
  if (::rename(temporary_.c_str(), name_.c_str()) != 0) throw failure(errno);
  finished_ = true;
  guard_.clear();
}

WriteFailure OutputFile::failure(int error) const {
  return WriteFailure("Cannot write " + name_ + ": " + std::strerror(error));
}

}  // namespace redactor
