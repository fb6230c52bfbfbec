#pragma once

// The field manager: the column definitions of the grids as field sets, read from the system
// field file "sys_field.xml" and kept per user in "usr_field.xml".

#include "pal/types.h"
#include "qb/export.h"

namespace zeldata {

// Told of changed field sets; owned by the screen that registers it.
class IFieldSetListener {
public:
    virtual void OnFieldSetChanged(const char* setKey) = 0;

protected:
    ~IFieldSetListener() = default;
};

class IZelFieldMgr {
public:
    virtual void RegisterListener(IFieldSetListener* listener) = 0;
    virtual void UnregisterListener(IFieldSetListener* listener) = 0;
    virtual void Init() = 0;
    virtual void Term() = 0;
    // Rebuilds the base, system and user maps from the files; true when the base file was read.
    virtual bool LoadAll() = 0;
    virtual int GetBaseItemCount(const char* setKey) = 0;
    // Base set (the base file), by position; the default when absent or out of range.
    virtual int GetBaseItemId(const char* setKey, int index) = 0;
    virtual const char* GetBaseItemName(const char* setKey, int index) = 0;
    virtual int GetBaseItemUnit(const char* setKey, int index) = 0;
    virtual int GetBaseItemUnitEnable(const char* setKey, int index) = 0;
    virtual const char* GetBaseItemAlign(const char* setKey, int index) = 0;
    virtual int GetBaseItemColWidth(const char* setKey, int index) = 0;
    virtual const char* GetBaseItemVName(const char* setKey, int index) = 0;
    virtual int GetBaseItemVisible(const char* setKey, int index) = 0;
    virtual int GetBaseItemCommaUse(const char* setKey, int index) = 0;
    virtual int GetBaseItemCommaEnable(const char* setKey, int index) = 0;
    virtual int GetBaseItemCommaLimit(const char* setKey, int index) = 0;
    virtual int GetBaseItemHidden(const char* setKey, int index) = 0;
    virtual int GetBaseItemFix(const char* setKey, int index) = 0;
    virtual const char* GetBaseItemValue(const char* setKey, int index) = 0;
    virtual int GetSysItemCount(const char* setKey) = 0;
    virtual int GetSysVisibleCount(const char* setKey) = 0;
    // System set, by position.
    virtual int GetSysItemId(const char* setKey, int index) = 0;
    virtual const char* GetSysItemName(const char* setKey, int index) = 0;
    virtual int GetSysItemUnit(const char* setKey, int index) = 0;
    virtual int GetSysItemUnitEnable(const char* setKey, int index) = 0;
    virtual const char* GetSysItemAlign(const char* setKey, int index) = 0;
    virtual int GetSysItemColWidth(const char* setKey, int index) = 0;
    virtual const char* GetSysItemVName(const char* setKey, int index) = 0;
    virtual int GetSysItemVisible(const char* setKey, int index) = 0;
    virtual int GetSysItemCommaUse(const char* setKey, int index) = 0;
    virtual int GetSysItemCommaEnable(const char* setKey, int index) = 0;
    virtual int GetSysItemCommaLimit(const char* setKey, int index) = 0;
    virtual int GetSysItemHidden(const char* setKey, int index) = 0;
    virtual int GetSysItemFix(const char* setKey, int index) = 0;
    virtual const char* GetSysItemValue(const char* setKey, int index) = 0;
    virtual int GetItemCount(const char* setKey) = 0;
    virtual int GetVisibleCount(const char* setKey) = 0;
    // User set, by position (the system set's answer when the user map lacks the set); the
    // setters change the first item of that id and answer -1 when there is none.
    virtual int GetItemId(const char* setKey, int index) = 0;
    virtual const char* GetItemName(const char* setKey, int index) = 0;
    virtual int GetItemUnit(const char* setKey, int index) = 0;
    virtual int SetItemUnit(const char* setKey, int itemId, int value) = 0;
    virtual int GetItemUnitEnable(const char* setKey, int index) = 0;
    virtual int SetItemUnitEnable(const char* setKey, int itemId, int value) = 0;
    virtual const char* GetItemAlign(const char* setKey, int index) = 0;
    virtual int SetItemAlign(const char* setKey, int itemId, const char* value) = 0;
    virtual int GetItemColWidth(const char* setKey, int index) = 0;
    virtual int SetItemColWidth(const char* setKey, int itemId, int value) = 0;
    virtual const char* GetItemVName(const char* setKey, int index) = 0;
    virtual int SetItemVName(const char* setKey, int itemId, const char* value) = 0;
    virtual int GetItemVisible(const char* setKey, int index) = 0;
    virtual int SetItemVisible(const char* setKey, int itemId, int value) = 0;
    virtual int GetItemCommaUse(const char* setKey, int index) = 0;
    virtual int SetItemCommaUse(const char* setKey, int itemId, int value) = 0;
    virtual int GetItemCommaEnable(const char* setKey, int index) = 0;
    virtual int SetItemCommaEnable(const char* setKey, int itemId, int value) = 0;
    virtual int GetItemCommaLimit(const char* setKey, int index) = 0;
    virtual int SetItemCommaLimit(const char* setKey, int itemId, int value) = 0;
    virtual int GetItemHidden(const char* setKey, int index) = 0;
    virtual int SetItemHidden(const char* setKey, int itemId, int value) = 0;
    virtual int GetItemFix(const char* setKey, int index) = 0;
    virtual int SetItemFix(const char* setKey, int itemId, int value) = 0;
    virtual const char* GetItemValue(const char* setKey, int index) = 0;
    virtual int SetItemValue(const char* setKey, int itemId, const char* value) = 0;
    virtual bool HasBaseSet(const char* setKey) = 0;
    virtual bool HasSysSet(const char* setKey) = 0;
    virtual bool HasUserFileSet(const char* setKey) = 0;
    virtual void ResetUserSet(const char* setKey) = 0;
    // Append a copy of the base item of that id to the user set.
    virtual void InsertUserItem(const char* setKey, int itemId, int visible) = 0;
    virtual void ModifyUserItem(const char* setKey, int itemId, int visible, const char* vname,
                                const char* align, int colWidth, int unit) = 0;
    virtual const char* GetSysFilePath() = 0;
    virtual const char* GetSysFilePath2() = 0;
    virtual const char* GetUserFilePath() = 0;
    // Writes the set into the user file (replacing its earlier sections); false when the set is
    // missing, the user file is damaged or has no INDEX, or the file cannot be written.
    virtual bool SaveUserSet(const char* setKey, int notify) = 0;
    // mode 1: the moved item goes before the target (-1: to the end); other modes: before the
    // target. The set stays as it was when either item is missing.
    virtual void MoveUserItem(const char* setKey, int movedId, int targetId, int mode) = 0;
    // The field-set editor of the common dialogs; false when it is missing or cancelled.
    virtual bool DoModalEditorEx(const char* setKey, pal::HWND parent) = 0;
    virtual bool DoModalEditor(const char* setKey) = 0;
    virtual void NotifySetChanged(const char* setKey) = 0;
    virtual void RemoveUserSet(const char* setKey) = 0;
    // Term, then the object is gone; nothing is saved.
    virtual ~IZelFieldMgr() = default;
};

// The process's field manager, created (and its files read) on the first call; the data
// manager owns it.
QB_EXPORT IZelFieldMgr* zelGetIFieldMgr();

}  // namespace zeldata
