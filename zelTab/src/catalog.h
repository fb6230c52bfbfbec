#pragma once

// The tab catalogue: the caption of each cell id and the screen numbers of stand-alone screens
// that show the same content as a cell. Built once per process.

#include <map>
#include <string>

struct TabCatalog {
    std::map<int, std::string> captions;  // cell id -> caption (through EXLC)
    std::map<int, int> screens;           // screen number -> cell id
};

const TabCatalog& GetTabCatalog();
// The caption of a cell id; null when the id has none.
const char* TabCaption(int id);
// The cell id a screen number shows; 0 when the map has none.
int TabForScreen(int screen);
