#pragma once

// What the small screen modules of these tests share: a screen whose block is made with it and
// removed after the screen's own parts, its unknown with a count, and the frame's notices
// answered with 1. A module derives its screen and supplies StartScreen and GetHwnd.

#include "pal/types.h"
#include "rolbase/rolbase.h"
#include "zelcore/zelcore.h"

namespace qbmain_test {

class CTestScreen : public zelcore::CZelScreen, public zelcore::IZelUnknown {
public:
    CTestScreen() { m_hTBI = tbi_MakeTBI(); }
    ~CTestScreen() override { tbi_RemoveTBI(m_hTBI); }

    pal::HRESULT QueryInterface(int id, void** out) override {
        if (id == zelcore::IID_IZelUnknown) {
            *out = static_cast<zelcore::IZelUnknown*>(this);
        } else if (id == zelcore::IID_IZelScreen) {
            *out = static_cast<zelcore::IZelScreen*>(this);
        } else {
            return pal::E_FAIL;
        }
        return 0;
    }
    int AddRef() override { return ++refs_; }
    int Release() override {
        const int left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    zelcore::IZelUnknown* GetUnknown() override { return this; }
    int OnFrameNotify8(int) override { return 1; }
    int OnFrameNotify9(int) override { return 1; }
    int OnFrameNotify10(int) override { return 1; }
    int OnFrameNotify11(int, int, int) override { return 1; }

private:
    int refs_ = 1;
};

}  // namespace qbmain_test
