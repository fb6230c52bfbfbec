#pragma once

// The MDI client of the main frame: behind the screens a screen-number strip and four draw
// lists, two of which run as tickers of the latest stock trades ("stcr.*.*.*") and index values
// ("ixcr.*.*.*"), the 100 newest of each kept.

#include <array>
#include <deque>
#include <memory>
#include <string>

#include "pal/wnd.h"
#include "zelcontrol/drawlist.h"
#include "zelcontrol/editex.h"

namespace qbmain {

inline constexpr int kStockRecordSize = 188;
// Message to the frame that opens a screen (wParam its number, lParam the create context).
inline constexpr pal::UINT WM_OPEN_SCREEN = 1902;

// The screen number typed into the screen-number box: 1 to 99999 written in digits (blanks
// around them allowed), else 0.
int TypedScreenNumber(const std::string& text);
inline constexpr int kIndexRecordSize = 110;
inline constexpr std::size_t kTickerRows = 100;

using StockRecord = std::array<unsigned char, kStockRecordSize>;
using IndexRecord = std::array<unsigned char, kIndexRecordSize>;

// Turns the numbers of a record from the wire's big-endian order to host order.
void StockRecordToHost(StockRecord& record);
void IndexRecordToHost(IndexRecord& record);

// The fields shown of a record (host order).
struct TickerRow {
    std::string name;
    unsigned time = 0;
    float last = 0, change = 0, rate = 0;
    std::int64_t volume = 0;
};
TickerRow StockRow(const StockRecord& record);
TickerRow IndexRow(const IndexRecord& record);

// Not on the shared GDI+ painting base (ltd::CBaseGdiPaint), nor is the frame: what that base
// gives them is here already. The platform double-buffers every window's painting; the frame
// draws its caption parts and keeps their one tooltip itself (created like the base's: one tool
// for the frame, 500 ms, width 0x7FFF); and this client has no caption parts, only its lists.
class CMdiClient : public pal::CWnd, public zelcontrol::dlist::CDrawListBase {
public:
    static constexpr int IDC_SCREEN_NUMBER = 3000;
    static constexpr int IDC_CODES = 3001, IDC_STOCKS = 3002, IDC_INDEXES = 3003, IDC_NEWS = 3004;
    // The strip at the top of the client that holds the screen-number label and box: the
    // screens are kept below it (the frame's children's layer begins there).
    static constexpr int kStripHeight = 28;

    CMdiClient();
    ~CMdiClient() override;

    // Subscribes to both tickers (after the window exists).
    void StartTicker();
    // Cancels the subscriptions, closes the lists.
    void EndTicker();

    // A publication of either subscription (its id and the delivery record).
    void OnPublication(int id, pal::LPARAM record);
    // Adds a record as a publication would (the wire's byte order).
    void AddStock(const StockRecord& wire);
    void AddIndex(const IndexRecord& wire);

    const std::deque<StockRecord>& Stocks() const { return stocks_; }
    const std::deque<IndexRecord>& Indexes() const { return indexes_; }
    zelcontrol::dlist::IDrawList* List(int id) const;
    int StockSubscription() const { return stock_sb_; }
    int IndexSubscription() const { return index_sb_; }

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    pal::BOOL OnEraseBkgnd(pal::CDC* dc) override;
    void OnPaint() override;
    void OnSize(pal::UINT type, int cx, int cy) override;
    // Return in the screen-number box asks the frame for the screen of the number typed.
    pal::BOOL PreTranslateMessage(pal::MSG* msg) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    void Layout();
    void PaintList(const zelcontrol::dlist::DrawListItemInfo& info, int list);
    void PaintHeader(pal::CDC& dc, const pal::RECT& rc, int list);

    // The screen-number box, the system's edit control (its frame and colours follow the look).
    zelcontrol::IEditEx* number_ = nullptr;
    std::array<zelcontrol::dlist::IDrawList*, 4> lists_{};
    std::deque<StockRecord> stocks_;
    std::deque<IndexRecord> indexes_;
    std::uint32_t next_key_[2] = {1, 1};
    int stock_sb_ = 0;
    int index_sb_ = 0;
};

}  // namespace qbmain
