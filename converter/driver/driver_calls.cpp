#include "driver_calls.h"

namespace qvr2asc {

DriverCalls driver_calls;

}  // namespace qvr2asc
