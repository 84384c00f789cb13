/*
 * Builds a QVRFile straight from a caller's buffer and turns a thrown QVRException pointer or a
 * standard exception into a logged message, -1 in rv and a null result.
 */
#include "memory_open.h"

#include <exception>

#include "log.h"
#include "qvr_exception.h"
#include "qvr_file.h"

// Failures are caught and reported as qvr_open_file_ex reports them.
QVRFILE* openRecordingInMemory(const void* data, std::size_t size,
                               int consistency, int loadevents, int loadsamples,
                               CONFIG* cfg, int* rv) {
  // rv is optional; setting 0 first means success needs no further write.
  if (rv != nullptr) *rv = 0;
  try {
    return new QVRFile(static_cast<const unsigned char*>(data), size,
                       consistency, loadevents, loadsamples, cfg);
  } catch (QVRException* raw) {
    QVRExceptionGuard e(raw);
    if (rv != nullptr) *rv = -1;
    print_log("%s\n", e->getMessage());
  } catch (const std::exception& e) {
    if (rv != nullptr) *rv = -1;
    print_log("%s\n", e.what());
  }
  return nullptr;
}
