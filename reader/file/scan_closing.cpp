// The ordering step among the closing steps of the scan (closeScan): the
// index, built in file order, is ordered by time.  No debug trace stays
// open past this point.
#include "index_order.h"
#include "scanner.h"

void Scanner::finishScan() {
  debugFile.reset();  // closeDebugTrace has normally closed it already
  sortItems();
}

void Scanner::sortItems() { sortIndex(items); }
