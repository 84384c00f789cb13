// Diagnostics shared by the whole redactor: warnings that let the run go
// on, the command-line error path, and the ways the program ends.
#pragma once

#include <iosfwd>
#include <string>

namespace redactor {

// Writes "WARNING: " + message + "\n" to the error stream.  Each distinct
// text is written at most once per run.
void warning(const std::string& message);

// The command-line error path: the usage synopsis, then
// "qvrredact: error: " + message + "\n" on the error stream; ends the
// program with status 2.
[[noreturn]] void error(const std::string& message);

// A run-ending failure: message + "\n" on the error stream, then ends the
// program with the given status.
[[noreturn]] void fail(const std::string& message, int status);

// Ends the program with the given status through the exit handler.
[[noreturn]] void endProgram(int status);

// The exit handler ends the program (std::exit by default).  Tests install
// one that throws, so that error paths can be checked in-process; a handler
// that returns is followed by std::exit.  Returns the previous handler.
using ExitHandler = void (*)(int status);
ExitHandler setExitHandler(ExitHandler handler);

// The stream that warnings and errors go to (std::cerr by default).
std::ostream& errorStream();
// Redirects the error stream (nullptr restores std::cerr).
void setErrorStream(std::ostream* stream);
// The stream for help output (std::cout by default).
std::ostream& outputStream();
void setOutputStream(std::ostream* stream);

// Forgets the warnings given so far (a fresh run; used by tests).
void resetWarnings();

}  // namespace redactor
