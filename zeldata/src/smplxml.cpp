// The small XML reader and writer: an element tree read from and written to the subset of XML
// that its own writer produces (elements, attributes in double quotes, element text).

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "internal.h"
#include "pal/paths.h"
#include "pal/text.h"
#include "zeldata/smplxml.h"
#include "zelutil/zellog.h"

namespace zeldata {

namespace {

struct Element;
using ElementList = std::vector<std::unique_ptr<Element>>;

// One node of the tree. It lives behind a unique_ptr, so its address and that of its children list
// stay the same when the list around it grows or shifts; owner, the handle table and the parser's
// level stack rely on that.
struct Element {
    XmlHandle id = 0;
    std::string name;
    std::map<std::string, std::string> attributes;
    bool closed = false;
    std::string text;
    ElementList children;
    // The list that holds this element, set by InsertSorted; RemoveElement needs it to find the
    // element among its siblings.
    ElementList* owner = nullptr;
};

// One tag token cut into its parts.
struct Tag {
    std::string name;
    std::map<std::string, std::string> attributes;
    bool closed = false;
    std::string text;
};

// Problems found while reading; a file with any of them is refused.
struct Damage {
    std::string why;
    // The first reason is kept, since later ones are often just its consequences.
    void Note(const std::string& text) {
        if (why.empty()) why = text;
    }
};

constexpr std::size_t kNone = std::string::npos;

// A text made up wholly of characters from the set becomes empty.
void TrimRightOf(std::string& text, const char* set) {
    const std::size_t end = text.find_last_not_of(set);
    text.erase(end == kNone ? 0 : end + 1);
}

// Whether `rest` (the text after the last '<') is the end tag of `name` as the reader cuts names:
// a '/', the name after any blanks, then only blanks or tabs before the closing '>'.
bool IsEndTagOf(std::string rest, const std::string& name) {
    if (rest.empty() || rest.back() != '>') return false;
    rest.pop_back();
    TrimRightOf(rest, " \t");
    if (rest.empty() || rest.front() != '/') return false;
    const std::size_t begin = rest.find_first_not_of(" \t/");
    // The rest must equal the name in full, so "/ab>" does not end an element "a".
    return begin != kNone && rest.compare(begin, std::string::npos, name) == 0;
}

// Reads one tag token: name, attributes, closed flag and the text after its first '>'.
bool ParseTag(std::string token, Tag& tag, Damage& damage) {
    const std::size_t name_begin = token.find_first_not_of(" /");
    if (name_begin == kNone || token[name_begin] == '>') {
        damage.Note("tag without a name");
        return false;
    }
    // The name runs to the first blank, tab or '>'. A leading '/' was skipped above, so the end
    // tag token "/a" also gets the name "a" and is told apart by its closed flag.
    std::size_t mark = token.find_first_of(" >\t", name_begin);
    tag.name = token.substr(name_begin, mark == kNone ? kNone : mark - name_begin);
    // The first '>' ends the tag even inside quotes. For a x="1>2" the tag part becomes a x="1,
    // which the loop below notes as a missing closing quote.
    if (const std::size_t gt = token.find('>'); gt != kNone) {
        tag.text = token.substr(gt + 1);
        token.resize(gt);
    }
    std::size_t pos = mark == kNone ? token.find_first_not_of(' ') : token.find_first_not_of(' ', mark);
    // Each round takes one name="value" pair and moves on from its closing quote. For b x="1"/ the
    // first round stores x as 1; the second starts at '/', finds no '=' and leaves mark at kNone.
    while (pos != kNone) {
        const std::size_t eq = token.find('=', pos);
        mark = eq;
        if (eq == kNone) break;
        const std::size_t open = token.find('"', eq);
        if (open == kNone) break;
        const std::size_t close = token.find('"', open + 1);
        if (close == kNone) {
            damage.Note("attribute value without its closing quote in <" + tag.name + ">");
            mark = kNone;
            break;
        }
        // emplace leaves an existing entry alone, so the first of two attributes with the same
        // name wins.
        tag.attributes.emplace(token.substr(pos, eq - pos), token.substr(open + 1, close - open - 1));
        mark = close;
        pos = token.find_first_not_of(' ', mark + 1);
    }
    // When the loop ends right after a value, the search for '/' starts at its closing quote, so
    // the slash in x="a/b" does not close the tag. When mark is kNone the whole tag part is
    // searched.
    tag.closed = mark == kNone ? token.find('/') != kNone : token.find('/', mark) != kNone;
    return true;
}

// Puts the element after the elements of the same name (the list is sorted by name).
Element* InsertSorted(ElementList& list, std::unique_ptr<Element> element) {
    const auto at = std::upper_bound(
        list.begin(), list.end(), element->name,
        [](const std::string& name, const std::unique_ptr<Element>& e) { return name < e->name; });
    element->owner = &list;
    return list.insert(at, std::move(element))->get();
}

std::pair<ElementList::iterator, ElementList::iterator> NamedRange(ElementList& list,
                                                                   const std::string& name) {
    // equal_range calls the comparison with the name on either side, so the lambda picks its form
    // by the type of the first argument.
    return std::equal_range(list.begin(), list.end(), name, [](const auto& a, const auto& b) {
        if constexpr (std::is_same_v<std::decay_t<decltype(a)>, std::string>)
            return a < b->name;
        else
            return a->name < b;
    });
}

// Owns the element tree and gives callers numeric handles in place of pointers. Loading or adding
// builds the tree, lookups hand out handles through HandOut, and later calls turn a handle back
// into its element through Known or ListOf. Anything that destroys elements must call Retire on
// them first, or table_ would keep pointers to freed memory.
class CSmplXMLParser final : public ISmplXMLParser {
public:
    CSmplXMLParser() = default;
    ~CSmplXMLParser() override = default;
    CSmplXMLParser(const CSmplXMLParser&) = delete;
    CSmplXMLParser& operator=(const CSmplXMLParser&) = delete;

