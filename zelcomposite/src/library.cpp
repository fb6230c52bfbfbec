// The library's two exports. Nothing runs when the library is loaded or unloaded.

#include <new>
#include <string>

#include "host.h"
#include "qb/export.h"
#include "script.h"

// A composite screen of the layout file `layout_file` (a file name of the Screen folder) with
// its site; the screen number is not used. Null when the object cannot be made.
QB_EXPORT_C zelcore::IZelUnknown* zelCreateScreen(int /*screen*/, const char* layout_file,
                                                  zelcore::IZelSite* site) {
    auto* host = new (std::nothrow) zelcomposite::CZelScreenHost(layout_file != nullptr ? layout_file : "");
    if (host == nullptr) return nullptr;
    host->SetSite(site);
    return static_cast<zelcore::IZelUnknown*>(host);
}

// Registers the composite's script types with an engine: 0, or -13 when they are registered
// already.
QB_EXPORT_C int RegisterTypeToScriptEngine(HVDPRTE engine, const char* /*module*/) {
    return zelcomposite::RegisterCompositeScriptTypes(engine);
}
