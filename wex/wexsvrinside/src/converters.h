#pragma once

// The converters of the fill publication plug-in: one object per order service turns a reply
// of that service into fill publications.

#include <string>

namespace wexsvrinside {

inline constexpr int PB_SUBJECT_MAX = 32;  // characters of a publication subject

class CPublicPb {
public:
    virtual ~CPublicPb() = default;
    // The reply length must be the service's reply size; a different one is logged.
    virtual bool CheckSize(int len) const = 0;
    virtual int GetPbCount(const char* reply, int len) const = 0;
    // Publication `index` of the reply into `pb` (its length into *pbLen) and its subject.
    virtual bool Convert(int index, const char* key, const char* reply, int len, char* pb, int* pbLen,
                         char* pbSubject) const = 0;

    // The plug-in's stored employee number, shared by all converters; null when none.
    const std::string* m_pEmpNo = nullptr;

protected:
    // "b<word>.<emp>.<f2>." with an employee number, else "<word>.<key>.<f2>.", then f9.
    // Each field is taken up to its first zero byte.
    void MakeSubject(char* pbSubject, const char* word, const char* key, const char* f2,
                     const char* f9) const;
};

// Derivative order replies (one 327-byte record, or a count and 10 such items).
class CDerivativePb : public CPublicPb {
public:
    struct Layout {
        int replySize;
        int pbSize;
        const char* word;
        bool useEntries;  // kind "4": entry i supplies the values at 56, 70 and 118
        bool combined;    // a 4-byte count and 10 items, no kind test
        bool tsorder;     // the trailing fields of the trading-system order reply
    };
    explicit CDerivativePb(const Layout& layout) : m_Layout(layout) {}

    bool CheckSize(int len) const override;
    int GetPbCount(const char* reply, int len) const override;
    bool Convert(int index, const char* key, const char* reply, int len, char* pb, int* pbLen,
                 char* pbSubject) const override;

private:
    Layout m_Layout;
};

class COrdfsCstdrvtord : public CDerivativePb {
public:
    COrdfsCstdrvtord() : CDerivativePb({327, 288, "dvtvcns", true, false, false}) {}
};
class COrdfsCmdvtvord : public COrdfsCstdrvtord {};
class COrdfsErxdvtvord : public CDerivativePb {
public:
    COrdfsErxdvtvord() : CDerivativePb({327, 288, "dvtverxcns", true, false, false}) {}
};
class COrdfsCmedvtvord : public CDerivativePb {
public:
    COrdfsCmedvtvord() : CDerivativePb({328, 288, "dvtvcmecns", false, false, false}) {}
};
class CMinifsTsorderPrc : public CDerivativePb {
public:
    CMinifsTsorderPrc() : CDerivativePb({402, 404, "bdvtvtscns", true, false, true}) {}
};
class COrdfsCombdvtvord : public CDerivativePb {
public:
    COrdfsCombdvtvord() : CDerivativePb({3274, 288, "dvtvcns", false, true, false}) {}
};

// Stock and bond order replies: one 142-byte stock fill publication each.
class CStockPb : public CPublicPb {
public:
    enum class Kind { CashStock, MarginStock, Bond };
    explicit CStockPb(Kind kind) : m_Kind(kind) {}

    bool CheckSize(int len) const override;
    int GetPbCount(const char* reply, int len) const override;
    bool Convert(int index, const char* key, const char* reply, int len, char* pb, int* pbLen,
                 char* pbSubject) const override;

private:
    Kind m_Kind;
};

class COrdssCststkord : public CStockPb {
public:
    COrdssCststkord() : CStockPb(Kind::CashStock) {}
};
class COrdssCmstkord : public CStockPb {
public:
    COrdssCmstkord() : CStockPb(Kind::MarginStock) {}
};
class COrdbsBndord : public CStockPb {
public:
    COrdbsBndord() : CStockPb(Kind::Bond) {}
};

// Sizes of the records.
inline constexpr int DERIVATIVE_REPLY = 327;
inline constexpr int DERIVATIVE_ENTRIES = 20;  // entries of a kind-"4" record that fit in it
inline constexpr int COMBINED_ITEMS = 10;
inline constexpr int STOCK_REPLY = 166;
inline constexpr int BOND_REPLY = 169;
inline constexpr int STOCK_PB = 142;

}  // namespace wexsvrinside