    pal::HRESULT QueryInterface(const void*, void**) override { return 0; }
    // References are not counted: the first Release deletes the object, however many AddRef calls
    // came before it. The pointer must not be used after that.
    pal::ULONG AddRef() override { return 1; }
    pal::ULONG Release() override {
        delete this;
        return 0;
    }

    bool LoadFile(const char* path) override;
    bool FindChild(XmlHandle parent, const char* name, XmlHandle* out) override;
    bool GetChildren(XmlHandle parent, const char* name, std::vector<XmlHandle>& handles) override;
    bool GetChildCount(XmlHandle parent, const char* name, int* count) override;
    bool GetChildAt(XmlHandle parent, const char* name, int index, XmlHandle* out) override;
    bool GetAttributes(XmlHandle element, TextList& names, TextList& values) override;
    bool GetAttributeCount(XmlHandle element, int* count) override;
    bool GetAttributeAt(XmlHandle element, int index, char* name, int nameSize, char* value,
                        int valueSize) override;
    bool GetText(XmlHandle element, std::string& text) override;
    bool RemoveChildren(XmlHandle element) override;
    bool RemoveElement(XmlHandle element) override;
    bool AddChild(XmlHandle parent, const char* name, XmlHandle* out) override;
    bool AddAttribute(XmlHandle element, const char* name, const char* value) override;
    bool SaveFile(const char* path) override;
    // Null is stored as an empty text. The value is used only when SaveFile writes the
    // declaration.
    void SetVersion(const char* text) override { version_ = text != nullptr ? text : ""; }
    void SetEncoding(const char* text) override { encoding_ = text != nullptr ? text : ""; }
    bool RemoveAttributes(XmlHandle element) override;
    bool LoadText(const char* text) override;
    bool SaveText(char* buffer, int size, int* needed) override;
    bool SetText(XmlHandle element, const char* text) override;

private:
    void Clear();
    // Builds the tree from the document text; notes what makes it a damaged file.
    void Parse(const std::string& text, Damage& damage);
    // Reads a file's bytes as LoadFile does; false for a file that holds no line or is damaged.
    bool ReadBytes(const std::string& bytes, Damage& damage);
    std::unique_ptr<Element> NewElement(std::string name);
    XmlHandle HandOut(Element* element);
    Element* Known(XmlHandle handle) const;
    // The list a parent handle names; null for a retired handle.
    ElementList* ListOf(XmlHandle parent);
    void Retire(Element& element);
    void WriteLines(const ElementList& list, std::string& out, const char* separator) const;

