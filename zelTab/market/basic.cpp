// The basic-information cell.

#include "basic.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "../src/cellcontrols.h"
#include "pal/com/bstr.h"
#include "pal/com/olefont.h"
#include "pal/controls/button.h"
#include "pal/dc.h"
#include "pal/profile.h"
#include "wexmain32/wexmain32.h"
#include "zelLang/zelLang.h"
#include "zelcontrol/buttonex.h"
#include "zeldata/ticodemgr.h"
#include "zeldrawing/color.h"

namespace {

constexpr int kBasicMemberId = 100;
constexpr int kBasicToggleId = 201;
constexpr int kBasicCellId = 3018;
// The index is shared with kBasicPubSizes, subscriptions_ and the switch in OnPublication, so a
// change of order must be made in all of them.
constexpr const char* kBasicSubjects[4] = {"stock.cur.", "stock.frnord.", "pgm.bid.", "invt.pure."};
constexpr int kBasicPubSizes[4] = {kBasicCurSize, kBasicFrnordSize, kBasicPgmSize, kBasicInvtSize};

// Handed to LoadBasicRecord as its way to choose among three figures. Without a code manager 0, 5,
// 7 gives 5, and three zeros give 0.
double BasicFirstNonZero(double a, double b, double c) {
    zeldata::IZelTiCodeMgr* codes = zeldata::zelGetITiCodeMgr();
    if (codes != nullptr) return codes->FirstNonZero(a, b, c);
    return a != 0 ? a : (b != 0 ? b : c);
}

// Leaves out the outermost pixel on each side, so that hover painting stays off the edges of a
// row.
pal::RECT BasicShrunk(pal::RECT rc) {
    return pal::RECT{rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1};
}

}  // namespace

CBasicWnd::CBasicWnd() {
    // Registers the window class that hosts ActiveX controls, which must exist before OnCreate
    // makes the member view.
    pal::AtlAxWinInit();
}

CBasicWnd::~CBasicWnd() {
    ReleaseCellControl(toggle_);
}

// Without m_pTrWnd the creation fails. A toggle or member view that cannot be made does not stop
// the cell, so their users test for null.
int CBasicWnd::OnCreate(pal::LPCREATESTRUCT cs) {
    if (ICellCommon::OnCreate(cs) == -1 || m_pTrWnd == nullptr) return -1;
    // Made without a caption; it reads its mode's text at once rather than only once the
    // settings are read, which a cell made for an outside caller may never have done.
    if (CreateCellButton(&toggle_, this, kBasicToggleId, pal::RECT{0, 0, 0, 0}, "", nullptr, 0))
        UpdateToggleText();
    if (member_.Create(
            this, rizviews::kMemberProgId, kBasicMemberId, rizviews::INewStockMember::kIid,
            [this](pal::DISPID id, const std::vector<pal::VARIANT>& args) { OnMemberEvent(id, args); })) {
        GetMember()->SetShowTitle(pal::VARIANT_TRUE);
        GetMember()->SetShowEtc(pal::VARIANT_TRUE);
    }
    m_pTrWnd->LinkCell(this);
    return 0;
}

void CBasicWnd::OnDestroy() {
    // Done first, while m_hWnd is still set: Unsubscribe needs the handle to cancel at the feed.
    Unsubscribe();
    left_rects_.clear();
    right_rects_.clear();
    hot_rects_.clear();
    left_a_.clear();
    left_b_.clear();
    right_items_.clear();
    member_.Destroy();
    ICellCommon::OnDestroy();
}

// The record is zeroed and the old subscriptions dropped before anything is loaded, so the former
// symbol's figures cannot stay on view. The code goes to the member view alone; Subscribe takes
// its symbol from m_pTrWnd, which must already hold the new one. A null code is sent as an empty
// SCODE.
void CBasicWnd::SetCode(const char* code) {
    record_ = BasicRecord{};
    Invalidate(pal::FALSE);
    Unsubscribe();
    if (rizviews::INewStockMember* member = GetMember()) {
        pal::com::Bstr params(std::string("SCODE=") + (code != nullptr ? code : ""));
        member->SetCode(params.get());
    }
    OnCellCommand(kBasicCommandLoad);
}

