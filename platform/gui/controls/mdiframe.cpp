// The multiple-document frame and its children over Qt's MDI area.

#include "pal/controls/mdiframe.h"

#include <QChildEvent>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QRegion>
#include <QStyle>
#include <QStyleOptionTitleBar>

#include <algorithm>
#include <utility>

#include "pal/dialog.h"
#include "pal/text.h"

namespace pal {

namespace {

// The inner frame of a child: closing it from its title bar sends the child WM_CLOSE, which
// decides. A click on a box of its title bar acts whether or not the child was active before: Qt's
// frame takes a press on the title bar of the active frame, boxes included, for the start of a
// move once the pointer has rested on the title bar, and the box did nothing; the frame now acts
// on a box pressed and released by itself when Qt did not.
class SubFrame final : public QMdiSubWindow {
public:
    explicit SubFrame(CMDIChildWnd* child) : child_(child) { setAttribute(Qt::WA_DeleteOnClose, false); }

protected:
    bool event(QEvent* event) override {
        const bool done = QMdiSubWindow::event(event);
        // Made without a parent, the frame took the application's icon (none: the toolkit's own
        // picture); inside the area it takes its window's icon, which it has from the frame.
        if (event->type() == QEvent::ParentChange) {
            QEvent change(QEvent::WindowIconChange);
            QMdiSubWindow::event(&change);
        }
        return done;
    }

    void closeEvent(QCloseEvent* event) override {
        closing_ = true;
        if (child_ != nullptr && child_->m_hWnd != 0) {
            event->ignore();
            child_->PostMessage(WM_CLOSE);
            return;
        }
        QMdiSubWindow::closeEvent(event);
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::RightButton && OnTitleBar(event->position().toPoint()))
            return event->accept();
        pressed_ = event->button() == Qt::LeftButton ? BoxAt(event->position().toPoint()) : QStyle::SC_None;
        QMdiSubWindow::mousePressEvent(event);
    }

    // The title bar's own menu is the one its window gives: a right click on the title bar asks
    // the child for its context menu (WM_CONTEXTMENU at the pointer), as the desktop's caption
    // does, and the child or a window above it answers. Qt's own menu of the title bar ("Stay on
    // Top" and its own keys) is not the program's and is not shown.
    void contextMenuEvent(QContextMenuEvent* event) override {
        if (!OnTitleBar(event->pos())) return QMdiSubWindow::contextMenuEvent(event);
        event->accept();
        // A click opens the menu at its release (below); the menu key opens it at once.
        if (event->reason() != QContextMenuEvent::Mouse) AskForContextMenu(event->globalPos());
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::RightButton && OnTitleBar(event->position().toPoint())) {
            event->accept();
            return AskForContextMenu(event->globalPosition().toPoint());
        }
        const QStyle::SubControl pressed = std::exchange(pressed_, QStyle::SC_None);
        const Qt::WindowStates before = windowState();
        closing_ = false;
        const QPointer<SubFrame> self(this);
        QMdiSubWindow::mouseReleaseEvent(event);
        if (!self || event->button() != Qt::LeftButton || pressed == QStyle::SC_None) return;
        if (closing_ || windowState() != before || BoxAt(event->position().toPoint()) != pressed) return;
        switch (pressed) {
            case QStyle::SC_TitleBarCloseButton:
                close();
                break;
            case QStyle::SC_TitleBarMaxButton:
                showMaximized();
                break;
            case QStyle::SC_TitleBarMinButton:
                showMinimized();
                break;
            case QStyle::SC_TitleBarNormalButton:
                showNormal();
                break;
            default:
                break;
        }
    }

private:
    // Whether a point of the frame lies on its title bar: above the child, inside the frame.
    bool OnTitleBar(QPoint at) const {
        const QWidget* inner = widget();
        return rect().contains(at) && inner != nullptr && at.y() < inner->geometry().top();
    }

    void AskForContextMenu(QPoint screen) {
        if (child_ != nullptr && child_->m_hWnd != 0)
            child_->SendMessage(WM_CONTEXTMENU, child_->m_hWnd, MAKELPARAM(screen.x(), screen.y()));
    }

    // The box of the title bar under a point of the frame, SC_None elsewhere.
    QStyle::SubControl BoxAt(QPoint at) const {
        QStyleOptionTitleBar option;
        option.initFrom(this);
        option.titleBarFlags = windowFlags();
        option.titleBarState = windowState();
        option.subControls = QStyle::SC_All;
        const int border =
            isMaximized() ? 0 : style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
        const int height = style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, this);
        option.rect = QRect(border, border, width() - 2 * border, height - border);
        const QStyle::SubControl control =
            style()->hitTestComplexControl(QStyle::CC_TitleBar, &option, at, this);
        switch (control) {
            case QStyle::SC_TitleBarCloseButton:
            case QStyle::SC_TitleBarMaxButton:
            case QStyle::SC_TitleBarMinButton:
            case QStyle::SC_TitleBarNormalButton:
                return control;
            default:
                return QStyle::SC_None;
        }
    }

    QPointer<CMDIChildWnd> child_;
    QStyle::SubControl pressed_ = QStyle::SC_None;
    bool closing_ = false;
};