    // Loading a document does not change these two; its own declaration is skipped by Parse.
    std::string version_ = "1.0";
    std::string encoding_ = "UTF-8";
    ElementList top_;
    // Holds just the elements whose handle has been handed out. An element built by Parse is
    // absent until a lookup returns it.
    std::unordered_map<XmlHandle, Element*> table_;
    // Handles whose element is gone. They are remembered so that ListOf can refuse them instead of
    // taking them for the top level.
    std::unordered_set<XmlHandle> retired_;
    std::uint32_t next_id_ = 0;
};

constexpr ZELLOG_TAG ZELLOG_TAG_ZEL_XML{"ZEL_XML", -1, nullptr};

void XmlLog(const char* path, const std::string& why) {
    ZLOG_ERR(ZELLOG_TAG_ZEL_XML, "xml file refused: %s: %s", path, why.c_str());
}

// The file's bytes must be 8-bit text in the system code page (an UTF-8 byte-order mark is
// allowed and skipped by the reader).
bool CheckEncoding(std::string_view bytes, Damage& damage) {
    // The mark is cut from the view here, so offsets in the notes count from the byte after it.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == 0) {
            damage.Note("zero byte at offset " + std::to_string(i) + " (not 8-bit text)");
            return false;
        }
        if (c < 0x80) continue;
        const bool lead = pal::IsCp949LeadByte(c);
        // A lead byte at the very end gets 0 as its trail, which fails the test below, so a text
        // cut in the middle of a character is refused.
        const auto t = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        // None of these ranges contains '<', '>', '/', '=', a quote, a blank or a line break. That
        // is why the reader can search for those bytes one at a time without hitting the second
        // half of a character.
        const bool trail = (t >= 0x41 && t <= 0x5A) || (t >= 0x61 && t <= 0x7A) || (t >= 0x81 && t <= 0xFE);
        if (!lead || !trail) {
            damage.Note("invalid code page 949 text at offset " + std::to_string(i));
            return false;
        }
        // Steps over the trail byte, which must not be tested as a lead byte itself.
        ++i;
    }
    return true;
}

}  // namespace

std::unique_ptr<Element> CSmplXMLParser::NewElement(std::string name) {
    auto element = std::make_unique<Element>();
    // Ids stay within 1 to 0x7FFFFFFF, and after the highest one counting starts again at 1. Zero
    // is never given out because it stands for the top level.
    if (++next_id_ == 0 || next_id_ > 0x7FFFFFFFu) next_id_ = 1;
    element->id = static_cast<XmlHandle>(next_id_);
    element->name = std::move(name);
    return element;
}

// Elements are retired while they still exist, then freed. next_id_ and retired_ are kept, so a
// handle from the previous document fails instead of reaching an element of the next one.
void CSmplXMLParser::Clear() {
    for (auto& element : top_)
        Retire(*element);
    top_.clear();
    table_.clear();
}

// Asking again for the same element gives the same handle.
XmlHandle CSmplXMLParser::HandOut(Element* element) {
    table_[element->id] = element;
    return element->id;
}

Element* CSmplXMLParser::Known(XmlHandle handle) const {
    if (handle == 0) return nullptr;
    const auto it = table_.find(handle);
    return it == table_.end() ? nullptr : it->second;
}

// Zero means the top level, and so does a number that was never handed out. A handle whose element
// was removed gives null, so a caller holding it gets a failure rather than a child added at the
// top.
ElementList* CSmplXMLParser::ListOf(XmlHandle parent) {
    if (parent == 0) return &top_;
    if (Element* element = Known(parent)) return &element->children;
    if (retired_.count(parent) != 0) return nullptr;
    return &top_;
}

void CSmplXMLParser::Retire(Element& element) {
    // An id that was never handed out is not in the table and need not be remembered, but its
    // children are still visited because one of them may have been.
    if (table_.erase(element.id) != 0) retired_.insert(element.id);
    for (auto& child : element.children)
        Retire(*child);
}

