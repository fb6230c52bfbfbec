// Pwctl: the TR manager, wait cursors, MDI frames that host screens, capture, the keyboard hook,
// external modules and the run flags.

#include "pwctl/pwctl.h"

#include <dlfcn.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "pal/debug.h"
#include "pal/file_util.h"
#include "pal/hooks.h"
#include "pal/keys.h"
#include "pal/message.h"
#include "pal/msgbox.h"
#include "pal/paths.h"
#include "pal/wnd.h"
#include "zelTab/codeitem.h"
#include "zodori.h"

namespace pwctl {

namespace {

constexpr pal::UINT kMsgKey = 1905;

std::string ProgramFolder() {
    const std::string program = pal::ProgramFilePath();
    const auto slash = program.rfind('/');
    return slash == std::string::npos ? std::string(".") : program.substr(0, slash);
}

class CTrManager final : public ITrManager {
public:
    int GetCount() override {
        Prune();
        return static_cast<int>(entries_.size());
    }
    TrEntry GetAt(int index) override {
        Prune();
        if (index < 0 || index >= static_cast<int>(entries_.size())) return {};
        return entries_[static_cast<std::size_t>(index)];
    }
    pal::HWND GetActiveTrWnd() override {
        Prune();
        if (pal::CWnd* main = pal::CWnd::FromHandle(MainFrameWindow())) {
            if (auto* mdi = dynamic_cast<pal::CMDIFrameWnd*>(main)) {
                if (auto* active = dynamic_cast<QMDITrFrame*>(mdi->MDIGetActive()))
                    return active->GetScreenWnd();
            }
        }
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
            if (it->kind == TRKIND_SCREEN) return it->window;
        return 0;
    }
    void Register(pal::HWND window, int kind, pal::HWND frame) override {
        if (window == 0) return;
        Unregister(window);
        entries_.push_back({window, kind, frame});
    }
    void Unregister(pal::HWND window) override {
        std::erase_if(entries_, [&](const TrEntry& e) { return e.window == window; });
    }

private:
    void Prune() {
        std::erase_if(entries_, [](const TrEntry& e) { return pal::CWnd::FromHandle(e.window) == nullptr; });
    }
    std::vector<TrEntry> entries_;
};

struct Wait {
    int count = 0;
    int generation = 0;
};
std::map<pal::HWND, Wait>& Waits() {
    static std::map<pal::HWND, Wait> waits;
    return waits;
}

void ShowWaitCursor(pal::HWND wnd, bool on) {
    pal::CWnd* w = pal::CWnd::FromHandle(wnd);
    if (w == nullptr) return;
    if (on)
        w->setCursor(Qt::WaitCursor);
    else
        w->unsetCursor();
}

void SetCount(pal::HWND wnd, int count) {
    Wait& wait = Waits()[wnd];
    wait.count = std::max(0, count);
    rolbase::SetWaitCursorCount(wnd, wait.count);
    ShowWaitCursor(wnd, wait.count > 0);
    const pal::HWND frame = tbc_GetFrameHwnd(wnd);
    if (frame != 0 && frame != wnd) ShowWaitCursor(frame, wait.count > 0);
    if (wait.count == 0) Waits().erase(wnd);
}

// The notice that tells the user where the last capture went. It does not wait for an answer:
// the picture is already kept, and a capture taken again while it shows gives it the new file's
// name instead of stacking boxes over the frame. It is a window of the message layer as well,
// titled as it is, so that the program that asked for the capture by a message (the demo takes
// its pictures so) can close it with WM_CLOSE once it has its picture.
class CaptureNoticeBox final : public QMessageBox, public pal::MessageTarget {
public:
    explicit CaptureNoticeBox(QWidget* owner)
        : QMessageBox(QMessageBox::Information, "Screen Capture", QString(), QMessageBox::Ok, owner) {
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowModality(Qt::NonModal);
        CreateHandle("QBCaptureNotice", "Screen Capture");
    }
    ~CaptureNoticeBox() override { DestroyHandle(); }

