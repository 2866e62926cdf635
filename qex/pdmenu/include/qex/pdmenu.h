// qex: pulldown and sidebar menus, and the menu bars of forms: the words of a menu bar, the
// header and choice routines that fill a bar (pulldown side PD..., form side FM...), the
// walkers over a bar, the reader of both pulldown file layouts with the &BEGIN_MENU scanner,
// and the pulldown store.
#pragma once
#include <cstdint>

#include "base/fstr.h"

namespace qex {

// A menu bar: up to 20 headers, each opening a list of choices; up to 400 choices in file
// order. Label widths count at most 32 characters.
constexpr int32_t kBarHeaders = 20, kBarChoices = 400, kBarWidthMax = 32;
// Its 2162 words, from its first word: per header (20 words each) the label's handle, the
// response's handle, the reference's handle, the label width, the enabled flag, the number of
// its choices, its first choice and its widest choice label; per choice (400 words each) the
// label's handle, the label width, the response's handle or the entry kind, the reference's
// handle and the enabled flag; then the number of headers and the number of choices.
constexpr int32_t kBarWords = 8 * kBarHeaders + 5 * kBarChoices + 2;

// Entry kinds. A choice's response word holds its kind when it is no item (a cascade's start,
// a separator, the end of a header's or a cascade's list); a header's label word holds -5 for
// the end marker that closes a menu of the block layout.
constexpr int32_t kEntryItem = 1, kEntryCascade = -2, kEntrySeparator = -3, kEntryBlockEnd = -4,
                  kEntryEndMarker = -5;

// A view of the words of a menu bar; headers and choices are numbered from 1.
class MenuBar {
 public:
  explicit MenuBar(int32_t* words) : w_(words) {}
  int32_t* words() const { return w_; }
  int32_t& header_label(int32_t h) const { return at(0, h); }
  int32_t& header_response(int32_t h) const { return at(1, h); }
  int32_t& header_ref(int32_t h) const { return at(2, h); }
  int32_t& header_width(int32_t h) const { return at(3, h); }
  int32_t& header_enabled(int32_t h) const { return at(4, h); }
  int32_t& header_choices(int32_t h) const { return at(5, h); }
  int32_t& header_first(int32_t h) const { return at(6, h); }
  int32_t& header_widest(int32_t h) const { return at(7, h); }
  int32_t& choice_label(int32_t c) const { return of_choice(0, c); }
  int32_t& choice_width(int32_t c) const { return of_choice(1, c); }
  int32_t& choice_response(int32_t c) const { return of_choice(2, c); }
  int32_t& choice_ref(int32_t c) const { return of_choice(3, c); }
  int32_t& choice_enabled(int32_t c) const { return of_choice(4, c); }
  int32_t& headers() const { return w_[kBarWords - 2]; }
  int32_t& choices() const { return w_[kBarWords - 1]; }