void CSmplXMLParser::Parse(const std::string& text, Damage& damage) {
    // Cut into tag tokens.
    std::vector<Tag> tags;
    std::size_t last = 0;
    bool first = true;
    for (;;) {
        // After the first round the search starts behind the last '<' and skips blanks, so "< a"
        // is read like "<a".
        const std::size_t start =
            first ? text.find_first_not_of('<') : text.find_first_not_of("< ", last + 1);
        if (start == kNone) break;
        const std::size_t next = text.find('<', start + 1);
        // A token needs a following '<' to end it, so the last tag never becomes one. In <a><b
        // x="1"/></a> the tokens are a and b, and "/a>" is left for the check at the end.
        if (next == kNone) break;
        last = next;
        // Start is 0 only when the text does not begin with '<'. What stands before the first tag,
        // such as a byte-order mark, is dropped.
        const bool drop = first && start == 0;
        first = false;
        if (drop) continue;
        std::string token = text.substr(start, next - start);
        // The '>' has to go before ParseTag sees an end tag. With "/b>" the name would stop at '>'
        // and the search for '/' would begin there, missing the slash in front, so the tag would
        // count as open.
        TrimRightOf(token, " >");
        Tag tag;
        if (ParseTag(std::move(token), tag, damage)) tags.push_back(std::move(tag));
    }

    // Build the tree; a level ends at a closed tag of its parent's name.
    struct Level {
        ElementList* list;
        std::string parent;
    };
    // The bottom level is the top list with an empty parent name; the stack never becomes empty.
    std::vector<Level> levels{{&top_, std::string()}};
    for (Tag& tag : tags) {
        if (tag.name == "?xml") continue;
        // The size test protects the bottom level, which has no element to end.
        if (tag.closed && tag.name == levels.back().parent && levels.size() > 1) {
            levels.pop_back();
            continue;
        }
        auto element = NewElement(std::move(tag.name));
        element->attributes = std::move(tag.attributes);
        element->closed = tag.closed;
        element->text = std::move(tag.text);
        Element* placed = InsertSorted(*levels.back().list, std::move(element));
        // The name was moved into the element, so it is read from there. An open tag makes its
        // children the target for the tags that follow, until its end tag pops the level.
        if (!placed->closed) levels.push_back({&placed->children, placed->name});
    }

    // The text after the last '<' is the end tag of the outermost element, never a token: a
    // complete document leaves exactly that element open and ends with its end tag.
    const std::size_t lt = text.rfind('<');
    std::string rest = lt == kNone ? std::string() : text.substr(lt + 1);
    // Two levels mean that just the outermost element is open, as expected after a complete
    // document. More levels mean that an inner end tag is missing. One level means that nothing is
    // open, as with a text holding only the declaration, and then a final '>' is enough.
    if (levels.size() == 2) {
        if (!IsEndTagOf(rest, levels.back().parent))
            damage.Note("document ends without the end tag of <" + levels.back().parent + ">");
    } else if (levels.size() > 2) {
        damage.Note("element <" + levels.back().parent + "> is not closed (truncated document)");
    } else if (rest.empty() || rest.back() != '>') {
        damage.Note("document ends inside a tag (truncated document)");
    }
}

// Damage is ignored and the result is always true, so a broken text leaves whatever could be read
// from it. Null gives an empty tree.
bool CSmplXMLParser::LoadText(const char* text) {
    Clear();
    Damage ignored;
    Parse(text != nullptr ? text : "", ignored);
    return true;
}

bool CSmplXMLParser::ReadBytes(const std::string& bytes, Damage& damage) {
    // LoadFile tests the size before it reads; this test also covers the text that SaveFile passes
    // in.
    if (bytes.size() > kMaxFileBytes) {
        damage.Note("file of " + std::to_string(bytes.size()) + " bytes");
        return false;
    }
    if (!CheckEncoding(bytes, damage)) return false;
    // Lines cut at CR and LF, trimmed at both ends and joined without a separator.
    std::string joined;
    bool any_line = false;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t start = bytes.find_first_not_of("\r\n", pos);
        if (start == kNone) break;
        std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == kNone) end = bytes.size();
        // Line breaks disappear altogether: "one" and "two" on two lines become "onetwo", and an
        // attribute starting a new line would join the word before it. The line breaks that
        // SaveFile puts between tags vanish the same way.
        std::string line = bytes.substr(start, end - start);
        detail::TrimBoth(line);
        joined += line;
        any_line = true;
        pos = end;
    }
    // Fails without noting a reason, which is why the callers look at damage.why before logging.
    if (!any_line) return false;
    Parse(joined, damage);
    return damage.why.empty();
}

