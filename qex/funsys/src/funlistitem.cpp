// [LISTITEM]: the item names of a dataset's attribute table, and the option parser that
// [GETITEM] shares.
#include <string>
#include <vector>

#include "body.h"
#include "qex/evl.h"
#include "qex/evltext.h"
#include "qex/funbuild.h"
#include "qex/funitem.h"
#include "qex/strlist.h"

namespace qex {

namespace {

// Entries are packed 10 characters each with no separator; -REDEFINED fills its entry, so -ALL
// follows directly. The order fixes the codes 1 to 3.
constexpr char kItemKinds[] = "-ORDINARY -REDEFINED-ALL      ";
constexpr int32_t kItemKindWidth = 10;
// Entries are 14 characters each, and their order fixes the type codes 1 to 7. -ALL must stay
// eighth, because item_type() turns that number into 0.
constexpr char kItemTypes[] =
    "-DATE         -CHARACTER    -INTEGER      -NUMERIC      -BINARY       -FLOAT        -NONCHARACTER -ALL          ";
constexpr int32_t kItemTypeWidth = 14;
constexpr int32_t kListMax = 1024;

int32_t item_kind(const std::string& word) { return option_of(Fstr(word), kItemKinds, kItemKindWidth, 3); }

// The item type an option names (-ALL is every type, 0); -1 for none.
int32_t item_type(const std::string& word) {
  // Since 0 is a valid type here, callers must test for t >= 0, unlike item_kind(), where 0 means
  // no match.
  const int32_t n = option_of(Fstr(word), kItemTypes, kItemTypeWidth, 8);
  return n == 0 ? -1 : n == 8 ? 0 : n;
}

std::string entry(int32_t i) {
  Ftext<kListWidth> e;
  LSTGET(e.f(), i);
  return e.str();
}

void listitem_body(const int32_t&, ArgVector& a, char* r, int32_t& n, int32_t& st) {
  for (int32_t i = 0; i < a.count; ++i) evl_UnquoteArg(a.argv[i]);
  FieldBlock block(a.argv, a.count);
  ItemListOptions options;
  FUNAIT(ChoiceArgs{block.fields, block.width, block.lengths, a.count}, options, st);
  if (st != 0) return;
  Fstr out(r, n);
  FUNITL(options, out, n, st);
  if (st == 0) r[n] = '\0';
}

}  // namespace

// FUNPOS takes the switches out, and `at` keeps where the remaining arguments stood. For "-SORT
// dir -BAD" it holds 2 and 3, so refusing the second of them reports status 3, its place in the
// call as written.
void FUNAIT(const ChoiceArgs& args, ItemListOptions& out, int32_t& status) {
  out = ItemListOptions{};
  out.flags = 0;
  std::vector<int32_t> at;
  FUNPOS(args, at, out.placement, out.flags, status);
  if (status != 0) return;
  const int32_t n = static_cast<int32_t>(at.size());
  if (n < 2 || n > 5) {
    status = -2;
    return;
  }
  auto text = [&](int32_t k) { return args.text(at[static_cast<size_t>(k - 1)]); };
  auto refuse = [&](int32_t k) { status = at[static_cast<size_t>(k - 1)]; };
  out.directory = text(1);
  Ftext<32> cls;
  int32_t st = 0;
  // Map-library and catalogue layers are not defined, so a feature class stays kind 2.
  item_table_option(Fstr(text(2)), cls, out.kind, out.subkind, st);
  if (st != 0) return refuse(2);
  out.cls = cls.str();
  if (n == 3) {
    // The kinds are tried before the types, so a lone -ALL is item kind 3 and not item type 0. A
    // word in neither table is the prompt.
    if (const int32_t k = item_kind(text(3)); k > 0) {
      out.item_kind = k;
    } else if (const int32_t t = item_type(text(3)); t >= 0) {
      out.item_type = t;
    } else {
      out.prompt = text(3);
    }
  } else if (n == 4) {
    // With four arguments, a kind in third place leaves the fourth open to be a type or the
    // prompt. Without a kind, the third must be a type and the fourth is the prompt.
    if (const int32_t k = item_kind(text(3)); k > 0) {
      out.item_kind = k;
      if (const int32_t t = item_type(text(4)); t >= 0) out.item_type = t;
      else out.prompt = text(4);
    } else {
      const int32_t t = item_type(text(3));
      if (t < 0) return refuse(3);
      out.item_type = t;
      out.prompt = text(4);
    }
  } else if (n == 5) {
    // With five, no place is open: kind, type and prompt must come in this order.
    const int32_t k = item_kind(text(3));
    if (k <= 0) return refuse(3);
    const int32_t t = item_type(text(4));
    if (t < 0) return refuse(4);
    out.item_kind = k;
    out.item_type = t;
    out.prompt = text(5);
  }
  status = 0;
}

void FUNITL(const ItemListOptions& o, Fstr result, int32_t& length, int32_t& status) {
  int32_t count = 0, ordinary = 0, width = 0, st = 0;
  FUNLIT(Fstr(o.directory), Fstr(o.cls), o.kind, o.subkind, o.item_kind, o.item_type, count, ordinary, width, st);
  if (st != 0) {
    // Three codes of FUNLIT are passed on as status 1, the rest as 98.
    status = st == -11 || st == -12 || st == -15 ? 1 : 98;
    return;
  }
  if (o.prompt.empty()) {
    std::string list;
    for (int32_t i = 1; i <= count; ++i) {
      if (i > 1) list += ' ';
      list += entry(i);
      // Tested after adding: 1024 characters still pass, and one more gives status -1 with no
      // partial answer.
      if (list.size() > static_cast<size_t>(kListMax)) {
        status = -1;
        return;
      }
    }
    put_result(list, result, length, status);
    return;
  }
  put_list_file(Fstr(o.prompt), count, result, length, status);
}

void evl_register_listitem() { set_function_body(35, listitem_body); }

}  // namespace qex
