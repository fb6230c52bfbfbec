#pragma once

// Helpers of the control tests: pictures of painted pixels as text rows, and grabs saved as
// artefacts for a person to look at.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "paltest/guitest.h"
#include "zelManage/preference.h"
#include "zeldrawing/color.h"
#include "zeldrawing/colorset.h"
#include "zeldrawing/draw.h"

namespace zctest {

// The pixels of an area as rows: white '.', the legend's colours their letter, others '?'.
inline std::string Picture(const QImage& image, const std::map<pal::COLORREF, char>& legend, QRect area) {
    std::string text;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const pal::COLORREF c = paltest::PixelAt(image, x, y);
            auto it = legend.find(c);
            text += it != legend.end() ? it->second : c == pal::RGB(255, 255, 255) ? '.' : '?';
        }
        text += '\n';
    }
    return text;
}

inline std::string Rows(const std::vector<std::string>& rows) {
    std::string text;
    for (const std::string& r : rows)
        text += r + '\n';
    return text;
}

// Saves a grab under build/test-artefacts/zelcontrol and prints where.
inline void SaveArtefact(const QImage& image, const std::string& name) {
    QDir().mkpath(ZELCONTROL_ARTEFACT_DIR);
    const std::string path = std::string(ZELCONTROL_ARTEFACT_DIR) + "/" + name + ".png";
    if (image.save(QString::fromStdString(path))) std::printf("artefact: %s\n", path.c_str());
}

// A first member or base that makes sure the application exists before the windows after it.
struct AppFirst {
    AppFirst() { paltest::GuiApp(); }
};

// A colour as it reads back once stored as a PimColor.
inline pal::COLORREF Stored(pal::COLORREF color) {
    return PimColorGetColor(RgbMakePimColor(color), 0.0f, 0.0f);
}

// The date field's drop-down button (client rectangle `button`) as the themed painter draws it
// in `state` with the field's button face (role 17 after the first paint).
inline QImage DropDownButtonPicture(const pal::RECT& button, int state) {
    paltest::ImageDC dc(button.right, button.bottom);
    GetIDrawHelper()->DrawDropDownButton(&dc, button, zelGetColor2(17, 0), state, 0x2000, 0);
    return dc.Image()
        .copy(button.left, button.top, button.right - button.left, button.bottom - button.top)
        .convertToFormat(QImage::Format_RGB32);
}

inline void SetTheme(int theme) {
    jxcfg::IPreference* pref = mcfg_GetIPreference();
    pref->SetActive(1);
    pref->SetColorTheme(theme);
}

}  // namespace zctest