bool CSmplXMLParser::LoadFile(const char* path) {
    // Runs before the first possible failure, so a failed load leaves an empty tree and the old
    // handles retired.
    Clear();
    if (path == nullptr) return false;
    std::ifstream in(pal::ResolvePath(path), std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size < 0) return false;
    if (static_cast<std::uint64_t>(size) > kMaxFileBytes) {
        XmlLog(path, "file of " + std::to_string(size) + " bytes");
        return false;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
    Damage damage;
    if (!ReadBytes(bytes, damage)) {
        if (!damage.why.empty()) XmlLog(path, damage.why);
        // Parse may have built part of the tree before the damage was noted; none of it may
        // remain.
        Clear();
        return false;
    }
    return true;
}

// Returns the first element of that name in order of arrival, and fails when there is none.
bool CSmplXMLParser::FindChild(XmlHandle parent, const char* name, XmlHandle* out) {
    ElementList* list = ListOf(parent);
    if (list == nullptr || name == nullptr) return false;
    const auto [begin, end] = NamedRange(*list, name);
    if (begin == end) return false;
    const XmlHandle handle = HandOut(begin->get());
    if (out != nullptr) *out = handle;
    return true;
}

// No match is still a success with an empty list; false means a null name or a retired parent. The
// list is cleared in both cases.
bool CSmplXMLParser::GetChildren(XmlHandle parent, const char* name, std::vector<XmlHandle>& handles) {
    handles.clear();
    ElementList* list = ListOf(parent);
    if (list == nullptr || name == nullptr) return false;
    const auto [begin, end] = NamedRange(*list, name);
    for (auto it = begin; it != end; ++it)
        handles.push_back(HandOut(it->get()));
    return true;
}

bool CSmplXMLParser::GetChildCount(XmlHandle parent, const char* name, int* count) {
    ElementList* list = ListOf(parent);
    if (list == nullptr || name == nullptr) return false;
    const auto [begin, end] = NamedRange(*list, name);
    if (count != nullptr) *count = static_cast<int>(end - begin);
    return true;
}

// The index counts only children of the given name, from 0, in the order GetChildren lists them.
bool CSmplXMLParser::GetChildAt(XmlHandle parent, const char* name, int index, XmlHandle* out) {
    ElementList* list = ListOf(parent);
    if (list == nullptr || name == nullptr) return false;
    const auto [begin, end] = NamedRange(*list, name);
    if (index < 0 || index >= end - begin) return false;
    const XmlHandle handle = HandOut((begin + index)->get());
    if (out != nullptr) *out = handle;
    return true;
}

// Attributes come in the order of their names, the same order that GetAttributeAt counts in. An
// unknown handle leaves both lists as they were.
bool CSmplXMLParser::GetAttributes(XmlHandle handle, TextList& names, TextList& values) {
    Element* element = Known(handle);
    if (element == nullptr) return false;
    names.clear();
    values.clear();
    for (const auto& [name, value] : element->attributes) {
        names.push_back(name);
        values.push_back(value);
    }
    return true;
}

bool CSmplXMLParser::GetAttributeCount(XmlHandle handle, int* count) {
    Element* element = Known(handle);
    if (element == nullptr) return false;
    if (count != nullptr) *count = static_cast<int>(element->attributes.size());
    return true;
}

bool CSmplXMLParser::GetAttributeAt(XmlHandle handle, int index, char* name, int nameSize, char* value,
                                    int valueSize) {
    Element* element = Known(handle);
    if (element == nullptr || index < 0 || static_cast<std::size_t>(index) >= element->attributes.size())
        return false;
    const auto it = std::next(element->attributes.begin(), index);
    const auto fits = [](const std::string& text, const char* buffer, int size) {
        // The size must leave room for the ending zero: "abc" needs a buffer of 4.
        return buffer != nullptr && size > 0 && text.size() < static_cast<std::size_t>(size);
    };
    // Both texts are tested before either is copied, so a failure leaves both buffers untouched.
    if (!fits(it->first, name, nameSize) || !fits(it->second, value, valueSize)) return false;
    std::memcpy(name, it->first.c_str(), it->first.size() + 1);
    std::memcpy(value, it->second.c_str(), it->second.size() + 1);
    return true;
}

bool CSmplXMLParser::GetText(XmlHandle handle, std::string& text) {
    Element* element = Known(handle);
    if (element == nullptr) return false;
    text = element->text;
    return true;
}

bool CSmplXMLParser::SetText(XmlHandle handle, const char* text) {
    Element* element = Known(handle);
    if (element == nullptr) return false;
    element->text = text != nullptr ? text : "";
    return true;
}

bool CSmplXMLParser::RemoveChildren(XmlHandle handle) {
    Element* element = Known(handle);
    if (element == nullptr) return false;
    // Retiring comes before clear, which frees the children. The handle of the element itself
    // stays valid.
    for (auto& child : element->children)
        Retire(*child);
    element->children.clear();
    return true;
}

bool CSmplXMLParser::RemoveElement(XmlHandle handle) {
    Element* element = Known(handle);
    if (element == nullptr) return false;
    ElementList& list = *element->owner;
    const auto it = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.get() == element; });
    // Must come before erase, since it still reads the element and its children. It does not alter
    // the list, so the iterator stays valid.
    Retire(*element);
    if (it != list.end()) list.erase(it);
    return true;
}

