// Image containers: IImageManager, CVG2Images and ltd::ISupportImage.

#include <QImage>

#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "internal.h"
#include "pal/paths.h"
#include "zeldrawing/colorset.h"
#include "zeldrawing/font.h"
#include "zeldrawing/image.h"

using pal::DWORD;
using pal::HINSTANCE;
using pal::RECT;
using pal::UINT;

namespace {

// Loads PNG resources and image files into QImage objects and keeps them in maps of records under
// 32-bit keys. Three containers share the loaders at the top: bytes go through Decode, and a
// failed load leaves a null image in an otherwise usable record. Beside its images a record holds
// a state, which takes part in choosing the picture handed out, and a rectangle that hit tests
// search. Adding a present key keeps the first record untouched. The module must be set before the
// adds that depend on it, because resources are read during the add.
std::unique_ptr<QImage> Decode(const std::optional<std::string>& bytes) {
    if (!bytes) return nullptr;
    QImage image;
    // No format is passed, so Qt detects it from the bytes. Empty data fails here as well and
    // gives null, the same result as a missing resource.
    if (!image.loadFromData(reinterpret_cast<const uchar*>(bytes->data()), static_cast<int>(bytes->size()))) {
        return nullptr;
    }
    return std::make_unique<QImage>(std::move(image));
}

// A resource of a type ("PNG" for the PNG loaders) with a 16-bit numeric id in a module.
std::unique_ptr<QImage> LoadResource(HINSTANCE module, std::string_view type, UINT id) {
    const std::string name = pal::Resources::ModuleName(module);
    // The id is cut to its low 16 bits, and a result of zero means no image: 0x10065 loads
    // resource 0x65, while 0 and 0x10000 both give null.
    if (name.empty() || (id & 0xFFFF) == 0) return nullptr;
    return Decode(pal::Resources::LoadData(name, type, id & 0xFFFF));
}

std::unique_ptr<QImage> LoadPng(HINSTANCE module, UINT id) {
    return LoadResource(module, "PNG", id);
}

std::unique_ptr<QImage> LoadFile(const char* path) {
    if (path == nullptr) return nullptr;
    const auto found = pal::FindFileNoCase(pal::NativePath(path));
    if (!found) return nullptr;
    // Binary mode keeps the image bytes free of line-end translation on platforms that do it.
    std::ifstream in(*found, std::ios::binary);
    return Decode(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

// Left and top belong to the rectangle, right and bottom do not: {0, 0, 10, 10} holds (9, 9) but
// not (10, 10). Two rectangles that share an edge therefore never both match, and an all-zero
// rectangle matches no point.
bool Contains(const RECT& rc, pal::POINT pt) {
    return pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom;
}

// Loads the five images of a record from PNG resources.
void LoadPngs(ImageRecord& record, HINSTANCE module, const std::array<UINT, 5>& ids) {
    // A slot whose load fails is set to null and the loop goes on, so later images still arrive at
    // their own index.
    for (std::size_t i = 0; i < ids.size(); ++i)
        record.images[i] = LoadPng(module, ids[i]);
}

// --- IImageManager ---------------------------------------------------------------------

class CImageManager final : public IImageManager {
public:
    ~CImageManager() override { FreeAll(); }

    // Affects later adds only; images loaded before keep coming from the earlier module.
    void SetInstance(HINSTANCE module) override { module_ = module; }
    // Empties the container without deleting the object, which can be filled again.
    void Release() override { FreeAll(); }
    // The module and the object itself survive. Pointers to records obtained earlier are invalid
    // once the map is cleared.
    void FreeAll() override {
        for (auto& [key, record] : records_)
            record.FreeImages();
        records_.clear();
        data_.clear();
    }

    // The record has no image yet, but it can still carry a state, a lock and a rectangle.
    void AddEmpty(pal::WORD id, pal::WORD group) override { Add(id, group); }
    void AddFromFile(pal::WORD id, pal::WORD group, const char* path) override {
        if (ImageManagerRecord* record = Add(id, group)) record->images[0] = LoadFile(path);
    }
    void AddFromPng(pal::WORD id, pal::WORD group, UINT png, UINT png1, UINT png2, UINT png3,
                    UINT png4) override {
        if (ImageManagerRecord* record = Add(id, group))
            LoadPngs(*record, module_, {png, png1, png2, png3, png4});
    }
    // The id serves twice, as the low half of the key and as the resource number, so one id in two
    // groups reads the same resource number. With a null type the record is still added, without
    // an image.
    void AddFromName(pal::WORD id, pal::WORD group, const char* type) override {
        ImageManagerRecord* record = Add(id, group);
        if (record != nullptr && type != nullptr) record->images[0] = LoadResource(module_, type, id);
    }

    // Carries the state of the source record over to the target and returns the target's image. A
    // missing source counts as state 0. When the target's lock refuses the state, the target keeps
    // its own and the image for that one is returned.
    QImage* GetStateBitmap(pal::WORD src_id, pal::WORD src_group, pal::WORD id, pal::WORD group) override {
        const int state = GetState(src_id, src_group);
        ImageManagerRecord* record = Find(Key(id, group));
        if (record == nullptr) return nullptr;
        if (Admits(*record, state)) record->nState = state;
        return record->CurrentImage();
    }
    QImage* GetBitmap(pal::WORD id, pal::WORD group) override {
        ImageManagerRecord* record = Find(Key(id, group));
        return record != nullptr ? record->CurrentImage() : nullptr;
    }
    // The lock is stored before the state is tested, so a new lock already governs this call: lock
    // 2 with state 3 sets the lock and leaves the state as it was. The pointer leads into the map
    // and holds until FreeAll.
    ImageManagerRecord* GetEntry(DWORD key, int state, int lock, pal::BOOL set_lock) override {
        ImageManagerRecord* record = Find(key);
        if (record == nullptr) return nullptr;
        if (set_lock) record->nLock = lock;
        if (Admits(*record, state)) record->nState = state;
        return record;
    }
    // A missing key reads as state 0, so the result does not tell whether the record exists.
    int GetState(pal::WORD id, pal::WORD group) override {
        ImageManagerRecord* record = Find(Key(id, group));
        return record != nullptr ? record->nState : 0;
    }
    int GetCount() override { return static_cast<int>(records_.size()); }
    void ClearRects() override {
        for (auto& [key, record] : records_)
            record.rcHit = RECT{};
    }
    // A null rectangle leaves the stored one in place; ClearRects is the way to empty it.
    void SetRect(pal::WORD id, pal::WORD group, const RECT* rc) override {
        ImageManagerRecord* record = Find(Key(id, group));
        if (record != nullptr && rc != nullptr) record->rcHit = *rc;
    }
    RECT GetRect(pal::WORD id, pal::WORD group) override { return GetRectFromKey(Key(id, group)); }
    RECT GetRectFromKey(DWORD key) override {
        ImageManagerRecord* record = Find(key);
        return record != nullptr ? record->rcHit : RECT{};
    }
    // The map is walked in ascending key order, so where rectangles overlap the lowest group wins,
    // then the lowest id within it. Zero means no hit.
    DWORD HitTest(pal::POINT pt) override {
        for (const auto& [key, record] : records_) {
            if (Contains(record.rcHit, pt)) return key;
        }
        return 0;
    }
    // The first value for a key stays: after storing 1 and then 2 under one key, GetData returns 1
    // until FreeAll empties the map.
    void SetData(DWORD key, DWORD value) override { data_.emplace(key, value); }
    DWORD GetData(DWORD key) override {
        auto it = data_.find(key);
        return it != data_.end() ? it->second : 0;
    }

private:
    // The group fills the high half and the id the low half: id 5 in group 2 becomes 0x00020005.
    static DWORD Key(pal::WORD id, pal::WORD group) { return (static_cast<DWORD>(group) << 16) | id; }
    // A lock of 5 lets every state in. Any other lock admits only the state equal to it, so lock 2
    // accepts state 2 and refuses 3.
    static bool Admits(const ImageManagerRecord& record, int state) {
        return record.nLock == 5 || record.nLock == state;
    }
    ImageManagerRecord* Find(DWORD key) {
        auto it = records_.find(key);
        return it != records_.end() ? &it->second : nullptr;
    }
    // The new record, or null when the key is present (the existing record is kept).
    ImageManagerRecord* Add(pal::WORD id, pal::WORD group) {
        auto [it, inserted] = records_.try_emplace(Key(id, group));
        return inserted ? &it->second : nullptr;
    }

    HINSTANCE module_ = zeldrawing::detail::OwnModule();
    // Map nodes do not move, so record pointers given out by GetEntry stay valid while further
    // records are added.
    std::map<DWORD, ImageManagerRecord> records_;
    // Independent of the records: a value can be stored under a key that has no record.
    std::map<DWORD, DWORD> data_;
};

// --- ltd::ISupportImage ----------------------------------------------------------------

class CImageSupport final : public ltd::ISupportImage {
public:
    // Filling the colours here lets GetColor answer before ResetColors has ever been called.
    CImageSupport() {
        FreeAll();
        FillColors();
    }
    ~CImageSupport() override { FreeAll(); }

    void SetInstance(HINSTANCE module) override { module_ = module; }
    // Goes further than FreeAll by dropping the colours too; GetColor then returns 0 for each
    // index until the colours are filled again.
    void Release() override {
        FreeAll();
        colors_.clear();
    }
    void FreeAll() override {
        for (auto& [key, record] : records_)
            record.FreeImages();
        records_.clear();
        data_.clear();
    }

    void AddEmpty(DWORD style, DWORD key) override { Add(style, key); }
    void AddFromFile(DWORD style, DWORD key, const char* path) override {
        if (ltd::SupportImageRecord* record = Add(style, key)) record->images[0] = LoadFile(path);
    }
    void AddFromPng(DWORD style, DWORD key, UINT png, UINT png1, UINT png2, UINT png3, UINT png4) override {
        if (ltd::SupportImageRecord* record = Add(style, key))
            LoadPngs(*record, module_, {png, png1, png2, png3, png4});
    }
    // Here the resource id is separate from the key, so several keys can show the same resource.
    void AddFromResource(DWORD style, DWORD key, UINT res_id, const char* type) override {
        ltd::SupportImageRecord* record = Add(style, key);
        if (record != nullptr && type != nullptr) record->images[0] = LoadResource(module_, type, res_id);
    }

    QImage* GetStateBitmap(DWORD src_key, DWORD key) override {
        return SetStateGetBitmap(GetState(src_key), key);
    }
    QImage* GetBitmap(DWORD key) override {
        ltd::SupportImageRecord* record = Find(key);
        return record != nullptr ? Current(*record) : nullptr;
    }
    // A locked record ignores the new state but still returns the image for the state it has.
    QImage* SetStateGetBitmap(int state, DWORD key) override {
        ltd::SupportImageRecord* record = Find(key);
        if (record == nullptr) return nullptr;
        if (!Locked(*record)) record->nState = state;
        return Current(*record);
    }
    // Locking and unlocking both store the given state as well, even on a record that was locked
    // before. Any other lock_op is a plain change, which a locked record refuses.
    void SetState(DWORD key, int state, DWORD lock_op) override {
        ltd::SupportImageRecord* record = Find(key);
        if (record == nullptr) return;
        if (lock_op == ltd::kLockState) {
            record->dwLock = ltd::kLockState;
        } else if (lock_op == ltd::kUnlockState) {
            record->dwLock = 0;
        } else if (Locked(*record)) {
            return;
        }
        record->nState = state;
    }
    int GetState(DWORD key) override {
        ltd::SupportImageRecord* record = Find(key);
        return record != nullptr ? record->nState : 0;
    }
    int GetCount() override { return static_cast<int>(records_.size()); }
    // All bits of the mask must be set: style 5 has mask 4 but not mask 6. A zero mask holds for
    // each existing record, and a missing record has no style.
    pal::BOOL HasStyle(DWORD key, DWORD mask) override {
        ltd::SupportImageRecord* record = Find(key);
        return record != nullptr && (record->dwStyle & mask) == mask ? 1 : 0;
    }
    void SetStyle(DWORD key, DWORD bits) override {
        if (ltd::SupportImageRecord* record = Find(key)) record->dwStyle |= bits;
    }
    void ClearStyle(DWORD key, DWORD bits) override {
        if (ltd::SupportImageRecord* record = Find(key)) record->dwStyle &= ~bits;
    }
    void ClearRects() override {
        for (auto& [key, record] : records_)
            record.rcHit = RECT{};
    }
    void SetRect(DWORD key, const RECT* rc) override {
        ltd::SupportImageRecord* record = Find(key);
        if (record != nullptr && rc != nullptr) record->rcHit = *rc;
    }
    RECT GetRect(DWORD key) override {
        ltd::SupportImageRecord* record = Find(key);
        return record != nullptr ? record->rcHit : RECT{};
    }
    // Records are tried in the order of their stored keys, and the stored form is what comes back:
    // a record added under 0x00010002 is reported as 0x00020001. A zero mask lets records of every
    // style match.
    DWORD HitTest(pal::POINT pt, DWORD mask) override {
        for (const auto& [stored, record] : records_) {
            if (Contains(record.rcHit, pt) && (record.dwStyle & mask) == mask) return stored;
        }
        return 0;
    }
    // After this, SetData can give a key a new value; until then the first one stays.
    void ClearData() override { data_.clear(); }
    void SetData(DWORD key, DWORD value) override { data_.emplace(Stored(key), value); }
    DWORD GetData(DWORD key) override {
        auto it = data_.find(Stored(key));
        return it != data_.end() ? it->second : 0;
    }
    // An unknown index gives 0, which is black and equals the entry at index 0.
    pal::COLORREF GetColor(int index) override {
        auto it = colors_.find(index);
        return it != colors_.end() ? it->second : 0;
    }
    // The map holds values worked out at fill time, so a later change in what ColorsetGetColor
    // returns shows only after this call.
    void ResetColors() override { FillColors(); }
    pal::HFONT GetFont(int kind) override { return zelGetFont(kind); }
    RECT GetRectFromKey(DWORD key) override { return GetRect(key); }

    // Rebuilds the whole table, with no gap from index 0 to 52. Fixed colours and those taken from
    // the colour set are mixed, so the indexes must keep their places for callers of GetColor.
    void FillColors() override {
        using pal::RGB;
        // Both adjustments default to zero, so cs(7) asks for the entry unadjusted and cs(7,
        // -0.3f, -0.15f) for a variant of the same entry.
        auto cs = [](int entry, float lumi = 0.0f, float satu = 0.0f) {
            return ColorsetGetColor(entry, lumi, satu, zeldrawing::CGCF_SIMPLE);
        };
        auto gray = [](int g) { return RGB(g, g, g); };
        colors_.clear();
        colors_[0] = 0;
        colors_[1] = RGB(255, 255, 255);
        colors_[2] = RGB(255, 0, 0);
        colors_[3] = RGB(0, 255, 0);
        colors_[4] = RGB(0, 0, 255);
        colors_[5] = RGB(255, 255, 128);
        static constexpr int kGrays[14] = {30, 50, 80, 100, 120, 150, 180, 200, 212, 220, 230, 240, 245, 250};
        // The greys take indexes 6 to 19: the first, 30, lands at 6 and the last, 250, at 19.
        for (int i = 0; i < 14; ++i)
            colors_[6 + i] = gray(kGrays[i]);
        colors_[20] = colors_[21] = cs(7);
        colors_[22] = cs(9);
        colors_[23] = cs(11);
        colors_[24] = colors_[25] = 0;
        colors_[26] = gray(100);
        colors_[27] = colors_[28] = cs(7, -0.3f, -0.15f);
        colors_[29] = cs(18);
        colors_[30] = RGB(255, 255, 255);
        colors_[31] = cs(12);
        colors_[32] = cs(12, 0.1f, -0.01f);
        colors_[33] = cs(12, 0.5f, -0.05f);
        colors_[34] = colors_[35] = cs(12, -0.2f, -0.1f);
        colors_[36] = cs(7, 0.12f, -0.1f);
        colors_[37] = cs(7, 0.1f, 0.05f);
        colors_[38] = cs(10);
        colors_[39] = cs(7, 0.13f, -0.05f);
        colors_[40] = cs(7, -0.3f, -0.15f);
        colors_[41] = cs(15);
        colors_[42] = cs(13);
        colors_[43] = cs(16);
        colors_[44] = cs(14);
        colors_[45] = cs(16, 0.07f, -0.02f);
        colors_[46] = cs(14, 0.1f, -0.02f);
        colors_[47] = cs(10);
        colors_[48] = cs(7, 0.1f, 0.05f);
        colors_[49] = RGB(217, 220, 230);
        colors_[50] = cs(8);
        colors_[51] = cs(15, 0.24f, 0.01f);
        colors_[52] = cs(13, 0.24f, 0.01f);
    }

private:
    // Records are kept under the key with its 16-bit halves exchanged.
    static DWORD Stored(DWORD key) { return (key << 16) | (key >> 16); }
    static bool Locked(const ltd::SupportImageRecord& record) {
        return (record.dwLock & ltd::kLockState) == ltd::kLockState;
    }
    // With the two-image style, state 3 picks image 3 if it is loaded; otherwise image 2 is used,
    // then image 0. A record in state 1 with images 0 and 2 thus shows image 2. Other records
    // leave the choice to CurrentImage.
    static QImage* Current(const ltd::SupportImageRecord& record) {
        if (!(record.dwStyle & ltd::kStyleTwoImages)) return record.CurrentImage();
        if (record.nState == 3 && record.images[3]) return record.images[3].get();
        if (record.images[2]) return record.images[2].get();
        return record.images[0].get();
    }
    ltd::SupportImageRecord* Find(DWORD key) {
        auto it = records_.find(Stored(key));
        return it != records_.end() ? &it->second : nullptr;
    }
    // The style is written only to a new record, so adding a present key again does not change its
    // style.
    ltd::SupportImageRecord* Add(DWORD style, DWORD key) {
        auto [it, inserted] = records_.try_emplace(Stored(key));
        if (!inserted) return nullptr;
        it->second.dwStyle = style;
        return &it->second;
    }

    HINSTANCE module_ = zeldrawing::detail::OwnModule();
    std::map<DWORD, ltd::SupportImageRecord> records_;
    std::map<DWORD, DWORD> data_;
    std::map<int, pal::COLORREF> colors_;
};

}  // namespace

// The caller owns the object and ends its life with delete; the Release method only empties it.
IImageManager* zeldrawing_Images() {
    return std::make_unique<CImageManager>().release();
}

ltd::ISupportImage* zeldrawing_ISupportGdiplus() {
    return std::make_unique<CImageSupport>().release();
}

// --- CVG2Images --------------------------------------------------------------------------

struct CVG2Images::Impl {
    HINSTANCE module = zeldrawing::detail::OwnModule();
    std::map<DWORD, ImageRecord> records;
    std::vector<DWORD> keys;  // one entry per add, in order

    ImageRecord* Find(DWORD key) {
        auto it = records.find(key);
        return it != records.end() ? &it->second : nullptr;
    }
    const ImageRecord* Find(DWORD key) const {
        auto it = records.find(key);
        return it != records.end() ? &it->second : nullptr;
    }
    // The new record, or null when the key is present; the key is listed either way.
    ImageRecord* Add(DWORD key) {
        // The key is listed before the lookup, so adding key 1205 twice leaves two entries here
        // but a single record, and GetSize reports 1.
        keys.push_back(key);
        auto [it, inserted] = records.try_emplace(key);
        return inserted ? &it->second : nullptr;
    }
};

CVG2Images::CVG2Images() : impl_(std::make_unique<Impl>()) {}

// Stands after the definition of Impl because destroying the unique_ptr needs the complete type.
CVG2Images::~CVG2Images() {
    Clear();
}

void CVG2Images::SetInstance(HINSTANCE module) {
    impl_->module = module;
}

int CVG2Images::GetSize() const {
    return static_cast<int>(impl_->records.size());
}

// Packs id and index into one decimal number: id 12 with index 5 gives 1205. GetResID can undo
// this for ids up to 42949671; beyond that the product no longer surely fits in 32 bits.
DWORD CVG2Images::GetKey(int index, UINT id) const {
    // Indexes 0 to 99 keep their own key, so that GetResID gives them back.
    const int slot = ((index % 100) + 100) % 100;
    return id * 100 + static_cast<DWORD>(slot);
}

// The id is part of the key and also the resource of image 0; the other four numbers fill images 1
// to 4.
void CVG2Images::Add(int index, UINT id, UINT png1, UINT png2, UINT png3, UINT png4) {
    if (ImageRecord* record = impl_->Add(GetKey(index, id)))
        LoadPngs(*record, impl_->module, {id, png1, png2, png3, png4});
}

// Here the id only forms the key; the picture comes from the path alone.
void CVG2Images::Add(int index, UINT id, const char* path) {
    if (ImageRecord* record = impl_->Add(GetKey(index, id))) record->images[0] = LoadFile(path);
}

void CVG2Images::Add(int index, UINT id) {
    impl_->Add(GetKey(index, id));
}

// Uses the module passed in, not the one from SetInstance, and leaves that one unchanged.
void CVG2Images::AddIcon(int index, UINT id, HINSTANCE module, const char* type) {
    ImageRecord* record = impl_->Add(GetKey(index, id));
    if (record != nullptr && type != nullptr) record->images[0] = LoadResource(module, type, id);
}

// Records and key list are emptied together, so GetVecKey never returns a key from before the
// call. The module stays set.
void CVG2Images::Clear() {
    for (DWORD key : impl_->keys) {
        if (ImageRecord* record = impl_->Find(key)) record->FreeImages();
    }
    impl_->records.clear();
    impl_->keys.clear();
}

void CVG2Images::ClearRect() {
    for (DWORD key : impl_->keys) {
        if (ImageRecord* record = impl_->Find(key)) record->rcHit = RECT{};
    }
}

QImage* CVG2Images::GetImage(int index, UINT id) {
    ImageRecord* record = impl_->Find(GetKey(index, id));
    return record != nullptr ? record->CurrentImage() : nullptr;
}

// Copies the state of the first item to the second before picking the second's image, and the copy
// persists. A missing first item gives state 0. No guard applies, so a selected second item is
// overwritten too.
QImage* CVG2Images::GetImage(int index, UINT id, int index2, UINT id2) {
    const int state = GetState(index, id);
    ImageRecord* record = impl_->Find(GetKey(index2, id2));
    if (record == nullptr) return nullptr;
    record->nState = state;
    return record->CurrentImage();
}

void CVG2Images::SetState(int index, UINT id, int state, pal::BOOL guard) {
    SetStateFromKey(GetKey(index, id), state, guard);
}

// With guard set, an item in the selected state keeps it, so leaving that state takes a call with
// guard zero. Unknown keys are ignored.
void CVG2Images::SetStateFromKey(DWORD key, int state, pal::BOOL guard) {
    ImageRecord* record = impl_->Find(key);
    if (record == nullptr) return;
    if (guard && record->nState == vg2::selected) return;
    record->nState = state;
}

int CVG2Images::GetState(int index, UINT id) const {
    return GetStateFromKey(GetKey(index, id));
}

int CVG2Images::GetStateFromKey(DWORD key) const {
    const ImageRecord* record = impl_->Find(key);
    return record != nullptr ? record->nState : 0;
}

// Positions follow the order of adds and count repeated keys, so the valid range can be longer
// than GetSize. Outside it the result is 0.
DWORD CVG2Images::GetVecKey(int position) const {
    if (position < 0 || static_cast<std::size_t>(position) >= impl_->keys.size()) return 0;
    return impl_->keys[static_cast<std::size_t>(position)];
}

void CVG2Images::SetRect(int index, UINT id, RECT rc) {
    if (ImageRecord* record = impl_->Find(GetKey(index, id))) record->rcHit = rc;
}

RECT CVG2Images::GetRect(int index, UINT id) const {
    return GetRectFromKey(GetKey(index, id));
}

RECT CVG2Images::GetRectFromKey(DWORD key) const {
    const ImageRecord* record = impl_->Find(key);
    return record != nullptr ? record->rcHit : RECT{};
}

// Keys are tried in the order they were added, so the earliest added item wins where rectangles
// overlap. Zero means no hit.
DWORD CVG2Images::GetIndex(pal::POINT pt) const {
    for (DWORD key : impl_->keys) {
        const ImageRecord* record = impl_->Find(key);
        if (record != nullptr && Contains(record->rcHit, pt)) return key;
    }
    return 0;
}

UINT CVG2Images::GetResID(DWORD key) const {
    return key / 100;
}

// Either output may be null when it is not wanted. Key 1205 gives id 12 and index 5; an item added
// with index 105 also comes back as 5.
void CVG2Images::GetResID(DWORD key, UINT* id, int* index) const {
    if (id != nullptr) *id = key / 100;
    if (index != nullptr) *index = static_cast<int>(key % 100);
}

// Falls back to a plain fill in the given colour when the item or its image is missing. The image
// follows the item's current state.
void CVG2Images::DrawBackGround(pal::CDC* dc, RECT rc, UINT id, int index, pal::COLORREF color) {
    const QImage* image = GetImage(index, id);
    if (image == nullptr || image->isNull()) {
        zeldrawing::detail::Fill(dc, rc, color);
        return;
    }
    // A texture brush: the image tiled from the context's origin.
    pal::CBitmap bitmap;
    bitmap.CreateFromImage(*image);
    pal::CBrush brush;
    brush.CreatePatternBrush(&bitmap);
    dc->FillRect(&rc, &brush);
}

// Only the left and top edges move: {10, 10, 50, 50} with x and y of 4 becomes {6, 6, 50, 50}, so
// the painted area grows.
void CVG2Images::DrawBackGround(pal::CDC* dc, RECT rc, int x, int y, UINT id, int index,
                                pal::COLORREF color) {
    DrawBackGround(dc, RECT{rc.left - x, rc.top - y, rc.right, rc.bottom}, id, index, color);
}
