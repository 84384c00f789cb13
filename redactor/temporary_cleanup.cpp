#include "temporary_cleanup.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

namespace redactor {
namespace {

constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};

// The names live in buffers allocated before any signal can come, so that
// the handler only reads memory and calls unlink().  A redaction has at
// most two outputs under way at a time, the copy and the log.
struct Slot {
  volatile sig_atomic_t used = 0;
  char name[PATH_MAX] = {};
};
std::array<Slot, 4> slots;

sigset_t cleanupSignals() {
  sigset_t set;
  ::sigemptyset(&set);
  for (int sig : kSignals) ::sigaddset(&set, sig);
  return set;
}

// Only async-signal-safe calls: unlink, sigaction, sigprocmask, raise and
// _exit.  Dying by the signal itself tells the parent what ended the
// program, as it would without the handler.  A handler of C linkage, kept
// to this file (static): a C-linkage name would otherwise be global,
// whatever namespace it is declared in.
extern "C" {
static void removeTemporariesAndDie(int sig) {
  for (const Slot& slot : slots)
    if (slot.used) ::unlink(slot.name);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  ::sigemptyset(&fallback.sa_mask);
  ::sigaction(sig, &fallback, nullptr);
  sigset_t self;
  ::sigemptyset(&self);
  ::sigaddset(&self, sig);
  ::sigprocmask(SIG_UNBLOCK, &self, nullptr);
  ::raise(sig);
  ::_exit(128 + sig);
}
}  // extern "C"

void installHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action {};
  action.sa_handler = removeTemporariesAndDie;
  action.sa_mask = cleanupSignals();  // one cleanup at a time
  for (int sig : kSignals) {
    struct sigaction previous {};
    // A signal ignored from the start (nohup, a background job) stays
    // ignored: the caller asked for the program to survive it.
    if (::sigaction(sig, nullptr, &previous) == 0 &&
        previous.sa_handler == SIG_IGN)
      continue;
    ::sigaction(sig, &action, nullptr);
  }
}

}  // namespace

int RemovedOnSignal::set(const std::string& name) {
  clear();
  if (name.size() >= PATH_MAX) return ENAMETOOLONG;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    Slot& slot = slots[i];
    if (slot.used) continue;
    installHandlers();
    std::memcpy(slot.name, name.c_str(), name.size() + 1);
    // The name is whole before the handler may read it.
    std::atomic_signal_fence(std::memory_order_release);
    slot.used = 1;
    slot_ = static_cast<int>(i);
    return 0;
  }
  return EMFILE;
}

void RemovedOnSignal::clear() {
  if (slot_ < 0) return;
  slots[static_cast<std::size_t>(slot_)].used = 0;
  slot_ = -1;
}

SignalsHeld::SignalsHeld() {
  const sigset_t held = cleanupSignals();
  ::sigprocmask(SIG_BLOCK, &held, &previous_);
}

SignalsHeld::~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace redactor
