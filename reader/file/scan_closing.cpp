// The ordering of the index, built in file order, by time.  It is one of
// the closing steps of the scan, which closeScan (scan_repairs.cpp) runs in
// their order; preScan also orders at once when a failsafe scan stops at a
// stream failure.  No debug trace stays open past finishScan.
#include "index_order.h"
#include "scanner.h"

namespace qvr {

void Scanner::finishScan() {
  debugFile.reset();  // closeDebugTrace has normally closed it already
  sortItems();
}

void Scanner::sortItems() { sortIndex(items); }

}  // namespace qvr
