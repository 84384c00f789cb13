// The library's log: print_log (declared in qvr.h) formats a line and hands
// it to the sink the client set, or to standard output.
#pragma once

namespace qvr {

// Sets the sink of print_log; null restores standard output.
void setLogFunction(void (*sink)(char* line));

}  // namespace qvr
