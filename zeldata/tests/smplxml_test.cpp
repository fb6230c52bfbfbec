// The small XML reader and writer: round trips, the reader's rules, checked handles and
// refused files.

#include <gtest/gtest.h>

#include <memory>

#include "qbtest.h"
#include "zeldata/smplxml.h"

using namespace zeldata;

namespace {

// Builds small XML documents through the parser's handle calls, writes them to text or disk, loads
// them back and compares the results with exact strings. Doc owns one parser and forwards calls to
// it, while handles obtained from AddChild or FindChild are passed on to later calls on the same
// parser. Handle 0 stands for the top level, so it works as a parent but not as an element. The
// later tests feed damaged bytes to LoadFile and unreadable values to SaveFile, and check that
// both refuse and leave the file on disk unchanged.
struct Doc {
    std::unique_ptr<ISmplXMLParser> p{zelGetISmplXMLParser()};
    ISmplXMLParser* operator->() { return p.get(); }

    // Calls SaveText twice: with no buffer it only reports the size, then it fills a string of
    // that size. The size counts the closing zero, which the last resize drops, so needed must be
    // at least 1 even for an empty document.
    std::string Text() {
        int needed = 0;
        p->SaveText(nullptr, 0, &needed);
        std::string out(static_cast<std::size_t>(needed), '\0');
        EXPECT_TRUE(p->SaveText(out.data(), needed, &needed));
        out.resize(static_cast<std::size_t>(needed - 1));
        return out;
    }
};

std::string Attr(ISmplXMLParser* p, XmlHandle h, int index) {
    char name[64];
    char value[64];
    if (!p->GetAttributeAt(h, index, name, sizeof name, value, sizeof value)) return "<none>";
    return std::string(name) + "=" + value;
}

}  // namespace

