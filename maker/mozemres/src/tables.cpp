// The resources of the resource library: menus, the accelerator table, dialog templates, and
// the table that points at them and at the pictures.
#include "mozemres/res.h"
#include "win32/control.h"
#include "win32/dialog.h"
#include "win32/window.h"

extern const W32PictureRes kMozemresIcons[];
extern const int kMozemresIconCount;
extern const W32PictureRes kMozemresCursors[];
extern const int kMozemresCursorCount;

namespace {

// Menu 102: the Pan/Zoom menu of the canvas frames.
constexpr W32MenuItemRes kPanZoom[] = {
    {MF_POPUP | MF_END, 0, "&Pan/Zoom"},
    {MF_STRING, 1001, "&Create\tCtrl+w"},
    {MF_STRING, 1002, "&Pan\tCtrl+a"},
    {MF_STRING, 1003, "Zoom &In\tCtrl+v"},
    {MF_STRING, 1004, "Zoom &out\tCtrl+x"},
    {MF_STRING, 1005, "Zoom I&n Center\tCtrl+i"},
    {MF_STRING, 1006, "Zoom O&ut Center\tCtrl+o"},
    {MF_STRING, 1007, "&Extent\tCtrl+e"},
    {MF_STRING, 1008, "&Get Extent\tCtrl+g"},
    {MF_STRING, 1009, "&Fullview\tCtrl+f"},
    {MF_STRING, 1010, "&Scale 1:1\tCtrl+t"},
    {MF_STRING, 1011, "&Redisplay\tCtrl+r"},
    {MF_STRING | MF_END, 1012, "&Quit\tCtrl+d"},
};

// Menu 115: the menu of the MDI frame; "&Window" (position 3) is its window menu.
constexpr W32MenuItemRes kFrame[] = {
    {MF_POPUP, 0, "&File"},
    {MF_STRING, 40015, "&Save Transformation"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING | MF_END, 40013, "&Quit"},
    {MF_POPUP, 0, "&Edit"},
    {MF_STRING, 40016, "&Register"},
    {MF_STRING | MF_END, 40019, "&Reset Transformation"},
    {MF_POPUP, 0, "&View"},
    {MF_STRING, 40020, "Re&draw Overlay Canvas"},
    {MF_STRING, 40017, "&Lock Image"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING | MF_END, 40021, "Link &Actions..."},
    {MF_POPUP, 0, "&Window"},
    {MF_STRING, 1001, "&Cascade"},
    {MF_STRING | MF_END, 1002, "&Tile"},
    {MF_POPUP | MF_END, 0, "&Help"},
    {MF_STRING, 4001, "Help &Contents"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING | MF_END, 4002, "&About..."},
};

constexpr W32MenuRes kMenus[] = {
    {102, kPanZoom, sizeof kPanZoom / sizeof kPanZoom[0]},
    {115, kFrame, sizeof kFrame / sizeof kFrame[0]},
};

// Accelerator table 103: Ctrl and a letter for each Pan/Zoom command, no menu highlighting.
constexpr BYTE kCtrl = FVIRTKEY | FCONTROL | FNOINVERT;
constexpr ACCEL kPanZoomKeys[] = {
    {kCtrl, 'A', 1002}, {kCtrl, 'D', 1012}, {kCtrl, 'E', 1007}, {kCtrl, 'F', 1009}, {kCtrl, 'G', 1008}, {kCtrl, 'I', 1005},
    {kCtrl, 'O', 1006}, {kCtrl, 'R', 1011}, {kCtrl, 'T', 1010}, {kCtrl, 'V', 1003}, {kCtrl, 'W', 1001}, {kCtrl, 'X', 1004},
};
constexpr W32AccelRes kAccels[] = {{103, kPanZoomKeys, sizeof kPanZoomKeys / sizeof kPanZoomKeys[0]}};

constexpr DWORD kText = WS_VISIBLE | SS_LEFT;
constexpr DWORD kPush = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kList = WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | WS_HSCROLL | LBS_USETABSTOPS |
                        LBS_NOINTEGRALHEIGHT | LBS_NOTIFY;

// Dialog 118: the about box of the MDI frame; only OK (id 1) is relied upon.
constexpr W32DialogItemRes kAboutItems[] = {
    {"Static", 0xFFFF, "Morvane", kText, 10, 8, 160, 8},
    {"Static", 0xFFFF, "Version 7.1.2", kText, 10, 20, 160, 8},
    {"Button", 1, "OK", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 65, 38, 50, 14},
};

// Dialog 1000: the run-time output window.
constexpr W32DialogItemRes kOutputItems[] = {
    {"Button", 1003, "&Continue", kPush | WS_GROUP, 5, 305, 50, 14},
    {"Button", 1002, "&Pause", kPush, 81, 305, 50, 14},
    {"Button", 1004, "&Quit", kPush, 157, 305, 50, 14},
    {"ListBox", 1001, "", kList, 4, 3, 451, 295},
};

// Dialog 1100: the popup list.
constexpr W32DialogItemRes kPopupItems[] = {
    {"Button", 1102, "&OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 11, 97, 50, 14},
    {"Button", 1103, "&Cancel", kPush, 77, 97, 50, 14},
    {"ListBox", 1101, "", kList, 5, 10, 172, 80},
};

constexpr DWORD kDialog = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
constexpr W32DialogRes kDialogs[] = {
    {118, kDialog, 0, 0, 180, 58, "About", 8, "MS Sans Serif", kAboutItems, 3},
    {1000, kDialog | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0, 0, 459, 327, "ZEM", 8, "MS Sans Serif", kOutputItems, 4},
    {1100, kDialog, 0, 0, 183, 118, "Popup", 8, "MS Sans Serif", kPopupItems, 3},
};

const W32ResourceTable kTable = {
    kMenus, 2, kAccels, 1, kDialogs, 3, kMozemresIcons, kMozemresIconCount, kMozemresCursors, kMozemresCursorCount,
};

}  // namespace

const W32ResourceTable* mozemres_tables() { return &kTable; }
