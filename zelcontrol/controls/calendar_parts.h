#pragma once

// What the three calendars share inside the library.

#include <vector>

#include "pal/clock.h"
#include "pal/dc.h"

namespace zelcontrol {

// Today's local date.
inline void LocalToday(int* y, int* m, int* d) {
    const pal::SYSTEMTIME now = pal::GetLocalTime();
    *y = now.wYear, *m = now.wMonth, *d = now.wDay;
}

// The day calendars' arrow, Home, End and page keys: moves the date (cell is the grid cell of its
// day, 0 to 41) and answers true, or answers false for any other key.
bool MoveDateByKey(int key, int cell, int& year, int& month, int& day);

// The raised two-tone frame of a popup calendar around its client area.
void DrawPopupFrame(pal::CDC* dc, const pal::RECT& client);

// The day grid: a line under each row top and the last row, and beside each column and the last.
void DrawDayGrid(pal::CDC* dc, const std::vector<int>& columnX, const std::vector<int>& rowY, int right,
                 int bottom, pal::COLORREF color);

}  // namespace zelcontrol
