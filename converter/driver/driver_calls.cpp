#include "driver_calls.h"

DriverCalls driver_calls;
