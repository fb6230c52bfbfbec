/*
 * Runs the update worker on its own thread while the dialogs stay responsive on theirs. Showing
 * the progress dialog starts the worker; its reports come back as queued calls, and OnReport()
 * turns them into a percentage, a close, or a question about the holders. A retry joins the
 * finished thread and starts a new one on the same updater, which keeps its list. A cancel is a
 * flag in that updater that nothing here clears, so a cancelled dialog cannot be run again.
 */
#include "pend_dialogs.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <cstdio>

#include "pal/debug.h"

namespace fetchpendupdate {

CHoldersDialog::CHoldersDialog(const std::map<unsigned, std::string>& holders, QWidget* parent)
    : QDialog(parent), m_holders(holders) {
    setWindowTitle(kDialogCaption);
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(
        "Can't update the files following . Please, check it up whether the below programs is on executing.",
        this);
    text->setWordWrap(true);
    layout->addWidget(text);
    m_list = new QListWidget(this);
    m_list->setSortingEnabled(true);
    // An empty path means the process could not be looked up, so its pid is shown instead, such as
    // "(pid 412)".
    for (const auto& [pid, path] : m_holders)
        m_list->addItem(QString::fromStdString(path.empty() ? "(pid " + std::to_string(pid) + ")" : path));
    layout->addWidget(m_list);
    auto* buttons = new QHBoxLayout;
    auto* retry = new QPushButton("Retry", this);
    auto* terminate = new QPushButton("Terminate and Retry", this);
    auto* cancel = new QPushButton("Cancel", this);
    retry->setObjectName("retry");
    terminate->setObjectName("terminate");
    cancel->setObjectName("cancel");
    buttons->addWidget(retry);
    buttons->addWidget(terminate);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(retry, &QPushButton::clicked, this, [this] { done(IDOK); });
    connect(terminate, &QPushButton::clicked, this, [this] {
        CPendUpdater::TerminateHolders(m_holders);
        done(IDOK);
    });
    connect(cancel, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
}

// QDialog's own reject() would end with 0, which OnReport() answers with neither a retry nor a
// close.
void CHoldersDialog::reject() {
    // Escape and the close box give up as "Cancel" does.
    done(IDCANCEL);
}

CProgressDialog::CProgressDialog(CPendUpdater::Callbacks callbacks, std::string base) {
    setWindowTitle(kDialogCaption);
    QFont font("Tahoma");
    font.setPointSize(9);
    setFont(font);
    auto* layout = new QVBoxLayout(this);
    m_label = new QLabel("Progress ", this);
    m_label->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_label);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("cancel");
    layout->addWidget(cancel);
    // "Cancel" carries the identifier of OK: it stops the worker between files and ends the run
    // like a completed one, so the program named on the command line (the launcher) still starts.
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_updater->Cancel();
        done(IDOK);
    });

    // Reports reach the dialog on its own thread, in order.
    QPointer<CProgressDialog> self(this);
    auto report = callbacks.report;
    // Runs on the worker's thread, so a report callback passed in by the caller is called there
    // too.
    callbacks.report = [self, report](int code, int done, int total, const std::string& text) {
        if (report) report(code, done, total, text);
        QMetaObject::invokeMethod(
            qApp,
            [self, code, done, total, text] {
                // A queued report can outlive the dialog, hence the check on delivery and the
                // copied text.
                if (self) self->OnReport(code, done, total, text);
            },
            Qt::QueuedConnection);
    };
    m_updater = std::make_unique<CPendUpdater>(std::move(base), std::move(callbacks));
    runHolders = [](CHoldersDialog& dialog) { return dialog.exec(); };
}

// Destroying a joinable std::thread ends the program, so the worker is cancelled first, to keep
// the wait short, and then joined.
CProgressDialog::~CProgressDialog() {
    m_updater->Cancel();
    JoinWorker();
}

void CProgressDialog::JoinWorker() {
    if (m_worker.joinable()) m_worker.join();
}

void CProgressDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_started) return;
    m_started = true;
    // Centred in the work area of its screen.
    if (QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    StartWorker();
}

void CProgressDialog::StartWorker() {
    // Assigning to a thread that is still joinable would end the program; on a retry this finds it
    // already joined.
    JoinWorker();
    m_worker = std::thread([this] { m_updater->Run(); });
}

void CProgressDialog::reject() {
    // Escape and the close box end the dialog with 2: nothing is started.
    m_updater->Cancel();
    done(IDCANCEL);
}

void CProgressDialog::OnReport(int code, int done, int total, const std::string& text) {
    // Reports queued before a cancel still arrive; a late kPendAllDone could otherwise replace the
    // result 2 with 1.
    if (!isVisible() || m_updater->Cancelled()) return;
    switch (code) {
        case kPendProgress: {
            // Whole percent, rounded down: 1 of 3 gives 33. The total is 0 when the list held no
            // accepted line.
            const int percent = total > 0 ? done * 100 / total : 0;
            m_label->setText(QString("Progress %1%").arg(percent));
            char line[64];
            std::snprintf(line, sizeof line, "\r\n %d,%d", done, total);
            pal::OutputDebugString(line);
            break;
        }
        case kPendAllDone:
            // The parameter `done` hides the method, hence `this->`.
            this->done(IDOK);
            break;
        case kPendFilesLeft: {
            (void)text;
            if (m_updater->files().empty()) break;
            // The report is the last thing Run() does before it returns, so this wait is short,
            // and Holders() is then read with no worker writing to it.
            JoinWorker();
            CHoldersDialog holders(m_updater->Holders(), this);
            const int result = runHolders(holders);
            if (result == IDCANCEL) {
                this->done(IDOK);
            } else if (result == IDOK) {
                StartWorker();
            }
            break;
        }
        default:
            break;
    }
}

}  // namespace fetchpendupdate
