// The multiple-document frame and its children over Qt's MDI area.

#include "pal/controls/mdiframe.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStyle>

#include <algorithm>

#include "pal/text.h"

namespace pal {

namespace {

// The inner frame of a child: closing it from its title bar sends the child WM_CLOSE, which
// decides.
class SubFrame final : public QMdiSubWindow {
public:
    explicit SubFrame(CMDIChildWnd* child) : child_(child) { setAttribute(Qt::WA_DeleteOnClose, false); }

protected:
    void closeEvent(QCloseEvent* event) override {
        if (child_ != nullptr && child_->m_hWnd != 0) {
            event->ignore();
            child_->PostMessage(WM_CLOSE);
            return;
        }
        QMdiSubWindow::closeEvent(event);
    }

private:
    QPointer<CMDIChildWnd> child_;
};

}  // namespace

CMDIFrameWnd::~CMDIFrameWnd() {
    DestroyWindow();
}

BOOL CMDIFrameWnd::CreateFrame(const char* title, DWORD style, const RECT& rect) {
    return CreateEx(0, nullptr, title, style & ~WS_CHILD, rect, nullptr, 0);
}

BOOL CMDIFrameWnd::CreateClient(CWnd* client, UINT id) {
    if (m_hWnd == 0 || client_ != nullptr) return FALSE;
    if (client == nullptr) {
        own_client_ = new CWnd();  // owned by the frame's widget tree (Qt parent)
        client = own_client_;
    }
    RECT rc;
    GetClientRect(&rc);
    if (!client->CreateEx(0, "MDIClient", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rc, this, id))
        return FALSE;
    client_ = client;
    area_ = new QMdiArea(client);
    area_->setBackground(Qt::NoBrush);
    area_->viewport()->setAutoFillBackground(false);
    area_->setAutoFillBackground(false);
    area_->setAttribute(Qt::WA_NoSystemBackground);
    area_->setFrameShape(QFrame::NoFrame);
    // Only the children's frames take the mouse; the rest of the client stays the client's own.
    area_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    area_->viewport()->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    area_->show();
    LayoutClient();
    return TRUE;
}

void CMDIFrameWnd::LayoutClient() {
    if (client_ == nullptr) return;
    RECT rc;
    GetClientRect(&rc);
    client_->MoveWindow(&rc);
    if (area_ != nullptr) {
        area_->setGeometry(0, 0, rc.right - rc.left, rc.bottom - rc.top);
        area_->raise();
    }
}

void CMDIFrameWnd::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    LayoutClient();
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive() const {
    if (area_ == nullptr) return nullptr;
    QMdiSubWindow* sub = area_->activeSubWindow();
    if (sub == nullptr) {
        const auto list = area_->subWindowList(QMdiArea::StackingOrder);
        if (list.isEmpty()) return nullptr;
        sub = list.back();
    }
    return dynamic_cast<CMDIChildWnd*>(sub->widget());
}

std::vector<CMDIChildWnd*> CMDIFrameWnd::MDIChildren() const {
    std::vector<CMDIChildWnd*> out;
    if (area_ == nullptr) return out;
    for (QMdiSubWindow* sub : area_->subWindowList(QMdiArea::CreationOrder))
        if (auto* child = dynamic_cast<CMDIChildWnd*>(sub->widget()); child != nullptr && child->m_hWnd != 0)
            out.push_back(child);
    return out;
}

void CMDIFrameWnd::MDIActivate(CMDIChildWnd* child) {
    if (child != nullptr) child->MDIActivate();
}

namespace {

// The children's frames to arrange (bottom of the stacking order first): the minimised ones and
// the others, apart. A maximised child is made normal first.
struct Arrangeable {
    std::vector<QMdiSubWindow*> normal, minimised;
};
Arrangeable ArrangeableFrames(QMdiArea* area) {
    Arrangeable out;
    for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::StackingOrder)) {
        if (sub->isHidden()) continue;
        if (sub->isMinimized()) {
            out.minimised.push_back(sub);
            continue;
        }
        if (sub->isMaximized()) sub->showNormal();
        out.normal.push_back(sub);
    }
    return out;
}

// The height the minimised frames take along the bottom of the area (0 without any).
int IconRowsHeight(QMdiArea* area, const std::vector<QMdiSubWindow*>& icons) {
    if (icons.empty()) return 0;
    const int width = std::max(area->viewport()->width(), 1);
    int x = 0, rows = 1, height = 0;
    for (QMdiSubWindow* icon : icons) {
        const QSize size = icon->size();
        if (x > 0 && x + size.width() > width) {
            ++rows;
            x = 0;
        }
        x += size.width();
        height = std::max(height, size.height());
    }
    return rows * height;
}

}  // namespace

