// The layer's own painting, with its own GDI calls and in the system colours: frames, captions,
// close boxes, menu bars and the window's own scroll bars (the non-client area), the controls of
// the window family, pop-up menus, and text laid out in a rectangle.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "gdi.h"

namespace w32 {

namespace {

// The Win32 convention of passing a system colour as a brush: the index plus one, because index 0
// (COLOR_SCROLLBAR) would otherwise be a null handle. Such a value is not an object and needs no
// DeleteObject.
HBRUSH sys_brush(int index) { return reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(index + 1)); }

void fill_sys(HDC dc, RECT r, int index) { FillRect(dc, &r, sys_brush(index)); }

// A one-pixel frame inside r: top and left in one colour, bottom and right in another.
void frame2(HDC dc, RECT r, int topLeft, int bottomRight) {
  // An empty rectangle would otherwise still get strips of one pixel outside its bounds.
  if (r.right <= r.left || r.bottom <= r.top) return;
  fill_sys(dc, RECT{r.left, r.top, r.right, r.top + 1}, topLeft);
  fill_sys(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, topLeft);
  // Bottom and right are drawn last, so the top-right and bottom-left corner pixels take the
  // second colour.
  fill_sys(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
  fill_sys(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

RECT inset(RECT r, int k) { return RECT{r.left + k, r.top + k, r.right - k, r.bottom - k}; }

// A raised (or sunken) edge of two pixels around a face.
void edge(HDC dc, RECT r, bool raised, bool fillFace = true) {
  // The face starts two pixels in, just inside the two frames below. Callers that have already
  // filled the area, or want another colour inside, pass false for fillFace.
  if (fillFace) fill_sys(dc, inset(r, 2), COLOR_BTNFACE);
  if (raised) {
    frame2(dc, r, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW);
    frame2(dc, inset(r, 1), COLOR_3DLIGHT, COLOR_BTNSHADOW);
  } else {
    frame2(dc, r, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
    frame2(dc, inset(r, 1), COLOR_3DDKSHADOW, COLOR_3DLIGHT);
  }
}

// The font a window draws with, as a handle.
HGDIOBJ font_handle(Window* w) {
  // A null window, or a handle that no longer names a font, falls back to the system font, so
  // callers always get something to select.
  if (w && gdi_object(w->font, Gdi::Font)) return mk<HGDIOBJ>(w->font);
  return mk<HGDIOBJ>(stock_object(SYSTEM_FONT));
}

// The bold face of captions: made once, kept like a stock object.
uint32_t caption_font() {
  static uint32_t h = 0;
  // The cached handle is checked on each call, so the font is made anew if the object behind it
  // has gone.
  if (gdi_object(h, Gdi::Font)) return h;
  auto o = std::make_unique<GdiObject>();
  o->kind = Gdi::Font;
  o->stock = true;
  // A negative height asks for the height of the characters, without the internal leading.
  o->lf.lfHeight = -11;
  o->lf.lfWeight = FW_BOLD;
  std::snprintf(o->lf.lfFaceName, sizeof o->lf.lfFaceName, "MS Sans Serif");
  h = add_gdi(std::move(o));
  return h;
}

// A filled triangle pointing in `dir` (0 up, 1 down, 2 left, 3 right) centred in r.
void arrow(HDC dc, RECT r, int dir, int colour) {
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  // The triangle has k rows or columns, a quarter of the shorter side and at least 2. A 16 x 16
  // box gives k = 4, with strips 1, 3, 5 and 7 pixels long from the tip to the base.
  int k = std::max(2, std::min(r.right - r.left, r.bottom - r.top) / 4);
  for (int i = 0; i < k; ++i) {
    switch (dir) {
      case 0: fill_sys(dc, RECT{cx - i, cy - k / 2 + i, cx + i + 1, cy - k / 2 + i + 1}, colour); break;
      case 1: fill_sys(dc, RECT{cx - i, cy + k / 2 - i, cx + i + 1, cy + k / 2 - i + 1}, colour); break;
      case 2: fill_sys(dc, RECT{cx - k / 2 + i, cy - i, cx - k / 2 + i + 1, cy + i + 1}, colour); break;
      default: fill_sys(dc, RECT{cx + k / 2 - i, cy - i, cx + k / 2 - i + 1, cy + i + 1}, colour); break;
    }
  }
}

// A check mark in a box of about 9 x 7 pixels at (x, y).
void check_mark(HDC dc, int x, int y, int colour) {
  // Three pixels thick: down-right then up-right.
  for (int t = 0; t < 3; ++t) {
    // The short stroke covers columns x to x + 2 and the long one x + 3 to x + 7. With the three
    // passes of t the mark spans rows y to y + 6.
    for (int i = 0; i < 3; ++i) fill_sys(dc, RECT{x + i, y + 2 + i + t, x + i + 1, y + 3 + i + t}, colour);
    for (int i = 0; i < 5; ++i) fill_sys(dc, RECT{x + 3 + i, y + 4 - i + t, x + 4 + i, y + 5 - i + t}, colour);
  }
}

// Draws a scroll bar for both uses: the control itself and the bars along a window's edge.
// Positions come from scroll_geometry as offsets along the bar, which are turned into rectangles
// here for either direction.
void paint_bar(HDC dc, RECT area, bool vertical, const ScrollInfo& info, bool enabled) {
  SIZE size{area.right - area.left, area.bottom - area.top};
  if (size.cx <= 0 || size.cy <= 0) return;
  int arrowLen, thumbAt, thumbLen;
  scroll_geometry(size, vertical, info, &arrowLen, &thumbAt, &thumbLen);
  // The track: a checker of the button highlight and the scroll-bar colour.
  static const WORD kChecker[2] = {0xAAAA, 0x5555};
  HBITMAP bits = CreateBitmap(2, 2, 1, 1, kChecker);
  HBRUSH checker = CreatePatternBrush(bits);
  // A one-bit pattern brush has no colours of its own: it takes the text and background colours of
  // the DC when it fills. They are therefore set before FillRect and put back after it.
  COLORREF oldText = SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
  COLORREF oldBk = SetBkColor(dc, GetSysColor(COLOR_SCROLLBAR));
  FillRect(dc, &area, checker);
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBk);
  // The brush goes before the bitmap it was made from.
  DeleteObject(checker);
  DeleteObject(bits);
  // The arrows turn grey if either the window or the bar itself is disabled.
  int colour = enabled && !info.disabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT;
  RECT a1, a2, thumb;
  if (vertical) {
    a1 = RECT{area.left, area.top, area.right, area.top + arrowLen};
    a2 = RECT{area.left, area.bottom - arrowLen, area.right, area.bottom};
    thumb = RECT{area.left, area.top + thumbAt, area.right, area.top + thumbAt + thumbLen};
  } else {
    a1 = RECT{area.left, area.top, area.left + arrowLen, area.bottom};
    a2 = RECT{area.right - arrowLen, area.top, area.right, area.bottom};
    thumb = RECT{area.left + thumbAt, area.top, area.left + thumbAt + thumbLen, area.bottom};
  }
  edge(dc, a1, true);
  arrow(dc, a1, vertical ? 0 : 2, colour);
  edge(dc, a2, true);
  arrow(dc, a2, vertical ? 1 : 3, colour);
  // The thumb is left out if it has no length or the window is disabled; info.disabled alone greys
  // the arrows but keeps the thumb.
  if (thumbLen > 0 && enabled) edge(dc, thumb, true);
}

std::string expand_tabs(const FontFace* f, const std::string& text, bool tabs) {
  if (!tabs || text.find('\t') == std::string::npos) return text;
  std::string out;
  for (char c : text) {
    if (c != '\t') {
      out += c;
      continue;
    }
    // Tab stops every 32 pixels: blanks up to the next one.
    int space = std::max(1, text_width(f, " ", 1));
    int now = text_width(f, out.c_str(), static_cast<int>(out.size()));
    // The next multiple of 32 strictly beyond the text so far: a width of 40 gives 64, and a width
    // of exactly 64 gives 96.
    int next = (now / 32 + 1) * 32;
    // Blanks can only come near the stop, so the loop ends within half a blank of it. At least one
    // is added, so a tab never joins two words. With blanks of 4 pixels, going from 40 to 64 takes
    // six.
    do out += ' ';
    while (text_width(f, out.c_str(), static_cast<int>(out.size())) + space / 2 < next);
  }
  return out;
}

void paint_button(Window* w, HDC dc, RECT r, bool enabled, bool focus) {
  // The type is a number in the low style bits and not a set of flags, so it is masked out and
  // compared as a whole.
  DWORD type = w->style & BS_TYPEMASK;
  int textColour = enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT;
  const FontFace* f = font_of(hv(font_handle(w)));
  int th = f->tm.tmHeight;
  if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
    fill_sys(dc, r, COLOR_BTNFACE);
    RECT b = r;
    if (type == BS_DEFPUSHBUTTON) {
      frame2(dc, b, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME);
      // The default button's outer frame takes one pixel on each side, and the edge is drawn
      // inside it.
      b = inset(b, 1);
    }
    RECT text = b;
    if (w->pushed) {
      frame2(dc, b, COLOR_BTNSHADOW, COLOR_BTNSHADOW);
      // A pressed button has a flat frame, and its text moves one pixel right and down.
      OffsetRect(&text, 1, 1);
    } else {
      edge(dc, b, true, false);
    }
    SetTextColor(dc, GetSysColor(textColour));
    draw_text(dc, w->text, text, 1, true, false, true);
    if (focus) {
      RECT fr = inset(r, 4);
      DrawFocusRect(dc, &fr);
    }
    return;
  }
  if (type == BS_GROUPBOX) {
    // An etched frame: a highlight outline one pixel right of and below a shadow one.
    RECT frame{r.left, r.top + th / 2, r.right, r.bottom};
    frame2(dc, RECT{frame.left + 1, frame.top + 1, frame.right, frame.bottom}, COLOR_BTNHIGHLIGHT, COLOR_BTNHIGHLIGHT);
    frame2(dc, RECT{frame.left, frame.top, frame.right - 1, frame.bottom - 1}, COLOR_BTNSHADOW, COLOR_BTNSHADOW);
    if (!w->text.empty()) {
      // Measured without the mnemonic marks, since draw_text does not draw them either.
      std::string plain = menu_text_plain(w->text);
      int tw = text_width(f, plain.c_str(), static_cast<int>(plain.size()));
      RECT label{r.left + 8, r.top, r.left + 8 + tw + 4, r.top + th};
      // Blanks out the piece of frame behind the label, with a margin of two pixels on each side
      // of the text.
      fill_sys(dc, label, COLOR_BTNFACE);
      SetTextColor(dc, GetSysColor(textColour));
      draw_text(dc, w->text, RECT{label.left + 2, label.top, label.right, label.bottom}, 0, false, false, true);
    }
    return;
  }
  if (type == BS_OWNERDRAW) return;  // the parent draws it (WM_DRAWITEM)
  // Check boxes and radio buttons: the mark at the left, the text beside it.
  bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
  int box = radio ? 12 : 13;
  // Centres the mark vertically: a box of 13 in a height of 20 starts 3 pixels down.
  int by = r.top + (r.bottom - r.top - box) / 2;
  RECT mark{r.left, by, r.left + box, by + box};
  if (radio) {
    HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ oldPen = SelectObject(dc, shadow);
    // While the button is held down, the inside takes the face colour as feedback; a disabled one
    // looks the same.
    HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(enabled && !w->pushed ? COLOR_WINDOW : COLOR_BTNFACE));
    Ellipse(dc, mark.left, mark.top, mark.right, mark.bottom);
    if (w->check) {
      // The dot is drawn without a pen so that it has no outline. oldPen and oldBrush still hold
      // the objects from before the first selection, so they are what gets restored.
      SelectObject(dc, GetStockObject(NULL_PEN));
      SelectObject(dc, GetSysColorBrush(textColour));
      Ellipse(dc, mark.left + 4, mark.top + 4, mark.right - 4, mark.bottom - 4);
    }
    SelectObject(dc, oldBrush);
    // The pen must be out of the DC before DeleteObject, because a selected GDI object cannot be
    // deleted.
    SelectObject(dc, oldPen);
    DeleteObject(shadow);
  } else {
    edge(dc, mark, false, false);
    fill_sys(dc, inset(mark, 2), enabled && !w->pushed ? COLOR_WINDOW : COLOR_BTNFACE);
    if (w->check == 1) check_mark(dc, mark.left + 2, mark.top + 1, enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    // Check state 2 is the third state: a grey block instead of the check mark.
    if (w->check == 2) fill_sys(dc, inset(mark, 3), COLOR_BTNSHADOW);
  }
  RECT text{r.left + box + 4, r.top, r.right, r.bottom};
  SetTextColor(dc, GetSysColor(textColour));
  draw_text(dc, w->text, text, 0, true, false, true);
  if (focus && !w->text.empty()) {
    std::string plain = menu_text_plain(w->text);
    int tw = text_width(f, plain.c_str(), static_cast<int>(plain.size()));
    int ty = r.top + (r.bottom - r.top - th) / 2;
    // One pixel around the text, cut at the right and bottom so that it stays within the control.
    RECT fr{text.left - 1, ty - 1, std::min<LONG>(text.left + tw + 1, r.right), std::min<LONG>(ty + th + 1, r.bottom)};
    DrawFocusRect(dc, &fr);
  }
}

void paint_edit(Window* w, HDC dc, RECT r, bool enabled, bool focus) {
  fill_sys(dc, r, enabled ? COLOR_WINDOW : COLOR_BTNFACE);
  const FontFace* f = font_of(hv(font_handle(w)));
  // One star for each character, so the caret and anchor indices fit the hidden text as well.
  std::string shown = (w->style & ES_PASSWORD) ? std::string(w->text.size(), '*') : w->text;
  int n = static_cast<int>(shown.size());
  // One more entry than there are characters: at[i] is the left edge of character i, and the last
  // entry is the whole width. That makes an index equal to the text length valid below.
  std::vector<int> at = text_positions(f, shown.c_str(), n);
  int th = f->tm.tmHeight;
  int ty = r.bottom - r.top > th ? (r.bottom - r.top - th) / 2 : 0;
  // Caret and anchor may lie beyond a text that has become shorter, so they are cut to its length
  // before they index the positions.
  size_t caret = std::min(w->caret, shown.size()), anchor = std::min(w->anchor, shown.size());
  int caretX = at[caret];
  // Scrolled so that the caret shows.
  int room = std::max<int>(1, r.right - r.left - 4);
  // Nothing is stored between paints; the offset follows from the caret each time. In a width of
  // 100, room is 96, so a caret at 120 gives off = 24 and x = -22, and the caret lands at 98, just
  // inside the right edge.
  int off = std::max(0, caretX - room);
  int x = r.left + 2 - off;
  SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  RECT clip = r;
  ExtTextOutA(dc, x, ty, ETO_CLIPPED, &clip, shown.c_str(), static_cast<UINT>(n), nullptr);
  // Without focus neither the selection nor the caret is shown.
  if (!focus) return;
  if (caret != anchor) {
    // The anchor may be on either side of the caret, so the two are put in order first.
    size_t a = std::min(caret, anchor), b = std::max(caret, anchor);
    RECT sel{x + at[a], ty, x + at[b], ty + th};
    IntersectRect(&sel, &sel, &clip);
    fill_sys(dc, sel, COLOR_HIGHLIGHT);
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    // The selected characters are drawn a second time over the highlight, at the position they had
    // in the full text and clipped to the selection.
    ExtTextOutA(dc, x + at[a], ty, ETO_CLIPPED, &sel, shown.c_str() + a, static_cast<UINT>(b - a), nullptr);
  } else {
    RECT bar{x + caretX, ty, x + caretX + 1, ty + th};
    IntersectRect(&bar, &bar, &clip);
    fill_sys(dc, bar, COLOR_WINDOWTEXT);
  }
}

void paint_listbox(Window* w, HDC dc, RECT r, bool enabled, bool focus) {
  fill_sys(dc, r, COLOR_WINDOW);
  const FontFace* f = font_of(hv(font_handle(w)));
  int ih = list_item_height(w);
  // Rows start at the first visible line and stop at the bottom edge; the last one may be cut off
  // there.
  for (int i = std::max(0, w->top), y = r.top; i < static_cast<int>(w->lines.size()) && y < r.bottom; ++i, y += ih) {
    RECT row{r.left, y, r.right, y + ih};
    bool selected = i == w->cursel;
    if (selected) fill_sys(dc, row, COLOR_HIGHLIGHT);
    // Disabled wins over selected: the row keeps its highlight, but its text is grey.
    SetTextColor(dc, GetSysColor(!enabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    std::string line = expand_tabs(f, w->lines[static_cast<size_t>(i)], (w->style & LBS_USETABSTOPS) != 0);
    ExtTextOutA(dc, row.left + 2, row.top, ETO_CLIPPED, &row, line.c_str(), static_cast<UINT>(line.size()), nullptr);
    if (focus && i == w->caretLine) DrawFocusRect(dc, &row);
  }
}

}  // namespace

// Lays out the text, draws it clipped to r and returns the height of all its lines, including any
// that were clipped away; 0 means the DC is unknown. align is 0 for left, 1 for centred and 2 for
// right.
int draw_text(HDC dc, const std::string& text, RECT r, int align, bool vcentre, bool wrap, bool mnemonic) {
  Dc* d = g.dcs.get(hv(dc));
  if (!d) return 0;
  const FontFace* f = font_of(d->font);
  int th = f->tm.tmHeight;
  // The lines: "\n" breaks, and with `wrap` the blank before a word that would not fit.
  struct Line {
    std::string text;
    int underline = -1;  // the character a mnemonic marks
  };
  std::vector<Line> lines;
  auto plain = [&](const std::string& s, int* mark) {
    if (!mnemonic) return s;
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
      // "&File" becomes "File" with character 0 marked, and "A&&B" becomes "A&B" with no mark.
      // Only the first mark counts, and a lone "&" at the end stays as it is.
      if (s[i] == '&' && i + 1 < s.size()) {
        ++i;
        if (s[i] != '&' && *mark < 0) *mark = static_cast<int>(out.size());
      }
      out += s[i];
    }
    return out;
  };
  size_t start = 0;
  int width = r.right - r.left;
  // The comparison includes the end of the text, so an empty text gives one empty line and a final
  // "\n" adds one more. Both count in the returned height.
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!para.empty() && para.back() == '\r') para.pop_back();
    if (!wrap) {
      Line l;
      l.text = plain(para, &l.underline);
      lines.push_back(l);
    } else {
      std::string cur;
      size_t i = 0;
      do {
        size_t e = para.find(' ', i);
        std::string word = para.substr(i, e == std::string::npos ? std::string::npos : e - i);
        std::string tryLine = cur.empty() ? word : cur + " " + word;
        int dummy = -1;
        std::string shown = plain(tryLine, &dummy);
        // The width is measured without the mnemonic marks. A line is broken only if it already
        // holds something, so a single word wider than r gets its own line and is clipped instead
        // of looping for ever.
        if (!cur.empty() && text_width(f, shown.c_str(), static_cast<int>(shown.size())) > width) {
          Line l;
          // The kept text still has its marks; they are resolved here, once per finished line, so
          // that the underline index counts from the start of that line.
          l.text = plain(cur, &l.underline);
          lines.push_back(l);
          cur = word;
        } else {
          cur = tryLine;
        }
        // One past the end finishes the loop after the last word. The do-while form lets an empty
        // paragraph through once, which gives it its blank line.
        i = e == std::string::npos ? para.size() + 1 : e + 1;
      } while (i <= para.size());
      Line l;
      l.text = plain(cur, &l.underline);
      lines.push_back(l);
    }
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  int total = th * static_cast<int>(lines.size());
  // If the lines are taller than r, this starts above r.top, and both ends are clipped evenly.
  int y = vcentre ? r.top + (r.bottom - r.top - total) / 2 : r.top;
  for (const Line& l : lines) {
    int n = static_cast<int>(l.text.size());
    std::vector<int> at = text_positions(f, l.text.c_str(), n);
    int lw = at.back();
    int x = align == 1 ? r.left + (width - lw) / 2 : align == 2 ? r.right - lw : r.left;
    ExtTextOutA(dc, x, y, ETO_CLIPPED, &r, l.text.c_str(), static_cast<UINT>(n), nullptr);
    if (l.underline >= 0 && l.underline < n) {
      // The underline spans the marked character, from its own position to the next one, one pixel
      // high just below the baseline. It is cut to r by hand because FillRect does not know the
      // clip given to ExtTextOutA.
      RECT u{x + at[static_cast<size_t>(l.underline)], y + f->tm.tmAscent + 1, x + at[static_cast<size_t>(l.underline) + 1],
             y + f->tm.tmAscent + 2};
      IntersectRect(&u, &u, &r);
      HBRUSH b = CreateSolidBrush(d->text);
      FillRect(dc, &u, b);
      DeleteObject(b);
    }
    y += th;
  }
  return total;
}

// Draws a built-in control in client coordinates. Font and background mode are set here for all
// the painters and put back at the end; text and background colours are left to each painter.
void paint_control(Window* w, HDC dc) {
  Quiet quiet;
  SIZE s = client_size(w);
  RECT r{0, 0, s.cx, s.cy};
  HGDIOBJ oldFont = SelectObject(dc, font_handle(w));
  int oldMode = SetBkMode(dc, TRANSPARENT);
  bool enabled = enabled_chain(w);
  bool focus = g.focus == w->self;
  switch (w->cls->ctl) {
    case Ctl::Button: paint_button(w, dc, r, enabled, focus); break;
    case Ctl::Static: {
      // The low two style bits choose the alignment; any value other than centre or right is drawn
      // to the left. Static text is the one control here that wraps.
      DWORD align = w->style & 0x3;
      fill_sys(dc, r, COLOR_BTNFACE);
      SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
      draw_text(dc, w->text, r, align == SS_CENTER ? 1 : align == SS_RIGHT ? 2 : 0, false, true, true);
      break;
    }
    case Ctl::Edit: paint_edit(w, dc, r, enabled, focus); break;
    case Ctl::ListBox: paint_listbox(w, dc, r, enabled, focus); break;
    case Ctl::ScrollBar: paint_bar(dc, r, (w->style & SBS_VERT) != 0, w->bar, enabled); break;
    default: break;
  }
  // Zero means that SetBkMode failed, so there is no earlier mode to put back.
  if (oldMode) SetBkMode(dc, oldMode);
  if (oldFont) SelectObject(dc, oldFont);
}

void paint_popup_menu(Window* w, HDC dc) {
  Quiet quiet;
  Menu* m = menu(w->popup);
  SIZE s = client_size(w);
  fill_sys(dc, RECT{0, 0, s.cx, s.cy}, COLOR_MENU);
  // The background is filled first, so a window whose menu no longer exists shows an empty panel.
  if (!m) return;
  HGDIOBJ oldFont = SelectObject(dc, mk<HGDIOBJ>(stock_object(DEFAULT_GUI_FONT)));
  int oldMode = SetBkMode(dc, TRANSPARENT);
  int y = 0;
  for (size_t i = 0; i < m->items.size(); ++i) {
    const MenuItem& it = m->items[i];
    int h = menu_item_height(it);
    RECT row{0, y, s.cx, y + h};
    // The position moves on before the separator's continue, so that every kind of item takes up
    // its height.
    y += h;
    if (it.flags & MF_SEPARATOR) {
      fill_sys(dc, RECT{1, row.top + 3, s.cx - 1, row.top + 4}, COLOR_BTNSHADOW);
      fill_sys(dc, RECT{1, row.top + 4, s.cx - 1, row.top + 5}, COLOR_BTNHIGHLIGHT);
      continue;
    }
    bool hot = static_cast<int>(i) == w->hilite;
    bool grey = (it.flags & (MF_GRAYED | MF_DISABLED)) != 0;
    if (hot) fill_sys(dc, row, COLOR_HIGHLIGHT);
    // Grey wins over the highlight, so a disabled item still shows the bar under the pointer but
    // keeps its grey text.
    int colour = grey ? COLOR_GRAYTEXT : hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT;
    SetTextColor(dc, GetSysColor(colour));
    if (it.flags & MF_CHECKED) check_mark(dc, 6, row.top + (h - 9) / 2, colour);
    // "Open\tCtrl+O" puts "Open" at the left and "Ctrl+O" at the right of the same row. Without a
    // tab, find gives npos and substr returns the whole text. The right part is drawn without
    // mnemonics, so an "&" in it shows.
    size_t tab = it.text.find('\t');
    draw_text(dc, it.text.substr(0, tab), RECT{20, row.top, s.cx - 16, row.bottom}, 0, true, false, true);
    if (tab != std::string::npos)
      draw_text(dc, it.text.substr(tab + 1), RECT{20, row.top, s.cx - 16, row.bottom}, 2, true, false, false);
    if (it.flags & MF_POPUP) arrow(dc, RECT{s.cx - 16, row.top + (h - 14) / 2, s.cx - 2, row.top + (h - 14) / 2 + 14}, 3, colour);
  }
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
}

// Draws from the outside in: frame, caption, menu bar, scroll bars. The running y and the insets
// must agree with the layout that client_size uses, or the parts would overlap the client area.
void paint_nonclient(Window* w) {
  if (w->self == g.desktop) return;
  Quiet quiet;
  uint32_t h = new_dc(w->self, false);
  Dc* d = g.dcs.get(h);
  if (!d) return;
  // Lets the DC reach the whole window, so that (0, 0) is the corner of the frame and not of the
  // client area.
  d->whole = true;
  HDC dc = mk<HDC>(h);
  Surface* s = window_surface(w);
  RECT all{0, 0, s->width, s->height};
  int fx = frame_size(w, false), fy = frame_size(w, true);
  bool framed = (w->style & WS_THICKFRAME) || (w->style & WS_DLGFRAME) || (w->ex & WS_EX_DLGMODALFRAME);
  // The raised edge needs two pixels on each side; a thinner border gets the plain one-pixel frame
  // instead.
  if (framed && fx >= 2 && fy >= 2) {
    fill_sys(dc, all, (w->style & WS_THICKFRAME) ? COLOR_ACTIVEBORDER : COLOR_BTNFACE);
    edge(dc, all, true, false);
  } else if (fx > 0 || fy > 0) {
    frame2(dc, all, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME);
  }
  RECT in = insets(w);
  int y = fy;
  SetBkMode(dc, TRANSPARENT);
  // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so both must be present; testing
  // for either would give a caption to a window that only has a border.
  if ((w->style & WS_CAPTION) == WS_CAPTION) {
    int cap = GetSystemMetrics(SM_CYCAPTION);
    RECT bar{fx, fy, s->width - fx, fy + cap};
    Window* top = toplevel(w);
    Window* parent = (w->style & WS_CHILD) ? win(w->parent) : nullptr;
    // A child with a caption is active if its parent names it as the active MDI child; any other
    // window is judged by its top-level window.
    bool active = (w->style & WS_CHILD) ? (parent && parent->mdiActive == w->self) : (top && top->self == g.active);
    fill_sys(dc, bar, active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    int textLeft = bar.left + 4, textRight = bar.right - 2;
    if (w->style & WS_SYSMENU) {
      int bw = GetSystemMetrics(SM_CXSIZE);
      RECT sys{bar.left + 1, bar.top + 1, bar.left + bw - 1, bar.bottom - 1};
      edge(dc, sys, true);
      int my = (sys.top + sys.bottom) / 2;
      fill_sys(dc, RECT{sys.left + 4, my - 1, sys.right - 4, my + 1}, COLOR_BTNTEXT);
      textLeft = sys.right + 3;
      RECT close = caption_button_rect(w);
      RECT sr = screen_rect(w);
      // caption_button_rect answers in screen coordinates, so the window's origin is taken off
      // before drawing.
      OffsetRect(&close, -sr.left, -sr.top);
      close = inset(close, 1);
      edge(dc, close, true);
      bool greyed = false;
      // The close box follows the SC_CLOSE item of the system menu, so greying that item greys the
      // cross too. Without such an item the cross stays black.
      if (Menu* sm = menu(w->sysmenu))
        for (const MenuItem& it : sm->items)
          if (!(it.flags & MF_POPUP) && it.id == SC_CLOSE) greyed = (it.flags & (MF_GRAYED | MF_DISABLED)) != 0;
      int xc = greyed ? COLOR_GRAYTEXT : COLOR_BTNTEXT;
      // Four pixels of margin on each side: a box of 16 gives a cross of 8 rows, each with two
      // strokes 2 pixels wide.
      int size = std::min(close.right - close.left, close.bottom - close.top) - 8;
      int x0 = (close.left + close.right - size) / 2, y0 = (close.top + close.bottom - size) / 2;
      for (int i = 0; i < size; ++i) {
        fill_sys(dc, RECT{x0 + i, y0 + i, x0 + i + 2, y0 + i + 1}, xc);
        fill_sys(dc, RECT{x0 + size - 1 - i, y0 + i, x0 + size + 1 - i, y0 + i + 1}, xc);
      }
      textRight = close.left - 2;
    }
    HGDIOBJ old = SelectObject(dc, mk<HGDIOBJ>(caption_font()));
    SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    draw_text(dc, w->text, RECT{textLeft, bar.top, textRight, bar.bottom}, 0, true, false, false);
    SelectObject(dc, old);
    y += cap;
  }
  // Only windows without WS_CHILD have a menu bar; in Win32 the menu field of a child window
  // carries its id.
  if (!(w->style & WS_CHILD))
    if (Menu* m = menu(w->menu)) {
      RECT bar{fx, y, s->width - fx, y + GetSystemMetrics(SM_CYMENU)};
      fill_sys(dc, bar, COLOR_MENU);
      HGDIOBJ old = SelectObject(dc, mk<HGDIOBJ>(stock_object(DEFAULT_GUI_FONT)));
      std::vector<RECT> items = bar_layout(w);
      RECT sr = screen_rect(w);
      // Limited by both lists, so a layout and a menu of different lengths cannot index past
      // either end. The item rectangles are in screen coordinates, like the close box.
      for (size_t i = 0; i < items.size() && i < m->items.size(); ++i) {
        RECT ir = items[i];
        OffsetRect(&ir, -sr.left, -sr.top);
        const MenuItem& it = m->items[i];
        SetTextColor(dc, GetSysColor((it.flags & (MF_GRAYED | MF_DISABLED)) ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
        draw_text(dc, it.text, ir, 1, true, false, true);
      }
      SelectObject(dc, old);
    }
  SIZE cs = client_size(w);
  RECT client{in.left, in.top, in.left + cs.cx, in.top + cs.cy};
  bool enabled = enabled_chain(w);
  // The scroll bars lie just outside the client area, along its right and bottom edges.
  if (w->style & WS_VSCROLL)
    paint_bar(dc, RECT{client.right, client.top, client.right + GetSystemMetrics(SM_CXVSCROLL), client.bottom}, true, w->vbar, enabled);
  if (w->style & WS_HSCROLL)
    paint_bar(dc, RECT{client.left, client.bottom, client.right, client.bottom + GetSystemMetrics(SM_CYHSCROLL)}, false, w->hbar, enabled);
  // With both bars there is a square in the corner that neither covers, so it gets the face
  // colour.
  if ((w->style & WS_VSCROLL) && (w->style & WS_HSCROLL))
    fill_sys(dc, RECT{client.right, client.bottom, client.right + GetSystemMetrics(SM_CXVSCROLL), client.bottom + GetSystemMetrics(SM_CYHSCROLL)},
             COLOR_BTNFACE);
  delete_dc(h);
}

}  // namespace w32
