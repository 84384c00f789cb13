// qvr2asc: converts recordings of the Vorsan trackers (.qvr) into
// tab-separated text files (.asc).
#include "driver.h"
#include "usage.h"

int main(int argc, char* argv[]) {
  if (argc < 2) {
    qvr2asc::print_banner();
    qvr2asc::print_usage(argc > 0 && argv[0] != nullptr ? argv[0] : "qvr2asc");
    return 0;
  }
  return qvr2asc::process(argc, argv);
}
