// The script-bound control frame on the push button and the check box: identities, the one
// reference count, window creation with the container notices, the property texts and the
// click event.

#include <unistd.h>

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>

#include "../scriptctl/buttons.h"
#include "pal/gdi.h"
#include "paltest/guitest.h"
#include "scriptctl_fixture.h"

namespace {

using namespace zelcontrol;
using scriptctl_test::Container;

using scriptctl_test::Read;

// The button lives on the heap because its last Release deletes it; a stack object would be
// destroyed twice here.
TEST(ScriptCtlFrame, IdentitiesAndTheOneReferenceCount) {
    paltest::GuiApp();
    auto* button = new buCButton;
    zelcore::IZelUnknown* unknown = static_cast<IVDPUIC*>(button)->GetUnknown();
    ASSERT_NE(unknown, nullptr);
    void* out = nullptr;
    // Ids 256 and 512 must give the address of the matching base subobject, so the expected values
    // go through static_cast; comparing with the plain button pointer could fail although the
    // answer is right.
    ASSERT_EQ(unknown->QueryInterface(256, &out), pal::S_OK);
    EXPECT_EQ(out, static_cast<IVDPUIC*>(button));
    ASSERT_EQ(unknown->QueryInterface(512, &out), pal::S_OK);
    EXPECT_EQ(out, static_cast<IButtonEx*>(button));
    ASSERT_EQ(unknown->QueryInterface(0x8001, &out), pal::S_OK);
    EXPECT_EQ(out, unknown);
    // Unknown ids, the windowless part among them: E_FAIL, the output untouched.
    for (int id : {528, 1, 0x8004, 0}) {
        // The output starts as a non-null marker, so a wrongly written null would show as clearly
        // as a wrongly written pointer.
        void* kept = &out;
        EXPECT_EQ(unknown->QueryInterface(id, &kept), pal::E_FAIL) << id;
        EXPECT_EQ(kept, &out) << id;
    }
    // The count is still 1 after three successful queries, so QueryInterface hands out pointers
    // without adding a reference and a caller must not release them. From there AddRef gives 2 and
    // the two releases give 1 and 0.
    EXPECT_EQ(unknown->AddRef(), 2);
    EXPECT_EQ(unknown->Release(), 1);
    EXPECT_EQ(unknown->Release(), 0);  // deletes the button
}

TEST(ScriptCtlFrame, CreationRegistersHiddenStartAndDestroyUnregisters) {
    paltest::GuiApp();
    // The host is declared before the controls, so it is destroyed after them and is still there
    // when they go.
    Container host;
    buCButton button;
    // Create answers the control's id, and the last argument holds flags: 4 starts the control
    // hidden, while the 0 used for the check box below shows it at once.
    const int id = static_cast<IVDPUIC&>(button).Create(host.m_hWnd, 10, 20, 80, 24, 4);
    EXPECT_GE(id, 6000);
    EXPECT_LE(id, 29999);
    ASSERT_TRUE(button.IsWindow());
    EXPECT_EQ(button.GetDlgCtrlID(), id);
    // The mask drops the low word, where the control's own style bits sit. 0x4601 in the high word
    // is WS_CHILD, WS_CLIPSIBLINGS, WS_CLIPCHILDREN and WS_TABSTOP; the check box's 0x5601 adds
    // WS_VISIBLE (0x1000).
    EXPECT_EQ(button.GetStyle() & 0xFFFF0000u, 0x46010000u);  // hidden, tab stop
    std::string visible;
    button.GetPropertyText("Visible", &visible);
    EXPECT_EQ(visible, "false");
    ASSERT_EQ(host.Count(CNC_REGISTER), 1);
    EXPECT_EQ(host.notices[0].second, static_cast<IVDPUIC*>(&button));

    // A second button shown at once: visible style, the next id.
    buCCheck check;
    const int id2 = static_cast<IVDPUIC&>(check).Create(host.m_hWnd, 0, 0, 60, 20, 0);
    EXPECT_NE(id2, id);
    EXPECT_EQ(check.GetStyle() & 0xFFFF0000u, 0x56010000u);

    button.DestroyWindow();
    EXPECT_EQ(host.Count(CNC_UNREGISTER), 1);
    EXPECT_EQ(host.notices.back().second, static_cast<IVDPUIC*>(&button));
}

TEST(ScriptCtlFrame, NoParentMeansNoWindowAndNoNotice) {
    paltest::GuiApp();
    buCButton button;
    EXPECT_EQ(button.CreateControlWindow(0, 0, 0, 10, 10, 0), -1);
    EXPECT_FALSE(button.IsWindow());
}

TEST(ScriptCtlButton, PropertyDefaultsFallbacksAndStyle) {
    paltest::GuiApp();
    Container host;
    buCButton button;
    ASSERT_GT(static_cast<IVDPUIC&>(button).Create(host.m_hWnd, 0, 0, 80, 24, 0), 0);
    scriptctl_test::ExpectDefaultsRoundTrip(button, {{"Icon", "0"}});

    struct Case {
        const char* name;
        const char* put;
        const char* read;
    };
    // The rows run in order on one button, so a fallback is proved against the row before it:
    // Style holds CBT_POPUPMENU when "no such style" arrives and reads back CBT_PUSHDOWN, so
    // unknown text resets the property and does not keep the old value. TextAlign goes from
    // CALIGN_RIGHT to CALIGN_CENTER the same way.
    const Case cases[] = {
        {"Text", "Buy", "Buy"},
        {"Tooltip", "Send the order", "Send the order"},
        {"Style", "CBT_TOGGLE", "CBT_TOGGLE"},
        {"Style", "CBT_POPUPMENU", "CBT_POPUPMENU"},
        {"Style", "no such style", "CBT_PUSHDOWN"},
        {"TextAlign", "CALIGN_RIGHT", "CALIGN_RIGHT"},
        {"TextAlign", "somewhere", "CALIGN_CENTER"},
        {"Icon", "12", "12"},
        {"ForeColor", "255", "255"},
    };
    for (const Case& c : cases) {
        // The result 1 tells that the name is known, not that the value was accepted; "somewhere"
        // gives 1 as well.
        EXPECT_EQ(button.PutPropertyText(c.name, c.put), 1) << c.name;
        std::string text;
        EXPECT_EQ(button.GetPropertyText(c.name, &text), 1);
        EXPECT_EQ(text, c.read) << c.name << " " << c.put;
    }
    // The text is filled beforehand to show that a read of an unknown name empties the output
    // instead of leaving it.
    std::string text = "kept?";
    EXPECT_EQ(button.GetPropertyText("NoSuchProperty", &text), 0);
    EXPECT_EQ(text, "");
    EXPECT_EQ(button.PutPropertyText("NoSuchProperty", "1"), 0);
}

TEST(ScriptCtlButton, PopupStyleOnAToggleButtonKeepsToggleAndAddsTheMark) {
    paltest::GuiApp();
    Container host;
    buCButton button;
    ASSERT_GT(static_cast<IVDPUIC&>(button).Create(host.m_hWnd, 0, 0, 80, 24, 0), 0);
    button.PutPropertyText("Style", "CBT_TOGGLE");
    EXPECT_TRUE(button.IsToggle());
    button.PutPropertyText("Style", "CBT_POPUPMENU");
    EXPECT_TRUE(button.IsToggle());
    // The style number is now 2 while the toggle set earlier stays on, so the two are tracked
    // apart; CBT_PUSHDOWN is what clears the toggle.
    EXPECT_EQ(button.GetButtonStyle(), 2u);
    button.PutPropertyText("Style", "CBT_PUSHDOWN");
    EXPECT_FALSE(button.IsToggle());
}

TEST(ScriptCtlButton, ClickRunsOnClickWithTheArrayIndex) {
    paltest::GuiApp();
    Container host;
    buCButton button;
    static_cast<IVDPUIC&>(button).SetName("btnBuy");
    const int id = static_cast<IVDPUIC&>(button).Create(host.m_hWnd, 0, 0, 80, 24, 0);
    ASSERT_GT(id, 0);
    button.PutPropertyText("Style", "CBT_TOGGLE");
    ASSERT_TRUE(paltest::ShowAndExpose(host));
    paltest::Click(button, {10, 10});
    ASSERT_TRUE(paltest::WaitUntil([&] { return !host.calls.empty(); }));
    EXPECT_EQ(host.calls[0].function, "void btnBuy_OnClick()");
    EXPECT_EQ(host.calls[0].wParam, static_cast<pal::WPARAM>(id));
    EXPECT_EQ(host.calls[0].array_element, 0);
    EXPECT_TRUE(button.GetPushed());  // the plain button's toggle ran first

    // Element 3 of a control array.
    button.SetArrayElement(3);
    // Sends the reflected command directly, with the id in the low word and BN_CLICKED in the high
    // word. SendMessage returns after the handler has run, so the second call can be read without
    // waiting.
    button.SendMessage(pal::WM_REFLECT_COMMAND, pal::MAKEWPARAM(id, pal::BN_CLICKED), 0);
    ASSERT_EQ(host.calls.size(), 2u);
    // array_element tells whether the control belongs to an array and array_index which element it
    // is, so 1 and 3 here against 0 for the first click.
    EXPECT_EQ(host.calls[1].array_element, 1);
    EXPECT_EQ(host.calls[1].array_index, 3);
}

TEST(ScriptCtlCheck, PropertyDefaultsFallbacksAndClick) {
    paltest::GuiApp();
    Container host;
    buCCheck check;
    static_cast<IVDPUIC&>(check).SetName("chkAll");
    ASSERT_GT(static_cast<IVDPUIC&>(check).Create(host.m_hWnd, 0, 0, 80, 24, 0), 0);
    // The plain check box takes the theme's colours at its first paint; script colours follow.
    ASSERT_TRUE(paltest::ShowAndExpose(host));
    check.UpdateWindow();
    scriptctl_test::ExpectDefaultsRoundTrip(check);
    // The fallback belongs to the control type: an unknown TextAlign ends at CALIGN_LEFT here and
    // at CALIGN_CENTER on the push button.
    for (auto [name, put, read] :
         {std::tuple{"TextAlign", "nowhere", "CALIGN_LEFT"},
          std::tuple{"BorderStyle", "CBS_FRAME", "CBS_FRAME"}, std::tuple{"BorderStyle", "x", "CBS_NONE"},
          std::tuple{"BorderColor", "12345", "12345"}}) {
        check.PutPropertyText(name, put);
        std::string text;
        check.GetPropertyText(name, &text);
        EXPECT_EQ(text, read) << name << " " << put;
    }
    paltest::Click(check, {10, 10});
    ASSERT_TRUE(paltest::WaitUntil([&] { return !host.calls.empty(); }));
    EXPECT_EQ(host.calls[0].function, "void chkAll_OnClick()");
}

}  // namespace

