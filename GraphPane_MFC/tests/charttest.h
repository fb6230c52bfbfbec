#pragma once

// Helpers of the chart tests: a chart window on an offscreen host, known bars, and saved
// pictures for a person to look at.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "GraphPane_MFC/GraphPane_MFC.h"
#include "paltest/guitest.h"

namespace charttest {

inline constexpr pal::COLORREF kRed = 0x0000FF;
inline constexpr pal::COLORREF kBlue = 0xFF0000;
inline constexpr pal::COLORREF kWhite = 0xFFFFFF;
inline constexpr pal::COLORREF kGreen = 0x00FF00;
inline constexpr pal::COLORREF kNavy = 0x800000;

// Saves a picture under the build's test-artefacts folder (or the test's temporary folder
// when QB_KEEP_TEST_DIR keeps it) and prints where.
inline std::string SaveArtefact(const QImage& image, const std::string& name) {
    const char* keep = std::getenv("QB_KEEP_TEST_DIR");
    const char* tmp = std::getenv("QB_TEST_TMP");
    const QString dir = keep != nullptr && *keep != '\0' && tmp != nullptr
                            ? QDir(QString::fromLocal8Bit(tmp)).filePath(QStringLiteral("GraphPane_MFC"))
                            : QStringLiteral(GRAPHPANE_ARTEFACT_DIR);
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(QString::fromStdString(name) + QStringLiteral(".png"));
    const bool saved = image.save(path, "PNG");
    std::printf("chart picture: %s%s\n", path.toStdString().c_str(), saved ? "" : " (not saved)");
    return saved ? path.toStdString() : std::string();
}

// A chart window on a host window of the same size.
struct ChartWindow {
    explicit ChartWindow(int width = 400, int height = 300) : host(width, height) {
        chart = std::make_unique<CTChart>();
        chart->Create(nullptr, "chart", pal::WS_CHILD | pal::WS_VISIBLE, pal::CRect(0, 0, width, height),
                      &host, 100);
    }
    ~ChartWindow() { chart.reset(); }
    ChartWindow(const ChartWindow&) = delete;
    ChartWindow& operator=(const ChartWindow&) = delete;

    QImage Grab() { return paltest::Grab(*chart); }
    pal::COLORREF SurfacePixel(int x, int y) const { return paltest::PixelAt(chart->Surface(), x, y); }

    paltest::HostWindow host;
    std::unique_ptr<CTChart> chart;
};

inline graphpane::COleDateTime Day(int day) {
    return graphpane::COleDateTime(2024, 3, day, 9, 0, 0);
}

struct Bar {
    double open, high, low, close, volume;
};

inline void Append(CTChart& chart, const Bar& b, int day = 1) {
    chart.AppendData(Day(day), b.open, b.high, b.low, b.close, b.volume);
}

}  // namespace charttest
