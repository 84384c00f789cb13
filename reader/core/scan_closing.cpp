// Steps that finish the index after the scan loop.  The repairs among them
// (fixation starts after their end, placeholder samples at block starts,
// interval statistics, the debug trace) and the ordering by time come with
// the index repairs; until then the index stays in file order.
#include "scanner.h"

#include "index_order.h"

void Scanner::finishScan() {
  // The trace's closing totals and the per-tag trace come with the repairs.
  debugFile.reset();
  sortItems();
}

void Scanner::sortItems() { sortIndex(index.items); }
