#pragma once

// The picture box (type 513, script type "PictureBox"): one picture from the screen folder
// ("sys:" names), from the drawing library's icon, bitmap, JPG or PNG resources ("resico:",
// "resbmp:", "resjpg:", "respng:" with the resource id) or from bytes a script hands in, drawn on
// a filled background inside a border, at the top-left, tiled, centred or stretched.

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

#include "pal/controls.h"
#include "zelcontrol/zelcontrol.h"
#include "zeldrawing/colorset.h"

namespace zelcontrol {

// Image layouts.
inline constexpr unsigned CIL_NONE = 0;
inline constexpr unsigned CIL_TILE = 1;
inline constexpr unsigned CIL_CENTER = 2;
inline constexpr unsigned CIL_STRETCH = 3;

class IPictureBoxEx {
public:
    ZELCONTROL_INTERFACE_HEAD;
    virtual void SetImage(const char* source) = 0;
    virtual std::string GetImage() = 0;
    virtual bool LoadImageFile(const char* path) = 0;
    virtual int GetSourceLength(const char* text) = 0;
    virtual void SetBackColor(PimColor color) = 0;
    virtual PimColor GetBackColor() = 0;
    virtual void SetForeColor(PimColor color) = 0;
    virtual PimColor GetForeColor() = 0;
    virtual void SetBorderColor(PimColor color) = 0;
    virtual PimColor GetBorderColor() = 0;
    virtual void SetBorderStyle(unsigned style) = 0;
    virtual unsigned GetBorderStyle() = 0;
    virtual void SetTextAlign(unsigned align) = 0;
    virtual unsigned GetTextAlign() = 0;
    virtual void SetIndent(unsigned indent) = 0;
    virtual unsigned GetIndent() = 0;
    virtual void SetImageLayout(unsigned layout) = 0;
    virtual unsigned GetImageLayout() = 0;
    virtual bool LoadPictureFile(const char* path) = 0;
    virtual bool LoadImageFromData(const std::uint8_t* bytes, int count) = 0;

protected:
    ~IPictureBoxEx() = default;
};

}  // namespace zelcontrol

class QB_EXPORT CPictureBoxEx : public pal::CStatic,
                                public zelcontrol::IZelUnknownImpl<CPictureBoxEx>,
                                public zelcontrol::IPictureBoxEx {
public:
    CPictureBoxEx();
    ~CPictureBoxEx() override;
    void* MainInterface() { return static_cast<zelcontrol::IPictureBoxEx*>(this); }
    ZELCONTROL_IMPLEMENT_HEAD(CPictureBoxEx)

    void SetImage(const char* source) override;
    std::string GetImage() override { return m_strSource; }
    bool LoadImageFile(const char* path) override;
    int GetSourceLength(const char* text) override;
    void SetBackColor(PimColor color) override;
    PimColor GetBackColor() override { return m_crBack; }
    void SetForeColor(PimColor color) override { m_crFore = color; }
    PimColor GetForeColor() override { return m_crFore; }
    void SetBorderColor(PimColor color) override;
    PimColor GetBorderColor() override { return m_crBorder; }
    void SetBorderStyle(unsigned style) override;
    unsigned GetBorderStyle() override { return m_nBorderStyle; }
    void SetTextAlign(unsigned align) override { m_nTextAlign = align; }
    unsigned GetTextAlign() override { return m_nTextAlign; }
    void SetIndent(unsigned indent) override { m_nIndent = indent; }
    unsigned GetIndent() override { return m_nIndent; }
    void SetImageLayout(unsigned layout) override;
    unsigned GetImageLayout() override { return m_nLayout; }
    bool LoadPictureFile(const char* path) override;
    bool LoadImageFromData(const std::uint8_t* bytes, int count) override;
    // A script's byte array with the size it names: at most the array is read.
    bool LoadImageFromArray(const std::vector<std::uint8_t>& bytes, int count);
    void GetImageSize(unsigned* width, unsigned* height) const;
    const QImage& ShownPicture() const { return m_shown; }

protected:
    void OnPaint() override;
    pal::BOOL OnEraseBkgnd(pal::CDC*) override { return pal::TRUE; }

private:
    void Redraw();

    PimColor m_crBack;
    PimColor m_crFore;
    PimColor m_crBorder;
    unsigned m_nBorderStyle = 1;
    unsigned m_nTextAlign = 1;
    unsigned m_nLayout = 0;
    unsigned m_nIndent = 0;
    QImage m_file;   // filled by LoadImageFile; not drawn
    QImage m_shown;  // the picture drawn
    std::string m_strSource;
};
