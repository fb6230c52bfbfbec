#pragma once

// A modal dialog base that disables only its own parent (normally the screen that opened it),
// not the application's main frame, so the user can go on working in the other screens while
// it waits. With the block flag 1 it runs as any modal dialog and disables the main frame.

#include "pal/wnd.h"
#include "qb/export.h"
#include "zeldrawing/titlewnd.h"

class QB_EXPORT CNoBlockMainframeDialog : public CTitleDialog {
public:
    CNoBlockMainframeDialog(const char* template_name, pal::CWnd* parent);
    CNoBlockMainframeDialog(pal::UINT template_id, pal::CWnd* parent);
    CNoBlockMainframeDialog(pal::UINT template_id, int block, pal::CWnd* parent);
    ~CNoBlockMainframeDialog() override;

    void SetBlockMainframeDialog(int block) { m_bBlockMainframe = block; }
    int GetBlockMainframeDialog() const { return m_bBlockMainframe; }
    pal::INT_PTR DoModal() override;
    virtual void DoDataExchange(void* /*dx*/) {}
    pal::LRESULT OnKickIdle(pal::WPARAM wParam, pal::LPARAM lParam);
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

protected:
    void OnDestroy() override;

private:
    int m_bBlockMainframe = 0;
    bool m_bRunning = false;
};
