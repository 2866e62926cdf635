// The lookup of a menu file's menu in the stores.
#include "qex/mnfile.h"
#include "qex/mnstore.h"
#include "qex/qexmsg.h"

namespace qex {

void MNQ(Fstr file, int32_t& kind, int32_t& menu_id) {
  menu_id = 0;
  trace(Trace::men, "mnq - looking for type %1%, file %2%", kind, file.trim());
  int32_t asked = kind == kMenuPulldownBlock ? kMenuPulldown : kind == kMenuSidebarBlock ? kMenuSidebar : kind;
  int32_t first = asked, last = asked;
  if (asked == 0) {
    first = 1;
    last = 7;
  }
  int32_t searched = -1;  // a store looked in already (pulldown and sidebar share one)
  for (int32_t k = first; k <= last && menu_id == 0; ++k) {
    const int32_t store = store_of_kind(k);
    if (store < 0 || store == searched) continue;
    searched = store;
    kind_find(store, file, menu_id);
    if (menu_id != 0 && kind == 0) {
      kind = k;
      if (store == kStorePulldown) PDQTYP(menu_id, kind);
    }
  }
  trace(Trace::men, "mnq - menu id is %1%", menu_id);
}

}  // namespace qex