// Without a context the load is skipped, since LoadFromBlock uses the sink without testing it;
// after SetCode the cell then stays empty and unsubscribed.
void CBasicWnd::OnCellCommand(int code) {
    if (code == kBasicCommandLoad && GetCellContext() != nullptr) LoadFromBlock();
}

// Without a block (none fetched yet, or none to be had) the figures stay as they are and the
// cell still subscribes: the publications bring what they carry, and the block, when it comes,
// is loaded by the next command.
void CBasicWnd::LoadFromBlock() {
    auto* sink = static_cast<ICellSink*>(GetCellContext());
    // The block is cleared before it is asked for: a context that answers without filling it
    // leaves a zeroed record, never unset memory.
    std::vector<unsigned char> block(kBasicBlockSize, 0);
    if (sink->QueryEnabled(block.data(), kBasicBlockCell)) {
        const int screen = m_pTrWnd != nullptr ? m_pTrWnd->GetScreenNumber() : 0;
        LoadBasicRecord(record_, block.data(), screen, &BasicFirstNonZero);
    }
    Subscribe();
    // The order matters: the right-hand items depend on the record just loaded, the layout depends
    // on the items, and the repaint uses the layout.
    RebuildItems();
    RecalcLayout();
    Invalidate(pal::FALSE);
}

// The subscriptions of the symbol, in place of any held.
void CBasicWnd::Subscribe() {
    // Held ids are cancelled before new ones overwrite them, as they could not be cancelled
    // afterwards.
    Unsubscribe();
    const char* symbol = m_pTrWnd != nullptr ? m_pTrWnd->GetSymbol() : nullptr;
    if (symbol == nullptr || *symbol == '\0' || m_hWnd == 0) return;
    for (int i = 0; i < 4; ++i) {
        // A subject that does not fit its 32 bytes is not cut short into another symbol's.
        char subject[kSubjectText];
        // A subject that is turned down leaves its id at 0, which OnPublication and Unsubscribe
        // both pass over.
        if (MakeSubject(subject, kBasicSubjects[i], i == 0 ? "*." : "", symbol))
            subscriptions_[i] = WexSbExt(m_hWnd, subject, i == 3 ? 0 : 1, 0);
    }
}

// May be called repeatedly: each id is set to 0 after its cancel, and also when the window is
// already gone.
void CBasicWnd::Unsubscribe() {
    for (int& id : subscriptions_) {
        if (id != 0 && m_hWnd != 0) WexSbc(m_hWnd, id);
        id = 0;
    }
}

// The right-hand list varies with the screen, the 52-week mode and the record's self_application.
// RecalcLayout must follow, because the rectangles are keyed by these items.
void CBasicWnd::RebuildItems() {
    left_a_ = kBasicLeftItemsA;
    left_b_ = kBasicLeftItemsB;
    right_items_ = BasicRightItems(m_pTrWnd != nullptr ? m_pTrWnd->GetScreenNumber() : 0, weeks52_ != 0,
                                   record_.self_application);
}