    pal::LRESULT WindowProc(pal::UINT msg, pal::WPARAM, pal::LPARAM) override {
        if (msg == pal::WM_CLOSE) close();
        return 0;
    }
};

QPointer<QMessageBox>& CaptureNotice() {
    static QPointer<QMessageBox> notice;
    return notice;
}

void TellCaptureSaved(const std::string& path) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
    QPointer<QMessageBox>& notice = CaptureNotice();
    // Owned by the frame (deleted with it, or when the user closes it).
    if (notice.isNull()) notice = new CaptureNoticeBox(pal::CWnd::FromHandle(MainFrameWindow()));
    notice->setText("The screen capture was saved as\n" + QString::fromStdString(path) +
                    "\nand put on the clipboard.");
    notice->show();
    notice->raise();
    notice->activateWindow();
}

std::string CaptureFile(const QImage& image) {
    if (image.isNull()) return {};
    const std::string folder = ProgramFolder() + "/User/capture";
    static int serial = 0;
    const std::string name = folder + "/capture_" +
                             QDateTime::currentDateTime().toString("yyyyMMdd_HHmmss").toStdString() + "_" +
                             std::to_string(++serial) + ".png";
    // The picture is made in memory and the file written whole or not at all: a full or read-only
    // folder leaves no empty picture behind, and the user is told.
    QByteArray png;
    QBuffer buffer(&png);
    const bool saved =
        buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG") &&
        QDir().mkpath(QString::fromStdString(folder)) &&
        pal::AtomicWriteFile(name, std::string(png.constData(), static_cast<std::size_t>(png.size())), 0600);
    if (!saved) {
        const std::string text = "The screen capture could not be saved in \"" + folder +
                                 "\".\r\nCheck that the folder can be written and the disk is not full.";
        pal::MessageBox(MainFrameWindow(), text.c_str(), "Screen Capture",
                        pal::MB_OK | pal::MB_ICONEXCLAMATION);
        return {};
    }
    if (auto* clip = QGuiApplication::clipboard()) clip->setImage(image);
    TellCaptureSaved(name);
    return name;
}

// The whole screen as the user sees it, the notice of an earlier capture left out. A capture is
// chosen from a menu whose windows have just closed: the display server leaves what they covered
// as it was until the windows under them draw themselves again, and a picture read at once shows
// the menus. The program first waits for the server to have carried out everything asked of it
// (the menus' closing among it). The server's notices of what was uncovered may not have been
// read yet on a busy machine, so the program's windows then draw themselves whole, and the
// picture is read once the server holds that drawing.
QImage DesktopPicture() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return {};
    if (QMessageBox* notice = CaptureNotice().data(); notice != nullptr && notice->isVisible())
        notice->hide();
    QGuiApplication::sync();
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible()) top->repaint();
    QGuiApplication::sync();
    QImage image = screen->grabWindow(0).toImage();
    if (image.isNull() || image.size().isEmpty()) {
        // Without a real desktop, the program's own top-level windows in their places.
        image = QImage(screen->geometry().size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible()) painter.drawPixmap(top->geometry().topLeft(), top->grab());
    }
    return image;
}

// The area capture's chooser: the screen's picture laid over the whole screen, dimmed; the user
// drags a rectangle over it with the left button and the picture of that rectangle is kept.
// Escape, the right button or closing the chooser ends it with nothing kept; a click that drags
// no area leaves the choice open.
class AreaChooser final : public QWidget {
public:
    explicit AreaChooser(QImage desktop)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
          desktop_(std::move(desktop)) {
        setWindowTitle("Screen Area Capture");
        setCursor(Qt::CrossCursor);
        setWindowModality(Qt::ApplicationModal);
        setMouseTracking(true);
    }

    // Shows the chooser over `screen` and waits for the user; a null picture when none was chosen.
    QImage Choose(const QRect& screen) {
        setGeometry(screen);
        showFullScreen();
        raise();
        activateWindow();
        setFocus();
        QEventLoop loop;
        loop_ = &loop;
        loop.exec();
        loop_ = nullptr;
        hide();
        return chosen_;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawImage(0, 0, desktop_);
        QRegion dim(rect());
        if (!area_.isEmpty()) dim -= QRegion(area_);
        painter.setClipRegion(dim);
        painter.fillRect(rect(), QColor(0, 0, 0, 110));
        painter.setClipping(false);
        if (!area_.isEmpty()) {
            painter.setPen(QPen(Qt::red, 1, Qt::DashLine));
            painter.drawRect(area_.adjusted(0, 0, -1, -1));
        }
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::RightButton) return Finish({});
        if (event->button() != Qt::LeftButton) return;
        origin_ = event->position().toPoint();
        dragging_ = true;
        area_ = {};
        update();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!dragging_) return;
        area_ = Between(origin_, event->position().toPoint()) & rect();
        update();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton || !dragging_) return;
        dragging_ = false;
        area_ = Between(origin_, event->position().toPoint()) & rect();
        if (area_.width() < 2 || area_.height() < 2) {
            area_ = {};
            update();
            return;
        }
        Finish(desktop_.copy(area_));
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) Finish({});
    }
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        Finish({});
    }

