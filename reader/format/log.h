// The library's log: print_log (declared in qvr.h) formats a line and hands
// it to the sink the client set, or to standard output.  The few lines that
// the library writes to the console instead (decoding and scan reports) go
// through printConsole, to the console sink or to standard output.
#pragma once

namespace qvr {

// Sets the sink of print_log; null restores standard output.
void setLogFunction(void (*sink)(char* line));

// Sets the console sink and the context it is called with; a null sink
// restores standard output.  Once this returns, no line goes to the sink
// it replaced.
void setConsoleFunction(void (*sink)(const char* line, void* context),
                        void* context);

// Formats like printf and hands the text to the console sink, or writes it
// to standard output as printf would.
void printConsole(const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

}  // namespace qvr