// Fills the maps that painting, hit tests and partial repaints look up. An item's number is the
// key of its value cell and the number before it is the key of its label; keys 0 and 1 hold the
// whole left and right tables.
void CBasicWnd::RecalcLayout() {
    if (m_hWnd == 0) return;
    pal::RECT rc;
    GetClientRect(&rc);
    const int h = m_pTrWnd != nullptr ? std::max(1, m_pTrWnd->GetItemHeight()) : 20;
    const int l = rc.left;
    const int t = rc.top;
    const int r = rc.right;
    const int b = rc.bottom;
    // The left part takes two thirds: a client width of 600 gives a split at 400. The member view
    // fills its first 8 row heights and the left table the rest.
    const int split = l + 2 * ((r - l) / 3);
    if (pal::CWnd* host = member_.Host()) host->MoveWindow(l, t, split - l, 8 * h);
    left_rects_.clear();
    right_rects_.clear();
    // Starts one pixel higher than the member view ends, so the two share an edge line; the right
    // table overlaps the split by a pixel in the same way.
    const pal::RECT left{l, t + 8 * h - 1, split, b};
    left_rects_[0] = left;
    // With a split at 400 from 0, q is 100, so a row of the first list has its label at 0-100 and
    // its value at 100-200.
    const int q = (left.right - left.left) / 4;
    for (std::size_t i = 0; i < left_a_.size(); ++i) {
        const int y = left.top + static_cast<int>(i) * h;
        left_rects_[left_a_[i] - 1] = pal::RECT{l, y, l + q, y + h};
        left_rects_[left_a_[i]] = pal::RECT{l + q, y, l + 2 * q, y + h};
    }
    for (std::size_t i = 0; i < left_b_.size(); ++i) {
        const int y = left.top + static_cast<int>(i) * h;
        left_rects_[left_b_[i] - 1] = pal::RECT{l + 2 * q, y, l + 3 * q, y + h};
        // The last column runs to the split instead of 4 * q, which takes up the pixels lost in
        // the division.
        left_rects_[left_b_[i]] = pal::RECT{l + 3 * q, y, split, y + h};
    }
    // The right table's rows are placed from its own left edge.
    const pal::RECT right{split - 1, t, r, b};
    right_rects_[1] = right;
    const int half = (right.right - right.left) / 2;
    for (std::size_t i = 0; i < right_items_.size(); ++i) {
        const int y = t + static_cast<int>(i) * h;
        right_rects_[right_items_[i] - 1] = pal::RECT{right.left, y, right.left + half, y + h};
        right_rects_[right_items_[i]] = pal::RECT{right.left + half, y, r, y + h};
    }
    hot_rects_.clear();
    // These two items act as links, and the clickable area joins label and value. Either may be
    // missing from the present list, and then it has no hot area.
    for (int hot : {41, 53}) {
        const auto label = right_rects_.find(hot - 1);
        const auto value = right_rects_.find(hot);
        if (label == right_rects_.end() || value == right_rects_.end()) continue;
        pal::RECT row = label->second;
        row.right = value->second.right;
        hot_rects_[hot] = row;
    }
    if (toggle_ != nullptr)
        if (pal::CWnd* button = toggle_->GetWnd(); button != nullptr && button->m_hWnd != 0) {
            // The button sits in the right 20 pixels of a label cell that depends on the mode, so
            // it moves when the mode flips. A label ending at 500 puts it at 480-500, one pixel
            // lower than the cell.
            const auto label = right_rects_.find(weeks52_ != 0 ? 24 : 32);
            if (label != right_rects_.end()) {
                pal::RECT place = label->second;
                place.top += 1;
                place.bottom += 1;
                place.left = place.right - 20;
                button->MoveWindow(place.left, place.top, place.right - place.left, place.bottom - place.top);
            }
        }
}

// An item that is not in the present layout gives an empty rectangle.
pal::RECT CBasicWnd::ItemRect(int item) const {
    for (const auto* map : {&left_rects_, &right_rects_})
        if (const auto it = map->find(item); it != map->end()) return it->second;
    return pal::RECT{};
}

pal::RECT CBasicWnd::HotRect(int item) const {
    const auto it = hot_rects_.find(item);
    return it == hot_rects_.end() ? pal::RECT{} : it->second;
}

void CBasicWnd::SaveSettings(const char* section) {
    if (m_pTrWnd == nullptr) return;
    pal::Profile::WriteString(section, "BASIC2_52_WEEKS", std::to_string(weeks52_).c_str(),
                              m_pTrWnd->GetIniPath());
}

// A missing key counts as 1. Only the button's text follows at once; the rows change with the next
// RebuildItems.
void CBasicWnd::LoadSettings(const char* section) {
    if (m_pTrWnd == nullptr) return;
    // Any value but 0 is the 52-week mode, so that the button's text, its flip and the rows agree
    // on a hand-edited file too.
    weeks52_ = pal::Profile::GetInt(section, "BASIC2_52_WEEKS", 1, m_pTrWnd->GetIniPath()) != 0 ? 1 : 0;
    UpdateToggleText();
}

// The caption names the mode a click would switch to, not the present one: in 52-week mode it
// reads "Year", otherwise "52".
void CBasicWnd::UpdateToggleText() {
    if (toggle_ == nullptr) return;
    if (pal::CWnd* button = toggle_->GetWnd(); button != nullptr && button->m_hWnd != 0)
        button->SetWindowText(weeks52_ == 1 ? EXLC("Year") : "52");
}

