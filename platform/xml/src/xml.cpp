// XML documents over byte streams, on Qt's stream reader and writer.

#include "pal/xml/xml.h"

#include <QBuffer>
#include <QByteArray>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace pal::xml {

// Folds only A to Z, so the result does not depend on the locale, and bytes of UTF-8 letters
// outside ASCII must match exactly. "Name" equals "NAME", while "É" and "é" differ.
bool EqualsKeyword(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

struct Reader::Impl {
    QByteArray bytes;
    QXmlStreamReader reader;
    // Sticky result of Read: once it is not S_OK, Read returns it without touching the parser,
    // until SetInput succeeds and resets it.
    HRESULT failed = S_OK;
    // Copies of the current node's strings, held here because LocalName and Value return
    // references; the next Read that reaches the parser overwrites them.
    std::string name;
    std::string value;
};

Reader::Reader() : impl_(std::make_unique<Impl>()) {}
Reader::~Reader() = default;

HRESULT Reader::SetInput(IStream* stream) {
    if (stream == nullptr) return E_POINTER;
    impl_->bytes.clear();
    char chunk[8192];
    for (;;) {
        ULONG got = 0;
        const HRESULT hr = stream->Read(chunk, sizeof chunk, &got);
        if (hr < 0) return hr;
        // Only a read of zero bytes ends the input; a short chunk just means another round.
        if (got == 0) break;
        impl_->bytes.append(chunk, static_cast<qsizetype>(got));
    }
    // Drops the previous document and its parser state first, since addData would otherwise append
    // the new bytes to the old ones.
    impl_->reader.clear();
    impl_->reader.addData(impl_->bytes);
    impl_->failed = S_OK;
    return S_OK;
}

HRESULT Reader::Read(NodeType* type) {
    if (type == nullptr) return E_POINTER;
    *type = NodeType::None;
    Impl& d = *impl_;
    if (d.failed != S_OK) return d.failed;
    // Cleared for each node, so that one without a name or a value does not show its
    // predecessor's.
    d.name.clear();
    d.value.clear();
    const QXmlStreamReader::TokenType token = d.reader.readNext();
    switch (token) {
        case QXmlStreamReader::StartDocument:
            // A document without a declaration starts with its first node.
            if (d.reader.documentVersion().isEmpty()) return Read(type);
            *type = NodeType::XmlDeclaration;
            break;
        case QXmlStreamReader::EndDocument:
            // The end is not stored as a failure, unlike the cases below that set `failed`.
            return S_FALSE;
        case QXmlStreamReader::StartElement:
            *type = NodeType::Element;
            d.name = d.reader.name().toString().toStdString();
            break;
        case QXmlStreamReader::EndElement:
            *type = NodeType::EndElement;
            d.name = d.reader.name().toString().toStdString();
            break;
        // CDATA is asked first, so a section holding nothing but blanks still counts as CData and
        // not as Whitespace.
        case QXmlStreamReader::Characters:
            *type = d.reader.isCDATA()        ? NodeType::CData
                    : d.reader.isWhitespace() ? NodeType::Whitespace
                                              : NodeType::Text;
            d.value = d.reader.text().toString().toStdString();
            break;
        case QXmlStreamReader::Comment:
            *type = NodeType::Comment;
            d.value = d.reader.text().toString().toStdString();
            break;
        case QXmlStreamReader::ProcessingInstruction:
            *type = NodeType::ProcessingInstruction;
            // An instruction gives its target as the name and the rest as the value.
            d.name = d.reader.processingInstructionTarget().toString().toStdString();
            d.value = d.reader.processingInstructionData().toString().toStdString();
            break;
        case QXmlStreamReader::DTD:
            d.failed = XML_E_DTDPROHIBITED;
            return d.failed;
        case QXmlStreamReader::EntityReference:
            *type = NodeType::Text;
            d.value = d.reader.text().toString().toStdString();
            break;
        case QXmlStreamReader::Invalid:
        case QXmlStreamReader::NoToken:
        default:
            // Premature end of a document that was given whole is a malformed one as well.
            d.failed = XML_E_INVALID;
            return d.failed;
    }
    return S_OK;
}

const std::string& Reader::LocalName() const {
    return impl_->name;
}

const std::string& Reader::Value() const {
    return impl_->value;
}

// Names are compared without their prefix, so of a:id and b:ID the first in document order wins.
// On a miss `value` keeps what it held; a null `value` just tests for presence.
bool Reader::Attribute(std::string_view name, std::string* value) const {
    const QXmlStreamAttributes attributes = impl_->reader.attributes();
    for (const QXmlStreamAttribute& attribute : attributes) {
        if (EqualsKeyword(attribute.name().toString().toStdString(), name)) {
            if (value != nullptr) *value = attribute.value().toString().toStdString();
            return true;
        }
    }
    return false;
}

// The order of members matters: the buffer points at `bytes` and the writer at the buffer, so each
// must be built after, and destroyed before, what it uses.
struct Writer::Impl {
    QByteArray bytes;
    QBuffer device{&bytes};
    QXmlStreamWriter writer;
    Impl() {
        device.open(QIODevice::WriteOnly);
        writer.setDevice(&device);
        // No indentation is added; the layout comes from the whitespace nodes that are copied.
        writer.setAutoFormatting(false);
    }
};

Writer::Writer() : impl_(std::make_unique<Impl>()) {}
Writer::~Writer() = default;

// Takes the token from the Qt reader itself and not from the name and value strings, which lack
// prefixes and attributes. The reader must therefore still stand on the node to be copied.
void Writer::CopyNode(const Reader& reader) {
    impl_->writer.writeCurrentToken(reader.impl_->reader);
}

void Writer::WriteRaw(std::string_view text) {
    // Empty characters close an open start tag; the bytes then follow in order.
    impl_->writer.writeCharacters(QString());
    // Goes past the XML writer, so nothing is escaped: the caller supplies finished markup.
    impl_->device.write(text.data(), static_cast<qint64>(text.size()));
}

HRESULT Writer::Flush(IStream* stream) {
    if (stream == nullptr) return E_POINTER;
    impl_->writer.writeCharacters(QString());
    std::string out;
    out.reserve(static_cast<std::size_t>(impl_->bytes.size()) + 64);
    char previous = 0;
    for (const char c : impl_->bytes) {
        // A "\r" is added only where none precedes, so "a\nb\r\nc" becomes "a\r\nb\r\nc" and
        // existing pairs are not doubled.
        if (c == '\n' && previous != '\r') out.push_back('\r');
        out.push_back(c);
        previous = c;
    }
    ULONG written = 0;
    const HRESULT hr = stream->Write(out.data(), static_cast<ULONG>(out.size()), &written);
    // On failure the built bytes stay, so a later Flush sends them again.
    if (hr < 0) return hr;
    impl_->bytes.clear();
    // Clearing the array does not move the buffer's position; without the seek the next write
    // would land at the old offset.
    impl_->device.seek(0);
    return S_OK;
}

}  // namespace pal::xml
