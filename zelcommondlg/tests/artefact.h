#pragma once

// Grabs of the dialogs' windows saved under build/test-artefacts/zelcommondlg for a person to
// look at.

#include <QDir>
#include <QImage>
#include <QTest>

#include <cstdio>
#include <string>

#include "paltest/guitest.h"

namespace zcdtest {

// The window's picture with every child's pending painting done first.
inline QImage GrabAll(pal::CWnd& wnd) {
    QTest::qWait(30);
    for (pal::CWnd* child : wnd.ChildWindows()) {
        child->UpdateWindow();
        for (pal::CWnd* inner : child->ChildWindows())
            inner->UpdateWindow();
    }
    return paltest::Grab(wnd);
}

inline void SaveArtefact(const QImage& image, const std::string& name) {
    QDir().mkpath(ZELCOMMONDLG_ARTEFACT_DIR);
    const std::string path = std::string(ZELCOMMONDLG_ARTEFACT_DIR) + "/" + name + ".png";
    if (image.save(QString::fromStdString(path))) std::printf("artefact: %s\n", path.c_str());
}

}  // namespace zcdtest
