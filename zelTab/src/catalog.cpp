// The tab catalogue.

#include "catalog.h"

#include "zelLang/zelLang.h"

namespace {

struct CatalogRow {
    int id;
    const char* caption;  // null: no caption
    int screen;           // 0: not in the screen map
    bool symbol;          // shows the data of the screen's symbol, and nothing without one
};

// In this order; a screen number met again keeps its first cell id (7026 stays with Last, 3003
// with Fin. Chart).
constexpr CatalogRow kCatalogRows[] = {
    {3011, "Quote", 7024, true},
    {3012, "Last", 7026, true},
    {3017, "Details", 7221, true},
    {3014, "News", 7001, false},
    {3018, "Technical Signals", 0, true},
    {3026, "Watchlist", 7059, false},
    {3027, "Chart", 7400, true},
    {3016, "Current", 0, true},
    {3036, "Ticker", 2000, true},
    {3021, "Daily", 7026, true},
    {3052, "Portfolio", 8881, false},
    {3053, "Order Status", 8882, false},
    {3054, "Matched", 8883, false},
    {3055, "Unmatched", 8884, false},
    {3056, "Deal Summary", 8885, false},
    {3057, "Overnight", 8886, false},
    {3058, "Historical Order", 8887, false},
    {3059, "AutoTrade Status", 8888, false},
    {3060, "Fin. Highlight", 3001, true},
    {3061, "Fin. Summary", 3002, true},
    {3062, "Fin. Chart", 3003, true},
    {3063, "Fin. Shareholders", 3003, true},
    {3020, "AUTO", 4500, true},
    {3035, nullptr, 0, false},
    {3037, nullptr, 0, false},
};

TabCatalog BuildTabCatalog() {
    TabCatalog catalog;
    for (const CatalogRow& row : kCatalogRows) {
        if (row.caption != nullptr) catalog.captions.emplace(row.id, EXLC(row.caption));
        if (row.screen != 0) catalog.screens.emplace(row.screen, row.id);
        if (row.symbol) catalog.symbol_cells.insert(row.id);
    }
    return catalog;
}

}  // namespace

const TabCatalog& GetTabCatalog() {
    static const TabCatalog catalog = BuildTabCatalog();
    return catalog;
}

const char* TabCaption(int id) {
    const auto& captions = GetTabCatalog().captions;
    const auto it = captions.find(id);
    return it == captions.end() ? nullptr : it->second.c_str();
}

int TabForScreen(int screen) {
    const auto& screens = GetTabCatalog().screens;
    const auto it = screens.find(screen);
    return it == screens.end() ? 0 : it->second;
}

bool TabShowsSymbol(int id) {
    return GetTabCatalog().symbol_cells.contains(id);
}
