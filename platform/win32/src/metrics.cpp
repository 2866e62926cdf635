// System metrics and colours: fixed defaults (a 1024 x 768 screen, a caption of 18), settable
// per test.
#include "core.h"

namespace w32 {

void reset_metrics() {
  int* m = g.metrics;
  // Everything is cleared first, so a metric without a line below reads 0 after a reset.
  for (int i = 0; i < SM_CMETRICS; ++i) m[i] = 0;
  m[SM_CXSCREEN] = 1024;
  m[SM_CYSCREEN] = 768;
  m[SM_CXVSCROLL] = 16;
  m[SM_CYHSCROLL] = 16;
  m[SM_CYCAPTION] = 18;
  m[SM_CXBORDER] = 1;
  m[SM_CYBORDER] = 1;
  m[SM_CXDLGFRAME] = 3;
  m[SM_CYDLGFRAME] = 3;
  m[SM_CYVTHUMB] = 16;
  m[SM_CXHTHUMB] = 16;
  m[SM_CXICON] = 32;
  m[SM_CYICON] = 32;
  m[SM_CXCURSOR] = 32;
  m[SM_CYCURSOR] = 32;
  m[SM_CYMENU] = 18;
  m[SM_CXFULLSCREEN] = 1024;
  // The screen height less one caption, 750. It is a stored number: changing the screen or caption
  // metric later does not adjust it.
  m[SM_CYFULLSCREEN] = 768 - 18;
  m[SM_CYVSCROLL] = 16;
  m[SM_CXHSCROLL] = 16;
  m[SM_CXMIN] = 112;
  m[SM_CYMIN] = 27;
  m[SM_CXSIZE] = 18;
  m[SM_CYSIZE] = 18;
  m[SM_CXFRAME] = 4;
  m[SM_CYFRAME] = 4;
  m[SM_CXDOUBLECLK] = 4;
  m[SM_CYDOUBLECLK] = 4;
  m[SM_CXEDGE] = 2;
  m[SM_CYEDGE] = 2;
  g.doubleClick = 500;
  // Unlike the metrics, the colour table is not cleared first, so a new colour index needs a line
  // of its own here to get a default.
  COLORREF* c = g.colours;
  // One grey for faces, menus, scroll bars and borders, so that these parts blend where they meet.
  const COLORREF face = RGB(192, 192, 192);
  c[COLOR_SCROLLBAR] = face;
  c[COLOR_BACKGROUND] = RGB(0, 128, 128);
  c[COLOR_ACTIVECAPTION] = RGB(0, 0, 128);
  c[COLOR_INACTIVECAPTION] = RGB(128, 128, 128);
  c[COLOR_MENU] = face;
  c[COLOR_WINDOW] = RGB(255, 255, 255);
  c[COLOR_WINDOWFRAME] = RGB(0, 0, 0);
  c[COLOR_MENUTEXT] = RGB(0, 0, 0);
  c[COLOR_WINDOWTEXT] = RGB(0, 0, 0);
  c[COLOR_CAPTIONTEXT] = RGB(255, 255, 255);
  c[COLOR_ACTIVEBORDER] = face;
  c[COLOR_INACTIVEBORDER] = face;
  c[COLOR_APPWORKSPACE] = RGB(128, 128, 128);
  c[COLOR_HIGHLIGHT] = RGB(0, 0, 128);
  c[COLOR_HIGHLIGHTTEXT] = RGB(255, 255, 255);
  c[COLOR_BTNFACE] = face;
  c[COLOR_BTNSHADOW] = RGB(128, 128, 128);
  c[COLOR_GRAYTEXT] = RGB(128, 128, 128);
  c[COLOR_BTNTEXT] = RGB(0, 0, 0);
  c[COLOR_INACTIVECAPTIONTEXT] = face;
  c[COLOR_BTNHIGHLIGHT] = RGB(255, 255, 255);
  c[COLOR_3DDKSHADOW] = RGB(0, 0, 0);
  c[COLOR_3DLIGHT] = face;
  c[COLOR_INFOTEXT] = RGB(0, 0, 0);
  c[COLOR_INFOBK] = RGB(255, 255, 225);
  g.verPlatform = VER_PLATFORM_WIN32_NT;
  g.verMajor = 4;
  g.verMinor = 0;
}

}  // namespace w32

using namespace w32;

// An index out of range gives 0, the same as a metric that was never set.
int GetSystemMetrics(int index) {
  ready();
  return index >= 0 && index < SM_CMETRICS ? g.metrics[index] : 0; }
UINT GetDoubleClickTime() {
  ready();
  return g.doubleClick;
}
// An index out of range gives 0, which is also black, so a caller cannot tell the two apart.
COLORREF GetSysColor(int index) {
  ready();
  return index >= 0 && index < COLOR_COUNT ? g.colours[index] : 0; }

// An index out of range is ignored without an error. Only this entry changes; related metrics must
// be set one by one.
void w32_set_metric(int index, int value) {
  ready();
  if (index >= 0 && index < SM_CMETRICS) g.metrics[index] = value;
}
void w32_set_double_click_time(UINT ms) {
  ready();
  g.doubleClick = ms;
}
// Takes effect when something is next painted; nothing is invalidated here.
void w32_set_sys_color(int index, COLORREF colour) {
  ready();
  if (index >= 0 && index < COLOR_COUNT) g.colours[index] = colour;
}
