// The composite screen's layout file and its user-data file.

#include "layout.h"

#include <cstdio>
#include <cstdlib>

#include "pal/com/unknown.h"
#include "pal/text.h"
#include "pal/xml/xml.h"
#include "zelutil/filestream.h"

namespace zelcomposite {

namespace {

using pal::xml::EqualsKeyword;
using pal::xml::NodeType;
using StreamPtr = pal::com::ComPtr<pal::IStream>;

// Turns the XML layout of one composite screen into a flat list of linked nodes, and reads and
// rewrites the file that holds the screens' user texts. Loading runs one reader forward in fixed
// steps: root element, screen element of the wanted number, then its content. The attributes of a
// node must be taken before the next Read moves on. The node list owns the nodes, and the links
// between them are plain pointers. Saving copies the old file node by node into a writer, puts a
// fresh block in place of the screen's old element and then swaps the files by renaming.
constexpr char kUserDataTemplate[] =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<!--\r\n"
    "  Texts that the scripts of composite screens keep between sessions, by screen number.\r\n"
    "-->\r\n"
    "<zelcomposite xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xsi:noNamespaceSchemaLocation=\"zelcomposite.xsd\" version=\"1\">\r\n"
    "</zelcomposite>\r\n";

// Attach takes over the reference that Open hands out without adding one, so the smart pointer's
// release is the one that closes the stream.
pal::HRESULT OpenForReading(const std::string& path, StreamPtr* out) {
    pal::IStream* stream = nullptr;
    const pal::HRESULT hr =
        zelutil::CFileStream::Open(path, zelutil::CFileStream::Mode::ReadExisting, &stream);
    *out = StreamPtr::Attach(stream);
    return hr;
}

std::string AttributeText(const pal::xml::Reader& reader, const char* name) {
    std::string value;
    reader.Attribute(name, &value);
    return value;
}

// A missing attribute reads as empty text and so as 0: a "screen" element without "no" matches
// screen 0.
int AttributeNumber(const pal::xml::Reader& reader, const char* name) {
    return LeadingNumber(AttributeText(reader, name));
}

// Advances to the root element; S_OK there, 1 when the document has none, or the failure.
pal::HRESULT FindRoot(pal::xml::Reader& reader) {
    for (;;) {
        NodeType type{};
        const pal::HRESULT hr = reader.Read(&type);
        if (hr < 0) return hr;
        // The end of the document is not a negative result, so callers have to compare with S_OK;
        // a test for hr < 0 alone would go on without a root.
        if (hr == pal::S_FALSE) return 1;
        if (type == NodeType::Element && EqualsKeyword(reader.LocalName(), "zelcomposite")) return pal::S_OK;
    }
}

// Advances to the first "screen" element of that number; S_OK there, 1 when none.
pal::HRESULT FindScreen(pal::xml::Reader& reader, int screen) {
    for (;;) {
        NodeType type{};
        const pal::HRESULT hr = reader.Read(&type);
        if (hr < 0) return hr;
        if (hr == pal::S_FALSE) return 1;
        // The numbers are compared, not the texts, so no="0012" matches screen 12. The reader
        // stays on the start of the element, where its attributes can still be read.
        if (type == NodeType::Element && EqualsKeyword(reader.LocalName(), "screen") &&
            AttributeNumber(reader, "no") == screen)
            return pal::S_OK;
    }
}

// An absent attribute leaves the option at its default. A present one with an unknown word still
// sets it: ontabchange="x" gives 1, trmessageui="x" gives 0 and spvisible="1" gives false.
void ReadOptions(const pal::xml::Reader& reader, ScreenOptions* options) {
    std::string value;
    if (reader.Attribute("ontrclose", &value)) options->on_tr_close = EqualsKeyword(value, "screen") ? 1 : 0;
    if (reader.Attribute("ontabchange", &value)) options->tab_change = EqualsKeyword(value, "link") ? 0 : 1;
    if (reader.Attribute("persistcmpuserdata", &value))
        options->persist_user_data = EqualsKeyword(value, "true");
    if (reader.Attribute("resizetobasic", &value)) options->resize_to_basic = EqualsKeyword(value, "true");
    if (reader.Attribute("spvisible", &value)) options->sp_visible = EqualsKeyword(value, "true");
    if (reader.Attribute("trmessageui", &value)) {
        options->message_ui = EqualsKeyword(value, "msgbar")         ? 1
                              : EqualsKeyword(value, "msgbox")       ? 2
                              : EqualsKeyword(value, "msgbaralways") ? 3
                                                                     : 0;
    }
}

// The nodes of the "layout" element that follows the reader's position.
pal::HRESULT ReadLayoutNodes(pal::xml::Reader& reader, LayoutNodes* nodes) {
    // `parent` is the tab now open, `last_sibling` the node before the next one on the same level,
    // `last_tr` the latest tr on whatever level. For a tab holding tr 1 and tr 2, followed by tr
    // 3, the list is tab, 1, 2, 3; the tab has child_count 2 and first_child 1, 1 links to 2, and
    // the tab's `next` is 3.
    bool in_layout = false;
    SLAYOUTNODE* parent = nullptr;
    SLAYOUTNODE* last_sibling = nullptr;
    STRNODE* last_tr = nullptr;
    for (;;) {
        NodeType type{};
        const pal::HRESULT hr = reader.Read(&type);
        if (hr < 0) return hr;
        // Running out of input is success here: without a "layout" element the list just gets no
        // nodes.
        if (hr == pal::S_FALSE) return pal::S_OK;
        const std::string& name = reader.LocalName();
        if (type == NodeType::Element) {
            if (!in_layout) {
                in_layout = EqualsKeyword(name, "layout");
                continue;
            }
            if (EqualsKeyword(name, "tab")) {
                // A tab is not entered in its parent's children nor in its previous sibling's
                // link: only a tab that comes first in the layout is reached from the first node.
                auto tab = std::make_unique<STABNODE>();
                tab->active = AttributeNumber(reader, "active");
                tab->parent = parent;
                tab->prev = last_sibling;
                // The raw pointer stays valid after the move into the list, because the vector
                // moves only the unique_ptr and not the node on the heap.
                parent = tab.get();
                last_sibling = nullptr;
                nodes->push_back(std::move(tab));
            } else if (EqualsKeyword(name, "tr")) {
                auto tr = std::make_unique<STRNODE>();
                tr->number = AttributeNumber(reader, "no");
                tr->parent = parent;
                tr->prev = last_sibling;
                if (parent != nullptr) {
                    ++parent->child_count;
                    if (parent->first_child == nullptr) parent->first_child = tr.get();
                }
                if (last_sibling != nullptr) last_sibling->next = tr.get();
                // A missing name is an empty one: the caption then falls back to the long name.
                tr->aliases.emplace_back(tr->number, pal::ToCp949(AttributeText(reader, "name")));
                last_sibling = tr.get();
                last_tr = tr.get();
                nodes->push_back(std::move(tr));
            } else if (EqualsKeyword(name, "alias")) {
                // An alias goes to the latest tr, even if that element has already ended; one that
                // comes before the first tr is dropped.
                if (last_tr != nullptr)
                    last_tr->aliases.emplace_back(AttributeNumber(reader, "no"),
                                                  pal::ToCp949(AttributeText(reader, "name")));
            }
        } else if (type == NodeType::EndElement && in_layout) {
            if (EqualsKeyword(name, "tab") && parent != nullptr) {
                // The closed tab becomes the previous sibling of what follows it, and the level
                // above is current again.
                last_sibling = parent;
                parent = parent->parent;
            } else if (EqualsKeyword(name, "layout")) {
                return pal::S_OK;
            }
        }
    }
}

// Writes the texts in ascending id order, as the map keeps them. The block ends without a line
// break; the caller adds it.
void AppendScreenBlock(std::string* out, int screen, const UserDataMap& user_data) {
    char head[64];
    // Screen 12 is written as "0012", which LeadingNumber reads back as 12.
    std::snprintf(head, sizeof head, "<screen no=\"%04d\">\r\n  <userdata>\r\n", screen);
    out->append(head);
    for (const auto& [id, text] : user_data) {
        char open[48];
        std::snprintf(open, sizeof open, "    <ud id=\"%d\"><![CDATA[", id);
        out->append(open);
        // "]]>" inside the text ends one section and starts the next between "]]" and ">".
        const std::string utf8 = pal::FromCp949(text);
        // For "a]]>b" the match is at 1: "a]]" is written, then the end and new start of a
        // section, then ">b". The search goes on behind the "]]" already written, so no byte is
        // lost or doubled.
        std::size_t from = 0;
        for (std::size_t at = utf8.find("]]>"); at != std::string::npos; at = utf8.find("]]>", from)) {
            out->append(utf8, from, at + 2 - from);
            out->append("]]><![CDATA[");
            from = at + 2;
        }
        out->append(utf8, from, std::string::npos);
        out->append("]]></ud>\r\n");
    }
    out->append("  </userdata>\r\n</screen>");
}

pal::HRESULT WriteAll(pal::IStream* stream, std::string_view bytes) {
    pal::ULONG written = 0;
    return stream->Write(bytes.data(), static_cast<pal::ULONG>(bytes.size()), &written);
}

// Copies the element whose start the reader is on, to its end.
pal::HRESULT CopyElement(pal::xml::Reader& reader, pal::xml::Writer& writer) {
    writer.CopyNode(reader);
    // Depth starts at 1 for the start tag already read and reaches 0 at its own end tag. This
    // needs an end node for each element, empty ones included. Input that ends earlier is an
    // error.
    for (int depth = 1; depth > 0;) {
        NodeType type{};
        const pal::HRESULT hr = reader.Read(&type);
        if (hr < 0) return hr;
        if (hr == pal::S_FALSE) return pal::xml::XML_E_INVALID;
        if (type == NodeType::Element) ++depth;
        if (type == NodeType::EndElement) --depth;
        writer.CopyNode(reader);
    }
    return pal::S_OK;
}

// Counts as CopyElement does but writes nothing, and leaves the reader on the element's end node,
// so the caller's next Read gives what follows it.
pal::HRESULT SkipElement(pal::xml::Reader& reader) {
    for (int depth = 1; depth > 0;) {
        NodeType type{};
        const pal::HRESULT hr = reader.Read(&type);
        if (hr < 0) return hr;
        if (hr == pal::S_FALSE) return pal::xml::XML_E_INVALID;
        if (type == NodeType::Element) ++depth;
        if (type == NodeType::EndElement) --depth;
    }
    return pal::S_OK;
}

pal::HRESULT CopyWithScreen(pal::xml::Reader& reader, pal::xml::Writer& writer, int screen,
                            const UserDataMap& user_data) {
    std::string block;
    // Built before the copying starts, since it can be needed in two places: instead of the old
    // element, or just before the root's end tag.
    AppendScreenBlock(&block, screen, user_data);
    bool in_root = false;
    bool replaced = false;
    for (;;) {
        NodeType type{};
        const pal::HRESULT hr = reader.Read(&type);
        if (hr < 0) return hr;
        // Input may end only outside the root; inside it the document is cut off, and the failure
        // keeps the caller from replacing the file.
        if (hr == pal::S_FALSE) return in_root ? pal::xml::XML_E_INVALID : pal::S_OK;
        if (!in_root) {
            // Nodes outside the root each take a line; the reader gives no white space there.
            if (type == NodeType::Whitespace) continue;
            writer.CopyNode(reader);
            writer.WriteRaw("\r\n");
            if (type == NodeType::Element) in_root = true;
            continue;
        }
        if (type == NodeType::Element) {
            const bool is_screen = EqualsKeyword(reader.LocalName(), "screen");
            // Only the first element of that number is replaced, the same one that FindScreen
            // finds when loading. Later "screen" elements are copied, even with an equal number.
            if (is_screen && !replaced && AttributeNumber(reader, "no") == screen) {
                if (const pal::HRESULT skip = SkipElement(reader); skip < 0) return skip;
                writer.WriteRaw(block);
                replaced = true;
            } else if (!replaced || is_screen) {
                if (const pal::HRESULT copy = CopyElement(reader, writer); copy < 0) return copy;
            } else {
                if (const pal::HRESULT skip = SkipElement(reader); skip < 0) return skip;
                continue;
            }
            // White space between the root's children is not copied, so each child written gets
            // its line end here.
            writer.WriteRaw("\r\n");
        } else if (type == NodeType::EndElement) {
            // No element of that number came up, so the screen is new to the file. This is also
            // the path for a file just made from the template, which has no screens.
            if (!replaced) writer.WriteRaw(block + "\r\n");
            writer.CopyNode(reader);
            writer.WriteRaw("\r\n");
            in_root = false;
        }
    }
}

}  // namespace

// "0012a" gives 12 and "-5" gives 0, as the sign is no digit. Numbers above 0x7FFFFFFF give
// 0x7FFFFFFF, and the digits left are not read.
int LeadingNumber(const std::string& text) {
    long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
        if (value > 0x7FFFFFFF) return 0x7FFFFFFF;
    }
    return static_cast<int>(value);
}

