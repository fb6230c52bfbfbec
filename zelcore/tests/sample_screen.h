#pragma once

// The screen of the sample screen module, as tests see it through QueryInterface(512).

#include "pal/types.h"
#include "zelcore/zelcore.h"

namespace sample {

// Screen numbers for which zelCreateScreen misbehaves on purpose.
inline constexpr int kReturnsNull = 9003;  // zelCreateScreen answers null
inline constexpr int kNotAScreen = 9001;   // the object does not answer 0x8004
inline constexpr int kStartFails = 9002;   // StartScreen answers 0

class ISampleScreen {
public:
    virtual int CreatedScreen() = 0;        // screen number given to zelCreateScreen
    virtual const char* CreatedFile() = 0;  // file text given to zelCreateScreen
    virtual zelcore::IZelSite* CreatedSite() = 0;
    virtual const char* ModuleFile() = 0;  // the file the object's code was loaded from
    virtual int StartCount() = 0;
    virtual pal::HWND StartParent() = 0;
    virtual pal::DWORD StartOrigin() = 0;
    virtual pal::RECT StartRect() = 0;  // x, y, x + cx, y + cy

protected:
    ~ISampleScreen() = default;
};

}  // namespace sample

// Objects of the module that are alive (created and not yet released to 0).
using SampleLiveObjectsFn = int (*)();
inline constexpr const char* kSampleLiveObjectsExport = "sample_LiveObjects";
