// "DateTime" and "ImageList", registered with every engine among its built-in types.

#include "vdprte/scripttypes.h"

#include <cstddef>
#include <new>

#include "builtin_types.h"
#include "vdprte/vdprte.h"

namespace vdprte {

// Describes two types to a script engine: a date held by value and a reference-counted list of
// image pointers held by handle. Dates are built in place in memory the engine supplies, and
// scripts reach their fields by offset. A list comes from the factory, and the engine counts it
// through the AddRef and Release wrappers. Scripts are given the list's count here, while adding
// and fetching images stays with native callers.
ImageList* ImageList::Create() {
    return new ImageList;
}

// The count is copied before the delete because the member is gone afterwards. A result of 0 means
// the pointer must not be used again.
int ImageList::Release() {
    const int left = --ref_count_;
    if (left == 0) delete this;
    return left;
}

// Returns the new image's index, so the first Add on an empty list gives 0 and the third gives 2.
int ImageList::Add(void* image) {
    images_.push_back(image);
    return static_cast<int>(images_.size()) - 1;
}

void* ImageList::At(int index) const {
    // The sign is tested before the cast, since -1 as a size_t would be a huge index. With three
    // images, 0 to 2 are valid and 3 gives nullptr.
    return index >= 0 && index < Count() ? images_[static_cast<std::size_t>(index)] : nullptr;
}

namespace detail {

namespace {

// The engine has already allocated the bytes, so placement new only runs the constructor.
void DateTimeConstruct(DateTime* self) {
    new (self) DateTime();
}

// The object comes after the script's arguments, as asCALL_CDECL_OBJLAST passes it. The time
// fields keep what the default constructor gives them.
void DateTimeConstructDate(int year, int month, int day, DateTime* self) {
    new (self) DateTime();
    self->nYear = year;
    self->nMonth = month;
    self->nDay = day;
    self->bValid = true;
}

ImageList* ImageListFactory() {
    return ImageList::Create();
}

void ImageListAddRef(ImageList* self) {
    self->AddRef();
}

void ImageListRelease(ImageList* self) {
    self->Release();
}

int ImageListCount(const ImageList* self) {
    return self->Count();
}

}  // namespace

bool RegisterScriptValueTypes(asIScriptEngine* script) {
    using namespace AngelScript;
    bool ok = true;
    // AngelScript reports errors as negative numbers. One failure makes the final result false,
    // but the remaining registrations are still tried.
    auto check = [&ok](int r) {
        if (r < 0) ok = false;
    };
    // As a POD the engine copies it byte by byte and destroys it without a call, so no assignment
    // or destructor is registered.
    check(
        script->RegisterObjectType("DateTime", sizeof(DateTime), asOBJ_VALUE | asOBJ_POD | asOBJ_APP_CLASS));
    check(script->RegisterObjectBehaviour("DateTime", asBEHAVE_CONSTRUCT, "void f()",
                                          asFUNCTION(DateTimeConstruct), asCALL_CDECL_OBJLAST));
    check(script->RegisterObjectBehaviour("DateTime", asBEHAVE_CONSTRUCT, "void f(int, int, int)",
                                          asFUNCTION(DateTimeConstructDate), asCALL_CDECL_OBJLAST));
    check(script->RegisterObjectProperty("DateTime", "int nYear", offsetof(DateTime, nYear)));
    check(script->RegisterObjectProperty("DateTime", "int nMonth", offsetof(DateTime, nMonth)));
    check(script->RegisterObjectProperty("DateTime", "int nDay", offsetof(DateTime, nDay)));
    check(script->RegisterObjectProperty("DateTime", "int nHour", offsetof(DateTime, nHour)));
    check(script->RegisterObjectProperty("DateTime", "int nMinute", offsetof(DateTime, nMinute)));
    check(script->RegisterObjectProperty("DateTime", "int nSecond", offsetof(DateTime, nSecond)));
    check(script->RegisterObjectProperty("DateTime", "bool bValid", offsetof(DateTime, bValid)));

    // The size is 0 because the factory allocates the object, not the engine.
    check(script->RegisterObjectType("ImageList", 0, asOBJ_REF));
    check(script->RegisterObjectBehaviour("ImageList", asBEHAVE_FACTORY, "ImageList@ f()",
                                          asFUNCTION(ImageListFactory), asCALL_CDECL));
    check(script->RegisterObjectBehaviour("ImageList", asBEHAVE_ADDREF, "void f()",
                                          asFUNCTION(ImageListAddRef), asCALL_CDECL_OBJLAST));
    check(script->RegisterObjectBehaviour("ImageList", asBEHAVE_RELEASE, "void f()",
                                          asFUNCTION(ImageListRelease), asCALL_CDECL_OBJLAST));
    check(script->RegisterObjectMethod("ImageList", "int GetImageCount() const", asFUNCTION(ImageListCount),
                                       asCALL_CDECL_OBJLAST));
    return ok;
}

}  // namespace detail

}  // namespace vdprte