void CBasicWnd::ApplyFonts() {
    if (rizviews::INewStockMember* member = GetMember()) {
        static const std::u16string kFace = u"Kib Text";
        // The description takes a pointer to writable text, so it gets a local copy, which has to
        // live until the font has been created.
        std::u16string face = kFace;
        pal::FONTDESC desc;
        desc.lpstrName = face.data();
        // The size is a currency value scaled by 10000, so this is 9 points.
        desc.cySize.int64 = 9 * 10000;
        desc.sWeight = 400;
        desc.sCharset = 1;
        pal::IFontDisp* font = nullptr;
        if (pal::OleCreateFontIndirect(&desc, pal::IID_IFontDisp, reinterpret_cast<void**>(&font)) ==
            pal::S_OK) {
            member->SetFont(font);
            // Gives up the reference obtained at creation; by COM rules the member view holds its
            // own if it keeps the font.
            font->Release();
        }
    }
    Invalidate(pal::FALSE);
}

// The low word carries the control id, and commands from other controls go to the base class.
pal::BOOL CBasicWnd::OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) {
    if ((wParam & 0xFFFF) != kBasicToggleId) return ICellCommon::OnCommand(wParam, lParam);
    weeks52_ = weeks52_ == 1 ? 0 : 1;
    // The items are rebuilt before the layout because the mode changes both the rows and the label
    // under which the button is placed.
    RebuildItems();
    RecalcLayout();
    Invalidate(pal::FALSE);
    UpdateToggleText();
    return pal::TRUE;
}

// Finds the feed by subscription id, copies the record into a buffer of that feed's size, and lets
// the matching Apply function update record_ and name the items to repaint.
void CBasicWnd::OnPublication(pal::WPARAM id, pal::LPARAM record) {
    for (int i = 0; i < 4; ++i) {
        // Ids are compared by their low 16 bits. Unused slots are passed over first, since a 0
        // would otherwise match a message whose low word is 0.
        if (subscriptions_[i] == 0 || (subscriptions_[i] & 0xFFFF) != static_cast<int>(id & 0xFFFF)) continue;
        std::vector<unsigned char> pub(static_cast<std::size_t>(kBasicPubSizes[i]), 0);
        // A record that cannot be read is dropped, and the figures stay as they are.
        if (WexGetPb(record, pub.data(), kBasicPubSizes[i]) < 1) return;
        const int screen = m_pTrWnd != nullptr ? m_pTrWnd->GetScreenNumber() : 0;
        switch (i) {
            case 0:
                RepaintItems(ApplyBasicCur(record_, pub.data(), weeks52_ != 0));
                break;
            case 1:
                RepaintItems(ApplyBasicFrnord(record_, pub.data(), screen));
                break;
            case 2:
                RepaintItems(ApplyBasicPgm(record_, pub.data()));
                break;
            default:
                RepaintItems(ApplyBasicInvt(record_, pub.data()));
                break;
        }
        return;
    }
}

// Items without a cell in the present layout are skipped, so an Apply function may name items that
// the current mode does not show.
void CBasicWnd::RepaintItems(const std::vector<int>& items) {
    repainted_ = items;
    for (int item : items) {
        for (const auto* map : {&left_rects_, &right_rects_})
            if (const auto it = map->find(item); it != map->end()) InvalidateRect(&it->second, pal::TRUE);
    }
}