namespace {

using namespace zelcontrol;
using scriptctl_test::Container;

TEST(ScriptCtlRadio, PropertiesDirectionAndTheSelectionEvent) {
    paltest::GuiApp();
    Container host;
    buCRadio radio;
    static_cast<IVDPUIC&>(radio).SetName("rdoKind");
    ASSERT_GT(static_cast<IVDPUIC&>(radio).Create(host.m_hWnd, 0, 0, 200, 24, 0), 0);
    ASSERT_TRUE(paltest::ShowAndExpose(host));
    radio.UpdateWindow();
    scriptctl_test::ExpectDefaultsRoundTrip(radio);
    for (auto [name, put, read] :
         {std::tuple{"Direction", "CD_VERTICAL", "CD_VERTICAL"},
          std::tuple{"Direction", "CD_SIDEWAYS", "CD_HORIZONTAL"},
          std::tuple{"BorderStyle", "none of them", "CBS_THINCOLOR"},
          std::tuple{"CellAutoWidth", "maybe", "false"}, std::tuple{"Items", "Buy;Sell", "Buy;Sell"}}) {
        radio.PutPropertyText(name, put);
        EXPECT_EQ(Read(radio, name), read) << name << " " << put;
    }
    // The numeric setter treats bad input differently from the text route: 5 is ignored and the 1
    // set before stays, where an unknown word would have put the direction back to horizontal.
    radio.SetDirection(1);
    radio.SetDirection(5);  // neither 0 nor 1: unchanged
    EXPECT_EQ(radio.GetDirection(), 1u);

    // The radio's event takes the item index itself as its single argument, not a packed id and
    // code like the group button below, and passes it on as the VT_I4 argument.
    radio.SendCtrlEvent(1);
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].function, "void rdoKind_OnSelectedItem(int nItem)");
    ASSERT_EQ(host.calls[0].args.size(), 1u);
    EXPECT_EQ(host.calls[0].args[0].vt, pal::VT_I4);
    EXPECT_EQ(host.calls[0].args[0].lVal, 1);
}