bool CSmplXMLParser::AddChild(XmlHandle parent, const char* name, XmlHandle* out) {
    ElementList* list = ListOf(parent);
    if (list == nullptr || name == nullptr) return false;
    // The name is not checked, and a second child of the same name is placed after the first. The
    // new element is not closed, so it is written with a separate end tag even when empty.
    Element* element = InsertSorted(*list, NewElement(name));
    const XmlHandle handle = HandOut(element);
    if (out != nullptr) *out = handle;
    return true;
}

bool CSmplXMLParser::AddAttribute(XmlHandle handle, const char* name, const char* value) {
    Element* element = Known(handle);
    if (element == nullptr || name == nullptr) return false;
    // An attribute that already exists keeps its old value, and the call still returns true. To
    // change one, the attributes have to be removed first.
    element->attributes.emplace(name, value != nullptr ? value : "");
    return true;
}

bool CSmplXMLParser::RemoveAttributes(XmlHandle handle) {
    Element* element = Known(handle);
    if (element == nullptr) return false;
    element->attributes.clear();
    return true;
}

// Writes depth first, with an element's text ahead of its children. Names, values and text go out
// exactly as stored, without escaping, to match a reader that decodes nothing. With a line break
// as separator, an element a with x=1 and text hi gives <a x="1" >, hi and </a> on three lines.
void CSmplXMLParser::WriteLines(const ElementList& list, std::string& out, const char* separator) const {
    for (const auto& element : list) {
        std::string head = "<" + element->name;
        if (!element->attributes.empty()) {
            head += ' ';
            for (const auto& [name, value] : element->attributes)
                head += name + "=\"" + value + "\" ";
        }
        // A closed element ends here; neither its text nor its children are written.
        if (element->closed) {
            out += head + "/>" + separator;
            continue;
        }
        out += head + ">" + separator;
        if (!element->text.empty()) out += element->text + separator;
        WriteLines(element->children, out, separator);
        out += "</" + element->name + ">" + separator;
    }
}

bool CSmplXMLParser::SaveFile(const char* path) {
    if (path == nullptr || *path == '\0') return false;
    std::string out = "<?xml version=\"" + version_ + "\" encoding=\"" + encoding_ + "\" ?>\n";
    WriteLines(top_, out, "\n");
    // What the reader would refuse is not written: a file this writer made must load again, or
    // every set kept in it would be lost at the next load.
    CSmplXMLParser check;
    Damage damage;
    // An attribute value holding '>' is one case caught here: the text fails to read back, and the
    // existing file is left as it was.
    if (!check.ReadBytes(out, damage) && !damage.why.empty()) {
        ZLOG_ERR(ZELLOG_TAG_ZEL_XML, "xml file not written: %s: %s", path, damage.why.c_str());
        return false;
    }
    return detail::WriteFileAtomic(pal::ResolvePath(path), out);
}

// The text has no declaration and no line breaks, and it is not read back as in SaveFile. needed
// includes the ending zero and is set even when the call fails, so a first call with a null buffer
// returns false but tells the size. For <a></a> it is 8, and a buffer of 7 is refused.
bool CSmplXMLParser::SaveText(char* buffer, int size, int* needed) {
    std::string out;
    WriteLines(top_, out, "");
    if (needed != nullptr) *needed = static_cast<int>(out.size() + 1);
    if (buffer == nullptr || size < 0 || out.size() >= static_cast<std::size_t>(size)) return false;
    std::memcpy(buffer, out.c_str(), out.size() + 1);
    return true;
}

// Every call makes a new parser with an empty tree. The caller owns it and ends its life with a
// single Release.
ISmplXMLParser* zelGetISmplXMLParser() {
    return new CSmplXMLParser;
}

}  // namespace zeldata
