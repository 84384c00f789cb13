// Display area mapping.  Not implemented: the parsers keep nothing and
// every mapping function is the identity.
#include "display_mapping.h"

void parseDisplayCoords(const char*) {}
void parseDisplayAreaCoords(const char*) {}

float getMappedX(float v) { return v; }
float getMappedY(float v) { return v; }
float getMappedPPDX(float v) { return v; }
float getMappedPPDY(float v) { return v; }
