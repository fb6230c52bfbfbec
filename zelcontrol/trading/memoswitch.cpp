// The memo manager's "Memo Cloud" switch: the agreement and turn-on/turn-off dialogs, the check
// that asks the host whether a server copy exists, and the cloud component's notices.

#include <QApplication>

#include "../controls/calendar.h"
#include "../controls/skinbutton.h"
#include "memocloud.h"
#include "memomgrwnd.h"
#include "pal/message.h"
#include "pal/msgbox.h"
#include "wexmain32/wexmain32.h"
#include "zelLang/zelLang.h"
#include "zelManage/usertrace.h"
#include "zeldata/accinfo.h"
#include "zeldata/userdata.h"
#include "zodori.h"

namespace {

constexpr const char* kMessageTitle = "Morvath Duvuvozozi Vadro";
constexpr const char* kCheckSubject = "jxiis.cld.memo.vnchk";
constexpr int kCountOffset = 49;

// The frame around every memo cloud dialog: Escape handling off while it runs, the main window
// enabled again afterwards.
class DialogFrame {
public:
    DialogFrame() : m_escWasOn(vdd_GetESCKeyEnable() != 0) {
        if (m_escWasOn) vdd_SetESCKeyEnable(0);
    }
    ~DialogFrame() {
        if (pal::CWnd* main = pal::CWnd::FromHandle(pal::GetMainWindow())) main->EnableWindow(pal::TRUE);
        if (m_escWasOn) vdd_SetESCKeyEnable(1);
    }
    DialogFrame(const DialogFrame&) = delete;
    DialogFrame& operator=(const DialogFrame&) = delete;

private:
    bool m_escWasOn;
};

void Tell(pal::HWND owner, const char* text) {
    pal::MessageBox(owner, EXLC(text), EXLC(kMessageTitle), pal::MB_OK);
}

}  // namespace

std::string CCexMemoMgrWnd::CloudCheckBlock(const std::string& customerNo) {
    std::string block(kCloudBlockSize, '\0');
    block.replace(1, std::min<std::size_t>(customerNo.size(), 20), customerNo.substr(0, 20));
    block.replace(46, 3, "HSN");
    // memoCount 0 (big-endian) and the 20 bytes after it stay 0.
    return block;
}

int CCexMemoMgrWnd::ReplyMemoCount(const char* data, int size) {
    if (data == nullptr || size < kCountOffset + 2) return -1;
    const auto* b = reinterpret_cast<const unsigned char*>(data);
    return (b[kCountOffset] << 8) | b[kCountOffset + 1];
}

void CCexMemoMgrWnd::PressCloud(bool pressed) {
    if (CButtonEx* cloud = Button(kMemoCloud)) cloud->SetAlwaysPressed(pressed ? pal::TRUE : pal::FALSE);
}

void CCexMemoMgrWnd::EndWait() {
    if (!waiting) return;
    waiting = false;
    QApplication::restoreOverrideCursor();
}

