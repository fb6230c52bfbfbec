#pragma once

// Containers of state images for owner-drawn screens: each maps a numeric key to a record with
// up to five images (slot 0 the default, slots 1 to 4 the images of states 1 to 4), a current
// state and a hit-test rectangle. Images come from PNG resources of a module (by default
// zeldrawing's own), from resources of another type, or from image files; a missing or
// undecodable image leaves its slot empty and the record is still added. Adding a key that is
// present keeps the existing record and its images.
//
// Images are Qt images owned by their container; pointers stay valid until the record's images
// are freed (FreeAll, Clear, Release, destruction).

#include <QImage>

#include <array>
#include <memory>

#include "pal/dc.h"
#include "pal/gdi.h"
#include "pal/resources.h"
#include "pal/types.h"
#include "qb/export.h"

// The common part of an image record.
struct ImageRecord {
    std::array<std::unique_ptr<QImage>, 5> images;  // 0 default, 1-4 the states' images
    int nState = 0;
    pal::RECT rcHit{};

    // The image of the current state: states 1 to 4 take their slot when it holds an image,
    // everything else the default image. Null when that is empty too.
    QImage* CurrentImage() const {
        if (nState >= 1 && nState <= 4 && images[nState]) return images[nState].get();
        return images[0].get();
    }
    void FreeImages() {
        for (auto& image : images)
            image.reset();
    }
};

// A record of IImageManager: the lock admits any state at 5, otherwise only that state.
struct ImageManagerRecord : ImageRecord {
    int nLock = 5;
};

class IImageManager {
public:
    virtual ~IImageManager() = default;
    virtual void SetInstance(pal::HINSTANCE module) = 0;
    virtual void Release() = 0;  // as FreeAll; the object stays
    virtual void FreeAll() = 0;
    // Keys are (group << 16) | id.
    virtual void AddEmpty(pal::WORD id, pal::WORD group) = 0;
    virtual void AddFromFile(pal::WORD id, pal::WORD group, const char* path) = 0;
    // Five PNG resource ids for the default image and states 1 to 4 (0 leaves a slot empty).
    virtual void AddFromPng(pal::WORD id, pal::WORD group, pal::UINT png, pal::UINT png1, pal::UINT png2,
                            pal::UINT png3, pal::UINT png4) = 0;
    // The default image is the resource of that type with the numeric id `id`.
    virtual void AddFromName(pal::WORD id, pal::WORD group, const char* type) = 0;
    // Gives the record the source record's state (0 when absent) when its lock admits it;
    // returns the record's image for its current state, or null.
    virtual QImage* GetStateBitmap(pal::WORD src_id, pal::WORD src_group, pal::WORD id, pal::WORD group) = 0;
    virtual QImage* GetBitmap(pal::WORD id, pal::WORD group) = 0;
    // With `set_lock` the record's lock becomes `lock`; then the state is set when the lock
    // admits it. Null when the key is absent.
    virtual ImageManagerRecord* GetEntry(pal::DWORD key, int state, int lock, pal::BOOL set_lock) = 0;
    virtual int GetState(pal::WORD id, pal::WORD group) = 0;
    virtual int GetCount() = 0;
    virtual void ClearRects() = 0;
    virtual void SetRect(pal::WORD id, pal::WORD group, const pal::RECT* rc) = 0;
    virtual pal::RECT GetRect(pal::WORD id, pal::WORD group) = 0;
    virtual pal::RECT GetRectFromKey(pal::DWORD key) = 0;
    // The key of the first record, in key order, whose rectangle holds the point; 0 when none.
    virtual pal::DWORD HitTest(pal::POINT pt) = 0;
    // User data: an existing key keeps its value.
    virtual void SetData(pal::DWORD key, pal::DWORD value) = 0;
    virtual pal::DWORD GetData(pal::DWORD key) = 0;
};

// A new image manager (module: zeldrawing's own), owned by the caller.
QB_EXPORT_C IImageManager* zeldrawing_Images();

namespace vg2 {

// States of CVG2Images records: 1 to 4 select their image, others the default.
enum state : int {
    normal = 0,
    hot = 1,
    pressed = 2,
    selected = 3,  // kept by the guarded state setters
    disabled = 4,
};

}  // namespace vg2

// Image records keyed by id x 100 + index (index 0 to 99), in the order they were added.
class QB_EXPORT CVG2Images {
public:
    CVG2Images();
    virtual ~CVG2Images();
    CVG2Images(const CVG2Images&) = delete;
    CVG2Images& operator=(const CVG2Images&) = delete;

