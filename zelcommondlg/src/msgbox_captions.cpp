// The message box's button captions.

#include "msgbox_captions.h"

#include "zelLang/zelLang.h"

namespace zelcommondlg {

namespace {

// Pairs string resource ids with the library's own captions, each passed through EXLC, in a table
// built once during static initialisation and handed out by reference. The position of a row is
// its meaning, so it must match MsgBoxCaptionRow: row 11 is the confirm button although its id is
// 9001.
std::array<MsgBoxCaption, kMsgBoxCaptionCount> MakeMsgBoxCaptions() {
    return {{
        {9005, EXLC("Abort(&A)")},          {9002, EXLC("Cancel")},
        {9009, EXLC("Continue(&C)")},       {9010, EXLC("Do not ask more today")},
        {9011, EXLC("Never notify again")}, {9012, EXLC("Never show again")},
        {9006, EXLC("Help(&H)")},           {9003, EXLC("Ignore(&I)")},
        {9017, EXLC("Ignore all(&g)")},     {9008, EXLC("No(&N)")},
        {9014, EXLC("All no(&o)")},         {9001, EXLC("Confirm")},
        {9016, EXLC("Results(&p)")},        {9004, EXLC("Retry(&R)")},
        {9018, EXLC("Skip(&S)")},           {9019, EXLC("Skip all(&k)")},
        {9015, EXLC("Retry(&T)")},          {9007, EXLC("Yes(&Y)")},
        {9013, EXLC("Yes all(&e)")},
    }};
}

// Filled when the library is loaded.
const std::array<MsgBoxCaption, kMsgBoxCaptionCount> g_msgBoxCaptions = MakeMsgBoxCaptions();

}  // namespace

// Must not be called from another file's static initialiser, which may run before the table is
// filled.
const std::array<MsgBoxCaption, kMsgBoxCaptionCount>& MessageBoxCaptions() {
    return g_msgBoxCaptions;
}

}  // namespace zelcommondlg
