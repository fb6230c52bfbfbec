// The process-wide account list.

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "accountdata.h"

namespace zelcontrol {

namespace {

// Keeps the accounts known to the whole process in two runs, listed ones in the order they joined
// and a history with the latest first, which callers read as one index range. Each record is owned
// by a map keyed on number and qualifier; the two runs and the index by number only point into it,
// so adding and removing must change them together. Listeners and option values sit beside the
// list and do not affect it. There is no locking, so calls must come from one thread.
struct AccountRecord {
    std::string number;
    std::string name;
    std::string qualifier;
    std::string extra;
    bool in_history = false;
};

// Lets the methods take null as an empty text; building a std::string from a null pointer would be
// undefined.
std::string Text(const char* text) {
    return text != nullptr ? text : "";
}

// A record is found by its number and qualifier as a pair: put side by side as one text,
// ("1234567801", "") and ("12345678", "01") would be one record.
using AccountKey = std::pair<std::string, std::string>;

// Invariant: a record in m_keys is in exactly one of m_listed and m_history, and its in_history
// flag says which. The erase calls below rely on it, as they use the result of std::find without
// testing for the end.
class CAccountData final : public IAccountInfo {
public:
    ~CAccountData() { RemoveAll(); }

    int SetOptionA(int value) override { return m_nOptionA = value; }
    int GetOptionA() override { return m_nOptionA; }
    int SetOptionB(int value) override { return m_nOptionB = value; }
    int GetOptionB() override { return m_nOptionB; }
    int SetOptionC(int value) override { return m_nOptionC = value; }
    int GetOptionC() override { return m_nOptionC; }
    void SetStrOptionA(const char* text) override { m_strOptionA = Text(text); }
    void GetStrOptionA(std::string& text) override { text = m_strOptionA; }
    void SetStrOptionB(const char* text) override { m_strOptionB = Text(text); }
    void GetStrOptionB(std::string& text) override { text = m_strOptionB; }

    // Only the value 1 means history; other values mean listed. A known history record added as
    // history moves to the front, and added as listed it moves to the end of the listed run. A
    // known listed record stays where it is, even when it is added as history.
    bool AddAccount(const char* number_text, const char* qualifier_text, int to_history) override {
        const std::string number = Text(number_text), qualifier = Text(qualifier_text);
        if (number.empty() && qualifier.empty()) return false;
        AccountKey key{number, qualifier};
        if (auto it = m_keys.find(key); it != m_keys.end()) {
            AccountRecord* r = it->second.get();
            if (to_history == 1) {
                if (r->in_history) {
                    m_history.erase(std::find(m_history.begin(), m_history.end(), r));
                    m_history.push_front(r);
                }
            } else if (r->in_history) {
                m_history.erase(std::find(m_history.begin(), m_history.end(), r));
                r->in_history = false;
                m_listed.push_back(r);
            }
            return true;
        }
        auto record = std::make_unique<AccountRecord>();
        record->number = number;
        record->qualifier = qualifier;
        record->in_history = to_history == 1;
        // The plain pointer is taken before the record moves into m_keys; it stays good because
        // moving a unique_ptr does not move the object it owns.
        AccountRecord* r = record.get();
        if (r->in_history)
            m_history.push_front(r);
        else
            m_listed.push_back(r);
        m_keys.emplace(key, std::move(record));
        m_numbers.emplace(number, r);  // kept when the number is indexed already
        return true;
    }

    // Names every record with this number, whatever its qualifier, listed or history. An unknown
    // number changes nothing, so the account must be added first.
    void SetAccountName(const char* number_text, const char* name) override {
        const std::string number = Text(number_text);
        for (auto& [key, r] : m_keys)
            if (r->number == number) r->name = Text(name);
    }

    // Unlike the name, the extra text is set on listed records only; a history record keeps what
    // it has.
    void SetAccountExtra(const char* number_text, const char* text) override {
        const std::string number = Text(number_text);
        for (AccountRecord* r : m_listed)
            if (r->number == number) r->extra = Text(text);
    }

    // Counts listed and history records together, the range the number, qualifier and name getters
    // accept; GetRecordCount is the listed part, the limit for the extra text.
    int GetAccountCount() override { return static_cast<int>(m_keys.size()); }
    int GetRecordCount() override { return static_cast<int>(m_listed.size()); }

    void GetAccountNoAt(int index, std::string& text) override {
        const AccountRecord* r = At(index);
        text = r != nullptr ? r->number : std::string();
    }
    void GetAccountQualifierAt(int index, std::string& text) override {
        const AccountRecord* r = At(index);
        text = r != nullptr ? r->qualifier : std::string();
    }
    void GetAccountNameAt(int index, std::string& text) override {
        const AccountRecord* r = At(index);
        text = r != nullptr ? r->name : std::string();
    }
    void GetAccountExtraAt(int index, std::string& text) override {
        const bool listed = index >= 0 && index < GetRecordCount();
        text = listed ? m_listed[static_cast<std::size_t>(index)]->extra : std::string();
    }
    bool IsListedAccountAt(int index) override {
        return index >= 0 && index < GetRecordCount() &&
               !m_listed[static_cast<std::size_t>(index)]->in_history;
    }
    // An unknown number leaves the caller's text as it was, while the getters by index empty it.
    void GetAccountNameByNo(const char* number, std::string& text) override {
        if (const AccountRecord* r = ByNumber(number)) text = r->name;
    }
    void GetAccountExtraByNo(const char* number, std::string& text) override {
        if (const AccountRecord* r = ByNumber(number)) text = r->extra;
    }
    int ProbeAccount(const char* number) override {
        (void)ByNumber(number);
        return 0;
    }
    bool IsHistoryAccount(const char* number) override {
        const AccountRecord* r = ByNumber(number);
        return r != nullptr && r->in_history;
    }
    bool HasAccount(const char* number) override { return ByNumber(number) != nullptr; }
    bool HasAccountKey(const char* number, const char* qualifier) override {
        return m_keys.count(AccountKey{Text(number), Text(qualifier)}) != 0;
    }

