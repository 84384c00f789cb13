/*
 * Writes diagnostics to replaceable streams and ends the program through a replaceable handler. A
 * warning returns to its caller, while error and fail print first and then leave through
 * endProgram. Streams, handler and given warnings are process-wide state; the stream pointers are
 * not owned, so a redirected stream must outlive its use.
 */
#include "warning.h"

#include <cstdlib>
#include <iostream>
#include <set>

#include "help.h"

namespace redactor {
namespace {

void exitProcess(int status) { std::exit(status); }

ExitHandler exitHandler = exitProcess;
std::ostream* errStream = nullptr;
std::ostream* outStream = nullptr;

std::set<std::string>& givenWarnings() {
  static std::set<std::string> given;
  return given;
}

}  // namespace

std::ostream& errorStream() { return errStream ? *errStream : std::cerr; }
void setErrorStream(std::ostream* stream) { errStream = stream; }
std::ostream& outputStream() { return outStream ? *outStream : std::cout; }
void setOutputStream(std::ostream* stream) { outStream = stream; }

void warning(const std::string& message) {
  // insert reports false for a text already in the set, which drops the repeat.
  if (!givenWarnings().insert(message).second) return;
  errorStream() << "WARNING: " << message << "\n" << std::flush;
}

void resetWarnings() { givenWarnings().clear(); }

ExitHandler setExitHandler(ExitHandler handler) {
  ExitHandler previous = exitHandler;
  exitHandler = handler ? handler : exitProcess;
  return previous;
}

void endProgram(int status) {
  // Flushed before the handler runs, since a handler may throw and never reach std::exit.
  std::cout.flush();
  errorStream().flush();
  exitHandler(status);
  std::exit(status);  // a handler that returns must not let the caller go on
}

void error(const std::string& message) {
  errorStream() << usageText() << "qvrredact: error: " << message << "\n";
  endProgram(2);
}

void fail(const std::string& message, int status) {
  errorStream() << message << "\n";
  endProgram(status);
}

}  // namespace redactor
