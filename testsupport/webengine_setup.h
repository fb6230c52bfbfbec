#pragma once

// The browser engine wants these before the application object exists: a test that may show a
// page includes this header, which sets them while the program starts.

#include <cstdlib>

#include <QCoreApplication>

namespace qbtest {

inline const bool kWebEngineSetUp = [] {
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox", 0);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

}  // namespace qbtest
