#pragma once

// The data manager (the library's process-wide state) and the table registry.

#include <map>
#include <memory>
#include <set>
#include <string>

#include "zeldata/codetable.h"
#include "zeldata/fieldmgr.h"
#include "zeldata/mwatch.h"
#include "zeldata/ticodemgr.h"
#include "zeldata/userdata.h"

namespace zeldata {

class CTiCodeMgr;

class CTiMgr : public ICTManager {
public:
    CTiMgr();
    virtual ~CTiMgr();
    CTiMgr(const CTiMgr&) = delete;
    CTiMgr& operator=(const CTiMgr&) = delete;

    int Reserved(int, int) override { return 0; }
    int GetTable(unsigned id, zelcore::IZelUnknown** out) override;
    void Delete(unsigned flags) override;

private:
    ICTObject* m_pStock = nullptr;
    ICTObject* m_pElw = nullptr;
    ICTObject* m_pIndex = nullptr;
    ICTObject* m_pIndexComp = nullptr;
};

class CZelDataMgr : public IZelDataMgr {
public:
    CZelDataMgr();
    virtual ~CZelDataMgr();
    CZelDataMgr(const CZelDataMgr&) = delete;
    CZelDataMgr& operator=(const CZelDataMgr&) = delete;

    int UpdateTable(const ZelTableUpdate* record) override;
    int IsLoaded(unsigned id) override;
    int SetLoaded(unsigned id, int flag) override;
    void Delete(unsigned) override {}

    // The id registered under a table name, or 0.
    unsigned IdOfName(const char* name) const;
    CTiMgr& Registry();
    void ReleaseAll();
    // Counts the loads of a table, so that caches built from it know when to rebuild.
    void CountLoad(unsigned id) { ++m_loads[id]; }
    unsigned LoadCount(unsigned id) const {
        const auto it = m_loads.find(id);
        return it == m_loads.end() ? 0 : it->second;
    }

    // Manager slots; null until their getter first runs.
    IStockShortGroup* m_pShortGroup = nullptr;
    IVDSetupMgr* m_pSetupMgr = nullptr;
    IVDCodeProperty* m_pCodeProperty = nullptr;
    IVDPortMgr* m_pPortMgr = nullptr;
    IVDCodeFilter* m_pCodeFilter = nullptr;
    CTiCodeMgr* m_pCodeMgr = nullptr;
    IZelFieldMgr* m_pFieldMgr = nullptr;
    IZelMWatchMgr* m_pMWatchMgr = nullptr;

private:
    std::map<std::string, unsigned> m_names;
    CTiMgr* m_pTiMgr = nullptr;
    std::set<unsigned> m_loaded;
    std::map<unsigned, unsigned> m_loads;
};

// Created on first need, destroyed at library unload.
CZelDataMgr& DataMgr();

// One trace line of the code-table log.
void CodeTableLog(const char* text);
// The code-table message: for the code -1, that the data file of the table named `text` cannot be
// loaded, in a box titled "Code Table Manager" shown once the event loop turns (a table is read
// inside a lookup); other codes show nothing.
void CodeTableMessage(int code, const char* text);

// Factories of the table objects and the managers.
ICTObject* CreateStockTable();
ICTObject* CreateElwTable();
ICTObject* CreateIndexTable();
ICTObject* CreateIndexCompTable();
IVDCodeProperty* CreateCodeProperty();
IVDSetupMgr* CreateSetupMgr();
IVDCodeFilter* CreateCodeFilter();
IVDPortMgr* CreatePortMgr();
IStockShortGroup* CreateShortGroup();
IZelFieldMgr* CreateFieldMgr();
IZelMWatchMgr* CreateMWatchMgr();
// Saves the library-wide field editor handler when it holds changes and ends it. The handler
// lives until the library unloads (the release of the managers leaves it); tests end it while
// their folders are there.
void ReleaseFieldEditorHandler();
CTiCodeMgr* CreateCodeMgr();
void DeleteCodeMgr(CTiCodeMgr* mgr);
IZelTiCodeMgr* CodeMgrInterface(CTiCodeMgr* mgr);

}  // namespace zeldata
