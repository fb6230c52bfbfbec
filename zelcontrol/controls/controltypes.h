#pragma once

// The control type ids: one number space shared by zelCreateObject, the creator exports and
// the script layer's type table. Each line is
//
//   X(id, "script type name" or nullptr, class or Registered<class> or NoClass)
//
// A class line makes zelCreateObject construct that basic control (its source defines the creator
// with ZELCONTROL_DEFINE_CLASS). A Registered<class> line is a class of the trading controls: the
// trading part registers its creator for the id with the factory (RegisterControlCreator) when
// the library loads, and the factory itself never names the class. A NoClass line is an id the
// factory refuses with "This control type is not supported. !!" (script-only types, and classes
// that are not built yet), as it refuses a Registered id whose creator is missing. Ids missing
// from the table are refused the same way. To add a control: change its line from NoClass to the
// class (a trading control to Registered<class>: the trading part registers every such line).

namespace zelcontrol {
class NoClass;  // no class for the id
template <class T>
class Registered;  // made by the creator the trading part registers for the id
}  // namespace zelcontrol

// Labels, the link label and the splitter, bars, and the menu (zelcontrol/controls).
class CLabelEx;
class CLinkLabelEx;
class CSplitterEx;
class CProgressCtrlEx;
class CScrollBarEx;
class CSliderCtrlEx;
class CSpinButtonEx;
class CMenuEx;
// Skinned buttons, panels and calendars (zelcontrol/controls).
class CButtonEx;
class CCheckEx;
class CDateCalendar;
class CColourPicker;
class CGroupBoxEx;
class CCommentCtrl;
class CGraphSysMon;
class CEditEx2;
// Masked edit, date picker and group button (zelcontrol/controls).
class CEditEx;
class CComboPopupEx;
class CGroupButton;
// The numeric edit (zelcontrol/controls).
class CNumericEditEx;

// Lists, trees, tabs, radio buttons, split button (zelcontrol/controls).
class CListCtrlEx;
class CSplitButtonEx;
class CTreeCtrlEx;
class CTabCtrlEx;
class CRadioEx;
// Scroll bars, rich edits, matrix picker, picture box (zelcontrol/controls).
class CCandleScroll;
class CRichEditEx;
class CZelRichEditCtrl;
class CMatrixButtonEx;
class CPictureBoxEx;

// The trading controls (zelcontrol/trading): combo boxes and the combo label, the browser
// control, the price, volume and account editors, the code editor object and the PIN entry.
class CComboEx;
class CComboLabel;
class CHtmlViewEx;
class CPriceEditor;
class CVolumeEditor;
class CAccountEditor;
class CZelCodeEditor;
class CPinPassword;

#define ZELCONTROL_TYPES(X)                             \
    X(1, "Screen", NoClass)                             \
    X(2, "Control", NoClass)                            \
    X(3, "CustomCtrl", NoClass)                         \
    X(4, "DialogCtrl", NoClass)                         \
    X(500, "Button", CButtonEx)                         \
    X(501, "Label", CLabelEx)                           \
    X(502, "Edit", CEditEx)                             \
    X(503, "NumericEdit", CNumericEditEx)               \
    X(504, "RadioButton", CRadioEx)                     \
    X(505, "TabCtrl", CTabCtrlEx)                       \
    X(506, "CheckBox", CCheckEx)                        \
    X(507, "ComboBox", Registered<CComboEx>)            \
    X(508, "DatePicker", CComboPopupEx)                 \
    X(509, "SpinButton", CSpinButtonEx)                 \
    X(510, "TreeCtrl", CTreeCtrlEx)                     \
    X(511, "ListCtrl", CListCtrlEx)                     \
    X(512, "GroupBox", CGroupBoxEx)                     \
    X(513, "PictureBox", CPictureBoxEx)                 \
    X(514, "Canvas", NoClass)                           \
    X(515, "TimerCtrl", NoClass)                        \
    X(516, "WebBrowser", Registered<CHtmlViewEx>)       \
    X(517, "VolumeEditor", Registered<CVolumeEditor>)   \
    X(518, "PriceEditor", Registered<CPriceEditor>)     \
    X(519, "SplitButton", CSplitButtonEx)               \
    X(520, "ProgressBar", CProgressCtrlEx)              \
    X(521, "SliderCtrl", CSliderCtrlEx)                 \
    X(522, "AccountEditor", Registered<CAccountEditor>) \
    X(523, "VScrollBar", NoClass)                       \
    X(524, "HScrollBar", CScrollBarEx)                  \
    X(525, "GroupButton", CGroupButton)                 \
    X(526, "RichEdit", CRichEditEx)                     \
    X(527, "ToolTip", NoClass)                          \
    X(528, "Splitter", CSplitterEx)                     \
    X(529, "LinkLabel", CLinkLabelEx)                   \
    X(530, "CommentCtrl", CCommentCtrl)                 \
    X(531, "CodeEditor", Registered<CZelCodeEditor>)    \
    X(532, "ComboLabel", Registered<CComboLabel>)       \
    X(534, "PopupMenu", NoClass)                        \
    X(535, "CalendarCtrl", NoClass)                     \
    X(536, nullptr, CMenuEx)                            \
    X(537, nullptr, CMatrixButtonEx)                    \
    X(538, nullptr, CEditEx2)                           \
    X(539, nullptr, CColourPicker)                      \
    X(540, "GraphSysMon", CGraphSysMon)                 \
    X(541, nullptr, CCandleScroll)                      \
    X(544, nullptr, CDateCalendar)                      \
    X(545, nullptr, Registered<CPinPassword>)           \
    X(546, nullptr, CZelRichEditCtrl)

namespace zelcontrol {

struct ControlTypeName {
    unsigned id;
    const char* name;  // null: no script type of that id
};

// The table as data, for the script layer's type table.
inline constexpr ControlTypeName kControlTypeNames[] = {
#define ZELCONTROL_TYPE_NAME(id, name, cls) {id, name},
    ZELCONTROL_TYPES(ZELCONTROL_TYPE_NAME)
#undef ZELCONTROL_TYPE_NAME
};

}  // namespace zelcontrol