// The children's layer lies over the whole client, but only the children's frames are its own:
// the layer's mask is the union of the visible frames, so that a point outside every frame
// reaches the client below (its own controls and painting), and a point on a frame reaches that
// frame and whatever lies inside it. Qt finds the widget under the pointer through the masks;
// a layer made transparent for the mouse would hide the frames and everything in them as well.
// Where a frame was and is no more (moved, sized, hidden, closed), the layer no longer paints:
// the client and its controls paint that part again, or the old frame would stay on the screen.
// Owned by the frame's thread, as the area it watches.
class LayerMask final : public QObject {
public:
    explicit LayerMask(QMdiArea* area) : QObject(area), area_(area) {
        area_->viewport()->installEventFilter(this);
        Update();
    }

    void Update() {
        QRegion open;
        for (const QObject* object : area_->viewport()->children())
            if (const auto* sub = qobject_cast<const QMdiSubWindow*>(object);
                sub != nullptr && !sub->isHidden())
                open += sub->geometry();
        open.translate(area_->viewport()->pos());
        open &= area_->rect();
        // An empty mask means no mask to Qt: with no frame the whole layer lets the mouse through.
        area_->setAttribute(Qt::WA_TransparentForMouseEvents, open.isEmpty());
        if (open.isEmpty())
            area_->clearMask();
        else
            area_->setMask(open);
        if (const QRegion left = shown_ - open; !left.isEmpty())
            if (QWidget* client = area_->parentWidget()) Repaint(client, left.translated(area_->pos()));
        shown_ = open;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::ChildAdded:
                if (watched == area_->viewport())
                    if (auto* sub = qobject_cast<QMdiSubWindow*>(static_cast<QChildEvent*>(event)->child()))
                        sub->installEventFilter(this);
                Update();
                break;
            case QEvent::ChildRemoved:
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
                Update();
                break;
            default:
                break;
        }
        return false;
    }

private:
    // Paints `region` (the widget's coordinates) of the widget and of every control inside it
    // but the layer: Qt does not repaint an opaque control for its parent's update.
    void Repaint(QWidget* widget, const QRegion& region) {
        widget->update(region);
        for (QObject* object : widget->children()) {
            auto* child = qobject_cast<QWidget*>(object);
            if (child == nullptr || child == area_ || child->isWindow() || !child->isVisible()) continue;
            const QRegion inside = region.translated(-child->pos()) & child->rect();
            if (!inside.isEmpty()) Repaint(child, inside);
        }
    }

    QMdiArea* area_;
    QRegion shown_;  // the frames as the mask last had them (the layer's coordinates)
};

// A child has no icon of its own: its caption shows its frame's, as a child window without a
// class icon of its own does inside a multiple-document frame. Qt tells a window of a new icon
// itself and its direct children only; the children's inner frames, further down, are told here.
class IconRelay final : public QObject {
public:
    IconRelay(QWidget* frame, QMdiArea* area) : QObject(area), area_(area) {
        frame->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::WindowIconChange)
            for (QMdiSubWindow* sub : area_->subWindowList()) {
                QEvent change(QEvent::WindowIconChange);
                QCoreApplication::sendEvent(sub, &change);
            }
        return false;
    }

private:
    QMdiArea* area_;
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
    // A child that closes hands the activation back to the one active before it (the area's own
    // order is the order of creation, which raised the oldest child instead).
    area_->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    // Only the children's frames take the mouse; the rest of the client stays the client's own.
    new LayerMask(area_);        // owned by the area
    new IconRelay(this, area_);  // owned by the area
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
        const int strip = std::clamp(strip_, 0, static_cast<int>(rc.bottom - rc.top));
        area_->setGeometry(0, strip, rc.right - rc.left, rc.bottom - rc.top - strip);
        area_->raise();
    }
}

void CMDIFrameWnd::SetClientStrip(int height) {
    strip_ = std::max(0, height);
    LayoutClient();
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
    // The desktop's cascade: the frames lie one step (a title bar and a border) lower and further
    // right than the one before, and each takes one size, the area less as many steps as a run
    // holds (a run is as many steps as a third of the area's height), so that every frame of a
    // run, its title bar and boxes with it, lies inside the area; the next frame after a run
    // starts again at the top left. (A frame that kept its own size would go off the area's
    // right or bottom edge once a tiling had made it as wide or as high as the area.)
    QMdiSubWindow* first = frames.normal.front();
    const int step = first->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, first) +
                     first->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, first);
    const QSize area(area_->viewport()->width(),
                     std::max(area_->viewport()->height() - IconRowsHeight(area_, frames.minimised), 1));
    const int run = step > 0 ? area.height() / (3 * step) : 0;
    const QSize size(std::max(area.width() - run * step, 1), std::max(area.height() - run * step, 1));
    int i = 0;
    for (QMdiSubWindow* sub : frames.normal) {
        const int at = step * (i++ % (run + 1));
        // A frame held to a smaller or larger size keeps that; one larger than the room left
        // moves back so that its right and bottom ends stay inside.
        sub->resize(size);
        sub->move(std::max(0, std::min(at, area.width() - sub->width())),
                  std::max(0, std::min(at, area.height() - sub->height())));
        sub->raise();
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

BOOL CMDIChildWnd::PreTranslateMessage(MSG* msg) {
    if (PreTranslateTabKey(this, msg, false)) return TRUE;
    return CWnd::PreTranslateMessage(msg);
}

LRESULT CMDIChildWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = CWnd::DefWindowProc(message, wParam, lParam);
    if (message == WM_SETTEXT && sub_ != nullptr)
        sub_->setWindowTitle(QString::fromStdString(FromCp949(GetWindowText())));
    return result;
}

}  // namespace pal
