// The temporary .asc file and its removal on the signals that end the
// program.
//
// The file is not made with mkstemp: that makes it 0600, and it names the
// file in the same call that creates it, so a signal arriving between the
// two would find no name to remove.  Here the name is in place before the
// file exists, and the kernel applies the umask to the mode as it does for
// fopen.
#include "temporary_output.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "file_names.h"

namespace qvr2asc {

namespace {

constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGPIPE, SIGTERM, SIGXFSZ};

// The folder part of a final name, the prefix, 16 hexadecimal digits and
// the NUL.
char temp_path[kFileNameSize + sizeof kTemporaryOutputPrefix + 16];
// True while temp_path names the temporary file (or the file about to be
// created under it).  The path is written only while this is false, so a
// handler that sees it true sees the whole path, on any thread.
std::atomic<bool> armed{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// Runs on any thread, at any point: only async-signal-safe calls.  C
// linkage for a handler, kept to this file (static): a C-linkage name would
// otherwise be global, whatever namespace it is declared in.
extern "C" {
static void remove_and_end(int sig) {
  if (armed.load(std::memory_order_acquire)) unlink(temp_path);
  // SA_RESETHAND restored the default action and SA_NODEFER leaves the
  // signal unblocked, so this ends the program the way the signal would
  // have: a shell or a script sees the signal, not an exit status.
  raise(sig);
  _exit(128 + sig);
}
}  // extern "C"

void install_handlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int sig : kEndingSignals) {
    struct sigaction old {};
    // nohup, or a background job of a shell without job control.
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
      continue;
    struct sigaction sa {};
    sa.sa_handler = remove_and_end;
    sa.sa_flags = SA_RESETHAND | SA_NODEFER;
    // The other ending signals wait until this one has removed the file.
    sigemptyset(&sa.sa_mask);
    for (int other : kEndingSignals)
      if (other != sig) sigaddset(&sa.sa_mask, other);
    sigaction(sig, &sa, nullptr);
  }
}

std::uint64_t random_bits() {
  std::uint64_t bits = 0;
  if (getentropy(&bits, sizeof bits) == 0) return bits;
  // No entropy source: time and process id still differ between programs
  // running side by side, and O_EXCL catches what is left.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  static std::uint64_t counter = 0;
  return (static_cast<std::uint64_t>(now.tv_nsec) << 20) ^
         static_cast<std::uint64_t>(now.tv_sec) ^
         (static_cast<std::uint64_t>(getpid()) << 40) ^ ++counter;
}

}  // namespace

int create_temporary_output(const char* final_name) {
  install_handlers();
  discard_temporary_output();
  const char* slash = std::strrchr(final_name, '/');
  const std::size_t folder = slash != nullptr ? slash - final_name + 1 : 0;
  if (folder >= kFileNameSize) {
    errno = ENAMETOOLONG;
    return -1;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::snprintf(temp_path, sizeof temp_path, "%.*s%s%016llx",
                  static_cast<int>(folder), final_name, kTemporaryOutputPrefix,
                  static_cast<unsigned long long>(random_bits()));
    armed.store(true, std::memory_order_release);
    int fd = open(temp_path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    const int error = errno;
    armed.store(false, std::memory_order_release);
    if (error != EEXIST) {
      errno = error;
      return -1;
    }
  }
  errno = EEXIST;
  return -1;
}

bool commit_temporary_output(const char* final_name) {
  if (!armed.load(std::memory_order_acquire)) return false;
  // A signal after the rename finds nothing left under the temporary name.
  const bool renamed = std::rename(temp_path, final_name) == 0;
  if (!renamed) unlink(temp_path);
  armed.store(false, std::memory_order_release);
  return renamed;
}

void discard_temporary_output() {
  if (!armed.load(std::memory_order_acquire)) return;
  unlink(temp_path);
  armed.store(false, std::memory_order_release);
}

}  // namespace qvr2asc