private:
    // The area dragged from one point to the other: as wide and high as the pointer moved.
    static QRect Between(QPoint a, QPoint b) {
        return {QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                QSize(std::abs(b.x() - a.x()), std::abs(b.y() - a.y()))};
    }
    void Finish(QImage chosen) {
        chosen_ = std::move(chosen);
        if (loop_ != nullptr) loop_->quit();
    }

    QImage desktop_;
    QImage chosen_;
    QRect area_;
    QPoint origin_;
    bool dragging_ = false;
    QEventLoop* loop_ = nullptr;
};

class CScreenCaptureMgr final : public IScreenCaptureMgr {
public:
    std::string CaptureWindow(pal::HWND wnd) override {
        pal::CWnd* w = pal::CWnd::FromHandle(wnd);
        if (w == nullptr) w = pal::CWnd::FromHandle(MainFrameWindow());
        if (w == nullptr) return {};
        return CaptureFile(w->grab().toImage());
    }
    std::string CaptureAll() override { return CaptureFile(DesktopPicture()); }
    std::string CaptureRect() override {
        QScreen* screen = QGuiApplication::primaryScreen();
        const QImage desktop = DesktopPicture();
        if (screen == nullptr || desktop.isNull()) return {};
        AreaChooser chooser(desktop);
        return CaptureFile(chooser.Choose(screen->geometry()));
    }
};

pal::HWND g_main_frame = 0;

// Whether a key pressed in `widget` is one of the screens': pressed in the main frame (the
// screens inside it included) or in a screen's own frame floating beside it, while that window
// takes input. The program's dialogs run the platform's modal loop, which Qt does not count as
// modal: a key pressed in one of them (the screen lock's password prompt, a message box) is the
// dialog's alone, and a window behind a dialog that its owner disabled takes no keys either.
bool KeyOfTheScreens(QWidget* widget) {
    if (QApplication::activeModalWidget() != nullptr) return false;
    QWidget* top = widget->window();
    if (!top->isEnabled() || !top->isActiveWindow()) return false;
    if (pal::CWnd* main = pal::CWnd::FromHandle(g_main_frame); main != nullptr && top == main) return true;
    ITrManager* manager = pwctl_TrManager();
    for (int i = 0; i < manager->GetCount(); ++i)
        if (pal::CWnd* w = pal::CWnd::FromHandle(manager->GetAt(i).window);
            w != nullptr && w->window() == top)
            return true;
    return false;
}

// The main frame's keyboard hook: Esc pressed in one of the screens asks the frame to close
// the active screen. The notice is posted: the screen closes once the key has been delivered,
// never while a window of it is still handling the key. Whether Esc may close a screen is read
// as the key is pressed, not when the notice arrives: a control that switched it off for its
// open list (a combo box's drop-down) closes the list on this very key and switches it on again
// before the frame reads the notice.
pal::HHOOK g_hook = nullptr;

pal::LRESULT MainFrameKeyProc(int code, pal::WPARAM key, pal::LPARAM flags) {
    const auto bits = static_cast<std::uint64_t>(flags);
    const bool pressed = (bits & (1ull << 31)) == 0 && (bits & (1ull << 30)) == 0;  // not a repeat
    if (code == pal::HC_ACTION && pressed && key == static_cast<pal::WPARAM>(pal::VK_ESCAPE) &&
        vdd_GetESCKeyEnable() != 0) {
        QWidget* at = QApplication::focusWidget();
        if (at == nullptr) at = QApplication::activeWindow();
        if (at != nullptr && KeyOfTheScreens(at)) pal::PostMessage(g_main_frame, kMsgKey, 27, 0);
    }
    return pal::CallNextHookEx(g_hook, code, key, flags);
}

std::map<std::string, void*>& Modules() {
    static std::map<std::string, void*> modules;
    return modules;
}

int g_runtime_flag = 0;
int g_design_flag = 0;

}  // namespace

