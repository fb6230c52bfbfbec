#pragma once

// The layout engine of a script container: the container's design size, the registered
// children, the scale factors, the ratio layout (children keep their distances to the edges by
// their resize ratios) and the zoom (children scaled with the container, fixed margins and
// paddings unscaled), and the fonts of the children.

#include <cstdint>
#include <map>

#include "pal/types.h"
#include "qb/export.h"

namespace zelcontrol {

class IVDPUIC;

inline constexpr int kLayoutNotFound = 1168;      // ERROR_NOT_FOUND
inline constexpr int kLayoutInvalidState = 5023;  // ERROR_INVALID_STATE

class QB_EXPORT CUILayouter {
public:
    CUILayouter() = default;
    // Gives back the layout font and the item fonts it holds references of.
    virtual ~CUILayouter();
    CUILayouter(const CUILayouter&) = delete;
    CUILayouter& operator=(const CUILayouter&) = delete;

    int AddControl(IVDPUIC* control);
    int RemoveControl(IVDPUIC* control);
    int RemoveAll();
    // Flags: 1 the width, 2 the height.
    int SetDesignSize(double width, double height, pal::UINT flags);
    int ResizeByRatio(double width, double height);
    int Zoom(int width, int height) { return ZoomTo(width, height); }
    int ZoomTo(double width, double height);
    // Zoom by the ratio of a font's metrics (the layout font when null) to the standard font's,
    // or to those of `reference` when one is given.
    int ZoomByFont(pal::HFONT font, pal::HFONT reference = 0);
    // Places every child for these factors without storing them.
    int ApplyScale(const double* scale);

    // The layout font, whose reference the engine holds (the previous one is given back).
    void SetFont(pal::HFONT font);
    pal::HFONT GetFont() const { return m_hFont; }
    void SetFixed(int left, int top, int right, int bottom);
    const double* GetScale() const { return m_dScale; }
    double GetDesignWidth() const { return m_dDesignWidth; }
    double GetDesignHeight() const { return m_dDesignHeight; }
    void SetBold(int bold) { m_nBold = bold; }
    bool IsReady() const { return m_bReady; }
    bool Has(IVDPUIC* control) const { return m_items.count(control) != 0; }
    template <class F>
    void ForEach(F&& f) const {
        for (const auto& entry : m_items)
            f(entry.first);
    }

private:
    struct Item {
        std::uint32_t key = 0;
        pal::HFONT font = 0;
        bool holds_ref = false;  // a reference of the layout font, taken for this item
    };
    static void Forget(Item& item);
    void Place(IVDPUIC* control, Item& item, double sx, double sy);
    void ApplyFont(IVDPUIC* control, Item& item, double sx, double sy);

    pal::HFONT m_hFont = 0;
    bool m_bReady = false;
    std::map<IVDPUIC*, Item> m_items;
    double m_dDesignWidth = 0;
    double m_dDesignHeight = 0;
    int m_nFixedLeft = 0;
    int m_nFixedTop = 0;
    int m_nFixedRight = 0;
    int m_nFixedBottom = 0;
    double m_dScale[2] = {1.0, 1.0};
    int m_nBold = 0;
};

}  // namespace zelcontrol
