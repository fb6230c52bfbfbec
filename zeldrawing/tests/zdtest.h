#pragma once

// Helpers of the zeldrawing tests: preferences, text pictures of painted pixels, and saved
// pictures for a person to look at.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <cstdio>
#include <map>
#include <string>

#include "pal/gdi.h"
#include "paltest/guitest.h"
#include "zelManage/preference.h"

namespace zdtest {

// Activates the preference store with a colour theme and the two font size indexes.
inline void SetPreferences(int theme, int ui_font = 0, int content_font = 0) {
    jxcfg::IPreference* pref = mcfg_GetIPreference();
    pref->SetActive(1);
    pref->SetColorTheme(theme);
    pref->SetUiFont(ui_font);
    pref->SetContentFont(content_font);
}

// The preference store as a process starts with it: inactive, so that every reading is its
// default.
inline void ResetPreferences() {
    jxcfg::IPreference* pref = mcfg_GetIPreference();
    pref->SetColorTheme(0);
    pref->SetUiFont(0);
    pref->SetContentFont(0);
    pref->SetActive(0);
}

// A test that sets the preferences leaves the store as it found it, so that no later test of the
// process paints with its theme or font sizes.
class PreferenceTest : public ::testing::Test {
protected:
    void TearDown() override { ResetPreferences(); }
};

// The pixels of an image as rows of characters: white is '.', the colours of the legend their
// letter, any other colour '?'.
inline std::string Picture(const QImage& image, const std::map<pal::COLORREF, char>& legend,
                           QRect area = QRect()) {
    if (area.isNull()) area = image.rect();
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

// Rows joined with line feeds, to compare with Picture.
inline std::string Rows(std::initializer_list<const char*> rows) {
    std::string text;
    for (const char* row : rows)
        text += std::string(row) + '\n';
    return text;
}

// Saves a picture under the build tree's test-artefacts folder and prints where.
inline std::string SaveArtefact(const QImage& image, const std::string& name) {
    const QString dir = QStringLiteral(ZELDRAWING_ARTEFACT_DIR);
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(QString::fromStdString(name) + QStringLiteral(".png"));
    const bool saved = image.save(path, "PNG");
    std::printf("artefact: %s%s\n", path.toStdString().c_str(), saved ? "" : " (not saved)");
    return saved ? path.toStdString() : std::string();
}

// Each channel within `tolerance` (HSL round trips may move a channel by one).
inline ::testing::AssertionResult NearColor(pal::COLORREF actual, pal::COLORREF expected, int tolerance = 1) {
    auto off = [&](int shift) {
        return std::abs(static_cast<int>((actual >> shift) & 0xFF) -
                        static_cast<int>((expected >> shift) & 0xFF));
    };
    if (off(0) <= tolerance && off(8) <= tolerance && off(16) <= tolerance)
        return ::testing::AssertionSuccess();
    char text[80];
    std::snprintf(text, sizeof text, "colour %06X is not near %06X", actual & 0xFFFFFF, expected & 0xFFFFFF);
    return ::testing::AssertionFailure() << text;
}

}  // namespace zdtest