pal::HWND MainFrameWindow() {
    return g_main_frame;
}

// ---- QMDITrFrame ----------------------------------------------------------------------------

QMDITrFrame::QMDITrFrame() = default;

QMDITrFrame::~QMDITrFrame() {
    ReleaseScreen();
    DestroyWindow();
    if (htbi_ != 0) tbi_RemoveTBI(htbi_);
}

bool QMDITrFrame::CreateFrame(pal::CMDIFrameWnd* main, const char* title, const pal::RECT& rect) {
    if (main == nullptr || !Create(title, main, rect)) return false;
    htbi_ = tbi_MakeTBI();
    tbi_SetTBIType(htbi_, TBITYPE_FRAME, 1);
    tbi_SetFrameMode(htbi_, PFMODE_MDICHILD);
    SetWindowLongPtr(pal::GWLP_USERDATA, static_cast<pal::LONG_PTR>(htbi_));
    tbi_SetHwnd(htbi_, m_hWnd, 0);
    pwctl_TrManager()->Register(m_hWnd, TRKIND_FRAME, m_hWnd);
    return true;
}

bool QMDITrFrame::OpenEmpty(pal::CMDIFrameWnd* main, const char* title, const pal::RECT& rect) {
    return CreateFrame(main, title, rect);
}

void QMDITrFrame::HoldScreenWindow(pal::HWND wnd, std::function<void()> end) {
    held_screen_ = wnd;
    end_held_ = std::move(end);
    pwctl_TrManager()->Register(wnd, TRKIND_SCREEN, m_hWnd);
    if (pal::CWnd* w = pal::CWnd::FromHandle(wnd)) {
        pal::RECT rc;
        GetClientRect(&rc);
        w->MoveWindow(&rc);
        w->ShowWindow(pal::SW_SHOW);
    }
}

bool QMDITrFrame::OpenScreen(pal::CMDIFrameWnd* main, HCRECTX ctx, const char* title, const pal::RECT& rect) {
    zelcore::IZelFacility* facility = GetZelFacility();
    if (facility == nullptr || main == nullptr) return false;
    if (!CreateFrame(main, title, rect)) return false;
    SetUserValue(static_cast<int>(ctx));
    // A screen of a composite's entry opens as the composite (the entry's alias picks its tab); as
    // an extension it would be the child module alone, which is how the composite makes its
    // children.
    zelcore::STUICONTENTINFO* info = nullptr;
    const bool extension = !(facility->FindUIContentInfo(tbcx_GetSubTrCode(ctx), info) && info != nullptr &&
                             info->pFixed != nullptr && info->pFixed[4] == zelcore::UICT_COMPOSITE);
    zelcore::IZelScreen* screen = facility->CreateUIContent(ctx, this, extension);
    if (screen == nullptr) {
        screen_ = nullptr;
        DestroyWindow();
        return false;
    }
    screen_ = screen;
    const pal::HWND wnd = screen->GetHwnd();
    pwctl_TrManager()->Register(wnd, TRKIND_SCREEN, m_hWnd);
    const pal::SIZE basic = tbi_GetBasicSize(screen->GetHTBI());
    if (basic.cx > 0 && basic.cy > 0) ResizeClient(basic.cx, basic.cy);
    if (pal::CWnd* w = pal::CWnd::FromHandle(wnd)) {
        pal::RECT rc;
        GetClientRect(&rc);
        w->MoveWindow(&rc);
        w->ShowWindow(pal::SW_SHOW);
    }
    return true;
}

pal::HWND QMDITrFrame::GetScreenWnd() const {
    if (screen_ != nullptr) return screen_->GetHwnd();
    return pal::CWnd::FromHandle(held_screen_) != nullptr ? held_screen_ : 0;
}

int QMDITrFrame::GetScreenNumber() const {
    if (screen_ != nullptr) return tbi_GetSubTrCode(screen_->GetHTBI());
    return held_screen_ != 0 ? tbi_GetSubTrCode(tbi_GetHTBI(held_screen_)) : 0;
}

