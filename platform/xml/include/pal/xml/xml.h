#pragma once

// XML documents over byte streams: a pull reader that hands out one node at a time and a writer
// that copies the reader's nodes and writes text of its own. Names and values are UTF-8.
//
// The reader takes the whole input when it is given and refuses a document type: documents of
// the system never carry one. An empty element reads as its start followed by its end. Line
// ends inside the document read as "\n"; the writer puts "\r\n" for every line end it writes.

#include <memory>
#include <string>
#include <string_view>

#include "pal/com/stream.h"
#include "qb/export.h"

namespace pal::xml {

// The document is not well formed.
inline constexpr HRESULT XML_E_INVALID = static_cast<HRESULT>(0xC00CEE2Du);
// The document has a document type.
inline constexpr HRESULT XML_E_DTDPROHIBITED = static_cast<HRESULT>(0xC00CEE3Bu);

enum class NodeType {
    None,
    XmlDeclaration,
    Element,
    EndElement,
    Text,
    CData,
    Whitespace,
    Comment,
    ProcessingInstruction,
    DocumentType,
};

class Writer;

class QB_EXPORT Reader {
public:
    Reader();
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Reads the stream from its position to its end as the document.
    HRESULT SetInput(IStream* stream);
    // The next node: S_OK with its type, S_FALSE at the end of the document, or the failure
    // (a document type, a malformed document); after a failure every call fails alike.
    HRESULT Read(NodeType* type);
    // Of the current node: the local name of an element, the text of a text node or a comment.
    const std::string& LocalName() const;
    const std::string& Value() const;
    // The attribute of that local name, without regard to case; false when there is none.
    bool Attribute(std::string_view name, std::string* value) const;

private:
    friend class Writer;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

class QB_EXPORT Writer {
public:
    Writer();
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Writes the reader's current node as it was read (an element's start tag with its
    // attributes and namespaces).
    void CopyNode(const Reader& reader);
    // Writes `text` as it is, closing a start tag that is still open.
    void WriteRaw(std::string_view text);
    // Writes what was built into the stream, line ends as "\r\n".
    HRESULT Flush(IStream* stream);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Compares two keywords without regard to ASCII case.
QB_EXPORT bool EqualsKeyword(std::string_view a, std::string_view b);

}  // namespace pal::xml