    void SetInstance(pal::HINSTANCE module);
    int GetSize() const;
    pal::DWORD GetKey(int index, pal::UINT id) const;
    // Default image PNG `id`, state images the four PNG ids (0 for none).
    void Add(int index, pal::UINT id, pal::UINT png1, pal::UINT png2, pal::UINT png3, pal::UINT png4);
    void Add(int index, pal::UINT id, const char* path);
    void Add(int index, pal::UINT id);
    // Default image: the resource of type `type` with the number `id` in `module`.
    void AddIcon(int index, pal::UINT id, pal::HINSTANCE module, const char* type);
    void Clear();
    void ClearRect();
    QImage* GetImage(int index, pal::UINT id);
    // Gives the second record the first one's state (0 when absent) and returns its image.
    QImage* GetImage(int index, pal::UINT id, int index2, pal::UINT id2);
    // With `guard` a record in state 3 keeps it.
    void SetState(int index, pal::UINT id, int state, pal::BOOL guard);
    void SetStateFromKey(pal::DWORD key, int state, pal::BOOL guard);
    int GetState(int index, pal::UINT id) const;
    int GetStateFromKey(pal::DWORD key) const;
    pal::DWORD GetVecKey(int position) const;
    void SetRect(int index, pal::UINT id, pal::RECT rc);
    pal::RECT GetRect(int index, pal::UINT id) const;
    pal::RECT GetRectFromKey(pal::DWORD key) const;
    // The key of the first record, in the order added, whose rectangle holds the point.
    pal::DWORD GetIndex(pal::POINT pt) const;
    pal::UINT GetResID(pal::DWORD key) const;
    void GetResID(pal::DWORD key, pal::UINT* id, int* index) const;
    // Tiles the record's current image over the rectangle; without one fills it with `color`.
    void DrawBackGround(pal::CDC* dc, pal::RECT rc, pal::UINT id, int index, pal::COLORREF color);
    // The same over the rectangle extended by the offsets to the left and upwards.
    void DrawBackGround(pal::CDC* dc, pal::RECT rc, int x, int y, pal::UINT id, int index,
                        pal::COLORREF color);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

namespace ltd {

// A record of ISupportImage: a lock word (0x8000001 locks the state) and a style word (bit
// 0x40: state 3 shows slot 3, else slot 2, else the default image).
struct SupportImageRecord : ImageRecord {
    pal::DWORD dwLock = 0;
    pal::DWORD dwStyle = 0;
};

inline constexpr pal::DWORD kLockState = 0x8000001;
inline constexpr pal::DWORD kUnlockState = 0x8000002;
inline constexpr pal::DWORD kStyleTwoImages = 0x40;

// Image records by the caller's 32-bit key (kept with its two 16-bit halves exchanged and
// ordered by that form), user data, and a colour table of 53 entries from the colour set.
class ISupportImage {
public:
    virtual ~ISupportImage() = default;
    virtual void SetInstance(pal::HINSTANCE module) = 0;
    virtual void Release() = 0;  // FreeAll and empties the colour table
    virtual void FreeAll() = 0;
    virtual void AddEmpty(pal::DWORD style, pal::DWORD key) = 0;
    virtual void AddFromFile(pal::DWORD style, pal::DWORD key, const char* path) = 0;
    virtual void AddFromPng(pal::DWORD style, pal::DWORD key, pal::UINT png, pal::UINT png1, pal::UINT png2,
                            pal::UINT png3, pal::UINT png4) = 0;
    virtual void AddFromResource(pal::DWORD style, pal::DWORD key, pal::UINT res_id, const char* type) = 0;
    // Applies the source record's state (0 when absent) through SetStateGetBitmap.
    virtual QImage* GetStateBitmap(pal::DWORD src_key, pal::DWORD key) = 0;
    virtual QImage* GetBitmap(pal::DWORD key) = 0;
    // Sets the state unless it is locked; returns the image of the current state, or null.
    virtual QImage* SetStateGetBitmap(int state, pal::DWORD key) = 0;
    // kLockState locks and sets, kUnlockState unlocks and sets, any other value sets the state
    // only when it is not locked.
    virtual void SetState(pal::DWORD key, int state, pal::DWORD lock_op) = 0;
    virtual int GetState(pal::DWORD key) = 0;
    virtual int GetCount() = 0;
    virtual pal::BOOL HasStyle(pal::DWORD key, pal::DWORD mask) = 0;
    virtual void SetStyle(pal::DWORD key, pal::DWORD bits) = 0;
    virtual void ClearStyle(pal::DWORD key, pal::DWORD bits) = 0;
    virtual void ClearRects() = 0;
    virtual void SetRect(pal::DWORD key, const pal::RECT* rc) = 0;
    virtual pal::RECT GetRect(pal::DWORD key) = 0;
    // The stored form of the key of the first record, in stored-key order, whose rectangle
    // holds the point and whose style has every bit of the mask; 0 when none.
    virtual pal::DWORD HitTest(pal::POINT pt, pal::DWORD mask) = 0;
    virtual void ClearData() = 0;
    virtual void SetData(pal::DWORD key, pal::DWORD value) = 0;
    virtual pal::DWORD GetData(pal::DWORD key) = 0;
    virtual pal::COLORREF GetColor(int index) = 0;  // 0 when absent
    virtual void ResetColors() = 0;
    virtual pal::HFONT GetFont(int kind) = 0;  // zelGetFont
    virtual pal::RECT GetRectFromKey(pal::DWORD key) = 0;
    virtual void FillColors() = 0;
};

}  // namespace ltd

// A new image support object (module: zeldrawing's own, colour table filled), owned by the
// caller.
QB_EXPORT_C ltd::ISupportImage* zeldrawing_ISupportGdiplus();