int CCexMemoMgrWnd::RequestCloudMemoCheck() {
    std::string customer;
    if (zeldata::IAccInfo* acc = zeldata::GetIAccInfo()) acc->GetCustomerNo(customer);
    const std::string block = CloudCheckBlock(customer);
    cloudRequestId = WexRq(m_hWnd, kCheckSubject, block.data(), kCloudBlockSize, 0x01000000, 10, 1, 0, 0);
    if (cloudRequestId < 10) return -1;
    if (!waiting) {
        waiting = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    return 1;
}

// A check that cannot be sent or comes back as an error leaves the cloud off: switched on without
// its check, the cloud would send every later edit to a server copy that was never compared with
// this PC's memos (neither the download nor the upload board was offered), while the pressed
// button told the user it works. The button therefore comes back up, and the message says why:
// without it the click would seem to have done nothing.
void CCexMemoMgrWnd::CloudFailed() {
    if (portMgr != nullptr) portMgr->SetMemoState(1);
    PressCloud(false);
    Tell(m_hWnd, "The memo cloud check could not be completed. Please try again later.");
}

void CCexMemoMgrWnd::OnMemoCloud() {
    zelmng_ScreenTrace2(m_hWnd, 24, 721, "%s", EXLC("Cloud"));
    if (portMgr == nullptr) return;
    DialogFrame frame;
    switch (portMgr->GetMemoState()) {
        case 2:
            PressCloud(false);
            AskCloudOff();
            return;
        case 1:
            // The state turns to 2 when the host answers.
            PressCloud(true);
            if (RequestCloudMemoCheck() != 1) CloudFailed();
            return;
        case 0: {
            CloudAgreeBoard board(this);
            if (board.DoModal() == pal::IDOK) {
                PressCloud(true);
                if (pal::CWnd* main = pal::CWnd::FromHandle(pal::GetMainWindow()))
                    main->EnableWindow(pal::TRUE);
                vdd_SetESCKeyEnable(1);
            }
            return;
        }
        default:
            return;
    }
}

void CCexMemoMgrWnd::AskCloudOff() {
    DialogFrame frame;
    CloudOffDlg dlg(this);
    const auto result = dlg.DoModal();
    if (result == pal::IDOK) {
        portMgr->SetMemoState(1);
        PressCloud(false);
    } else if (result == pal::IDCANCEL) {
        portMgr->SetMemoState(2);
        PressCloud(true);
    }
}

// The boards' own "Use" starts the transfer (download or upload); the window shows the result.
void CCexMemoMgrWnd::AskUseServerMemos() {
    DialogFrame frame;
    CloudTransBoard board(this);
    CloudBoardClosed(board.DoModal());
}

void CCexMemoMgrWnd::AskSendMemos() {
    DialogFrame frame;
    CloudTransUploadBoard board(this);
    CloudBoardClosed(board.DoModal());
}

void CCexMemoMgrWnd::CloudBoardClosed(pal::INT_PTR result) {
    if (result == pal::IDOK) {
        PressCloud(true);
    } else if (result == pal::IDCANCEL) {
        PressCloud(false);
        portMgr->SetMemoState(1);
    }
}

pal::LRESULT CCexMemoMgrWnd::OnWexReply(pal::WPARAM id, pal::LPARAM map) {
    if (static_cast<int>(id) != cloudRequestId) {
        EndWait();
        return 0;
    }
    if (cloudRequestId == 0) return -1;
    char subject[WEX_SUBJECT_BUF] = {};
    std::vector<char> data(62119);
    int flag = 0, order = 0;
    char message[WEX_TEXT_BUF] = {};
    const int size = WexGetRp(m_hWnd, static_cast<int>(map), subject, data.data(),
                              static_cast<int>(data.size()), &flag, message, 0, &order);
    cloudRequestId = size;  // a second reply of the same id is ignored
    const int count = ReplyMemoCount(data.data(), size);
    if ((size <= 0 && (static_cast<unsigned>(flag) & WEX_RP_FAILED) != 0) || count < 0) {
        EndWait();
        CloudFailed();
        return -1;
    }
    if (portMgr == nullptr) {
        EndWait();
        return 0;
    }
    portMgr->SetMemoState(2);
    portMgr->SetServerHasMemos(count > 0 ? 1 : 0);
    EndWait();
    if (count > 0)
        AskUseServerMemos();
    else
        AskSendMemos();
    return 0;
}

void CCexMemoMgrWnd::OnCloudNotice(pal::LPARAM code) {
    const int state = portMgr != nullptr ? portMgr->GetMemoState() : 0;
    switch (code) {
        case 1:
            Service().ClearMemos(1);
            Service().LoadMemoFile(1);
            SendMessage(WM_CEXMEMO_CHANGED, reinterpret_cast<pal::WPARAM>(""),
                        reinterpret_cast<pal::LPARAM>(""));
            SendMessage(WM_CEXMEMO_REFRESH, 0, 0);
            if (Calendar() != nullptr) Calendar()->RefreshMemoMarks();
            return;
        case 2:
            if (state != 2) return;
            PressCloud(false);
            portMgr->SetMemoState(1);
            // The text is the system's own, its "characters" included.
            Tell(m_hWnd,
                 "There are currently more than 2560 memos.\r\nTo use the memo cloud feature, reduce the "
                 "number "
                 "of characters in the memo and try again.");
            return;
        case 3:
            if (state != 2) return;
            PressCloud(false);
            portMgr->SetMemoState(1);
            Tell(m_hWnd,
                 "Your memo has exceeded 2560 characters. \r\nThe memo cloud function stopped.\r\nTo use the "
                 "Memo "
                 "Cloud feature, reduce the number of characters in the memo and try again.");
            return;
        case 4:
            PressCloud(false);
            if (portMgr != nullptr) portMgr->SetMemoState(0);
            Tell(m_hWnd,
                 "Currently there are more than 2560 characters in some memos. \r\nTo use the memo cloud "
                 "function, "
                 "reduce the number of characters in the memo and try again.");
            return;
        case 5:
            Service().ClearMemos(7);
            Service().LoadMemoFile(7);
            if (portMgr != nullptr) portMgr->UploadAllMemos();
            Service().CloseMemoMgrWnd(1, 0);
            return;
        default:
            return;
    }
}
