#pragma once

// zeldata's small XML reader and writer: a document is read into an element tree that callers
// walk and change through element handles, and written back one element per line.
//
// Element handles are 32-bit numbers from a table kept by the document; handle 0 is the
// document itself (its top-level list). A handle is known once an operation has handed it out;
// removing its element (or an ancestor) retires it, and every operation refuses a retired
// handle. Texts are CP949 bytes; nothing is escaped.

#include <cstdint>
#include <string>
#include <vector>

#include "pal/types.h"
#include "qb/export.h"
#include "zeldata/userdata.h"

namespace zeldata {

using XmlHandle = std::int32_t;

class ISmplXMLParser {
public:
    // Answers 0 and leaves `out` alone: the object offers no other interface.
    virtual pal::HRESULT QueryInterface(const void* iid, void** out) = 0;
    // There is no reference count: AddRef answers 1, Release destroys the object at once.
    virtual pal::ULONG AddRef() = 0;
    virtual pal::ULONG Release() = 0;
    virtual ~ISmplXMLParser() = default;

    // false when the file cannot be read, holds no line, or is damaged (see LoadText).
    virtual bool LoadFile(const char* path) = 0;
    // Parent handles: 0 or a handle never handed out mean the top-level list; a retired handle
    // makes the call fail.
    virtual bool FindChild(XmlHandle parent, const char* name, XmlHandle* out) = 0;
    virtual bool GetChildren(XmlHandle parent, const char* name, std::vector<XmlHandle>& handles) = 0;
    virtual bool GetChildCount(XmlHandle parent, const char* name, int* count) = 0;
    // false when `index` is not below the count of children of that name.
    virtual bool GetChildAt(XmlHandle parent, const char* name, int index, XmlHandle* out) = 0;
    // Element handles: 0, unknown and retired handles make the call fail.
    virtual bool GetAttributes(XmlHandle element, TextList& names, TextList& values) = 0;
    virtual bool GetAttributeCount(XmlHandle element, int* count) = 0;
    // Copies name and value with their zero; false when a buffer (size in bytes) is too small.
    virtual bool GetAttributeAt(XmlHandle element, int index, char* name, int nameSize, char* value,
                                int valueSize) = 0;
    virtual bool GetText(XmlHandle element, std::string& text) = 0;
    virtual bool RemoveChildren(XmlHandle element) = 0;
    virtual bool RemoveElement(XmlHandle element) = 0;
    virtual bool AddChild(XmlHandle parent, const char* name, XmlHandle* out) = 0;
    // An attribute that exists keeps its value; the call still answers true.
    virtual bool AddAttribute(XmlHandle element, const char* name, const char* value) = 0;
    // Written through a temporary file and a rename; false when it cannot be written.
    virtual bool SaveFile(const char* path) = 0;
    virtual void SetVersion(const char* text) = 0;
    virtual void SetEncoding(const char* text) = 0;
    virtual bool RemoveAttributes(XmlHandle element) = 0;
    virtual bool LoadText(const char* text) = 0;
    // Stores the text length + 1 in `needed`; false (nothing copied) when it does not fit.
    virtual bool SaveText(char* buffer, int size, int* needed) = 0;
    virtual bool SetText(XmlHandle element, const char* text) = 0;
};

// A new, empty document (version "1.0", encoding "UTF-8"), owned by the caller.
QB_EXPORT ISmplXMLParser* zelGetISmplXMLParser();

}  // namespace zeldata
