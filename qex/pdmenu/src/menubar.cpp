// Menu bars: the header and choice routines of the pulldown and the form side, the walkers,
// and a bar's reset, release, copy and check.
#include <algorithm>
#include <array>
#include <string>

#include "mobase/chr.h"
#include "mobase/mes.h"
#include "qex/mnfile.h"
#include "qex/mnstore.h"
#include "qex/pdmenu.h"
#include "qex/strpool.h"

namespace qex {

namespace {

// Builds, walks and maintains menu bars, whose texts are string pool handles kept in a table of
// words. Entries arrive in file order: a header opens an entry and each choice joins the last
// header, so a header must come first. The first-choice flag travels between the two routines
// through the caller. Where a response word equals its label word both share one string, which
// release and copy respect. The pulldown and form routines run the same code on different bars.
int32_t* own_form_bar() {
  static std::array<int32_t, kBarWords> words{};
  return words.data();
}

// A function rather than a pointer to words, so each form_bar() call asks anew where the bar lies.
int32_t* (*form_bar_words)() = own_form_bar;

int32_t new_handle(std::string_view text) {
  return strmak(Fstr(text), static_cast<int32_t>(text.size()));
}

// An empty text is blank too; a tab is not.
bool blank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// A label as the routines take it: at its own length; in single quotes without them, and then
// of no width when nothing but blanks stood inside.
struct Label {
  std::string text;
  int32_t width = 0;
  explicit Label(Fstr label) {
    const bool quoted = label.len() > 0 && label[0] == '\'';
    text = quoted ? menu_label(label.trim()) : std::string(label.all());
    // 'Open' in quotes has width 4 and quoted blanks have width 0, but four unquoted blanks keep
    // width 4 although text_handle makes no string for them.
    width = quoted && blank(text) ? 0 : std::min(static_cast<int32_t>(text.size()), kBarWidthMax);
  }
};

int32_t text_handle(std::string_view text) { return blank(text) ? 0 : new_handle(text); }

int32_t ref_handle(Fstr ref) {
  if (ref.blank()) return 0;
  std::string name(ref.trim());
  // CHRCAS works through a view of the local copy, so the caller's reference text stays as it was.
  CHRCAS(Fstr(name.data(), static_cast<int32_t>(name.size())));
  return new_handle(name);
}

void header(MenuBar bar, Fstr label, Fstr ref, int32_t kind, int32_t& first, int32_t& status) {
  first = 0;
  // Tested before the count grows, so a refused header leaves the bar unchanged.
  if (bar.headers() >= kBarHeaders) {
    MESINT(kBarHeaders);
    NONFTL(Fstr("Maximum limit of %1% menu bar headers reached"), -1);
    status = -3;
    return;
  }
  const int32_t h = ++bar.headers();
  // The end marker takes a header slot of its own: a bar closed by one has room for 19 other
  // headers.
  if (kind == kEntryEndMarker) {
    bar.header_label(h) = kEntryEndMarker;
    bar.header_response(h) = bar.header_ref(h) = bar.header_width(h) = 0;
  } else {
    const Label text(label);
    bar.header_label(h) = text_handle(text.text);
    // One string serves both words; it must be released once only.
    bar.header_response(h) = bar.header_label(h);
    bar.header_ref(h) = ref_handle(ref);
    bar.header_width(h) = text.width;
  }
  // The enabled flag is not set here; it keeps the value that bar_reset gave it.
  bar.header_choices(h) = bar.header_first(h) = bar.header_widest(h) = 0;
  status = 0;
}

void choice(MenuBar bar, Fstr label, Fstr ref, Fstr response, int32_t kind, int32_t& first, int32_t& status) {
  if (bar.headers() == 0) {
    NONFTL(Fstr("Incorrect menu file layout./&The first menu line is a submenu line"), -1);
    status = -3;
    return;
  }
  if (bar.choices() >= kBarChoices) {
    MESINT(kBarChoices);
    NONFTL(Fstr("Maximum limit of %1% sub-menu choices reached"), -1);
    status = -3;
    return;
  }
  // Choices are numbered through the whole bar, not from 1 under each header.
  const int32_t c = ++bar.choices();
  const Label text(label);
  bar.choice_label(c) = text_handle(text.text);
  bar.choice_width(c) = text.width;
  if (kind == kEntryItem) {
    // A blank response shares the label's handle. If the label is blank as well, the word is 0,
    // which the walker still reports as an item.
    bar.choice_response(c) = response.blank() ? bar.choice_label(c) : new_handle(response.trim());
  } else {
    // The kinds of the other entries are negative, so they cannot be mistaken for a handle.
    bar.choice_response(c) = kind;
  }
  bar.choice_ref(c) = ref_handle(ref);
  const int32_t h = bar.headers();
  // With three choices under header 1, the first choice of header 2 is number 4: the flag is 0
  // after the new header, so 4 is stored, and choice 5 finds the flag at 1 and leaves it.
  if (first == 0) bar.header_first(h) = c;
  ++bar.header_choices(h);
  // Separators and block ends count with their label widths too.
  bar.header_widest(h) = std::min(std::max(bar.header_widest(h), bar.choice_width(c)), kBarWidthMax);
  first = 1;
  status = 0;
}

void next_header(MenuBar bar, int32_t& index, int32_t& marker, Fstr text, int32_t& length, int32_t& enabled) {
  // Cleared before any return, so an entry without text never shows the previous one.
  text.clear();
  length = 0;
  // The index advances even beyond the last header, where each further call answers with the end
  // marker.
  const int32_t h = index++;
  if (h < 1 || h > bar.headers()) {
    marker = kEntryEndMarker;
    enabled = 0;
    return;
  }
  enabled = bar.header_enabled(h);
  const int32_t label = bar.header_label(h);
  // A label word of 0 gives marker 0 with length 0, so a header without a label differs from a
  // labelled one by its length alone.
  if (label <= 0) {
    marker = label;
    return;
  }
  marker = 0;
  strget(label, text, length);
}

void next_choice(MenuBar bar, int32_t& index, int32_t& kind, Fstr text, int32_t& length, int32_t& enabled) {
  text.clear();
  length = 0;
  const int32_t c = index++;
  // Beyond the last choice the answer looks like a block end, so a caller that stops at block ends
  // stops here as well.
  if (c < 1 || c > bar.choices()) {
    kind = kEntryBlockEnd;
    enabled = 0;
    return;
  }
  enabled = bar.choice_enabled(c);
  const int32_t response = bar.choice_response(c);
  kind = response < 0 ? response : 0;
  // The text depends on the label word and not on the kind, because a cascade's start has a label
  // besides its negative kind.
  if (bar.choice_label(c) > 0) strget(bar.choice_label(c), text, length);
}

// Skips 0 and the negative kinds and markers, which share words with handles.
void release(int32_t h) {
  if (h > 0) strrel(h);
}

// The text is taken out of the pool first: making the new string may move the pool's entries.
int32_t copied(int32_t h) { return h > 0 ? new_handle(std::string(strview(h))) : h; }

bool within(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

}  // namespace

MenuBar pulldown_bar() {
  return MenuBar(menu_stores().kind[kStorePulldown].store.area.data() + kPdBarWord - 1);
}

MenuBar form_bar() { return MenuBar(form_bar_words()); }

// Null brings back the bar kept here. No words are copied between the old and the new bar.
void set_form_bar(int32_t* (*where)()) { form_bar_words = where ? where : own_form_bar; }

void bar_reset(MenuBar bar) {
  // Handles are overwritten without being released, so strings the bar still owns need bar_release
  // first.
  std::fill(bar.words(), bar.words() + kBarWords, 0);
  for (int32_t h = 1; h <= kBarHeaders; ++h) bar.header_enabled(h) = 1;
  for (int32_t c = 1; c <= kBarChoices; ++c) bar.choice_enabled(c) = 1;
}

void bar_release(MenuBar bar) {
  // A count outside the table is cut to its bounds, so the loop stays within the header words.
  const int32_t headers = std::clamp(bar.headers(), 0, kBarHeaders);
  for (int32_t h = 1; h <= headers; ++h) {
    release(bar.header_label(h));
    // Equal words mean one shared string, already released with the label.
    if (bar.header_response(h) != bar.header_label(h)) release(bar.header_response(h));
    release(bar.header_ref(h));
  }
  const int32_t choices = std::clamp(bar.choices(), 0, kBarChoices);
  for (int32_t c = 1; c <= choices; ++c) {
    release(bar.choice_label(c));
    if (bar.choice_response(c) != bar.choice_label(c)) release(bar.choice_response(c));
    release(bar.choice_ref(c));
  }
}

void bar_own(MenuBar bar) {
  const int32_t headers = std::clamp(bar.headers(), 0, kBarHeaders);
  for (int32_t h = 1; h <= headers; ++h) {
    // Compared before the label word changes; afterwards the two would differ and the response
    // would get a second string.
    const bool same = bar.header_response(h) == bar.header_label(h);
    // The old string is not released here, so whoever else holds its handle can go on using it.
    bar.header_label(h) = copied(bar.header_label(h));
    bar.header_response(h) = same ? bar.header_label(h) : copied(bar.header_response(h));
    bar.header_ref(h) = copied(bar.header_ref(h));
  }
  const int32_t choices = std::clamp(bar.choices(), 0, kBarChoices);
  for (int32_t c = 1; c <= choices; ++c) {
    const bool same = bar.choice_response(c) == bar.choice_label(c);
    bar.choice_label(c) = copied(bar.choice_label(c));
    bar.choice_response(c) = same ? bar.choice_label(c) : copied(bar.choice_response(c));
    bar.choice_ref(c) = copied(bar.choice_ref(c));
  }
}

bool bar_valid(const int32_t* words) {
  // The cast only satisfies the view's constructor; the words are read and not written.
  MenuBar bar(const_cast<int32_t*>(words));
  const int32_t headers = bar.headers(), choices = bar.choices();
  // Both counts must hold before they bound the loops below.
  if (!within(headers, 0, kBarHeaders) || !within(choices, 0, kBarChoices)) return false;
  const StringPool& pool = string_pool;
  auto handle = [&](int32_t h) { return h == 0 || pool.in_use(h); };
  for (int32_t h = 1; h <= headers; ++h) {
    const int32_t label = bar.header_label(h), count = bar.header_choices(h), first = bar.header_first(h);
    // With 5 choices in the bar, a header whose first is 4 may have 2 of them, since 4 + 2 - 1 =
    // 5; a count of 3 would reach 6 and is refused. A header without choices may have first 0.
    if (!(label == kEntryEndMarker || handle(label)) || !handle(bar.header_response(h)) ||
        !handle(bar.header_ref(h)) || !within(bar.header_width(h), 0, kBarWidthMax) ||
        !within(bar.header_enabled(h), 0, 1) || !within(count, 0, choices) || !within(first, 0, choices) ||
        (count > 0 && (first < 1 || first + count - 1 > choices)) || !within(bar.header_widest(h), 0, kBarWidthMax))
      return false;
  }
  for (int32_t c = 1; c <= choices; ++c) {
    const int32_t response = bar.choice_response(c);
    // A response word may be a kind from -4 to -2, 0, or a handle in use; the end marker -5 is
    // accepted only as a header's label.
    if (!handle(bar.choice_label(c)) || !within(bar.choice_width(c), 0, kBarWidthMax) ||
        !(within(response, kEntryBlockEnd, kEntryCascade) || handle(response)) || !handle(bar.choice_ref(c)) ||
        !within(bar.choice_enabled(c), 0, 1))
      return false;
  }
  return true;
}

void PDRHDR(Fstr label, Fstr ref, const int32_t& kind, int32_t& first, int32_t& status) {
  header(pulldown_bar(), label, ref, kind, first, status);
}
void FMRHDR(Fstr label, Fstr ref, const int32_t& kind, int32_t& first, int32_t& status) {
  header(form_bar(), label, ref, kind, first, status);
}
// The caller must pass back the flag that PDRHDR set to 0, unchanged between the choices of one
// header.
void PDRCHO(Fstr label, Fstr ref, Fstr response, const int32_t& kind, int32_t& first, int32_t& status) {
  choice(pulldown_bar(), label, ref, response, kind, first, status);
}
void FMRCHO(Fstr label, Fstr ref, Fstr response, const int32_t& kind, int32_t& first, int32_t& status) {
  choice(form_bar(), label, ref, response, kind, first, status);
}

void PDNXTH(int32_t& index, int32_t& marker, Fstr text, int32_t& length, int32_t& enabled) {
  next_header(pulldown_bar(), index, marker, text, length, enabled);
}
void PDNXTC(int32_t& index, int32_t& kind, Fstr text, int32_t& length, int32_t& enabled) {
  next_choice(pulldown_bar(), index, kind, text, length, enabled);
}
void FMNXTH(int32_t& index, int32_t& marker, Fstr text, int32_t& length, int32_t& enabled) {
  next_header(form_bar(), index, marker, text, length, enabled);
}
// The bar is looked up at each step, so a set_form_bar call during a walk makes the next step read
// the new bar at the same index.
void FMNXTC(int32_t& index, int32_t& kind, Fstr text, int32_t& length, int32_t& enabled) {
  next_choice(form_bar(), index, kind, text, length, enabled);
}

}  // namespace qex
