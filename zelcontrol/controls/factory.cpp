// The control factory, the parent notice sender and the library's process-wide objects.

#include <QApplication>
#include <QPointer>

#include <map>
#include <memory>

#include "bars.h"
#include "calendar.h"
#include "colourpicker.h"
#include "controls.h"
#include "controltypes.h"
#include "datepicker.h"
#include "edit2.h"
#include "groupbutton.h"
#include "infotip.h"
#include "menu.h"
#include "pal/message.h"
#include "pal/msgbox.h"
#include "pal/resources.h"
#include "pal/wnd.h"
#include "panels.h"
#include "skinbutton.h"
#include "zelLang/zelLang.h"
#include "zelcontrol/draw.h"
#include "zelcontrol/editex.h"
#include "zelcontrol/zelcontrol.h"
#include "zeldrawing/colorset.h"
#include "zelutil/syspath.h"

// Lists, trees, tabs, radio buttons and the split button.
#include "radio.h"
#include "splitbtn.h"
#include "tree.h"
#include "zelcontrol/list.h"
#include "zelcontrol/tab.h"

namespace zelcontrol {

namespace {

template <class T>
inline constexpr bool kFactoryMakesItself = true;
template <>
inline constexpr bool kFactoryMakesItself<NoClass> = false;
// A trading control reaches the factory only through the creator registered for its id.
template <class T>
inline constexpr bool kFactoryMakesItself<Registered<T>> = false;

template <class T>
zelcore::IZelUnknown* Construct() {
    if constexpr (kFactoryMakesItself<T>) {
        return NewControl<T>();
    } else {
        // The program's own box, captioned with the program's name (a null caption reads "Error").
        pal::MessageBox(0, "This control type is not supported. !!", zelGetProductName(), pal::MB_OK);
        return nullptr;
    }
}

// The objects the library keeps for the whole process, made when it is loaded and freed in the
// reverse order when it is unloaded. Windows need the application object, so the info tip's
// window object is made on first use and freed at unload only while the application lives.
struct LibraryObjects {
    CzelControlDraw painter;
    // The two system-monitor colours (both near black). The first is colour 9 darkened by
    // (-0.4, -0.2), as the library's own list of these objects gives it, though the panel's
    // description reads it unadjusted: one value serves the panel's title frame and the info
    // tip's frame alike.
    pal::COLORREF sysmon_colors[2] = {PimColorGetColor(9, -0.4f, -0.2f), PimColorGetColor(11, 0.0f, 0.0f)};
    std::string account_editor_text;
    std::string portfolio_captions[8];
    std::unique_ptr<CXInfoTip> info_tip;

    LibraryObjects() {
        const char* captions[8] = {"Watchlist",      "Theme List",         "Strategy",
                                   "My Strategy",    "Favorites Strategy", "Received Strategy",
                                   "Strategy Group", "Kib Strategy"};
        for (int i = 0; i < 8; ++i)
            portfolio_captions[i] = EXLC(captions[i]);
    }
    ~LibraryObjects() {
        // At the process's end the window system is gone or going: the window object is left to
        // the end of the process (a program frees it when its application quits, see GetInfoTip).
        (void)info_tip.release();
    }
};

LibraryObjects& Objects() {
    static LibraryObjects objects;
    return objects;
}

// Made when the library is loaded.
[[maybe_unused]] const bool kLoaded = (Objects(), true);

std::map<unsigned int, ControlCreator>& RegisteredCreators() {
    static std::map<unsigned int, ControlCreator> creators;
    return creators;
}

}  // namespace

void RegisterControlCreator(unsigned int id, ControlCreator creator) {
    RegisteredCreators()[id] = creator;
}

pal::LRESULT SendToParent(pal::CWnd* self, pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (self == nullptr || !self->IsWindow()) return 0;
    pal::CWnd* parent = self->GetParent();
    if (parent == nullptr || !parent->IsWindow()) return 0;
    return parent->SendMessage(message, wParam, lParam);
}

bool RunPopupLoop(pal::CWnd* popup, int* running) {
    // The popup may go inside its loop (its owner's screen freeing the owner and the popup with
    // it): it is watched, and its flag is read only while it is there.
    const QPointer<pal::CWnd> watched(popup);
    auto open = [&] { return watched && watched->IsWindow() && *running != 0; };
    while (open()) {
        if (pal::RunModalLoop(watched->m_hWnd) == pal::kModalLoopQuit && open()) {
            return false;  // WM_QUIT, posted again by the loop
        }
    }
    return true;
}

void EndPopupLoop(pal::CWnd* popup, int* running) {
    *running = 0;
    if (popup != nullptr && popup->IsWindow() && pal::IsInModalLoop(popup->m_hWnd))
        pal::EndModalLoop(popup->m_hWnd, 0);
}

pal::HINSTANCE ModuleHandle() {
    static const pal::HINSTANCE module = pal::Resources::ModuleHandle("zelcontrol");
    return module;
}

CzelControlDraw* GetControlDraw() {
    return &Objects().painter;
}

CXInfoTip* GetInfoTip() {
    LibraryObjects& objects = Objects();
    if (!objects.info_tip) {
        objects.info_tip = std::make_unique<CXInfoTip>();
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QObject::connect(app, &QCoreApplication::aboutToQuit, [] { Objects().info_tip.reset(); });
        }
    }
    return objects.info_tip.get();
}

pal::COLORREF GetSysMonColor(int index) {
    return Objects().sysmon_colors[index == 0 ? 0 : 1];
}

}  // namespace zelcontrol

QB_EXPORT_C zelcore::IZelUnknown* zelCreateObject(unsigned int id) {
    using namespace zelcontrol;
    if (id == 0) return nullptr;
    // The registered creators: the trading controls' and the custom control that hosts a builder
    // module.
    const auto& creators = RegisteredCreators();
    if (const auto it = creators.find(id); it != creators.end()) return it->second();
    switch (id) {
#define ZELCONTROL_FACTORY_CASE(type_id, name, cls) \
    case type_id:                                   \
        return Construct<cls>();
        ZELCONTROL_TYPES(ZELCONTROL_FACTORY_CASE)
#undef ZELCONTROL_FACTORY_CASE
        default:
            return Construct<NoClass>();
    }
}