    // The pointers go before m_keys frees the records. Listeners and options are kept.
    void RemoveAll() override {
        m_listed.clear();
        m_history.clear();
        m_numbers.clear();
        m_keys.clear();
    }

    // Returns false only when both texts are empty; a pair that is not there counts as removed and
    // gives true.
    bool RemoveAccount(const char* number_text, const char* qualifier_text) override {
        const std::string number = Text(number_text), qualifier = Text(qualifier_text);
        if (number.empty() && qualifier.empty()) return false;
        auto it = m_keys.find(AccountKey{number, qualifier});
        if (it == m_keys.end()) return true;
        AccountRecord* r = it->second.get();
        if (r->in_history)
            m_history.erase(std::find(m_history.begin(), m_history.end(), r));
        else
            m_listed.erase(std::find(m_listed.begin(), m_listed.end(), r));
        // Keeps the record alive to the end of the method, so that r can still be compared with
        // the index entry after the map entry is gone.
        std::unique_ptr<AccountRecord> owned = std::move(it->second);
        // The map entry must go before the loop below: its pointer is empty by now, and the loop
        // reads through each one.
        m_keys.erase(it);
        // The number's index entry goes with its last record, or moves to one that remains.
        if (auto n = m_numbers.find(number); n != m_numbers.end() && n->second == r) {
            m_numbers.erase(n);
            // The first record left in key order takes over. With qualifiers "", "01" and "02"
            // under one number, removing "" while it is indexed makes the number lead to "01".
            for (auto& [k, other] : m_keys)
                if (other->number == number) {
                    m_numbers.emplace(number, other.get());
                    break;
                }
        }
        return true;
    }

    void RemoveHistory() override {
        // The keys are copied first because RemoveAccount erases from m_history, which would break
        // a loop running over it, and frees the strings of the record.
        std::vector<std::pair<std::string, std::string>> pairs;
        for (const AccountRecord* r : m_history)
            pairs.emplace_back(r->number, r->qualifier);
        for (const auto& [number, qualifier] : pairs)
            RemoveAccount(number.c_str(), qualifier.c_str());
    }

    // False for null or a listener already present. The set does not own its listeners, so one
    // must be removed before it is destroyed.
    bool AddListener(IAccountListener* listener) override {
        return listener != nullptr && m_listeners.insert(listener).second;
    }
    bool RemoveListener(IAccountListener* listener) override { return m_listeners.erase(listener) != 0; }
    bool NotifyListeners(const char* text) override {
        if (m_listeners.empty()) return false;
        // A listener may leave while it is told: tell a copy.
        const std::set<IAccountListener*> listeners = m_listeners;
        // The live set is checked before each call, so a listener removed by an earlier one is
        // skipped. One added during the round is not in the copy and waits for the next.
        for (IAccountListener* l : listeners)
            if (m_listeners.count(l) != 0) l->OnAccountInfo(text);
        return true;
    }

private:
    // Maps one index over both runs. With 2 listed and 3 history records, 0 and 1 are listed, 2 is
    // the latest history entry, 4 the oldest, and 5 gives null.
    const AccountRecord* At(int index) const {
        if (index < 0) return nullptr;
        const auto i = static_cast<std::size_t>(index);
        if (i < m_listed.size()) return m_listed[i];
        if (i - m_listed.size() < m_history.size()) return m_history[i - m_listed.size()];
        return nullptr;
    }
    // When several qualifiers share a number, this finds the one record the index holds for it, so
    // the lookups by number answer for that record alone.
    const AccountRecord* ByNumber(const char* number) const {
        auto it = m_numbers.find(Text(number));
        return it != m_numbers.end() ? it->second : nullptr;
    }

    std::vector<AccountRecord*> m_listed;
    std::deque<AccountRecord*> m_history;
    std::map<AccountKey, std::unique_ptr<AccountRecord>> m_keys;
    std::map<std::string, AccountRecord*> m_numbers;
    std::set<IAccountListener*> m_listeners;
    // The options are only stored and handed back; no method of the class acts on them.
    int m_nOptionA = 1, m_nOptionB = 1, m_nOptionC = 0;
    std::string m_strOptionA, m_strOptionB;
};

}  // namespace

}  // namespace zelcontrol

QB_EXPORT_C zelcontrol::IAccountInfo* zelGetAccountInfo() {
    // Built on the first call and destroyed at process exit, so callers may keep the pointer but
    // must not delete it.
    static zelcontrol::CAccountData data;
    return &data;
}