TEST(ScriptCtlGroupButton, OwnerDrawnButtonsAndThePressedId) {
    paltest::GuiApp();
    Container host;
    buCGroupButton group;
    static_cast<IVDPUIC&>(group).SetName("grp");
    ASSERT_GT(static_cast<IVDPUIC&>(group).Create(host.m_hWnd, 0, 0, 200, 24, 4), 0);
    // The mask keeps the low four bits too, where Windows button types sit: 0xB is BS_OWNERDRAW.
    // The high word is the same hidden child style with tab stop as on a push button created with
    // flag 4.
    EXPECT_EQ(group.GetStyle() & 0xFFFF000Fu, 0x4601000Bu);
    scriptctl_test::ExpectDefaultsRoundTrip(group);
    group.AddItem(5, "One");
    group.AddSeparator();
    group.AddItem(6, "Two");
    EXPECT_EQ(group.ButtonCount(), 2);
    group.SendCtrlEvent(MakeEventWParam(group.GetDlgCtrlID(), CE_GROUPCHOICE), 6);
    group.SendCtrlEvent(MakeEventWParam(group.GetDlgCtrlID(), 99), 6);  // other codes send nothing
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].function, "void grp_OnSelectedButtonItem(int nItemID)");
    EXPECT_EQ(host.calls[0].args[0].lVal, 6);
}