 private:
  int32_t& at(int32_t column, int32_t h) const { return w_[column * kBarHeaders + h - 1]; }
  int32_t& of_choice(int32_t column, int32_t c) const { return w_[8 * kBarHeaders + column * kBarChoices + c - 1]; }
  int32_t* w_;
};

// The pulldown working area is the pulldown store's working area (qex/mnstore.h), 2228 words
// of menu data: the record header (words 1-37), its menu bar (66-2227) and the type word
// (2228: the kind read, 1, 2, 8 or 9), then the display title.
constexpr int32_t kPdBarWord = 66;
MenuBar pulldown_bar();
// The menu bar of the current form. The form menus place it in their working area; until they
// do, it is a bar of its own.
MenuBar form_bar();
void set_form_bar(int32_t* (*where)());

// A bar made empty for reading: no headers or choices, every header's choice count and widest
// choice 0 and enabled, every choice enabled.
void bar_reset(MenuBar bar);
// Gives back every string the bar's headers and choices hold (a response only when it is not
// its label's); the handles stay in the words.
void bar_release(MenuBar bar);
// Gives the bar strings of its own: every handle replaced by a fresh one with the same text.
void bar_own(MenuBar bar);
// True when the words of a received bar can be used: counts and widths within their tables,
// first choices within the choices, every handle in use in the string pool.
bool bar_valid(const int32_t* words);

// Header routines: add one header to the pulldown's bar (PDRHDR) or the form's (FMRHDR). The
// label is taken at its own length (in single quotes: without them, blank then counting 0),
// the reference upper-cased (blank: none); entry kind 0 a header, -5 the end marker. The
// first-choice flag comes back 0. Status 0; -3 beyond 20 headers (nothing stored).
void PDRHDR(Fstr label, Fstr ref, const int32_t& kind, int32_t& first, int32_t& status);
void FMRHDR(Fstr label, Fstr ref, const int32_t& kind, int32_t& first, int32_t& status);
// Choice routines: add one choice to the last header; entry kind 1 an item (its response the
// text given, or its label's when the text is blank), -2, -3, -4 the other entries. Status 0;
// -3 before any header or beyond 400 choices (nothing stored).
void PDRCHO(Fstr label, Fstr ref, Fstr response, const int32_t& kind, int32_t& first, int32_t& status);
void FMRCHO(Fstr label, Fstr ref, Fstr response, const int32_t& kind, int32_t& first, int32_t& status);

// Walkers: the header (choice) at the index, which then advances by 1. A header's marker is 0
// with its label's text and length, or for a header without a label (and beyond the last
// header, -5) its label word with a blank text of length 0. A choice's kind is 0 for an item,
// else -2, -3 or -4 (beyond the last choice -4, blank).
void PDNXTH(int32_t& index, int32_t& marker, Fstr text, int32_t& length, int32_t& enabled);
void PDNXTC(int32_t& index, int32_t& kind, Fstr text, int32_t& length, int32_t& enabled);
void FMNXTH(int32_t& index, int32_t& marker, Fstr text, int32_t& length, int32_t& enabled);
void FMNXTC(int32_t& index, int32_t& kind, Fstr text, int32_t& length, int32_t& enabled);

// The &BEGIN_MENU scanner: reads a menu of the block layout from the line after the header
// into the pulldown's bar (target 1) or the current form's (target 0). The counter counts the
// lines read; the error and end flags and the last line read (its length) come back. Result
// 0; -1 a read error or the end of the file before &END_MENU; -2 no &BEGIN_MENU; -4 a line
// that is no statement allowed where it stands; -6 no quoted label; -9 &REF without "%"; or
// -3 when a header or choice routine reached a limit (the scan went on).
void mwMenuDefScan(const int32_t& handle, int32_t& counter, const int32_t& target, int32_t& error, int32_t& end,
                   Fstr buffer, int32_t& length, int32_t& result);

// Reads the rest of an opened pulldown menu file (its header taken) as the kind 1 or 2 (the
// indented layout) or 8 or 9 (the &BEGIN_MENU layout) into the working area and closes it.
// Status 0; -2 after a read error or an error of the block layout's structure; -3 after any
// other error (the message names it). After an error the working area holds no menu.
void PDREAD(const int32_t& handle, const int32_t& kind, int32_t& status);
// The same without closing the file (the screen-menu driver closes it).
void pd_read(const int32_t& kind, const int32_t& handle, int32_t& status);

// The pulldown store's operations; identifiers are 1000000 plus the record number.
void PDSTOR(Fstr file, Fstr name, int32_t& menu_id);
void PDLOAD(const int32_t& menu_id);
void PDSAVE(const int32_t& menu_id);
void PDCOPY(Fstr file, Fstr name, int32_t& menu_id);
void PDQLOA(Fstr file, int32_t& menu_id);
void PDUSED(const int32_t& code, const int32_t& menu_id, int32_t& result);
void PDFREE(const int32_t& n);
void PDNAME(Fstr title);

// Installs the pulldown kinds' reader, the release and copy of their strings and the check of
// a received record in the pulldown store.
void pd_register();

}  // namespace qex
