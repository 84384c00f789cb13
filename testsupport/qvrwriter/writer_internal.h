// Helpers shared by the record writers; not part of the writer's interface.
#ifndef QVR_WRITER_INTERNAL_H
#define QVR_WRITER_INTERNAL_H

#include <cstddef>
#include <cstring>

#include "qvr_records.h"

namespace qvrw::detail {

// Sets the floats of a packed record between two byte offsets to
// MISSING_VALUE, bytewise: the fields of the packed records are not aligned.
inline void fill_missing(void* record, std::size_t from, std::size_t to) {
  const float missing = MISSING_VALUE;
  for (std::size_t off = from; off + sizeof missing <= to;
       off += sizeof missing)
    std::memcpy(static_cast<char*>(record) + off, &missing, sizeof missing);
}

}  // namespace qvrw::detail

#endif  // QVR_WRITER_INTERNAL_H
