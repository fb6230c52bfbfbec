/*
 * Declares five abstract stores of user data and the functions that price ticks are asked from. A
 * caller fetches a store from its getter, reads or changes entries by code, key, group number or
 * index, and uses separate calls to load and save. IVDPortMgr also carries the exchange of groups,
 * bookmarks and memos with a server and the notices to windows. Several methods pass std::string
 * and TextList objects by value, so caller and library must share one C++ runtime and allocator.
 * The order of the virtual methods is part of the binary contract.
 */
#pragma once

// The user's data kept by zeldata: code properties, colour setup, excluded codes, watch lists
// and short groups, with their process-wide getters; and the tick-size exports.

#include <cstdint>
#include <string>
#include <vector>

#include "pal/types.h"
#include "qb/export.h"

namespace zeldata {

using TextList = std::vector<std::string>;

class IVDCodeProperty {
public:
    virtual int Load() = 0;
    virtual int Save() = 0;
    virtual int Remove(const char* code) = 0;
    virtual int RemoveAll() = 0;
    // Success is reported apart from the values, so a colour of 0, which is black, can be told
    // from a failed lookup. Check the result before using the three outputs.
    virtual bool Get(const char* code, pal::LONG* colour, pal::LONG* value2, int* value3) = 0;
    virtual int Set(const char* code, pal::LONG colour, pal::LONG value2, int value3) = 0;
    virtual int AddIfAbsent(const char* code, pal::LONG colour, pal::LONG value2, int value3) = 0;
    virtual int GetList(TextList& codes, std::vector<pal::LONG>& colours, std::vector<pal::LONG>& values2,
                        std::vector<int>& values3, TextList& texts) = 0;
    // The destructor is protected, so a delete expression on the interface pointer does not
    // compile; destruction has to go through this call.
    virtual void Delete(unsigned flags) = 0;

protected:
    ~IVDCodeProperty() = default;
};

class IVDSetupMgr {
public:
    virtual int Load() = 0;
    virtual int Save() = 0;
    // A COLORREF keeps red in its low byte: 0x0000FF is red and 0xFF0000 is blue, the reverse of
    // the usual web notation.
    virtual pal::COLORREF GetCodeColor(const char* code) = 0;
    virtual int GetColorCount() = 0;
    // The result is the colour itself, with no separate sign of failure, so keep the index from 0
    // to GetColorCount() - 1; with a count of 5 the last index is 4.
    virtual pal::LONG GetColor(int index) = 0;
    virtual int SetColor(int index, pal::LONG value) = 0;
    virtual int GetApplyCodeProp() = 0;
    virtual void SetApplyCodeProp(int flag) = 0;
    virtual void Delete(unsigned flags) = 0;

protected:
    ~IVDSetupMgr() = default;
};

class IVDCodeFilter {
public:
    virtual int GetCount() = 0;
    // The index is unsigned while GetCount answers an int. An index of -1 turns into 4294967295
    // with a 32-bit unsigned, so test for negative values before calling.
    virtual const char* GetCode(unsigned index) = 0;
    virtual bool IsExcluded(const char* code) = 0;
    virtual int Reserved(int a, int b, int flag, const char* text) = 0;
    // The buffer is not const and its length is given in bytes, so it must hold at least byteCount
    // writable bytes.
    virtual int ApplyMask(int flag, int byteCount, std::uint8_t* buffer) = 0;
    // The candidates are char*, not const char*, so string literals do not fit; pass an array of
    // candidateCount pointers to writable texts.
    virtual int EditWithDialog(pal::LPARAM first, int candidateCount, char** candidates) = 0;
    virtual void ClearCandidates() = 0;
    virtual bool AddCandidate(const char* code) = 0;
    // Has no candidate argument, so the candidates have to come from the object's own state. Call
    // ClearCandidates first, then AddCandidate for each code, or candidates of an earlier use may
    // still be there.
    virtual int EditCandidatesWithDialog(pal::LPARAM first) = 0;
    virtual int NotifyChanged(pal::HWND window, int send) = 0;
    virtual int RegisterWindow(pal::HWND window) = 0;
    virtual void UnregisterWindow(pal::HWND window) = 0;
    virtual void Delete(unsigned flags) = 0;

protected:
    ~IVDCodeFilter() = default;
};

class IStockShortGroup {
public:
    virtual const char* GetShortGroupName(const char* key) = 0;
    virtual int IsValidShortGroup(const char* key) = 0;
    virtual int GetShortGroupList(TextList& codes, TextList& names) = 0;
    virtual int GetCodeListByShortGroup(const char* key, TextList& codes, TextList& names) = 0;
    // The group key comes first and the code second; both are plain texts, so swapped arguments
    // compile.
    virtual int IsValidCodeByShortGroup(const char* key, const char* code) = 0;
    virtual void Delete(unsigned flags) = 0;

protected:
    ~IStockShortGroup() = default;
};

// The cloud synchronisation window (its own header comes with it).
class CCloudSyncWnd;
// The owner of the memo texts (zeldata/memosource.h).
class IMemoSource;

// Groups are addressed by number, while bookmarks and item colours are addressed by a text key.
class IVDPortMgr {
public:
    virtual int Init() = 0;
    virtual void Reserved1() = 0;
    virtual int LoadGroups() = 0;
    virtual int SaveGroups() = 0;
    virtual int SaveAndNotify(pal::HWND sender, pal::WPARAM wParam) = 0;
    virtual int AddNotifyWindow(pal::HWND window) = 0;
    virtual int GetGroupList(TextList& numbers, TextList& names, TextList& counts) = 0;
    virtual int GetGroupItemList(int group, TextList& codes, TextList& names) = 0;
    virtual bool IsValidCodeByGroup(int group, const char* code) = 0;
    virtual int GetGroupItemCount(int group) = 0;
    virtual int GetMaxItemCount() = 0;
    virtual bool AddCodeToGroup(int group, const char* code) = 0;
    virtual bool DeleteCodeFromGroup(int group, const char* code) = 0;
    virtual bool DeleteAllItems(int group) = 0;
    // The changed flag is passed explicitly here, while AddItemToGroup has no such argument. It is
    // one byte wide, so an int of 256 arrives as 0; pass 0 or 1.
    virtual bool AddItemNoMark(int group, const char* code, const char* name, std::uint8_t changed) = 0;
    virtual bool AddItemToGroup(int group, const char* code, const char* name) = 0;
    virtual bool InsertItemToGroup(int group, int index, const char* code, const char* name) = 0;
    virtual bool SetGroupName(int group, const char* name) = 0;
    virtual bool MarkItemChanged(int group, const char* code) = 0;
    virtual bool GetGroupItem(int group, int index, std::string& code, std::string& name) = 0;
    // The returned key is a borrowed pointer. Copy the text if it is needed after further bookmark
    // calls, above all ClearBookmarks.
    virtual const char* NewBookmark() = 0;
    virtual void ClearBookmarks() = 0;
    virtual bool CreateBookmark(const char* key) = 0;
    virtual bool AddBookmark(const char* key, const char* caption, pal::LONG textColour, pal::LONG backColour,
                             int bold) = 0;
    virtual int GetBookmarkList(TextList& keys) = 0;
    // Has no alignment argument; use UpdateBookmarkEx or SetBookmarkAlign when the alignment has
    // to change too.
    virtual bool UpdateBookmark(const char* key, const char* caption, pal::LONG textColour,
                                pal::LONG backColour, int bold) = 0;
    virtual bool GetBookmark(const char* key, std::string& caption, pal::LONG& textColour,
                             pal::LONG& backColour, int& bold) = 0;
    virtual bool SetBookmarkText(const char* key, const char* caption) = 0;
    virtual const char* GetBookmarkText(const char* key) = 0;
    virtual bool SetBookmarkTextColor(const char* key, pal::LONG value) = 0;
    // A missing key cannot be told from a colour by the type of this result; GetBookmark reports
    // success separately from the values.
    virtual pal::LONG GetBookmarkTextColor(const char* key) = 0;
    virtual bool SetBookmarkBackColor(const char* key, pal::LONG value) = 0;
    virtual pal::LONG GetBookmarkBackColor(const char* key) = 0;
    virtual bool SetBookmarkBold(const char* key, int value) = 0;
    virtual int GetBookmarkBold(const char* key) = 0;
    virtual int Reserved35() = 0;
    virtual bool IsValidGroup(int group) = 0;
    virtual const char* GetGroupName(int group) = 0;
    virtual bool AddBookmarkEx(const char* key, const char* caption, pal::LONG textColour,
                               pal::LONG backColour, int bold, int align) = 0;
    virtual bool UpdateBookmarkEx(const char* key, const char* caption, pal::LONG textColour,
                                  pal::LONG backColour, int bold, int align) = 0;
    virtual bool GetBookmarkEx(const char* key, std::string& caption, pal::LONG& textColour,
                               pal::LONG& backColour, int& bold, int& align) = 0;
    virtual bool SetBookmarkAlign(const char* key, int value) = 0;
    virtual int GetBookmarkAlign(const char* key) = 0;
    virtual void ClearItemColors() = 0;
    virtual bool SetItemColor(const char* key, pal::LONG colour, int flag) = 0;
    // The flag comes back in 16 bits although SetItemColor takes an int. Only values from -32768
    // to 32767 fit; 40000, for example, cannot be returned unchanged.
    virtual bool GetItemColor(const char* key, std::int32_t& colour, std::int16_t& flag) = 0;
    virtual bool DeleteItemColor(const char* key) = 0;
    virtual int GetPairListEmpty(TextList& a, TextList& b) = 0;
    virtual void ApplyServerGroup(int group, std::string name, std::string version, std::string items) = 0;
    virtual int UploadAllGroups() = 0;
    // Both lists have the same type, so check their order: keys to request first, keys to drop
    // second. They are copied, and the caller's own lists stay unchanged.
    virtual int DropGroupsAndDownload(TextList requestKeys, TextList dropKeys) = 0;
    virtual int DownloadAllGroups() = 0;
    virtual int UploadBookmarks() = 0;
    virtual int RequestBookmarks() = 0;
    virtual int RequestGroupVersionCheck(std::string key) = 0;
    virtual int ApplyGroupVersion(int group, std::string name, std::string version) = 0;
    virtual void SetGroupVersion(int group, std::string version) = 0;
    virtual int SaveGroupVersion() = 0;
    virtual bool LoadGroupVersion() = 0;
    virtual void ResetForUser(std::string key) = 0;
    virtual int SaveGroupFiles() = 0;
    virtual bool ResetGroup(int group) = 0;
    virtual bool SetGroupNameNoMark(int group, const char* name) = 0;
    virtual bool SetGroupChanged(int group, std::uint8_t changed) = 0;
    virtual int GetLoadState() = 0;
    virtual void SetLoadState(int value) = 0;
    virtual std::string GetUserKey() = 0;
    // CCloudSyncWnd is only forward-declared here. The pointer can be kept or compared, but using
    // or deleting the window needs its full definition.
    virtual CCloudSyncWnd* SetCloudNotifyWindow(pal::HWND window) = 0;
    virtual CCloudSyncWnd* SetCloudOption(int value) = 0;
    virtual void LoadColors() = 0;
    virtual void LoadBookmarks() = 0;
    virtual void ClearAll() = 0;
    virtual int CheckVersionsAndUpload(std::string key) = 0;
    virtual int ResetBookmarkVersion() = 0;
    virtual bool LoadBookmarkVersion() = 0;
    virtual int SaveBookmarkVersion() = 0;
    virtual int UpdateBookmarkVersion(std::string version) = 0;
    virtual void StoreBookmarkVersion(std::string version) = 0;
    virtual void SaveBookmarks() = 0;
    virtual int CheckVersionsAndUploadForUser() = 0;
    virtual int ResetVersionsAndCheck() = 0;
    virtual void SetBookmarksChanged(std::uint8_t flag) = 0;
    virtual void CreateDefaultGroups() = 0;
    virtual void BackupToFolder(std::string folder) = 0;
    virtual int NotifyAll1675(pal::LPARAM lParam) = 0;
    virtual bool HasBookmarkFile() = 0;
    virtual int SaveFilesAndNotify(pal::HWND sender, pal::WPARAM wParam) = 0;
    virtual int GetOption() = 0;
    virtual void SetOption(int value) = 0;
    virtual void BackupToCPort() = 0;
    virtual void BackupBeforeCloud() = 0;
    // Takes the code before the index, the reverse of InsertItemToGroup, which takes the index
    // first.
    virtual bool DeleteCodeAt(int group, const char* code, int index) = 0;
    // The group is a text here, unlike the int of GetGroupItemList. A literal 0 still compiles,
    // but as a null pointer and not as group 0.
    virtual int GetGroupCodeList(const char* group, TextList& codes, TextList& names) = 0;
    virtual int RequestMemoCheck(std::string a, std::string b, std::string c, std::string d,
                                 std::string e) = 0;
    virtual int UploadMemos(int number, TextList a, TextList b, TextList c, TextList d, TextList e) = 0;
    virtual int DeleteServerMemos(int number, TextList a, TextList b) = 0;
    // While an IMemoSource is registered, the memos come from it and not from the memo file. The
    // manager cannot delete the source, whose destructor is protected, so its owner must register
    // null or another source before destroying it.
    virtual int UploadAllMemos() = 0;
    // With a registered source, changes from a reply go to IMemoSource::ApplyServerMemos. If
    // replaceAll is set there, an empty put list leaves no memos at all; without it, only the
    // listed memos are touched.
    virtual int DownloadAllMemos() = 0;
    virtual int MemoVersionState() = 0;
    virtual CCloudSyncWnd* GetCloudWnd() = 0;
    virtual int GetMemoState() = 0;
    virtual CCloudSyncWnd* SetMemoState(int value) = 0;
    virtual CCloudSyncWnd* SetServerHasMemos(int value) = 0;
    virtual int BackupMemoBeforeCloud() = 0;
    virtual int BackupMemoDaily() = 0;
    virtual int AddNotifyWindow1676(pal::HWND window) = 0;
    virtual int NotifyAll1676(pal::LPARAM lParam) = 0;
    virtual int DeleteAllServerMemos(std::string key) = 0;
    virtual int DeleteAllServerMemosForUser() = 0;
    virtual int UploadAllMemos2() = 0;
    virtual int ClearGroups() = 0;
    virtual int ResyncMemos() = 0;
    virtual int AddNotifyWindow1677(pal::HWND window) = 0;
    virtual int NotifyOthers1677(pal::HWND sender, const std::string& text) = 0;
    // Undoes AddNotifyWindow1677. Call it before the window is destroyed, because the system can
    // give the same handle value to a later window.
    virtual bool RemoveNotifyWindow1677(pal::HWND window) = 0;
    // SetMemoSource is declared after this method, so the slots of the earlier methods keep their
    // places. Add further methods at the end as well.
    virtual void Delete(unsigned flags) = 0;
    // Registers the owner of the memo texts (null: none; the memo file is then read and written
    // here); the previous one.
    virtual IMemoSource* SetMemoSource(IMemoSource* source) = 0;

protected:
    ~IVDPortMgr() = default;
};

// Watch-list notices (WM_USER + 651 to 653).
inline constexpr pal::UINT WM_PORT_SYNC_1675 = 0x0400 + 651;
// The sum is 1024 + 652 = 1676, the number in the name. Messages from WM_USER upwards are private
// to a window class, so register only windows that give this number the same meaning.
inline constexpr pal::UINT WM_PORT_MEMO_1676 = 0x0400 + 652;
inline constexpr pal::UINT WM_PORT_TEXT_1677 = 0x0400 + 653;

QB_EXPORT IVDCodeProperty* zelGetIVDCodeProperty();
QB_EXPORT IVDSetupMgr* zelGetIVDSetupMgr();
QB_EXPORT IVDCodeFilter* zelGetIVDCodeFilter();
QB_EXPORT IVDPortMgr* zelGetIVDPortMgr();
QB_EXPORT IStockShortGroup* zelGetIStockShortGroup();

}  // namespace zeldata

// Tick sizes. Prices carry at most two decimals; the ticks and the moved prices are exact
// multiples of 0.01 (see the band table in the implementation).
QB_EXPORT_C double Get_StkHogaUnit(const char* code, double price);
// Results are doubles, and most hundredths have no exact binary form. Compare prices as rounded
// hundredths, for example 10.05 as 1005, and not with ==.
QB_EXPORT_C double Get_StkHogaUnitByUpDown(const char* code, double price, int flag);
QB_EXPORT_C double Get_StkHogaCalcTick(const char* code, double price, int count);
// The last argument is a flag, while Get_StkHogaCalcTick takes a count in the same place. Both are
// int, so a call to the wrong one compiles.
QB_EXPORT_C double Get_StkHogaCalc(const char* code, double price, int flag);
// Takes no code, so the caller cannot tell it which security the price belongs to. The second
// argument must still be filled to put the flag in third place, as in (price, 0, flag).
QB_EXPORT_C double Get_StkHogaUnitByFlag(double price, int unused, int flag);