void CMDIFrameWnd::MDICascade() {
    if (area_ == nullptr) return;
    const Arrangeable frames = ArrangeableFrames(area_);
    if (frames.normal.empty()) return MDIIconArrange();
    // Each frame keeps its size and lies one title bar lower and further right than the one
    // before it; a frame that would leave the area starts a new run from the top left.
    QMdiSubWindow* first = frames.normal.front();
    const int step = first->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, first) +
                     first->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, first);
    const QSize area = area_->viewport()->size();
    const int bottom = area.height() - IconRowsHeight(area_, frames.minimised);
    int x = 0, y = 0;
    for (QMdiSubWindow* sub : frames.normal) {
        if (x > 0 && (x + step > area.width() || y + step > bottom)) x = y = 0;
        sub->move(x, y);
        sub->raise();
        x += step;
        y += step;
    }
    MDIIconArrange();
}

void CMDIFrameWnd::MDITile(bool horizontal) {
    if (area_ == nullptr) return;
    const Arrangeable frames = ArrangeableFrames(area_);
    if (!frames.normal.empty()) {
        // The frames share the area above the minimised ones, in the order they were made.
        std::vector<QMdiSubWindow*> list;
        for (QMdiSubWindow* sub : area_->subWindowList(QMdiArea::CreationOrder))
            if (std::find(frames.normal.begin(), frames.normal.end(), sub) != frames.normal.end())
                list.push_back(sub);
        const QSize size(area_->viewport()->width(),
                         std::max(area_->viewport()->height() - IconRowsHeight(area_, frames.minimised), 1));
        const int n = static_cast<int>(list.size());
        for (int i = 0; i < n; ++i) {
            const QRect r = horizontal
                                ? QRect(0, size.height() * i / n, size.width(),
                                        size.height() * (i + 1) / n - size.height() * i / n)
                                : QRect(size.width() * i / n, 0,
                                        size.width() * (i + 1) / n - size.width() * i / n, size.height());
            list[static_cast<std::size_t>(i)]->setGeometry(r);
        }
    }
    MDIIconArrange();
}

void CMDIFrameWnd::MDIIconArrange() {
    if (area_ == nullptr) return;
    // The minimised frames in a row along the bottom, left to right, a new row above when one is
    // full.
    const Arrangeable frames = ArrangeableFrames(area_);
    const QSize area = area_->viewport()->size();
    int x = 0, y = area.height();
    int row_height = 0;
    for (QMdiSubWindow* icon : frames.minimised)
        row_height = std::max(row_height, icon->height());
    y -= row_height;
    for (QMdiSubWindow* icon : frames.minimised) {
        if (x > 0 && x + icon->width() > area.width()) {
            x = 0;
            y -= row_height;
        }
        icon->move(x, y);
        x += icon->width();
    }
}

void CMDIFrameWnd::MDICloseAll() {
    for (CMDIChildWnd* child : MDIChildren())
        child->SendMessage(WM_CLOSE);
}

CMDIChildWnd::~CMDIChildWnd() {
    DestroyWindow();
}

BOOL CMDIChildWnd::Create(const char* title, CMDIFrameWnd* frame, const RECT& rect, DWORD style) {
    if (frame == nullptr || frame->area_ == nullptr || m_hWnd != 0) return FALSE;
    const RECT inner{0, 0, rect.right - rect.left, rect.bottom - rect.top};
    if (!CreateEx(WS_EX_MDICHILD, nullptr, title, (style & ~WS_VISIBLE) | WS_CHILD, inner, frame->client_, 0))
        return FALSE;
    frame_ = frame;
    auto* sub = new SubFrame(this);
    sub->setWidget(this);
    sub->setWindowTitle(QString::fromStdString(FromCp949(GetWindowText())));
    frame->area_->addSubWindow(sub);
    // The inner frame takes the mouse although the layer around it lets it through.
    sub->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    sub_ = sub;
    ShowWindow(SW_SHOW);
    sub->move(rect.left, rect.top);
    // The inner frame around a client area of the asked size.
    const int border = sub->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, sub);
    const int caption = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub);
    sub->resize(inner.right + 2 * border, inner.bottom + caption + border);
    sub->show();
    MDIActivate();
    return TRUE;
}

void CMDIChildWnd::MDIActivate() {
    if (frame_ != nullptr && frame_->area_ != nullptr && sub_ != nullptr)
        frame_->area_->setActiveSubWindow(static_cast<QMdiSubWindow*>(sub_));
}

BOOL CMDIChildWnd::DestroyWindow() {
    QWidget* sub = sub_;
    sub_ = nullptr;
    if (sub != nullptr) {
        auto* frame = static_cast<QMdiSubWindow*>(sub);
        if (frame_ != nullptr && frame_->area_ != nullptr) frame_->area_->removeSubWindow(frame);
        setParent(frame_ != nullptr ? frame_->client_ : nullptr);
        sub->deleteLater();
    }
    const BOOL done = m_hWnd != 0 ? CWnd::DestroyWindow() : FALSE;
    frame_ = nullptr;
    return done;
}

LRESULT CMDIChildWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = CWnd::DefWindowProc(message, wParam, lParam);
    if (message == WM_SETTEXT && sub_ != nullptr)
        sub_->setWindowTitle(QString::fromStdString(FromCp949(GetWindowText())));
    return result;
}

}  // namespace pal
