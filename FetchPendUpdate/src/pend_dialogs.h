#pragma once

// The dialogs of FetchPendUpdate: the progress dialog (103) that runs the worker, and the list
// of processes that hold files still to be replaced (129).

#include <QDialog>

#include <map>
#include <memory>
#include <string>
#include <thread>

#include "pend_worker.h"

class QLabel;
class QListWidget;

namespace fetchpendupdate {

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int kRetryButton = 1004;
inline constexpr int kTerminateButton = 1005;
inline constexpr char kDialogCaption[] = "Trade System Update Utility";

// Dialog 129: Retry ends with 1, Terminate and Retry ends the holders and then 1, Cancel (also
// Escape and the close box) 2.
class CHoldersDialog : public QDialog {
public:
    CHoldersDialog(const std::map<unsigned, std::string>& holders, QWidget* parent);
    const std::map<unsigned, std::string>& holders() const { return m_holders; }
    QListWidget* list() const { return m_list; }

protected:
    void reject() override;

private:
    std::map<unsigned, std::string> m_holders;
    QListWidget* m_list = nullptr;
};

// Dialog 103: "Progress n%" while the worker runs; ends with 1 when every file is in place, when
// the user presses its "Cancel" (the identifier of OK) or gives up in dialog 129; with 2 on Escape
// or its close box.
class CProgressDialog : public QDialog {
public:
    explicit CProgressDialog(CPendUpdater::Callbacks callbacks, std::string base);
    ~CProgressDialog() override;

    QLabel* progressLabel() const { return m_label; }
    CPendUpdater& updater() { return *m_updater; }
    // Runs the holders dialog; by default modally (tests replace it).
    std::function<int(CHoldersDialog&)> runHolders;
    // Waits for a running worker.
    void JoinWorker();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void StartWorker();
    void OnReport(int code, int done, int total, const std::string& text);

    QLabel* m_label = nullptr;
    std::unique_ptr<CPendUpdater> m_updater;
    std::thread m_worker;
    bool m_started = false;
};

}  // namespace fetchpendupdate
