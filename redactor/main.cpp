// qvrredact: copies QVR recordings and overwrites personal text in the
// copies' preamble and messages, in place, with a log of every change.
#include "driver.h"

int main(int argc, char** argv) { return redactor::runRedactor(argc, argv); }
