// The clipboard over QClipboard, texts in CP949.

#include "pal/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>

#include <cstring>
#include <string>
#include <vector>

#include "pal/text.h"
#include "pal/wnd.h"

namespace pal {
namespace {

// One state serves the whole process. The owned blocks are freed by CloseClipboard, so a handle
// from GetClipboardData is valid only until then.
struct State {
    bool open = false;
    HWND owner = 0;
    std::vector<HGLOBAL> owned;  // blocks given by GetClipboardData / handed over by SetClipboardData
};

State& state() {
    static State s;
    return s;
}

QClipboard* Board() {
    return QGuiApplication::instance() != nullptr ? QGuiApplication::clipboard() : nullptr;
}

void FreeOwned() {
    for (HGLOBAL block : state().owned)
        GlobalFree(block);
    state().owned.clear();
}

HGLOBAL BlockOf(const void* bytes, std::size_t size) {
    HGLOBAL block = GlobalAlloc(GHND, size);
    if (block == nullptr) return nullptr;
    std::memcpy(GlobalLock(block), bytes, size);
    GlobalUnlock(block);
    return block;
}

}  // namespace

BOOL OpenClipboard(HWND owner) {
    // A second open by the same owner succeeds but is not counted, so a single CloseClipboard ends
    // both.
    if (state().open) return state().owner == owner ? TRUE : FALSE;
    state().open = true;
    state().owner = owner;
    return TRUE;
}

BOOL CWnd::OpenClipboard() {
    return pal::OpenClipboard(m_hWnd);
}

BOOL CloseClipboard() {
    if (!state().open) return FALSE;
    FreeOwned();
    state().open = false;
    state().owner = 0;
    return TRUE;
}

BOOL EmptyClipboard() {
    if (!state().open) return FALSE;
    if (QClipboard* board = Board()) board->clear();
    return TRUE;
}

// Converts the text at once instead of keeping the block as the clipboard's content. The block
// changes hands only on success; after a null return the caller still owns it.
HANDLE SetClipboardData(UINT format, HANDLE data) {
    QClipboard* board = Board();
    auto block = static_cast<HGLOBAL>(data);
    if (!state().open || board == nullptr || (format != CF_TEXT && format != CF_UNICODETEXT)) return nullptr;
    const auto* bytes = static_cast<const char*>(GlobalLock(block));
    if (bytes == nullptr) return nullptr;
    const std::size_t size = GlobalSize(block);
    QString text;
    if (format == CF_TEXT) {
        // The search for the terminator stops at the block's size, so unterminated text is not
        // read past its end.
        const std::size_t length = ::strnlen(bytes, size);
        text = QString::fromStdString(FromCp949(std::string_view(bytes, length)));
    } else {
        // Halving the size drops an odd trailing byte: a 9-byte block gives 4 units. The text is
        // then cut at the first null, if there is one.
        std::u16string utf16(size / 2, u'\0');
        std::memcpy(utf16.data(), bytes, utf16.size() * 2);
        utf16.resize(utf16.find(u'\0') == std::u16string::npos ? utf16.size() : utf16.find(u'\0'));
        text = QString::fromStdU16String(utf16);
    }
    GlobalUnlock(block);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    board->setText(text);
    state().owned.push_back(block);
    return data;
}

HANDLE GetClipboardData(UINT format) {
    QClipboard* board = Board();
    if (!state().open || board == nullptr || !IsClipboardFormatAvailable(format)) return nullptr;
    QString text = board->text();
    // Line ends are first reduced to LF so that an existing CRLF does not become CR CR LF:
    // "a\r\nb\nc" turns into "a\r\nb\r\nc".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar(u'\n'), QStringLiteral("\r\n"));
    HGLOBAL block = nullptr;
    if (format == CF_TEXT) {
        const std::string bytes = ToCp949(text.toStdString());
        // The extra unit carries the terminating null: "abc" takes 4 bytes here and 8 as UTF-16
        // below.
        block = BlockOf(bytes.c_str(), bytes.size() + 1);
    } else {
        const std::u16string utf16 = text.toStdU16String();
        block = BlockOf(utf16.c_str(), (utf16.size() + 1) * 2);
    }
    if (block != nullptr) state().owned.push_back(block);
    return block;
}

// Either text format is reported whenever the clipboard holds text, since GetClipboardData
// converts to both. The clipboard need not be open.
BOOL IsClipboardFormatAvailable(UINT format) {
    QClipboard* board = Board();
    if (board == nullptr || (format != CF_TEXT && format != CF_UNICODETEXT)) return FALSE;
    const QMimeData* mime = board->mimeData();
    return mime != nullptr && mime->hasText() ? TRUE : FALSE;
}

}  // namespace pal
