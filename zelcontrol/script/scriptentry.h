#pragma once

// The script screen entry: the one script engine of the process and the export through which
// the facility and zelTab open a builder-made screen ("Screen/<name>.vdx").

#include <string>

#include "qb/export.h"
#include "vdprte/vdprte.h"

namespace zelcore {
class IZelUnknown;
class IZelSite;
}  // namespace zelcore

// Loads the module and returns its Screen object with one reference for the caller; null for
// a null name or when the module or its Screen cannot be had. The screen number and the site
// are not used here (the host sites the screen and starts it).
QB_EXPORT_C zelcore::IZelUnknown* zelCreateScreen(int screen, const char* module, zelcore::IZelSite* site);

namespace zelcontrol {

// The holder of the process's script engine, made on first use and released when the library
// is unloaded.
class QB_EXPORT VDRunner {
public:
    static VDRunner& GetInstance();

    // Loads a module; `name` becomes the engine's instance name. The Screen object's
    // IZelUnknown (no reference added), or null after a message (unless TRTEST=1 in [MAIN] of
    // the program folder's "wex2k.ini").
    zelcore::IZelUnknown* LoadVDX(std::string& name);
    // Runs the module's "int _OnInitialize(Hwnd h)" with the site's handle: 1, or 0 after a
    // message.
    int CreateScreen(const char* module, zelcore::IZelSite* site);

    HVDPRTE m_hEngine = 0;

private:
    VDRunner();
    ~VDRunner();
};

}  // namespace zelcontrol