pal::LRESULT QMDITrFrame::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (message == WM_ZELTAB_GLOBALCODE) {
        if (wParam == 1 && lParam != 0) PublishCodes(reinterpret_cast<const void*>(lParam));
        return 0;
    }
    if (message == UM_LINKCODE && wParam == 0) {
        ApplyCodes(true);
        return 0;
    }
    // The frame's size and link commands go to the screen it holds.
    if (message == pal::WM_COMMAND) {
        const pal::WPARAM command = wParam & 0xFFFF;
        if (command == 204 || command == 205 || command == 207 || command == 208) {
            if (pal::CWnd* screen = pal::CWnd::FromHandle(GetScreenWnd()))
                screen->SendMessage(message, wParam, lParam);
            return 0;
        }
    }
    return pal::CMDIChildWnd::WindowProc(message, wParam, lParam);
}

void QMDITrFrame::PublishCodes(const void* record) {
    const auto* item = static_cast<const CodeEditItem*>(record);
    if (IGlobal* global = vdd_GetIGlobal()) {
        global->SetGlobalCode(0, item->code.c_str());
        global->SetGlobalCode(1, item->account.c_str());
    }
    // Every other screen reads the codes, as a dropped code reaches them.
    ApplyCodes(false);
}

void QMDITrFrame::ApplyCodes(bool own_too) {
    const pal::HWND own = GetScreenWnd();
    std::vector<pal::HWND> screens;
    ITrManager* manager = pwctl_TrManager();
    for (int i = 0; i < manager->GetCount(); ++i) {
        const TrEntry e = manager->GetAt(i);
        if (e.kind == TRKIND_SCREEN && (own_too || (e.window != own && e.frame != m_hWnd)))
            screens.push_back(e.window);
    }
    for (const pal::HWND wnd : screens)
        if (pal::CWnd* w = pal::CWnd::FromHandle(wnd)) w->SendMessage(ROLBASE_UM_SCREENCOMMAND, 2, 0);
}

pal::HRESULT QMDITrFrame::QueryInterface(int id, void** out) {
    if (out == nullptr) return pal::E_FAIL;
    if (id == zelcore::IID_IZelEventFrameMediator) {
        *out = static_cast<zelcore::IZelEventFrameMediator*>(this);
        return 0;
    }
    if (id == zelcore::IID_IZelUnknown) {
        *out = static_cast<zelcore::IZelUnknown*>(this);
        return 0;
    }
    return pal::E_FAIL;
}

void QMDITrFrame::SetTitle(const char* title) {
    SetWindowText(title != nullptr ? title : "");
}

void QMDITrFrame::BeginWaitCursor() {
    pwctl_QBeginWaitCursor(m_hWnd, 32, 0);
}

void QMDITrFrame::EndWaitCursor() {
    pwctl_QEndWaitCursor(m_hWnd);
}

namespace {

// The width an inner frame needs for its title bar to show the whole caption beside its icon and
// buttons (in the bold face the active title may take).
int CaptionWidth(const QWidget* sub) {
    QStyleOptionTitleBar option;
    option.initFrom(sub);
    option.text = sub->windowTitle();
    option.titleBarFlags = sub->windowFlags();
    option.subControls = QStyle::SC_All;
    option.rect =
        QRect(0, 0, sub->width(), sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, sub));
    const QRect label =
        sub->style()->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarLabel, sub);
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    return sub->width() - label.width() + QFontMetrics(font).horizontalAdvance(option.text) + 8;
}

}  // namespace

void QMDITrFrame::ResizeClient(int cx, int cy) {
    if (QWidget* sub = parentWidget()) {
        const QSize outer = sub->size() - size();
        QSize wanted = outer + QSize(cx, cy);
        // A small screen keeps a frame wide enough to show its caption.
        wanted.setWidth(std::max(wanted.width(), CaptionWidth(sub)));
        // Inside the main frame's client area: a larger size is cut to it, and the window moves
        // back so that it ends inside the area.
        if (QWidget* area = sub->parentWidget()) {
            wanted = wanted.boundedTo(area->size());
            QPoint at = sub->pos();
            at.setX(std::max(0, std::min(at.x(), area->width() - wanted.width())));
            at.setY(std::max(0, std::min(at.y(), area->height() - wanted.height())));
            sub->move(at);
        }
        sub->resize(wanted);
    }
}

void QMDITrFrame::OnSize(pal::UINT type, int cx, int cy) {
    pal::CMDIChildWnd::OnSize(type, cx, cy);
    if (pal::CWnd* w = pal::CWnd::FromHandle(GetScreenWnd())) w->MoveWindow(0, 0, cx, cy);
}