// Both kinds of slash are refused whatever the platform. An embedded NUL is refused too, because a
// C function given the path would stop there and open another name.
bool IsPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

pal::HRESULT LoadLayoutFile(const std::string& path, int screen, const std::string& user_data_path,
                            ScreenOptions* options, LayoutNodes* nodes, UserDataMap* user_data) {
    StreamPtr stream;
    pal::HRESULT hr = OpenForReading(path, &stream);
    if (hr < 0) return hr;
    pal::xml::Reader reader;
    if (hr = reader.SetInput(stream.get()); hr < 0) return hr;
    if (hr = FindRoot(reader); hr != pal::S_OK) return hr;
    if (hr = FindScreen(reader, screen); hr != pal::S_OK) return hr;
    // Comes first because the options are attributes of the element the reader is on, and one of
    // them decides whether user data is loaded at all.
    ReadOptions(reader, options);
    if (options->persist_user_data && user_data != nullptr) {
        hr = LoadUserDataFile(user_data_path, screen, user_data);
        // A user-data file that cannot be opened gives 1 and loading goes on; one that opens but
        // cannot be parsed fails the whole layout.
        if (hr < 0) return hr;
    }
    return ReadLayoutNodes(reader, nodes);
}

// Adds to the map without clearing it: an id found in the file replaces the entry, other entries
// stay. If an id occurs twice, the later text wins.
pal::HRESULT LoadUserDataFile(const std::string& path, int screen, UserDataMap* user_data) {
    StreamPtr stream;
    if (OpenForReading(path, &stream) < 0) return 1;
    pal::xml::Reader reader;
    pal::HRESULT hr = reader.SetInput(stream.get());
    if (hr < 0) return hr;
    // A missing root or screen is turned from 1 into S_OK, so that 1 means only that the file
    // could not be opened.
    if (hr = FindRoot(reader); hr != pal::S_OK) return hr < 0 ? hr : pal::S_OK;
    if (hr = FindScreen(reader, screen); hr != pal::S_OK) return hr < 0 ? hr : pal::S_OK;
    bool in_user_data = false;
    // -1 means that no "ud" element is open, and character data is then ignored.
    int id = -1;
    std::string text;
    bool has_text = false;
    for (;;) {
        NodeType type{};
        hr = reader.Read(&type);
        if (hr < 0) return hr;
        if (hr == pal::S_FALSE) return pal::S_OK;
        const std::string& name = reader.LocalName();
        if (type == NodeType::Element) {
            if (EqualsKeyword(name, "userdata")) in_user_data = true;
            if (in_user_data && EqualsKeyword(name, "ud")) {
                id = AttributeNumber(reader, "id");
                text.clear();
                has_text = false;
            }
        } else if (type == NodeType::CData && id >= 0) {
            // A text saved with "]]>" in it spans sections that follow one another.
            text += reader.Value();
            has_text = true;
        } else if (type == NodeType::EndElement) {
            if (EqualsKeyword(name, "ud") && id >= 0) {
                // Converted only once all sections are joined. A "ud" without a CDATA section
                // makes no entry, which keeps it apart from one whose text is empty.
                if (has_text) (*user_data)[id] = pal::ToCp949(text);
                id = -1;
            } else if (EqualsKeyword(name, "userdata") || EqualsKeyword(name, "screen")) {
                // Stops at the end of this screen's data; reading on would mix in the texts of the
                // screens after it.
                return pal::S_OK;
            }
        }
    }
}

