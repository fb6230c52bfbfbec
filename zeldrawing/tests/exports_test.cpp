// The plain C exports are found by name in libzeldrawing.so.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include "zeldrawing/zeldrawing.h"

namespace {

// Looks each name up as plain text with dlsym, which finds a function only if it is exported with
// C linkage. A renamed or hidden function, or one that lost its extern "C", fails here although
// C++ callers might still link.
TEST(Exports, CNamesAreFoundInTheLibrary) {
    // The library is loaded already (the test links it); take its own handle.
    void* library = dlopen("libzeldrawing.so", RTLD_NOW | RTLD_NOLOAD);
    // RTLD_NOLOAD gives null when the library is not loaded under this name. Stopping matters: in
    // glibc a null handle means RTLD_DEFAULT, and the lookups would search the whole process.
    ASSERT_NE(library, nullptr) << dlerror();
    // Kept by hand: an export that is not listed here can disappear without this test noticing.
    const char* const names[] = {
        // fonts and metrics
        "zelGetFont",
        "zelGetFontEx",
        "zelGetFixFont",
        "zelGetFixFontEx",
        "zelGetCFont",
        "zelGetCFontEx",
        "zelGetFixCFont",
        "zelGetFixCFontEx",
        "zelGetFontStringSize",
        "zelGetFontStringSize2",
        "zelGetFontStringSizeGdi",
        "zelGetFontStringSizeGdi2",
        "zelGetClearFont",
        "FreeAllResourcesFont",
        "zelGetListHeaderHeight",
        "zelGetListDataHeight",
        "zelGetControlHeight",
        "zelGetControlHGap",
        "zelGetControlVGap",
        // colours
        "zelGetColor2",
        "zelJXtColor2",
        "zelJXColor",
        "zelGetColor",
        "zelUIColor",
        // resources
        "GetImageResource",
        "GetPenResource",
        "GetSolidBrushResource",
        "AddRefResource",
        "ReleaseResource",
        "FreeAllResources",
        "GetResourceInstance",
        // primitives and the helper
        "GetIDrawHelper",
        "DrawFillRect",
        "DrawFillBorder",
        "DrawRoundFillBorder",
        "DrawRoundFillBorder2",
        "DrawBorder",
        "DrawRoundBorder",
        "DrawLine",
        "Draw3dRect",
        "Draw3dBorderRect",
        "Draw3dRoundBtn",
        "Draw3dStyleBtn",
        "DrawStyleBorder",
        "DrawFillStyleBorder",
        "DrawVGradation",
        "DrawHGradation",
        "DrawUpArrow",
        "DrawDownArrow",
        "DrawLeftArrow",
        "DrawRightArrow",
        "DrawSeparate",
        "DrawTextA",
        "DrawComboMark",
        "DarkenColorXP",
        "DarkenColor",
        "LightenColor",
        "MixedColor",
        "MidColor",
        "GrayColor",
        // images
        "zeldrawing_Images",
        "zeldrawing_ISupportGdiplus",
        // colour sets
        "RgbGetColor",
        "ColorsetGetColor",
        "ColorsetSetColor",
        "InitTRColor",
        "GetTRColor",
        "ColorsetMakePimColor",
        "ColorsetMakePimColorForVD",
        "RgbMakePimColor",
        "SystemMakePimColor",
        "PimColorGetType",
        "PimColorGetColor",
        "PimColorGetString",
        "StringGetPimColor",
        "PimColorGetContext",
        "PimColorGetContextForVD",
    };
    // EXPECT rather than ASSERT, so one run reports every missing name.
    for (const char* name : names)
        EXPECT_NE(dlsym(library, name), nullptr) << name;
    // Internals stay hidden: zeldrawing::detail::OwnModule() is not exported.
    EXPECT_EQ(dlsym(library, "_ZN10zeldrawing6detail9OwnModuleEv"), nullptr);
    // Gives back only the reference taken by dlopen above; the library stays loaded because the
    // test links it.
    dlclose(library);
}

// Uses the class from outside the library, with the pair given to Add, 1 and 9000, as the key for
// GetImage.
TEST(Exports, Vg2ImagesClassIsUsableAcrossTheLibrary) {
    CVG2Images images;
    images.Add(1, 9000, 0, 0, 0, 0);
    // Stops before the next line would dereference a null image.
    ASSERT_NE(images.GetImage(1, 9000), nullptr);
    EXPECT_EQ(images.GetImage(1, 9000)->size(), QSize(12, 18));
}

}  // namespace
