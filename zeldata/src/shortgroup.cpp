// Short groups: a watch-list group named by its number, or an index group named by its key.

#include <cstdlib>
#include <string>

#include "datamgr.h"
#include "internal.h"

namespace zeldata {

namespace {
// atoi stops at the first character that is not a digit, so "007" and "7" both give 7, while null
// and text such as "abc" give 0. Whether that number is a group is left to the port manager.
int GroupNumber(const char* key) {
    return key == nullptr ? 0 : std::atoi(key);
}
}  // namespace

// Routes a key to the port manager when its number is a valid watch group, and otherwise to the
// code manager as an index key. The watch group wins when a key could mean both. The object holds
// no data of its own, so its answers follow the two managers at the time of the call.
class CStockShortGroup final : public IStockShortGroup {
public:
    virtual ~CStockShortGroup() = default;
    const char* GetShortGroupName(const char* key) override {
        IVDPortMgr* port = zelGetIVDPortMgr();
        const int n = GroupNumber(key);
        return port && port->IsValidGroup(n) ? port->GetGroupName(n) : kEmpty;
    }

    int IsValidShortGroup(const char* key) override {
        if (IsWatchGroup(key)) return 1;
        IZelTiCodeMgr* codes = zelGetITiCodeMgr();
        return codes && key != nullptr && *codes->GetIndexNameByGroupKey(key) != '\0' ? 1 : 0;
    }

    int GetShortGroupList(TextList& codes, TextList& names) override {
        codes.clear(), names.clear();
        IVDPortMgr* port = zelGetIVDPortMgr();
        if (port == nullptr) return 0;
        TextList numbers, groupNames, counts;
        if (port->GetGroupList(numbers, groupNames, counts) > 0) {
            for (std::size_t i = 0; i < numbers.size(); ++i) {
                // numbers and groupNames run in parallel. A refused group is skipped in both
                // outputs, which keeps codes[i] and names[i] paired.
                if (!IsValidShortGroup(numbers[i].c_str())) continue;
                codes.push_back(numbers[i]);
                names.push_back(groupNames[i]);
            }
        }
        return static_cast<int>(codes.size());
    }

    int GetCodeListByShortGroup(const char* key, TextList& codes, TextList& names) override {
        codes.clear(), names.clear();
        if (IsWatchGroup(key)) {
            // IsWatchGroup is true only when the port manager exists, so no second null test is
            // needed.
            zelGetIVDPortMgr()->GetGroupItemList(GroupNumber(key), codes, names);
        } else if (IZelTiCodeMgr* mgr = zelGetITiCodeMgr(); mgr != nullptr && key != nullptr) {
            mgr->GetIndexMemberList(key, codes, names);
        }
        return static_cast<int>(codes.size());
    }

    int IsValidCodeByShortGroup(const char* key, const char* code) override {
        if (code == nullptr) return 0;
        if (IsWatchGroup(key)) return zelGetIVDPortMgr()->IsValidCodeByGroup(GroupNumber(key), code) ? 1 : 0;
        IZelTiCodeMgr* mgr = zelGetITiCodeMgr();
        if (mgr == nullptr || key == nullptr) return 0;
        TextList members, names;
        mgr->GetIndexMemberList(key, members, names);
        for (const auto& m : members)
            if (m == code) return 1;
        return 0;
    }

    // Bit 0 asks for the object to be freed; with it clear, as in Delete(2), nothing happens.
    void Delete(unsigned flags) override {
        if (flags & 1u) delete this;
    }

private:
    static bool IsWatchGroup(const char* key) {
        IVDPortMgr* port = zelGetIVDPortMgr();
        return port != nullptr && port->IsValidGroup(GroupNumber(key));
    }
};

IStockShortGroup* CreateShortGroup() {
    return new CStockShortGroup;
}

IStockShortGroup* zelGetIStockShortGroup() {
    CZelDataMgr& mgr = DataMgr();
    // Created at the first request and shared by later ones.
    if (mgr.m_pShortGroup == nullptr) mgr.m_pShortGroup = CreateShortGroup();
    return mgr.m_pShortGroup;
}

}  // namespace zeldata
