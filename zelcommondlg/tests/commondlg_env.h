#pragma once

// The set-up of the dialog library's tests: an installation root holding zeldata's fabricated
// code tables (60 stocks "A000000"..., 10 ELWs) and the shipped library, the library's exports
// looked up by name, and the dialogs found while their modal loop runs.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "master_gen.h"
#include "pal/controls/button.h"
#include "pal/dialog.h"
#include "pal/wnd.h"
#include "paltest/guitest.h"
#include "qbtest.h"
#include "zelcore_testing.h"

namespace cdtest {

// The build's resource folder (bitmaps, icons, strings) seen from the root's program folder.
inline void LinkResources(zctest::InstallRoot& root) {
    const std::filesystem::path built = std::filesystem::path(ZELCOMMONDLG_LIBRARY).parent_path() / "res";
    const std::filesystem::path link = std::filesystem::path(root.Trade()) / "res";
    std::error_code ec;
    if (!std::filesystem::exists(link, ec)) std::filesystem::create_directory_symlink(built, link, ec);
    if (ec) ADD_FAILURE() << ec.message() << " " << built;
}

// In the parent: runs the current test again in an installation root (named `name`) with the
// code tables, what `extra` adds, and the built library with every library it uses (loaded here
// first, so that the root takes them in), and returns true. In the child: returns false and the
// test goes on.
inline bool RanInRoot(const std::function<void(zctest::InstallRoot&)>& extra = {},
                      const std::string& name = "root") {
    if (zctest::InChild()) {
        zctest::MarkChildRan();
        return false;
    }
    if (dlopen(ZELCOMMONDLG_LIBRARY, RTLD_NOW) == nullptr) ADD_FAILURE() << dlerror();
    zctest::InstallRoot root(name);
    zdtest::WriteMasters(root.SystemData(), {60, 10});
    LinkResources(root);
    if (extra) extra(root);
    EXPECT_EQ(root.RunChild(), 0) << "the child's assertions failed (its output is above)";
    return true;
}

// The same for tests of the library's internals (which link its objects, not the library).
inline bool RanInRootWithTables() {
    return zctest::RanInInstallRoot([](zctest::InstallRoot& root) {
        zdtest::WriteMasters(root.SystemData(), {60, 10});
        LinkResources(root);
    });
}

// A facility whose global string arrays work, published while it lives.
class ArrayFacility : public zctest::TestFacility {
public:
    ArrayFacility() { SetZelFacility(this); }
    ~ArrayFacility() override { SetZelFacility(nullptr); }
    int GetGSACount(const char* key) override { return static_cast<int>(arrays[key].size()); }
    std::string GetGSAAt(const char* key, int index) override {
        const auto& a = arrays[key];
        return index >= 0 && index < static_cast<int>(a.size()) ? a[static_cast<std::size_t>(index)] : "";
    }
    void AddGSA(const char* key, const char* text) override {
        arrays[key].push_back(text != nullptr ? text : "");
    }
    void RemoveGSA(const char* key, int index) override {
        auto& a = arrays[key];
        if (index >= 0 && index < static_cast<int>(a.size())) a.erase(a.begin() + index);
    }
    void RemoveAllGSA(const char* key) override { arrays[key].clear(); }

    std::map<std::string, std::vector<std::string>> arrays;
};

// An export of the library in the child's program folder, by its plain name; null when missing.
template <typename F>
F* Export(const char* name) {
    static void* library = [] {
        void* handle = dlopen((zctest::ChildTrade() + "/libzelcommondlg.so").c_str(), RTLD_NOW);
        if (handle == nullptr) ADD_FAILURE() << dlerror();
        return handle;
    }();
    return library != nullptr ? reinterpret_cast<F*>(dlsym(library, name)) : nullptr;
}

// The shown top-level window whose title is `caption`; null when there is none.
inline pal::CWnd* FindShown(const std::string& caption) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        pal::CWnd* wnd = pal::CWnd::FromWidget(widget);
        if (wnd != nullptr && widget->isVisible() && wnd->GetWindowText() == caption) return wnd;
    }
    return nullptr;
}

// Runs `start` (which opens a modal dialog titled `caption`) and, inside its modal loop, `step`
// with the dialog once it is shown; returns what `start` returns.
template <typename R>
R WithDialog(const std::string& caption, const std::function<R()>& start,
             const std::function<void(pal::CWnd&)>& step) {
    QTimer timer;
    bool done = false;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (done) return;
        if (pal::CWnd* dlg = FindShown(caption)) {
            done = true;
            timer.stop();
            step(*dlg);
        }
    });
    timer.start(20);
    return start();
}

// Saves a grab under build/test-artefacts/zelcommondlg and prints where.
inline void SaveGrab(pal::CWnd& wnd, const std::string& name) {
    const QImage image = paltest::Grab(wnd);
    QDir().mkpath(ZELCOMMONDLG_ARTEFACT_DIR);
    const std::string path = std::string(ZELCOMMONDLG_ARTEFACT_DIR) + "/" + name + ".png";
    if (image.save(QString::fromStdString(path))) std::printf("artefact: %s\n", path.c_str());
}

// Presses a button of a dialog as a click does.
inline void Press(pal::CWnd& dlg, int id) {
    if (pal::CWnd* button = dlg.GetDlgItem(id)) button->SendMessage(pal::BM_CLICK, 0, 0);
}

inline int Checked(pal::CWnd& dlg, int id) {
    pal::CWnd* box = dlg.GetDlgItem(id);
    return box != nullptr ? static_cast<int>(box->SendMessage(pal::BM_GETCHECK, 0, 0)) : -1;
}

inline bool Enabled(pal::CWnd& dlg, int id) {
    pal::CWnd* box = dlg.GetDlgItem(id);
    return box != nullptr && box->IsWindowEnabled();
}

}  // namespace cdtest
