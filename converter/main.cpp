/*
 * Does nothing itself: the program exits at once, reporting success.
 */
#include "qvr.h"
int main() { return 0; }
