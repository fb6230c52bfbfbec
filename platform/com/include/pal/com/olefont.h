#pragma once

// OLE font objects: a font description (face, size in points as a currency value, weight,
// character set, italic, underline, strike-out) that controls take as their "Font" property.
// OleCreateFontIndirect makes one from a FONTDESC; the object answers IFont (typed property
// calls) and IFontDisp (the same properties by name or DISPID over IDispatch).

#include "pal/com/bstr.h"
#include "pal/com/dispatch.h"
#include "pal/com/unknown.h"
#include "pal/types.h"
#include "qb/export.h"

namespace pal {

// A currency value: the amount times 10000.
struct CY {
    LONGLONG int64 = 0;
    bool operator==(const CY&) const = default;
};
static_assert(sizeof(CY) == 8);

struct FONTDESC {
    UINT cbSizeofstruct = sizeof(FONTDESC);
    LPOLESTR lpstrName = nullptr;
    CY cySize;  // points
    SHORT sWeight = 400;
    SHORT sCharset = 0;
    BOOL fItalic = FALSE;
    BOOL fUnderline = FALSE;
    BOOL fStrikethrough = FALSE;
};

// DISPIDs of the font properties.
inline constexpr DISPID DISPID_FONT_NAME = 0;
inline constexpr DISPID DISPID_FONT_SIZE = 2;
inline constexpr DISPID DISPID_FONT_BOLD = 3;
inline constexpr DISPID DISPID_FONT_ITALIC = 4;
inline constexpr DISPID DISPID_FONT_UNDER = 5;
inline constexpr DISPID DISPID_FONT_STRIKE = 6;
inline constexpr DISPID DISPID_FONT_WEIGHT = 7;
inline constexpr DISPID DISPID_FONT_CHARSET = 8;

class IFont : public IUnknown {
public:
    static constexpr IID kIid = com::MakeGuid("{BEF6E002-A874-101A-8BBA-00AA00300CAB}");

    virtual HRESULT get_Name(BSTR* name) = 0;  // a new BSTR the caller frees
    virtual HRESULT put_Name(BSTR name) = 0;
    virtual HRESULT get_Size(CY* size) = 0;
    virtual HRESULT put_Size(CY size) = 0;
    virtual HRESULT get_Bold(BOOL* bold) = 0;  // weight of 600 and more
    virtual HRESULT put_Bold(BOOL bold) = 0;   // weight 700 or 400
    virtual HRESULT get_Italic(BOOL* italic) = 0;
    virtual HRESULT put_Italic(BOOL italic) = 0;
    virtual HRESULT get_Underline(BOOL* underline) = 0;
    virtual HRESULT put_Underline(BOOL underline) = 0;
    virtual HRESULT get_Strikethrough(BOOL* strike) = 0;
    virtual HRESULT put_Strikethrough(BOOL strike) = 0;
    virtual HRESULT get_Weight(SHORT* weight) = 0;
    virtual HRESULT put_Weight(SHORT weight) = 0;
    virtual HRESULT get_Charset(SHORT* charset) = 0;
    virtual HRESULT put_Charset(SHORT charset) = 0;
    virtual HRESULT Clone(IFont** copy) = 0;
    virtual HRESULT IsEqual(IFont* other) = 0;  // S_OK or S_FALSE
};

// The font's dispatch interface: the properties by the names "Name", "Size", "Bold", "Italic",
// "Underline", "Strikethrough", "Weight" and "Charset" (case does not matter).
class IFontDisp : public IDispatch {
public:
    static constexpr IID kIid = com::MakeGuid("{BEF6E003-A874-101A-8BBA-00AA00300CAB}");
};

inline constexpr IID IID_IFont = IFont::kIid;
inline constexpr IID IID_IFontDisp = IFontDisp::kIid;

// A new font object from `desc` (a null face gives an empty name), asked for `iid` (IFont,
// IFontDisp, IDispatch or IUnknown). E_POINTER for a null desc or out pointer, E_INVALIDARG for
// a negative size or a cbSizeofstruct other than sizeof(FONTDESC).
QB_EXPORT HRESULT OleCreateFontIndirect(const FONTDESC* desc, REFIID iid, void** object);

}  // namespace pal
