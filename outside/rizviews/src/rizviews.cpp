// The outside list views: order book / tick list, daily list and member view.

#include "rizviews.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pal/com/axhost.h"
#include "pal/com/bstr.h"
#include "pal/com/class_registry.h"
#include "pal/com/connection.h"
#include "pal/com/olefont.h"
#include "pal/com/variant.h"
#include "pal/dc.h"
#include "pal/paths.h"
#include "pal/wnd.h"
#include "qb/export.h"
#include "wexmain32/wexmain32.h"
#include "zeldrawing/color.h"
#include "zelutil/coreutil.h"
#include "zodori.h"

using namespace pal;

namespace {

// Its address lies inside this library, which is how RizInfo asks ModulePathOf for the library's
// own path.
const int kRizViewsModuleMarker = 0;
constexpr UINT kRizWexReply = 2025;  // WM_WEX_RP
constexpr int kRizTickHeader = 90;
constexpr int kRizTickRecord = 251;
// Serves both as the row cap sent in the request and as the size of the reply buffer: 90 + 251 *
// 230 = 57820 bytes. Fetch stores it in a single byte, so it must not go above 255.
constexpr int kRizTickMax = 230;
constexpr int kRizTickReply = kRizTickHeader + kRizTickRecord * kRizTickMax;
constexpr int kRizCurrReply = 1872;
constexpr int kRizRowHeight = 20;

// Reads four bytes, highest first, whatever the byte order of the machine: 00 00 01 02 gives 258.
std::uint32_t RizBe32(const unsigned char* at) {
    return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
}

// Takes the text between "SCODE=" and the next ';' or the end: "SCODE=ABC;N=1" gives "ABC".
// Without the key the result is empty, which Fetch takes as no symbol.
std::string RizCodeOf(BSTR params) {
    std::string text = com::BstrToCp949(params);
    const std::size_t at = text.find("SCODE=");
    if (at == std::string::npos) return {};
    text = text.substr(at + 6);
    return text.substr(0, text.find(';'));
}

// One row of a view: its text columns and, for a price row, the price x 100.
struct RizRow {
    std::vector<std::string> cells;
    // In the member view this is just a mark: 1 for a member line, 0 for the title and "More"
    // lines. OnLButtonDown relies on it.
    long price100 = 0;
};

enum class RizKind { HogaList, WeekList, Member };

class RizViewWnd;

// What the COM object and its window share.
struct RizViewState {
    RizKind kind = RizKind::HogaList;
    std::string layout;
    std::string code;
    // Held by the COM object rather than the window, so the state probe and the exports can read
    // the rows without asking the window.
    std::vector<RizRow> rows;
    int exports = 0;
    int refreshes = 0;
    int layout_calls = 0;
    int header_height = kRizRowHeight;
    int row_height = kRizRowHeight;
    bool show_title = false;
    bool show_etc = false;
    // Points at the connection point of the owning RizView, which sets it in its constructor;
    // while it is null RizFire sends nothing.
    com::ConnectionPoint* events = nullptr;
};

// Callers pass the arguments in reading order and they are turned round here, as Invoke expects:
// {name, x, y} reaches the sink with y in rgvarg[0] and name in rgvarg[2].
void RizFire(RizViewState& state, DISPID id, std::vector<VARIANT> args_in_order) {
    if (state.events == nullptr) return;
    std::reverse(args_in_order.begin(), args_in_order.end());
    DISPPARAMS params;
    params.rgvarg = args_in_order.empty() ? nullptr : args_in_order.data();
    params.cArgs = static_cast<UINT>(args_in_order.size());
    state.events->ForEachSink<rizviews::IViewEvents>([&](rizviews::IViewEvents* sink) {
        sink->Invoke(id, GUID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    });
    // The strings are freed once the sinks have returned, so the caller must not clear them again
    // and a sink must copy what it wants to keep.
    for (VARIANT& v : args_in_order)
        VariantClear(&v);
}

// The new BSTR belongs to whoever receives the variant: RizFire clears it after the event, and for
// the state probe it passes to the caller of Invoke.
VARIANT RizText(const std::string& text) {
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = com::BstrFromCp949(text);
    return v;
}

VARIANT RizLong(long value) {
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

VARIANT RizBool(bool on) {
    VARIANT v;
    v.vt = VT_BOOL;
    // VARIANT_TRUE is -1, not 1, so a plain bool must not be stored here.
    v.boolVal = on ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

// The window of a view: rows of text, fetched for the symbol.
class RizViewWnd : public CWnd {
public:
    // Keeps a reference to the state inside the RizView, so the window must not outlive that
    // object.
    explicit RizViewWnd(RizViewState& state) : state_(state) {}

    // Empties the view and asks for the current code; the rows arrive later through kRizWexReply
    // in WindowProc. With an empty code the view is left blank and nothing is asked.
    void Fetch() {
        // A fetch that replaces a pending one ends that one's loading first: its reply is dropped.
        Drop();
        state_.rows.clear();
        // The member view's title and "more" lines stand from the start; the members come
        // between them with the reply.
        if (state_.kind == RizKind::Member && !state_.code.empty()) {
            if (state_.show_title) state_.rows.push_back({{"Members", state_.code}, 0});
            if (state_.show_etc) state_.rows.push_back({{"More"}, 0});
        }
        Invalidate();
        if (state_.code.empty()) return;
        std::vector<unsigned char> input;
        const char* subject = "jxiis.stk.tick";
        if (state_.kind == RizKind::Member) {
            subject = "jxiis.stk.curr";
            input.assign(40, 0);
            // The code fills at most the first 20 bytes; a shorter one is padded by the zeros
            // already there and a longer one is cut.
            std::memcpy(input.data(), state_.code.data(), std::min<std::size_t>(state_.code.size(), 20));
            input[20] = '0';
        } else {
            input.assign(61, 0);
            std::memcpy(input.data(), state_.code.data(), std::min<std::size_t>(state_.code.size(), 20));
            input[20] = '0';
            input[21] = '1';
            input[41] = static_cast<unsigned char>(kRizTickMax);
        }
        // Announced before the request goes out, so the busy state is already on when the reply
        // message is handled.
        Loading(true);
        request_ =
            WexRq(m_hWnd, subject, input.data(), static_cast<int>(input.size()), 0x1000000, 20, 1, 0, 0);
        // Values below 10 are taken as a refused request. No reply is awaited then, so the loading
        // state just announced has to be ended here.
        if (request_ < 10) {
            request_ = 0;
            Loading(false);
        }
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // Ends a pending load while the window still has its parent to tell, then the message goes
        // on to CWnd.
        if (message == WM_DESTROY) Drop();
        if (message != kRizWexReply) return CWnd::WindowProc(message, wParam, lParam);
        // Matches the reply to the latest request. One that belongs to a replaced or dropped
        // request has another number and must not fill the rows of the new symbol.
        if (request_ == 0 || static_cast<int>(wParam) != request_) return 0;
        // Cleared before Loading(false) below: a sink may fetch again from inside that event, and
        // Drop would otherwise end this finished request a second time.
        request_ = 0;
        std::vector<unsigned char> reply(state_.kind == RizKind::Member ? kRizCurrReply : kRizTickReply, 0);
        const int read = WexGetRp(m_hWnd, static_cast<int>(lParam), nullptr, reply.data(),
                                  static_cast<int>(reply.size()), nullptr, nullptr, 0, nullptr);
        // When nothing could be read the rows stay as Fetch left them, but loading is still ended
        // below.
        if (read > 0) state_.kind == RizKind::Member ? ReadMembers(reply, read) : ReadTicks(reply, read);
        Invalidate();
        Loading(false);
        return 1;
    }

    void OnPaint() override {
        PAINTSTRUCT ps;
        CDC* dc = BeginPaint(&ps);
        RECT rc;
        GetClientRect(&rc);
        // The colours of the user's theme: background, headings and text roles.
        dc->FillSolidRect(&rc, zelGetColor2(1, 0));
        dc->SetBkMode(TRANSPARENT);
        // The rows must start at the same offset and use the same height as in RowAt, or a click
        // would pick another row than the one drawn under it.
        int y = state_.kind == RizKind::WeekList ? state_.header_height : 0;
        if (state_.kind == RizKind::WeekList) {
            RECT head{0, 0, rc.right, state_.header_height};
            dc->FillSolidRect(&head, zelGetColor2(5, 0));
            DrawColumns(dc, {"Date", "Price", "Volume"}, head);
        }
        for (const RizRow& row : state_.rows) {
            RECT line{0, y, rc.right, y + RowHeight()};
            DrawColumns(dc, row.cells, line);
            y += RowHeight();
        }
        EndPaint(&ps);
    }

    void OnLButtonDown(UINT flags, CPoint point) override {
        CWnd::OnLButtonDown(flags, point);
        const int row = RowAt(point.y);
        if (row < 0) return;
        const RizRow& picked = state_.rows[static_cast<std::size_t>(row)];
        if (state_.kind == RizKind::HogaList && picked.price100 > 0) {
            // The direct parent is the hosting control window, so the message goes one level
            // further up. It is posted, which lets this click finish before the receiver acts; a
            // price of 123.45 travels as 12345.
            if (CWnd* host = GetParent(); host != nullptr && host->GetParent() != nullptr)
                host->GetParent()->PostMessage(rizviews::kMsgPricePicked, 0, picked.price100);
        } else if (state_.kind == RizKind::Member) {
            // The conditional makes a copy and the reference keeps it alive, so the text stays
            // valid even if a sink changes the rows during the event.
            const std::string& first = picked.cells.empty() ? std::string() : picked.cells[0];
            if (first == "Members" && state_.show_title) {
                // Clicks on the title and "More" lines carry a name and the symbol. The switch is
                // tested as well as the text, so a line left over after its option was turned off
                // no longer reacts.
                RizFire(state_, rizviews::kEventClick, {RizText("MEMBER_TITLE_CLICK"), RizText(state_.code)});
            } else if (first == "More" && state_.show_etc) {
                RizFire(state_, rizviews::kEventClick, {RizText("MEMBER_ETC_CLICK"), RizText(state_.code)});
            } else if (picked.price100 == 1) {
                // Uses the id of the point event, but the two values are the symbol and the
                // member's text, not coordinates.
                RizFire(state_, rizviews::kEventPoint,
                        {RizText("MEMBER_DATA_CLICK"), RizText(state_.code), RizText(first)});
            }
        }
    }

    void OnRButtonDown(UINT flags, CPoint point) override {
        CWnd::OnRButtonDown(flags, point);
        CPoint at = point;
        ClientToScreen(&at);
        // The point goes through screen coordinates into the client area of the host's parent.
        // Without such a parent it stays in screen coordinates.
        if (CWnd* host = GetParent(); host != nullptr && host->GetParent() != nullptr)
            host->GetParent()->ScreenToClient(&at);
        RizFire(state_, rizviews::kEventPoint, {RizText("OnRButtonDown"), RizLong(at.x), RizLong(at.y)});
    }

private:
    int RowHeight() const { return state_.kind == RizKind::WeekList ? state_.row_height : kRizRowHeight; }

    // Turns a client y into a row index, or -1 above the first row and below the last. With a 20
    // pixel header and 20 pixel rows, y 45 gives (45 - 20) / 20 = 1, the second row.
    int RowAt(int y) const {
        const int top = state_.kind == RizKind::WeekList ? state_.header_height : 0;
        // Needed because integer division rounds toward zero: y 5 under a 20 pixel header would
        // give -15 / 20 = 0 and select the first row.
        if (y < top) return -1;
        const int row = (y - top) / RowHeight();
        return row < static_cast<int>(state_.rows.size()) ? row : -1;
    }

    // Splits the line into equal columns with a 4 pixel gap at the right of each. Three cells in
    // 200 pixels are 66 wide, so the second spans 66 to 128. The early return also keeps the
    // division from meeting zero cells.
    void DrawColumns(CDC* dc, const std::vector<std::string>& cells, RECT line) {
        if (cells.empty()) return;
        const int width = (line.right - line.left) / static_cast<int>(cells.size());
        for (std::size_t i = 0; i < cells.size(); ++i) {
            RECT cell{line.left + width * static_cast<int>(i), line.top,
                      line.left + width * static_cast<int>(i + 1) - 4, line.bottom};
            dc->SetTextColor(zelGetColor2(2, 0));
            dc->DrawText(cells[i], &cell, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
        }
    }

    // Forgets the pending request and ends its loading state. The request itself is not cancelled;
    // its late reply fails the number test in WindowProc. With nothing pending no message is sent,
    // so each end belongs to one start.
    void Drop() {
        if (request_ == 0) return;
        request_ = 0;
        Loading(false);
    }

    // Tells two listeners in turn: the parent of the host by a sent message, which returns after
    // it was handled, then the event sinks. Without that parent the event still fires.
    void Loading(bool on) {
        if (CWnd* host = GetParent(); host != nullptr && host->GetParent() != nullptr)
            host->GetParent()->SendMessage(rizviews::kMsgViewLoading, on ? 1 : 0, 0);
        RizFire(state_, rizviews::kEventBusy, {RizBool(on)});
    }

    // Ticks: time, price and volume; the order book layouts show the levels by price.
    void ReadTicks(const std::vector<unsigned char>& reply, int read) {
        // Counts the complete records received: 600 bytes hold (600 - 90) / 251 = 2, and a cut-off
        // third is ignored.
        const int held = std::max(0, (read - kRizTickHeader) / kRizTickRecord);
        // The count in the reply is not relied on alone; the buffer's cap and the records received
        // limit it too. A count with its top bit set turns negative and gives no rows.
        const int count = std::min<int>({static_cast<int>(RizBe32(&reply[38])), kRizTickMax, held});
        for (int k = 0; k < count; ++k) {
            const unsigned char* record =
                &reply[static_cast<std::size_t>(kRizTickHeader + kRizTickRecord * k)];
            // The price is a 32-bit float sent highest byte first. Its bits are put in order and
            // copied over unchanged: 41 48 00 00 becomes 12.5.
            std::uint32_t bits = RizBe32(record + 16);
            float price = 0;
            std::memcpy(&price, &bits, 4);
            // A 64-bit volume, joined from its high half at 29 and its low half at 33.
            const std::uint64_t volume = (std::uint64_t{RizBe32(record + 29)} << 32) | RizBe32(record + 33);
            // Drops the last two digits and leaves HHMMSS: 9301542 becomes 93015, shown as
            // "09:30:15".
            const int time = static_cast<int>(RizBe32(record + 4)) / 100;
            RizRow row;
            // Adding a half rounds to the nearest hundredth, as a float product can fall just
            // below the whole number. The price text is made from this value, so what is shown
            // agrees with what a click posts.
            row.price100 = static_cast<long>(price * 100.0f + 0.5f);
            char text[32];
            std::snprintf(text, sizeof text, "%02d:%02d:%02d", time / 10000, time / 100 % 100, time % 100);
            // Prices and volumes read as in the tab screens' grids: thousands separated.
            row.cells = {text, FormattedDouble(static_cast<double>(row.price100) / 100.0, 2, FMT_COMMA),
                         IntegerToString(static_cast<std::int64_t>(volume), FMT_COMMA)};
            state_.rows.push_back(std::move(row));
        }
    }

    // The member lines: the non-empty 20-byte text fields of the reply's leading text.
    void ReadMembers(const std::vector<unsigned char>& reply, int read) {
        // Takes the "More" line off so that the members can be appended after the title, and puts
        // it back last. The row itself is tested, not show_etc, because the option may have
        // changed since Fetch.
        const bool etc = !state_.rows.empty() && state_.rows.back().cells[0] == "More";
        if (etc) state_.rows.pop_back();
        // Looks at up to 30 fields and takes complete ones only: 50 bytes received give two, at 0
        // and 20.
        for (int at = 0; at + 20 <= std::min(read, 600); at += 20) {
            std::string text(reinterpret_cast<const char*>(&reply[static_cast<std::size_t>(at)]), 20);
            // A field ends at its first zero byte; the spaces around the text are then trimmed, so
            // a field of blanks comes out empty and adds no line.
            text = text.substr(0, text.find('\0'));
            while (!text.empty() && text.back() == ' ')
                text.pop_back();
            while (!text.empty() && text.front() == ' ')
                text.erase(text.begin());
            if (!text.empty()) state_.rows.push_back({{text}, 1});
        }
        if (etc) state_.rows.push_back({{"More"}, 0});
    }

    RizViewState& state_;
    // The number of the awaited request, or 0 when none is pending.
    int request_ = 0;
};

// The COM side shared by the three views.
template <class Interface, RizKind Kind>
class RizView : public com::ComObject<Interface, IAxControlWindow, IConnectionPointContainer> {
    using Base = com::ComObject<Interface, IAxControlWindow, IConnectionPointContainer>;

public:
    // IDispatch is the base of the view's interface.
    HRESULT QueryInterface(REFIID iid, void** object) override {
        // Answered here by way of the view's own interface, which settles which base the pointer
        // refers to. The reference handed out is counted; other ids and a null `object` go to the
        // base.
        if (object != nullptr && iid == IDispatch::kIid) {
            *object = static_cast<IDispatch*>(static_cast<Interface*>(this));
            this->AddRef();
            return S_OK;
        }
        return Base::QueryInterface(iid, object);
    }

    RizView() : events_(*this, rizviews::IViewEvents::kIid) {
        state_.kind = Kind;
        // Lets the window fire events through the shared state without knowing this template.
        state_.events = &events_;
    }

    // IDispatch: the state probe only.
    HRESULT GetTypeInfoCount(UINT* count) override {
        // There is no type information and GetIDsOfNames knows no names, so a caller has to use
        // the dispid itself.
        if (count != nullptr) *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
        if (id != rizviews::kDispIdState) return DISP_E_MEMBERNOTFOUND;
        if (result == nullptr) return S_OK;
        std::string first;
        // Just the front row is joined. A member view for ABC with a title, one member and a
        // "More" line reads "|ABC|3|0|0|0|Members;ABC"; its layout is empty because that interface
        // cannot set one.
        if (!state_.rows.empty())
            for (const std::string& cell : state_.rows.front().cells)
                first += (first.empty() ? "" : ";") + cell;
        *result = RizText(state_.layout + "|" + state_.code + "|" + std::to_string(state_.rows.size()) + "|" +
                          std::to_string(state_.exports) + "|" + std::to_string(state_.refreshes) + "|" +
                          std::to_string(state_.layout_calls) + "|" + first);
        return S_OK;
    }

    HRESULT CreateControlWindow(HWND parent, const RECT& rect, HWND* window) override {
        return com::CreateControlWindowIn(
            wnd_, [&] { return std::make_unique<RizViewWnd>(state_); }, parent, rect, window);
    }
    HRESULT DestroyControlWindow() override { return com::DestroyControlWindowIn(wnd_); }
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
        return com::FindConnectionPointIn({&events_}, iid, point);
    }

    // The operations the views share.
    HRESULT SetLayoutName(BSTR name) {
        state_.layout = com::BstrToCp949(name);
        ++state_.layout_calls;
        if (wnd_) wnd_->Invalidate();
        return S_OK;
    }
    // The code is kept even without a window, but it is fetched only when there is one.
    HRESULT SetCode(BSTR params) {
        state_.code = RizCodeOf(params);
        if (wnd_) wnd_->Fetch();
        return S_OK;
    }
    HRESULT SetFont(IFontDisp*) {
        if (wnd_) wnd_->Invalidate();
        return S_OK;
    }
    // Counts the call and repaints the rows already held; nothing is fetched.
    HRESULT Refresh() {
        ++state_.refreshes;
        if (wnd_) wnd_->Invalidate();
        return S_OK;
    }
    // Empties the rows but keeps the code, so the same symbol can be fetched again.
    HRESULT Reset() {
        state_.rows.clear();
        if (wnd_) wnd_->Invalidate();
        return S_OK;
    }
    HRESULT ExportToExcel() { return Export(0); }
    HRESULT SaveAsExcel() { return Export(1); }
    HRESULT SaveAsText() { return Export(2); }

protected:
    // The shown rows into zoDori's data exporter, then the export of the kind.
    HRESULT Export(int how) {
        // Counted before the exporter is looked up, so the state probe also shows calls that found
        // none. Those return S_FALSE, which the FAILED macro does not treat as an error.
        ++state_.exports;
        IDataExport* out = vdd_GetIDataExport();
        if (out == nullptr) return S_FALSE;
        // The widest row sets the column count, since member views mix rows of one and two cells.
        // Starting at 1 gives an empty view one column and no rows.
        std::size_t columns = 1;
        for (const RizRow& row : state_.rows)
            columns = std::max(columns, row.cells.size());
        out->SetSize(static_cast<int>(columns), static_cast<int>(state_.rows.size()));
        for (std::size_t r = 0; r < state_.rows.size(); ++r)
            for (std::size_t c = 0; c < state_.rows[r].cells.size(); ++c)
                out->SetCell(static_cast<int>(c), static_cast<int>(r), state_.rows[r].cells[c].c_str(), 2, 0,
                             0xFFFFFF);
        if (how == 0) out->ExportToExcel();
        if (how == 1) out->SaveAsExcel();
        if (how == 2) out->SaveAsText();
        return S_OK;
    }

    RizViewState state_;
    com::ConnectionPoint events_;
    // Declared last and therefore destroyed first: the window uses state_ and, through it,
    // events_, so both must still exist while it goes away.
    std::unique_ptr<RizViewWnd> wnd_;
};

class RizHogaList final : public RizView<rizviews::ISHogaList2, RizKind::HogaList> {
public:
    // The qualified name calls the shared version directly; an unqualified call would come back to
    // this override and recurse without end. The same holds for the other forwarding methods.
    HRESULT SetLayoutName(BSTR name) override { return RizView::SetLayoutName(name); }
    HRESULT SetCode(BSTR params) override { return RizView::SetCode(params); }
    HRESULT SetFont(IFontDisp* font) override { return RizView::SetFont(font); }
    HRESULT Refresh() override { return RizView::Refresh(); }
    HRESULT Reset() override { return RizView::Reset(); }
    HRESULT SetOption1(long) override { return S_OK; }
    HRESULT SetOption2(long) override { return S_OK; }
    HRESULT SetOption3(long) override { return S_OK; }
    HRESULT ExportToExcel() override { return RizView::ExportToExcel(); }
    HRESULT SaveAsExcel() override { return RizView::SaveAsExcel(); }
    HRESULT SaveAsText() override { return RizView::SaveAsText(); }
};

class RizWeekList final : public RizView<rizviews::ISWeekList, RizKind::WeekList> {
public:
    HRESULT SetLayoutName(BSTR name) override { return RizView::SetLayoutName(name); }
    HRESULT SetCode(BSTR params) override { return RizView::SetCode(params); }
    HRESULT SetFont(IFontDisp* font) override { return RizView::SetFont(font); }
    HRESULT Refresh() override { return RizView::Refresh(); }
    HRESULT Reset() override { return RizView::Reset(); }
    HRESULT SetHeaderHeight(long pixels) override {
        // Both the heading and the first row's offset follow this value, from the next paint on.
        state_.header_height = static_cast<int>(pixels);
        return S_OK;
    }
    HRESULT SetRowHeight(long pixels) override {
        // Kept at 1 or more because RowAt divides by it; a request for 0 gives 1.
        state_.row_height = std::max(1, static_cast<int>(pixels));
        return S_OK;
    }
    // The two commands page the list: 1 to the first row, 2 fetches again.
    HRESULT Command1() override {
        if (wnd_) wnd_->Invalidate();
        return S_OK;
    }
    HRESULT Command2() override {
        // Asks again for the stored code, and any request still pending is dropped first.
        if (wnd_) wnd_->Fetch();
        return S_OK;
    }
    HRESULT ExportToExcel() override { return RizView::ExportToExcel(); }
    HRESULT SaveAsExcel() override { return RizView::SaveAsExcel(); }
    HRESULT SaveAsText() override { return RizView::SaveAsText(); }
};

class RizMember final : public RizView<rizviews::INewStockMember, RizKind::Member> {
public:
    HRESULT SetCode(BSTR params) override { return RizView::SetCode(params); }
    // A repaint is enough, because OnPaint looks the colours up each time instead of keeping them.
    HRESULT RefreshColors() override { return RizView::Refresh(); }
    HRESULT SetFont(IFontDisp* font) override { return RizView::SetFont(font); }
    HRESULT SetShowTitle(VARIANT_BOOL on) override {
        // Compared with VARIANT_TRUE, so a caller passing 1 turns the line off. The line is added
        // by Fetch, so the option has to be set before SetCode to show with that symbol.
        state_.show_title = on == VARIANT_TRUE;
        return S_OK;
    }
    HRESULT SetShowEtc(VARIANT_BOOL on) override {
        state_.show_etc = on == VARIANT_TRUE;
        return S_OK;
    }
};

com::ClassInfo RizInfo(const CLSID& clsid, const char* prog_id, const char* description) {
    com::ClassInfo info;
    info.clsid = clsid;
    info.description = description;
    // The name in the header is the one without a version; the registered class also gets it with
    // ".1" added, as in "rizIrad1I.CoSWeekList.1".
    info.prog_id = std::string(prog_id) + ".1";
    info.version_independent_prog_id = prog_id;
    info.inproc_server = ModulePathOf(&kRizViewsModuleMarker);
    info.threading_model = "Apartment";
    return info;
}

// Registering and unregistering both walk this list, so they cover the same classes. A class added
// here also needs its branch in DllGetClassObject.
std::vector<com::ClassInfo> RizClasses() {
    return {RizInfo(rizviews::kHogaListClass, rizviews::kHogaListProgId, "Order book view"),
            RizInfo(rizviews::kWeekListClass, rizviews::kWeekListProgId, "Daily list view"),
            RizInfo(rizviews::kMemberClass, rizviews::kMemberProgId, "Member view")};
}

}  // namespace

// Makes a new factory for the class asked for and lets its QueryInterface supply the pointer. The
// result is nulled first, so an unknown class leaves the caller with null.
QB_EXPORT_C HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (clsid == rizviews::kHogaListClass)
        return com::MakeObject<com::ClassFactory<RizHogaList>>()->QueryInterface(iid, object);
    if (clsid == rizviews::kWeekListClass)
        return com::MakeObject<com::ClassFactory<RizWeekList>>()->QueryInterface(iid, object);
    if (clsid == rizviews::kMemberClass)
        return com::MakeObject<com::ClassFactory<RizMember>>()->QueryInterface(iid, object);
    return CLASS_E_CLASSNOTAVAILABLE;
}

// Registers for the current user and stops at the first failure, returning its code; classes
// handled before it stay registered.
QB_EXPORT_C HRESULT DllRegisterServer() {
    for (const com::ClassInfo& info : RizClasses())
        if (HRESULT hr = com::RegisterClassInfo(info, com::RegistrationScope::User); FAILED(hr)) return hr;
    return S_OK;
}

// Goes through the whole list whatever each removal returns, so classes that were not registered
// do not make the call fail.
QB_EXPORT_C HRESULT DllUnregisterServer() {
    for (const com::ClassInfo& info : RizClasses())
        com::UnregisterClassInfo(info, com::RegistrationScope::User);
    return S_OK;
}