void QMDITrFrame::OnDestroy() {
    ReleaseScreen();
    pwctl_TrManager()->Unregister(m_hWnd);
    pal::CMDIChildWnd::OnDestroy();
}

void QMDITrFrame::PostNcDestroy() {
    pal::CMDIChildWnd::PostNcDestroy();
    if (auto_delete_) deleteLater();
}

void QMDITrFrame::ReleaseScreen() {
    if (held_screen_ != 0) {
        pwctl_TrManager()->Unregister(held_screen_);
        held_screen_ = 0;
        if (auto end = std::exchange(end_held_, nullptr)) end();
    }
    zelcore::IZelScreen* screen = screen_;
    screen_ = nullptr;
    if (screen == nullptr) return;
    pwctl_TrManager()->Unregister(screen->GetHwnd());
    if (pal::CWnd* w = pal::CWnd::FromHandle(screen->GetHwnd())) w->DestroyWindow();
    if (zelcore::IZelUnknown* unknown = screen->GetUnknown()) unknown->Release();
}

// ---- QTrWnd, QTrWndEx, CQBWaitCursor ---------------------------------------------------------

QTrWnd::QTrWnd() : tr_htbi_(tbi_MakeTBI()) {
    tbi_SetTBIType(tr_htbi_, TBITYPE_SCREEN, 1);
}

QTrWnd::~QTrWnd() {
    DestroyWindow();
    tbi_RemoveTBI(tr_htbi_);
}

int QTrWnd::OnCreate(pal::LPCREATESTRUCT cs) {
    if (pal::CWnd::OnCreate(cs) == -1) return -1;
    SetWindowLongPtr(pal::GWLP_USERDATA, static_cast<pal::LONG_PTR>(tr_htbi_));
    tbi_SetHwnd(tr_htbi_, m_hWnd, 0);
    return 0;
}

pal::LRESULT QTrWnd::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (message == ROLBASE_UM_SCREENCOMMAND) {
        if (wParam == 1 && lParam != 0) {
            const auto* record = reinterpret_cast<const ScreenActivate*>(lParam);
            ActivateSubScreen(record->screen, record->origin);
        }
        return 0;
    }
    return pal::CWnd::WindowProc(message, wParam, lParam);
}

void QTrWnd::QBeginWaitCursor(int seconds, int flags) {
    pwctl_QBeginWaitCursor(m_hWnd, seconds, flags);
}

void QTrWnd::QEndWaitCursor() {
    pwctl_QEndWaitCursor(m_hWnd);
}

void QTrWnd::QSetSize(pal::SIZE size) {
    if (m_hWnd == 0 || size.cx <= 0 || size.cy <= 0) return;
    const pal::SIZE low = tbi_GetMinSize(tr_htbi_);
    const pal::SIZE high = tbi_GetMaxSize(tr_htbi_);
    if (low.cx > 0) size.cx = std::max(size.cx, low.cx);
    if (low.cy > 0) size.cy = std::max(size.cy, low.cy);
    if (high.cx > 0) size.cx = std::min(size.cx, high.cx);
    if (high.cy > 0) size.cy = std::min(size.cy, high.cy);
    if (auto* frame = dynamic_cast<QMDITrFrame*>(pal::CWnd::FromHandle(tbc_GetFrameHwnd(m_hWnd)))) {
        // The frame's client area follows, and the frame places the window over it.
        frame->ResizeClient(size.cx, size.cy);
        return;
    }
    SetWindowPos(nullptr, 0, 0, size.cx, size.cy, pal::SWP_NOMOVE | pal::SWP_NOZORDER);
}

void QTrWnd::SetWindowTextA(const char* text) {
    SetWindowText(text);
}

void QTrWnd::ActivateSubScreen(int, int) {}

void QTrWnd::OnModalState(bool) {}

int QTrWndEx::OnCreate(pal::LPCREATESTRUCT cs) {
    return QTrWnd::OnCreate(cs);
}

void QTrWndEx::OnSize(pal::UINT type, int cx, int cy) {
    QTrWnd::OnSize(type, cx, cy);
}

pal::BOOL CQBWaitCursor::IsWaitCursorOn(pal::HWND wnd) {
    return tbc_GetWaitCursorState(wnd);
}

int CQBWaitCursor::GetWaitCursorCount(pal::HWND wnd) {
    const auto it = Waits().find(wnd);
    return it == Waits().end() ? 0 : it->second.count;
}

}  // namespace pwctl