// The busy event opens and closes a request at the sink, while the click events open another
// screen. Argument count and type are checked before use, and events that do not fit are ignored.
void CBasicWnd::OnMemberEvent(pal::DISPID id, const std::vector<pal::VARIANT>& args) {
    if (id == rizviews::kEventBusy) {
        auto* sink = static_cast<ICellSink*>(GetCellContext());
        if (sink == nullptr || args.empty() || args[0].vt != pal::VT_BOOL) return;
        // VARIANT_TRUE is -1, not 1, hence the comparison with the named constants.
        if (args[0].boolVal == pal::VARIANT_TRUE)
            sink->BeginRequest(kBasicCellId);
        else if (args[0].boolVal == pal::VARIANT_FALSE)
            sink->EndRequest(kBasicCellId);
        return;
    }
    if (m_pTrWnd == nullptr) return;
    if (id == rizviews::kEventClick && args.size() >= 2) {
        const std::string name = ViewArgText(args[0]);
        const std::string value = ViewArgText(args[1]);
        if (value.empty()) return;
        // The value becomes the parameter of the screen opened: "A1" is passed as "SCODE=A1".
        if (name == "MEMBER_TITLE_CLICK") m_pTrWnd->SelectTabByScreen(8093, "SCODE=" + value);
        if (name == "MEMBER_ETC_CLICK") m_pTrWnd->SelectTabByScreen(8419, "SCODE=" + value);
    } else if (id == rizviews::kEventPoint && args.size() >= 3 &&
               ViewArgText(args[0]) == "MEMBER_DATA_CLICK") {
        // Both parts are needed: "A1" and "B2" give "SCODE=A1;MEM_CODE=B2", and if either is empty
        // no screen is opened.
        const std::string first = ViewArgText(args[1]);
        const std::string second = ViewArgText(args[2]);
        if (!first.empty() && !second.empty())
            m_pTrWnd->SelectTabByScreen(8091, "SCODE=" + first + ";MEM_CODE=" + second);
    }
}

// The right and bottom edges are left out, so rows that touch do not both claim a point. -1 means
// no hot row.
int CBasicWnd::HotAt(pal::CPoint point) const {
    for (const auto& [item, rc] : hot_rects_)
        if (point.x >= rc.left && point.x < rc.right && point.y >= rc.top && point.y < rc.bottom) return item;
    return -1;
}

// Item 41 opens screen 7151 and item 53 opens 7235, both for the current symbol; a null symbol is
// sent as an empty SCODE.
void CBasicWnd::OnLButtonDown(pal::UINT flags, pal::CPoint point) {
    ICellCommon::OnLButtonDown(flags, point);
    const int hot = HotAt(point);
    if (hot < 0 || m_pTrWnd == nullptr) return;
    const char* symbol = m_pTrWnd->GetSymbol();
    m_pTrWnd->SelectTabByScreen(hot == 41 ? 7151 : 7235,
                                std::string("SCODE=") + (symbol != nullptr ? symbol : ""));
}

void CBasicWnd::OnMouseMove(pal::UINT flags, pal::CPoint point) {
    ICellCommon::OnMouseMove(flags, point);
    const int hot = HotAt(point);
    // Moves within the same row end here, which avoids a repaint for each mouse message.
    if (hot == hovered_) return;
    if (hot >= 0) {
        pal::TRACKMOUSEEVENT track{};
        track.cbSize = sizeof track;
        // A leave request is used up once it has fired, so it is made again on each entry into a
        // hot row; without it the highlight would stay when the pointer left the window.
        track.dwFlags = pal::TME_LEAVE;
        track.hwndTrack = m_hWnd;
        pal::TrackMouseEvent(&track);
    }
    const int old = std::exchange(hovered_, hot);
    // Both the row left and the row entered are repainted. Going from 41 to 53 refreshes two rows,
    // going from 53 to empty space just one.
    for (int item : {old, hot}) {
        if (item < 0) continue;
        const pal::RECT rc = BasicShrunk(HotRect(item));
        InvalidateRect(&rc, pal::TRUE);
    }
}

void CBasicWnd::OnMouseLeave() {
    if (hovered_ >= 0) {
        // The rectangle is worked out before hovered_ is reset, as it depends on that value.
        const pal::RECT rc = BasicShrunk(HotRect(hovered_));
        InvalidateRect(&rc, pal::TRUE);
    }
    hovered_ = -1;
    ICellCommon::OnMouseLeave();
}