pal::HRESULT SaveUserDataFile(const std::string& path, int screen, const UserDataMap& user_data) {
    StreamPtr old_file;
    pal::HRESULT hr = OpenForReading(path, &old_file);
    if (hr < 0) {
        // Only a missing file is made anew. After another failure, such as denied access, the file
        // may exist, and writing the template would wipe its texts.
        if (hr != zelutil::CFileStream::HresultFromErrno(ENOENT)) return hr;
        pal::IStream* fresh = nullptr;
        hr = zelutil::CFileStream::Open(path, zelutil::CFileStream::Mode::WriteAlways, &fresh);
        if (hr < 0) return hr;
        // The size is taken without the literal's closing NUL, which must not get into the file.
        hr = WriteAll(fresh, std::string_view(kUserDataTemplate, sizeof kUserDataTemplate - 1));
        fresh->Release();
        if (hr < 0) return hr;
        if (hr = OpenForReading(path, &old_file); hr < 0) return hr;
    }
    const std::string tmp_path = path + ".tmp";
    pal::IStream* raw_new = nullptr;
    hr = zelutil::CFileStream::Open(tmp_path, zelutil::CFileStream::Mode::WriteAlways, &raw_new);
    if (hr < 0) return hr;
    const StreamPtr new_file = StreamPtr::Attach(raw_new);

    pal::xml::Reader reader;
    if (hr = reader.SetInput(old_file.get()); hr < 0) return hr;
    pal::xml::Writer writer;
    // The byte order mark is not a node of the document, so copying nodes would not bring it over.
    writer.WriteRaw("\xEF\xBB\xBF");
    if (hr = CopyWithScreen(reader, writer, screen, user_data); hr < 0) return hr;
    // The writer gets the stream only now, so nothing reaches the new file unless the whole copy
    // succeeded.
    if (hr = writer.Flush(new_file.get()); hr < 0) return hr;

    const std::string old_path = path + ".old";
    // The result is ignored because there is often no ".old" file yet. The current file then moves
    // to that name, which frees its own name for the new one.
    std::remove(old_path.c_str());
    if (std::rename(path.c_str(), old_path.c_str()) != 0)
        return zelutil::CFileStream::HresultFromErrno(errno);
    if (std::rename(tmp_path.c_str(), path.c_str()) != 0)
        return zelutil::CFileStream::HresultFromErrno(errno);
    return pal::S_OK;
}

}  // namespace zelcomposite