TEST(ScriptCtlSplitButton, MenuClickAnswerDecidesAndTheOtherEvents) {
    paltest::GuiApp();
    Container host;
    buCSplitButton split;
    static_cast<IVDPUIC&>(split).SetName("spb");
    ASSERT_GT(static_cast<IVDPUIC&>(split).Create(host.m_hWnd, 0, 0, 100, 24, 0), 0);
    void* out = nullptr;
    ASSERT_EQ(static_cast<IVDPUIC&>(split).GetUnknown()->QueryInterface(512, &out), pal::S_OK);
    EXPECT_EQ(out, static_cast<IButtonEx*>(&split));
    scriptctl_test::ExpectDefaultsRoundTrip(split, {{"Icon", "0"}});
    split.PutPropertyText("MenuButton", "yes?");
    EXPECT_EQ(Read(split, "MenuButton"), "false");

    const int id = split.GetDlgCtrlID();
    // true keeps the menu closed (nonzero), false, another type or no answer opens it (0).
    host.result.vt = pal::VT_BOOL;
    host.result.boolVal = pal::VARIANT_TRUE;
    EXPECT_NE(split.SendCtrlEvent(MakeEventWParam(id, CE_SPLIT_DROPCLICK), 0), 0);
    host.result.boolVal = pal::VARIANT_FALSE;
    EXPECT_EQ(split.SendCtrlEvent(MakeEventWParam(id, CE_SPLIT_DROPCLICK), 0), 0);
    // An integer 1 is nonzero yet still opens the menu: the type must be VT_BOOL before the value
    // counts.
    host.result.vt = pal::VT_I4;
    host.result.lVal = 1;
    EXPECT_EQ(split.SendCtrlEvent(MakeEventWParam(id, CE_SPLIT_DROPCLICK), 0), 0);
    host.result.vt = pal::VT_EMPTY;
    EXPECT_EQ(split.SendCtrlEvent(MakeEventWParam(id, CE_SPLIT_DROPCLICK), 0), 0);
    ASSERT_EQ(host.calls.size(), 4u);
    EXPECT_EQ(host.calls[0].function, "bool spb_OnMenuClick()");

    split.SendCtrlEvent(MakeEventWParam(id, CE_SPLIT_MENUCOMMAND), 42);
    split.SendCtrlEvent(MakeEventWParam(id, CE_SPLIT_MAINCLICK), 0);
    // host.calls is not cleared in this test, so the counts add up: four menu questions, two
    // further events, and the real click at the end as the seventh.
    ASSERT_EQ(host.calls.size(), 6u);
    EXPECT_EQ(host.calls[4].function, "void spb_OnSelectedMenuItem(uint unMenuItemID)");
    EXPECT_EQ(host.calls[4].args[0].lVal, 42);
    EXPECT_EQ(host.calls[5].function, "void spb_OnClick()");

    // The real drop click of a menu button with the script answering true: no menu, no
    // WM_USER+2001 to the parent.
    split.SetMenuButton(1);
    split.AddMenuItem(1, "Cancel all", 0);
    host.result.vt = pal::VT_BOOL;
    host.result.boolVal = pal::VARIANT_TRUE;
    ASSERT_TRUE(paltest::ShowAndExpose(host));
    // With the menu button on, a click in the middle of the 100 by 24 button raises OnMenuClick,
    // not OnClick.
    paltest::Click(split, {50, 12});
    ASSERT_TRUE(paltest::WaitUntil([&] { return host.calls.size() == 7u; }));
    EXPECT_EQ(host.calls[6].function, "bool spb_OnMenuClick()");
}

}  // namespace