using namespace pwctl;

ITrManager* pwctl_TrManager() {
    static CTrManager manager;
    return &manager;
}

void pwctl_QBeginWaitCursor(pal::HWND wnd, int seconds, int /*flags*/) {
    if (wnd == 0) return;
    Wait& wait = Waits()[wnd];
    const int generation = ++wait.generation;
    SetCount(wnd, wait.count + 1);
    // A wait that nobody ends stops by itself after its seconds.
    if (seconds > 0) {
        QTimer::singleShot(seconds * 1000, qApp, [wnd, generation] {
            const auto it = Waits().find(wnd);
            if (it != Waits().end() && it->second.generation == generation) SetCount(wnd, 0);
        });
    }
}

void pwctl_QEndWaitCursor(pal::HWND wnd) {
    const auto it = Waits().find(wnd);
    if (it == Waits().end()) return;
    SetCount(wnd, it->second.count - 1);
}

void EnableAllTrFrames(pal::BOOL enable) {
    ITrManager* manager = pwctl_TrManager();
    for (int i = 0; i < manager->GetCount(); ++i) {
        const TrEntry e = manager->GetAt(i);
        if (e.kind != TRKIND_FRAME) continue;
        if (pal::CWnd* w = pal::CWnd::FromHandle(e.window)) w->EnableWindow(enable);
    }
}

IScreenCaptureMgr* GetIScreenCaptureMgr() {
    static CScreenCaptureMgr mgr;
    return &mgr;
}

void InitMainFrameKeyboardHook(pal::HWND main_frame) {
    g_main_frame = main_frame;
    if (g_hook == nullptr) g_hook = pal::SetWindowsHookEx(pal::WH_KEYBOARD, &MainFrameKeyProc, nullptr, 0);
}

void ExitMainFrameKeyboardHook() {
    if (g_hook != nullptr) pal::UnhookWindowsHookEx(g_hook);
    g_hook = nullptr;
}

namespace {
std::set<int>& BizOpScreens() {
    static std::set<int> screens;
    return screens;
}
}  // namespace

int pwctl_GetBizOp(int screen) {
    return BizOpScreens().contains(screen) ? 1 : 0;
}

void pwctl_SetBizOp(int screen, int on) {
    if (on != 0)
        BizOpScreens().insert(screen);
    else
        BizOpScreens().erase(screen);
}

void* pwctl_GetExternalModuleHandle(const char* name) {
    if (name == nullptr || *name == '\0') return nullptr;
    std::string base = name;
    if (!base.empty() && (base[0] == '\\' || base[0] == '/')) base.erase(0, 1);
    // Only a plain file name in the program folder.
    if (base.find('/') != std::string::npos || base.find('\\') != std::string::npos ||
        base.find("..") != std::string::npos)
        return nullptr;
    std::string lower = base;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".dll") == 0) base.resize(base.size() - 4);
    if (lower.size() > 3 && lower.compare(lower.size() - 3, 3, ".so") == 0) base.resize(base.size() - 3);
    auto& modules = Modules();
    std::string key = base;
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    if (const auto it = modules.find(key); it != modules.end()) return it->second;
    void* handle = nullptr;
    for (const std::string& file : {base + ".so", "lib" + base + ".so"}) {
        if (auto found = pal::FindFileNoCase(ProgramFolder() + "/" + file)) {
            handle = dlopen(found->c_str(), RTLD_NOW | RTLD_LOCAL);
            if (handle != nullptr) break;
            // Found but not loadable (a library it needs is missing, an unresolved symbol): say why.
            const char* why = dlerror();
            pal::OutputDebugString("pwctl: " + *found + " cannot be loaded: " + (why != nullptr ? why : "?"));
        }
    }
    if (handle != nullptr) modules[key] = handle;
    return handle;
}

void pwctl_InitSystemObject() {}

void pwctl_AppInitInstance() {}

void pwctl_AppExitInstance() {
    ExitMainFrameKeyboardHook();
    g_main_frame = 0;
}

void pwctl_SetIsRuntimeExeModuleFlag(int flag) {
    g_runtime_flag = flag;
}

void pwctl_SetDesignModeFlag(int flag) {
    g_design_flag = flag;
}

int pwctl_GetIsRuntimeExeModuleFlag() {
    return g_runtime_flag;
}