// The expected string shows the writer's order: children by name, so A comes before both B
// elements although it was added second, and attributes by name, K before Z. Elements of the same
// name keep the order in which they were added, which is why b1 precedes b2.
TEST(SmplXml, WriteSortedAndReadBack) {
    Doc doc;
    XmlHandle root = 0, b1 = 0, a = 0, b2 = 0, leaf = 0;
    ASSERT_TRUE(doc->AddChild(0, "ROOT", &root));
    ASSERT_TRUE(doc->AddChild(root, "B", &b1));
    ASSERT_TRUE(doc->AddChild(root, "A", &a));
    ASSERT_TRUE(doc->AddChild(root, "B", &b2));
    EXPECT_TRUE(doc->AddAttribute(b1, "Z", "1"));
    EXPECT_TRUE(doc->AddAttribute(b1, "K", "first"));
    EXPECT_TRUE(doc->AddAttribute(b1, "K", "second"));  // keeps the first value
    EXPECT_TRUE(doc->AddAttribute(b2, "N", "2"));
    EXPECT_TRUE(doc->SetText(a, "hello world"));
    ASSERT_TRUE(doc->AddChild(b2, "LEAF", &leaf));
    EXPECT_EQ(doc.Text(),
              "<ROOT><A>hello world</A><B K=\"first\" Z=\"1\" ></B><B N=\"2\" ><LEAF></LEAF></B></ROOT>");

    const std::string path = qbtest::TempDir() + "/doc.xml";
    ASSERT_TRUE(doc->SaveFile(path.c_str()));
    // The header with its line end is exactly 40 bytes long. SaveText leaves it out, so it has to
    // be checked in the file itself.
    EXPECT_EQ(qbtest::ReadFile(path).substr(0, 40), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n");

    Doc back;
    ASSERT_TRUE(back->LoadFile(path.c_str()));
    EXPECT_EQ(back.Text(), doc.Text());
    XmlHandle r = 0;
    ASSERT_TRUE(back->FindChild(0, "ROOT", &r));
    std::vector<XmlHandle> bs;
    ASSERT_TRUE(back->GetChildren(r, "B", bs));
    ASSERT_EQ(bs.size(), 2u);
    EXPECT_EQ(Attr(back.p.get(), bs[0], 0), "K=first");
    EXPECT_EQ(Attr(back.p.get(), bs[1], 0), "N=2");
    TextList names, values;
    ASSERT_TRUE(back->GetAttributes(bs[0], names, values));
    EXPECT_EQ(names, (TextList{"K", "Z"}));
    EXPECT_EQ(values, (TextList{"first", "1"}));
}

TEST(SmplXml, ReaderRules) {
    // Byte-order mark, header line, a text split over lines, closed tags of several forms.
    const std::string path = qbtest::TempDir() + "/rules.xml";
    // The line break and the indent inside T are dropped, so its text becomes "onetwo".
    qbtest::WriteFile(path,
                      "\xEF\xBB\xBF<?xml version=\"9\" encoding=\"X\" ?>\r\n<R>\n<T>one\n  two</T>\n"
                      "<E A=\"x/y\" B=\"2\"/>\n<F C=\"1\" />\n<G/>\n</R>\n");
    Doc doc;
    ASSERT_TRUE(doc->LoadFile(path.c_str()));
    // T was first in the file and comes last here because children are written by name. Elements
    // read as closed tags are written closed again, unlike the empty LEAF made by AddChild above,
    // which got an opening and a closing tag. G has no space before its slash and comes back with
    // two.
    EXPECT_EQ(doc.Text(), "<R><E A=\"x/y\" B=\"2\" /><F C=\"1\" /><G//><T>onetwo</T></R>");
    // The read header is not taken over.
    const std::string out = qbtest::TempDir() + "/rules2.xml";
    ASSERT_TRUE(doc->SaveFile(out.c_str()));
    EXPECT_EQ(qbtest::ReadFile(out).substr(0, 40), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n");

    // A '/' only inside a value does not close the tag; an unknown parent means the top level.
    Doc text;
    EXPECT_TRUE(text->LoadText("<R><E A=\"x/y\"><C></C></E></R>"));
    XmlHandle r = 0, e = 0, c = 0;
    ASSERT_TRUE(text->FindChild(12345, "R", &r));
    ASSERT_TRUE(text->FindChild(r, "E", &e));
    // Finding C below E proves that the slash in "x/y" left E open; had it closed the tag, C would
    // be a child of R.
    EXPECT_TRUE(text->FindChild(e, "C", &c));
    // A failed search must not write to the handle, and 77 would show it if it did.
    XmlHandle untouched = 77;
    EXPECT_FALSE(text->FindChild(r, "NONE", &untouched));
    EXPECT_EQ(untouched, 77);

    // Text the reader cannot make sense of neither hangs nor crashes.
    for (const char* odd : {"<", "<<<>>>", "< / >", "<A B=\"x", "no tags", "<A></B></C>", ""}) {
        Doc d;
        // LoadText accepts even these inputs and returns true, whereas LoadFile refuses damaged
        // content. Text is then called so that whatever tree was built must also be writable.
        EXPECT_TRUE(d->LoadText(odd)) << odd;
        d.Text();
    }
    EXPECT_FALSE(doc->LoadFile((qbtest::TempDir() + "/missing.xml").c_str()));
}

TEST(SmplXml, SaveTextBufferBounds) {
    Doc doc;
    XmlHandle a = 0;
    doc->AddChild(0, "A", &a);
    int needed = 0;
    char buffer[16] = "unchanged";
    // The needed size is reported on failure too, so a caller can allocate and try again. The
    // buffer must stay untouched, with no partial text in it.
    EXPECT_FALSE(doc->SaveText(buffer, 7, &needed));  // "<A></A>" is 7 bytes, no room for the zero
    EXPECT_EQ(needed, 8);
    EXPECT_STREQ(buffer, "unchanged");
    EXPECT_TRUE(doc->SaveText(buffer, 8, &needed));
    EXPECT_STREQ(buffer, "<A></A>");
}

TEST(SmplXml, HandlesAreCheckedAndRetired) {
    Doc doc;
    doc->LoadText("<R><C K=\"v\"><D></D></C><C></C></R>");
    XmlHandle r = 0, c = 0, d = 0;
    ASSERT_TRUE(doc->FindChild(0, "R", &r));
    ASSERT_TRUE(doc->GetChildAt(r, "C", 0, &c));
    ASSERT_TRUE(doc->FindChild(c, "D", &d));
    // Handles are small table numbers, not addresses.
    EXPECT_GT(c, 0);

    // Child index checked on both sides.
    XmlHandle h = -1;
    // R has two C children, so index 2 is the first one past the end.
    EXPECT_FALSE(doc->GetChildAt(r, "C", 2, &h));
    EXPECT_FALSE(doc->GetChildAt(r, "C", -1, &h));
    EXPECT_EQ(h, -1);

    // Attribute buffers with their sizes.
    char name[2], value[2], big[8];
    EXPECT_FALSE(doc->GetAttributeAt(c, 0, name, 1, big, sizeof big));
    EXPECT_TRUE(doc->GetAttributeAt(c, 0, name, sizeof name, value, sizeof value));
    EXPECT_STREQ(name, "K");
    EXPECT_STREQ(value, "v");
    EXPECT_FALSE(doc->GetAttributeAt(c, 0, big, sizeof big, value, 1));
    EXPECT_FALSE(doc->GetAttributeAt(c, 1, big, sizeof big, big, sizeof big));
    EXPECT_FALSE(doc->GetAttributeAt(c, -1, big, sizeof big, big, sizeof big));

    // Unknown element handles are refused.
    int count = -1;
    // 0 is accepted as a parent by AddChild and FindChild, but it names no element that could
    // carry attributes or be removed.
    for (XmlHandle unknown : {0, 999999}) {
        EXPECT_FALSE(doc->GetAttributeCount(unknown, &count));
        EXPECT_FALSE(doc->AddAttribute(unknown, "X", "1"));
        EXPECT_FALSE(doc->RemoveElement(unknown));
    }

    // Removing an element retires its handle and those of its subtree.
    ASSERT_TRUE(doc->RemoveElement(c));
    std::string text;
    EXPECT_FALSE(doc->GetText(c, text));
    EXPECT_FALSE(doc->SetText(d, "x"));
    EXPECT_FALSE(doc->RemoveElement(c));
    // FindChild treats an unknown parent as the top level, but AddChild must refuse a retired one,
    // or the new element would land beside R.
    EXPECT_FALSE(doc->AddChild(c, "N", &h));  // not silently added at the top level
    EXPECT_FALSE(doc->GetChildCount(d, "N", &count));
    EXPECT_EQ(doc.Text(), "<R><C></C></R>");

    // With the first C gone, index 0 now means the former second one.
    ASSERT_TRUE(doc->GetChildAt(r, "C", 0, &c));
    ASSERT_TRUE(doc->RemoveChildren(r));
    EXPECT_FALSE(doc->AddAttribute(c, "A", "1"));
    // RemoveChildren retires the children's handles but not that of R itself. Removing attributes
    // succeeds even though R has none.
    EXPECT_TRUE(doc->RemoveAttributes(r));
    EXPECT_EQ(doc.Text(), "<R></R>");
}

TEST(SmplXml, DamagedFilesAreRefused) {
    const std::string good =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<INDEX>\n<TR ID=\"a\" >\n"
        "<FITEM ID=\"0001\" />\n</TR>\n</INDEX>\n";
    std::string utf16;
    // Puts a zero byte after each ASCII character, which is its UTF-16 little-endian form; the
    // matching byte-order mark is added in the case table.
    for (char ch : good) {
        utf16 += ch;
        utf16 += '\0';
    }
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The first cut drops 4 bytes and ends the file in "</IND"; the second leaves INDEX without
    // its closing tag; the third stops after the first two zeros of 0001.
    const Case cases[] = {
        {"truncated in the last tag", good.substr(0, good.size() - 4)},
        {"truncated after an element", good.substr(0, good.find("</INDEX>"))},
        {"truncated inside a value", good.substr(0, good.find("0001") + 2)},
        {"utf-16", "\xFF\xFE" + utf16},
        {"invalid cp949", "<INDEX><TR ID=\"\x80\x41\" ></TR></INDEX>"},
    };
    // Loading the undamaged text first shows that the refusals below come from the damage and not
    // from the sample.
    Doc ok;
    const std::string good_path = qbtest::TempDir() + "/good.xml";
    qbtest::WriteFile(good_path, good);
    EXPECT_TRUE(ok->LoadFile(good_path.c_str()));
    for (const Case& c : cases) {
        const std::string path = qbtest::TempDir() + "/bad.xml";
        qbtest::WriteFile(path, c.bytes);
        Doc doc;
        EXPECT_FALSE(doc->LoadFile(path.c_str())) << c.what;
        // A refused load must leave no partly read elements behind.
        EXPECT_EQ(doc.Text(), "") << c.what;
        EXPECT_EQ(qbtest::ReadFile(path), c.bytes) << c.what;
    }
}

// Long values and texts are not damage: what the writer writes, the reader reads back whole.
TEST(SmplXml, LongValuesAndTextsAreReadBack) {
    struct Case {
        const char* what;
        std::string value;
        std::string text;
    };
    // The 3000 bytes of B0 form 1500 two-byte characters. The count has to stay even, because a
    // lead byte without its trail byte makes SaveFile refuse the document.
    const Case cases[] = {
        {"long attribute", std::string(100000, 'v'), "t"},
        {"long text", "v", std::string(5000, 't')},
        {"code page 949 pairs", std::string(3000, '\xB0'), "\xB0\xA1"},
    };
    for (const Case& c : cases) {
        Doc doc;
        XmlHandle root = 0, item = 0;
        ASSERT_TRUE(doc->AddChild(0, "INDEX", &root));
        ASSERT_TRUE(doc->AddChild(root, "TR", &item));
        ASSERT_TRUE(doc->AddAttribute(item, "VALUE", c.value.c_str()));
        ASSERT_TRUE(doc->SetText(item, c.text.c_str()));
        const std::string path = qbtest::TempDir() + "/long.xml";
        ASSERT_TRUE(doc->SaveFile(path.c_str())) << c.what;

        Doc back;
        ASSERT_TRUE(back->LoadFile(path.c_str())) << c.what;
        XmlHandle r = 0, tr = 0;
        ASSERT_TRUE(back->FindChild(0, "INDEX", &r)) << c.what;
        ASSERT_TRUE(back->FindChild(r, "TR", &tr)) << c.what;
        TextList names, values;
        ASSERT_TRUE(back->GetAttributes(tr, names, values));
        EXPECT_EQ(values, (TextList{c.value})) << c.what;
        std::string text;
        ASSERT_TRUE(back->GetText(tr, text));
        EXPECT_EQ(text, c.text) << c.what;
    }
}

// A document the reader would refuse is not written: the file on disk stays as it was.
TEST(SmplXml, WhatTheReaderRefusesIsNotWritten) {
    struct Case {
        const char* what;
        std::string value;
    };
    // The UTF-8 sample is three high bytes, which cannot be split into two-byte characters.
    const Case cases[] = {
        {"lead byte without its trail byte", "ab\xB0"},
        {"byte that leads no pair", "\x80\x41"},
        {"UTF-8 text", "\xED\x95\x9C"},
    };
    const std::string path = qbtest::TempDir() + "/kept.xml";
    const std::string kept = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<INDEX>\n</INDEX>\n";
    for (const Case& c : cases) {
        qbtest::WriteFile(path, kept);
        // The bad bytes go once into an attribute value and once into element text. AddAttribute
        // and SetText both accept them, so the refusal comes from SaveFile.
        for (const bool inText : {false, true}) {
            Doc doc;
            XmlHandle root = 0;
            ASSERT_TRUE(doc->AddChild(0, "INDEX", &root));
            if (inText)
                ASSERT_TRUE(doc->SetText(root, c.value.c_str()));
            else
                ASSERT_TRUE(doc->AddAttribute(root, "NAME", c.value.c_str()));
            EXPECT_FALSE(doc->SaveFile(path.c_str())) << c.what << (inText ? " in a text" : " in a value");
            EXPECT_EQ(qbtest::ReadFile(path), kept) << c.what;
        }
    }
}
