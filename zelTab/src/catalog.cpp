// The tab catalogue.

#include "catalog.h"

#include "zelLang/zelLang.h"

namespace {

struct CatalogRow {
    int id;
    const char* caption;  // null: no caption
    int screen;           // 0: not in the screen map
};

// In this order; a screen number met again keeps its first cell id (7026 stays with Last, 3003
// with Fin. Chart).
constexpr CatalogRow kCatalogRows[] = {
    {3011, "Quote", 7024},
    {3012, "Last", 7026},
    {3017, "Details", 7221},
    {3014, "News", 7001},
    {3018, "Technical Signals", 0},
    {3026, "Watchlist", 7059},
    {3027, "Chart", 7400},
    {3016, "Current", 0},
    {3036, "Ticker", 2000},
    {3021, "Daily", 7026},
    {3052, "Portfolio", 8881},
    {3053, "Order Status", 8882},
    {3054, "Matched", 8883},
    {3055, "Unmatched", 8884},
    {3056, "Deal Summary", 8885},
    {3057, "Overnight", 8886},
    {3058, "Historical Order", 8887},
    {3059, "AutoTrade Status", 8888},
    {3060, "Fin. Highlight", 3001},
    {3061, "Fin. Summary", 3002},
    {3062, "Fin. Chart", 3003},
    {3063, "Fin. Shareholders", 3003},
    {3020, "AUTO", 4500},
    {3035, nullptr, 0},
    {3037, nullptr, 0},
};

TabCatalog BuildTabCatalog() {
    TabCatalog catalog;
    for (const CatalogRow& row : kCatalogRows) {
        if (row.caption != nullptr) catalog.captions.emplace(row.id, EXLC(row.caption));
        if (row.screen != 0) catalog.screens.emplace(row.screen, row.id);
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