namespace {

QSize SizeOf(pal::HBITMAP bitmap) {
    const QImage image = pal::QImageOf(bitmap);
    return image.size();
}

TEST(ScriptCtlButtonImage, ScreenFilesAndImageListEntriesEachByTheirOwnPrefix) {
    paltest::GuiApp();
    const std::string folder = GetScreenFolder();
    ASSERT_FALSE(folder.empty());
    std::filesystem::create_directories(folder);
    // The screen folder is shared by every test program of the build: a name of this process's own.
    const std::string name = "scriptctl_in" + std::to_string(getpid()) + ".bmp";
    // The two parts are joined without a separator, so the folder text has to end in one.
    const std::string file = folder + name;
    // The sizes differ from picture to picture (12x9, 4x4, 20x6), so the size alone tells which
    // one was returned.
    QImage picture(12, 9, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString(file), "BMP"));

    buCButton button;
    pal::HBITMAP loaded = button.ImageFor(("sys:" + name).c_str());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(SizeOf(loaded), QSize(12, 9));
    // The caller owns what ImageFor returns and deletes it.
    pal::DeleteObject(loaded);
    // Names that leave the Screen folder, and unknown prefixes, name nothing.
    for (const std::string& text : {"sys:../" + name, "sys:sub/" + name, std::string("sys:..\\x.bmp"),
                                    std::string("sys:"), "file:" + name, std::string("il:0")})
        EXPECT_EQ(button.ImageFor(text.c_str()), nullptr) << text;

    // An image list given by the script: the button keeps its own reference.
    vdprte::ImageList* list = vdprte::ImageList::Create();
    QImage small(4, 4, QImage::Format_RGB32);
    small.fill(Qt::blue);
    QImage wide(20, 6, QImage::Format_RGB32);
    wide.fill(Qt::green);
    pal::HBITMAP b0 = pal::CreateBitmapFromImage(small);
    pal::HBITMAP b1 = pal::CreateBitmapFromImage(wide);
    list->Add(b0);
    list->Add(b1);
    // Create gives the list one reference and the button takes a second here, which is why the
    // release below answers 1 and not 0.
    button.SetImageList(list);
    EXPECT_EQ(list->Release(), 1);  // the script's reference is gone; the button's stays
    pal::HBITMAP copy = button.ImageFor("il:1");
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, b1);  // a copy the button owns
    EXPECT_EQ(SizeOf(copy), QSize(20, 6));
    pal::DeleteObject(copy);
    EXPECT_EQ(button.ImageFor("il:2"), nullptr);   // outside the list
    EXPECT_EQ(button.ImageFor("il:-1"), nullptr);  // outside the list

    // The in-image and the out-image each by their own text: a file and a list entry.
    scriptctl_test::Container host;
    ASSERT_GT(static_cast<IVDPUIC&>(button).Create(host.m_hWnd, 0, 0, 80, 24, 0), 0);
    button.SetImage(("sys:" + name).c_str(), 0, "il:0", 0xFF00FF);
    button.SetImage("", 0, "il:0", 0);  // an empty in-image does nothing
    button.SetImageList(nullptr);
    // List images while no list is set change nothing: the file's picture stays.
    button.SetImage(("sys:" + name).c_str(), 0, "", 0xFF00FF);
    // The baseline is taken with the list already cleared, so il:0 and il:1 cannot resolve in the
    // call that follows.
    const QImage shown = paltest::Grab(button);
    button.SetImage("il:0", 0, "il:1", 0xFF00FF);
    EXPECT_EQ(paltest::Grab(button), shown);

    // A list entry in and a file out: the resting picture is the file's (red), taken by its own
    // prefix, not a file named after the list entry's number.
    vdprte::ImageList* second = vdprte::ImageList::Create();
    second->Add(b0);
    button.SetImageList(second);
    // The button's reference alone keeps the list alive from here on, so it can still serve the
    // next call.
    second->Release();
    button.SetImage("il:0", 0, ("sys:" + name).c_str(), 0xFF00FF);
    const QImage mixed = paltest::Grab(button);
    int red = 0;
    for (int y = 0; y < mixed.height(); ++y)
        for (int x = 0; x < mixed.width(); ++x)
            red += paltest::PixelAt(mixed, x, y) == pal::RGB(255, 0, 0) ? 1 : 0;
    // The list entry is blue, so pure red can come from the file alone. The file has 12 * 9 = 108
    // pixels, and more than half of them, over 54, must show.
    EXPECT_GT(red, 12 * 9 / 2);
    button.SetImageList(nullptr);
    pal::DeleteObject(b0);
    pal::DeleteObject(b1);
    std::filesystem::remove(file);
}

}  // namespace