// Draws one of the two tables from the rectangles of the last RecalcLayout; before the first
// layout there is nothing to draw. Backgrounds go first, then the items, and the frame last so
// that no fill covers it.
void CBasicWnd::PaintTable(pal::CDC* dc, bool left) {
    const auto& rects = left ? left_rects_ : right_rects_;
    const auto whole = rects.find(left ? 0 : 1);
    if (whole == rects.end()) return;
    pal::RECT table = whole->second;
    dc->FillSolidRect(&table, zelGetColor2(8, 0));
    const int width = table.right - table.left;
    // The left table has four columns, with labels in the first and third; the right one has two,
    // with labels in the first half.
    if (left) {
        const int q = width / 4;
        pal::RECT a{table.left, table.top, table.left + q, table.bottom};
        pal::RECT b{table.left + 2 * q, table.top, table.left + 3 * q, table.bottom};
        dc->FillSolidRect(&a, zelGetColor2(5, 0));
        dc->FillSolidRect(&b, zelGetColor2(5, 0));
    } else {
        pal::RECT a{table.left, table.top, table.left + width / 2, table.bottom};
        dc->FillSolidRect(&a, zelGetColor2(5, 0));
    }
    pal::CFont* font = m_pTrWnd != nullptr ? m_pTrWnd->GetNormalFont() : nullptr;
    std::vector<int> items = left ? left_a_ : right_items_;
    if (left) items.insert(items.end(), left_b_.begin(), left_b_.end());
    for (int item : items) {
        const auto label = rects.find(item - 1);
        const auto value = rects.find(item);
        if (label == rects.end() || value == rects.end()) continue;
        // Hot rows take their background from the hover state: a raised button face under the
        // pointer, the normal label and value colours otherwise.
        if (!left && hot_rects_.count(item) != 0) {
            if (item == hovered_) {
                pal::RECT row = BasicShrunk(hot_rects_.at(item));
                dc->FillSolidRect(&row, pal::GetSysColor(pal::COLOR_BTNFACE));
                dc->DrawEdge(&row, pal::BDR_RAISEDOUTER, pal::BF_RECT);
            } else {
                pal::RECT l = label->second;
                pal::RECT v = value->second;
                dc->FillSolidRect(&l, zelGetColor2(5, 0));
                dc->FillSolidRect(&v, zelGetColor2(8, 0));
            }
        }
        std::string caption = BasicLabel(item - 1);
        // This label carries a date held as month * 100 + day: 305 is shown as "(03/05)" after the
        // caption. Without a date the caption is left blank.
        if (item - 1 == 14) {
            if (record_.short_date > 0) {
                char text[96];
                std::snprintf(text, sizeof text, "%s(%02d/%02d)", caption.c_str(), record_.short_date / 100,
                              record_.short_date % 100);
                caption = text;
            } else {
                caption.clear();
            }
        }
        DrawCellText(dc, caption.c_str(), label->second, zelGetColor2(2, 0), font, pal::DT_CENTER);
        const BasicValue shown = FormatBasicValue(record_, item);
        // The formatter supplies a colour index together with the text, and it is looked up in the
        // palette at each paint.
        DrawCellText(dc, shown.text.c_str(), value->second,
                     zelGetColor2(static_cast<pal::UINT>(shown.color_role), 0), font, pal::DT_RIGHT);
    }
    pal::CPen pen(pal::PS_SOLID, 1, zelGetColor2(22, 0));
    pal::CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(table.left, table.top);
    // The frame stays one pixel inside the right and bottom edges, because those coordinates
    // already lie outside the rectangle.
    dc->LineTo(table.right - 1, table.top);
    dc->LineTo(table.right - 1, table.bottom - 1);
    dc->LineTo(table.left, table.bottom - 1);
    dc->LineTo(table.left, table.top);
    dc->SelectObject(old);
}

void CBasicWnd::OnPaint() {
    pal::CPaintDC dc(this);
    PaintTable(&dc, true);
    // Drawn second, so on the one-pixel column where the tables overlap the right table's frame is
    // the one that shows.
    PaintTable(&dc, false);
}

pal::LRESULT CBasicWnd::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    // Publications are dealt with here in full and are not passed to the base class.
    if (message == kTabWexPublish) {
        OnPublication(wParam, lParam);
        return 0;
    }
    // The hosted member view is told to refresh its colours, and the message still goes on to the
    // base class.
    if (message == pal::WM_SYSCOLORCHANGE)
        if (rizviews::INewStockMember* member = GetMember()) member->RefreshColors();
    return ICellCommon::WindowProc(message, wParam, lParam);
}
