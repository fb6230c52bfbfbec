// System colours and metrics: one table each, with the values of Windows' classic look; the
// application's look may supply the colours instead.

#include <QGuiApplication>
#include <QScreen>

#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <utility>

#include "gdi_internal.h"

namespace pal {
namespace {

// Answers queries for system colours, brushes and metrics in the manner of the Windows calls of
// the same names. A colour index picks an entry of this table, which an installed source may
// replace, and brushes are made from the colour that results. Metrics come from the primary screen
// or from the fixed list. The position in this array is the index, so entries cannot be moved or
// dropped, and the unused slot 25 has to stay.
constexpr std::array<COLORREF, 31> kSysColors = {
    RGB(212, 208, 200),  // COLOR_SCROLLBAR
    RGB(58, 110, 165),   // COLOR_BACKGROUND
    RGB(10, 36, 106),    // COLOR_ACTIVECAPTION
    RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
    RGB(212, 208, 200),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(212, 208, 200),  // COLOR_ACTIVEBORDER
    RGB(212, 208, 200),  // COLOR_INACTIVEBORDER
    RGB(128, 128, 128),  // COLOR_APPWORKSPACE
    RGB(10, 36, 106),    // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(212, 208, 200),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(212, 208, 200),  // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(64, 64, 64),     // COLOR_3DDKSHADOW
    RGB(212, 208, 200),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
    RGB(0, 0, 0),        // 25: unused
    RGB(0, 0, 128),      // COLOR_HOTLIGHT
    RGB(166, 202, 240),  // COLOR_GRADIENTACTIVECAPTION
    RGB(192, 192, 192),  // COLOR_GRADIENTINACTIVECAPTION
    RGB(49, 106, 197),   // COLOR_MENUHILIGHT
    RGB(212, 208, 200),  // COLOR_MENUBAR
};

struct Metric {
    int index;
    int value;
};

// Fixed metrics; the screen sizes are read from the screen.
constexpr Metric kMetrics[] = {
    {SM_CXVSCROLL, 16},   {SM_CYHSCROLL, 16},   {SM_CYCAPTION, 19},   {SM_CXBORDER, 1},  {SM_CYBORDER, 1},
    {SM_CXDLGFRAME, 3},   {SM_CYDLGFRAME, 3},   {SM_CYVTHUMB, 16},    {SM_CXHTHUMB, 16}, {SM_CXICON, 32},
    {SM_CYICON, 32},      {SM_CXCURSOR, 32},    {SM_CYCURSOR, 32},    {SM_CYMENU, 19},   {SM_MOUSEPRESENT, 1},
    {SM_CYVSCROLL, 16},   {SM_CXHSCROLL, 16},   {SM_SWAPBUTTON, 0},   {SM_CXMIN, 112},   {SM_CYMIN, 27},
    {SM_CXSIZE, 18},      {SM_CYSIZE, 18},      {SM_CXFRAME, 4},      {SM_CYFRAME, 4},   {SM_CXDOUBLECLK, 4},
    {SM_CYDOUBLECLK, 4},  {SM_CXEDGE, 2},       {SM_CYEDGE, 2},       {SM_CXSMICON, 16}, {SM_CYSMICON, 16},
    {SM_CYSMCAPTION, 15}, {SM_CXMENUCHECK, 13}, {SM_CYMENUCHECK, 13}, {SM_CMONITORS, 1}, {SM_CXDRAG, 4},
    {SM_CYDRAG, 4},
};

// Gives the work area when `available` is set, else the full geometry. Without a QGuiApplication
// or a primary screen it falls back to 1024 by 768 at the origin, so metrics can be asked for
// before the toolkit is up.
QRect ScreenRect(bool available) {
    QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
                          ? QGuiApplication::primaryScreen()
                          : nullptr;
    if (screen == nullptr) return QRect(0, 0, 1024, 768);
    return available ? screen->availableGeometry() : screen->geometry();
}

}  // namespace

namespace {

std::atomic<SysColorSource> g_sysColorSource{nullptr};

}  // namespace

// A null source brings the built-in colours back. Nothing is repainted from here.
void SetSysColorSource(SysColorSource source) {
    g_sysColorSource.store(source);
}

// The source also gets the built-in colour, so it can return that where it has none of its own. An
// index outside 0 to 30 gives 0, which is black, without asking the source.
COLORREF GetSysColor(int index) {
    if (index < 0 || index >= static_cast<int>(kSysColors.size())) return 0;
    const COLORREF builtin = kSysColors[static_cast<size_t>(index)];
    const SysColorSource source = g_sysColorSource.load();
    return source != nullptr ? source(index, builtin) : builtin;
}

HBRUSH GetSysColorBrush(int index) {
    if (index < 0 || index >= static_cast<int>(kSysColors.size())) return nullptr;
    // One stock brush per index and colour, made on first use; guarded by the mutex.
    static std::mutex mutex;
    // The colour is part of the key, so a changed source leads to a new brush while handles given
    // out earlier keep their colour.
    static std::map<std::pair<int, COLORREF>, HBRUSH> brushes;
    // Read before the lock is taken, so the source runs without the mutex held.
    const COLORREF colour = GetSysColor(index);
    const std::lock_guard lock(mutex);
    HBRUSH& brush = brushes[{index, colour}];
    if (brush == nullptr) {
        auto obj = std::make_shared<gdi::Object>();
        obj->type = OBJ_BRUSH;
        obj->stock = true;
        obj->brush.lbColor = colour;
        brush = static_cast<HBRUSH>(gdi::Add(std::move(obj)));
    }
    return brush;
}

int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN:
            return ScreenRect(false).width();
        case SM_CYSCREEN:
            return ScreenRect(false).height();
        case SM_CXFULLSCREEN:
            return ScreenRect(true).width();
        case SM_CYFULLSCREEN:
            // The work area less one caption: with the fallback height of 768 this is 768 - 19 =
            // 749.
            return ScreenRect(true).height() - GetSystemMetrics(SM_CYCAPTION);
        // The virtual screen is the primary screen alone, in step with the SM_CMONITORS value in
        // the table.
        case SM_XVIRTUALSCREEN:
            return ScreenRect(false).x();
        case SM_YVIRTUALSCREEN:
            return ScreenRect(false).y();
        case SM_CXVIRTUALSCREEN:
            return ScreenRect(false).width();
        case SM_CYVIRTUALSCREEN:
            return ScreenRect(false).height();
        default:
            break;
    }
    for (const Metric& m : kMetrics) {
        if (m.index == index) return m.value;
    }
    // An index neither handled above nor listed gives 0, which a caller cannot tell from a metric
    // that is 0, such as SM_SWAPBUTTON.
    return 0;
}

}  // namespace pal
