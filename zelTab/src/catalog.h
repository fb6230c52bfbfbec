#pragma once

// The tab catalogue: the caption of each cell id and the screen numbers of stand-alone screens
// that show the same content as a cell. Built once per process.

#include <map>
#include <set>
#include <string>

struct TabCatalog {
    std::map<int, std::string> captions;  // cell id -> caption (through EXLC)
    std::map<int, int> screens;           // screen number -> cell id
    std::set<int> symbol_cells;           // the cells that show one symbol's data
};

const TabCatalog& GetTabCatalog();
// The caption of a cell id; null when the id has none.
const char* TabCaption(int id);
// The cell id a screen number shows; 0 when the map has none.
int TabForScreen(int screen);
// Whether the cell of an id shows the data of its screen's symbol (and so nothing without one):
// the market and financial cells; not the news, the watch list and the account views.
bool TabShowsSymbol(int id);
