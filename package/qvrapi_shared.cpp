// The shared library's one source of its own.  Its code is the whole static
// archive libqvrapi.a (see CMakeLists.txt); a target needs at least one
// source file, and this one checks that the public interface compiles in the
// library's own build.
#include "qvr.h"
#include "qvr_velocity_use.h"
