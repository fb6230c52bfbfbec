#pragma once

// The script types through which child scripts reach their composite: "CmpScreen" (the
// composite's record), "CmpTab" (a tab node) and "CmpTR" (a child screen), and the call of a
// child's "OnTabActivate" handler.

#include <map>
#include <string>

#include "layout.h"
#include "vdprte/vdprte.h"

namespace zelcomposite {

class CZelScreenHost;

struct CmpTabRecord : ICompositeScreenObject {
    int refs = 1;
    STABNODE* node = nullptr;
    CZelScreenHost* host = nullptr;
};

struct CmpTRRecord : ICompositeScreenObject {
    int refs = 1;
    STRNODE* node = nullptr;
    CZelScreenHost* host = nullptr;
    HVDPRTE engine = 0;  // of the script that asked for the record
    std::string module;  // the module of that script's running function
    std::string value;
    std::map<std::string, std::string> events;  // event name -> function name
};

// The records of a node, made on first request and kept in the node.
CmpTabRecord* TabRecordOf(CZelScreenHost* host, STABNODE* node);
CmpTRRecord* TrRecordOf(CZelScreenHost* host, STRNODE* node);

// Runs the record's "OnTabActivate" handler with (activated, previous, current); false when it
// has none or the call failed. `returned` (when given) is whether the handler returned true.
bool FireTabEvent(CmpTRRecord* record, bool activated, int previous, int current, bool* returned);

// Runs a context while its call is suspended, pumping window messages; its last state, or -1
// when the application ends meanwhile (the quit is posted again).
int RunScriptContext(HVDPRTECTX context);

// The library's registration (the export calls it).
int RegisterCompositeScriptTypes(HVDPRTE engine);

}  // namespace zelcomposite
