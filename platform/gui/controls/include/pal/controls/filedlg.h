#pragma once

// CFileDialog: the file open/save chooser as a modal dialog (Qt's file dialog, never the
// desktop's own). Texts in and out are CP949; paths use "/". The filter is the classic
// "description|pattern|...|" list. Of the OFN_ flags, multiple selection, the overwrite prompt,
// "file must exist" and "hide read-only" are honoured; the others are ignored.

#include <string>
#include <vector>

#include "pal/wnd.h"
#include "qb/export.h"

namespace pal {

inline constexpr DWORD OFN_READONLY = 0x00000001;
inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

class QB_EXPORT CFileDialog {
public:
    CFileDialog(BOOL open, const char* default_ext = nullptr, const char* file_name = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr,
                CWnd* parent = nullptr);
    virtual ~CFileDialog();
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;

    // IDOK with the chosen files, or IDCANCEL.
    virtual INT_PTR DoModal();

    // The first chosen file: its full path, its name with extension, its extension (without
    // the dot) and its title (the name without extension).
    std::string GetPathName() const;
    std::string GetFileName() const;
    std::string GetFileExt() const;
    std::string GetFileTitle() const;
    // Every chosen file's full path.
    const std::vector<std::string>& GetPathNames() const { return paths_; }

    // The filter list as the Qt dialog takes it ("Text (*.txt);;All (*.*)").
    static std::string QtFilter(const std::string& filter);

private:
    BOOL open_;
    std::string default_ext_;
    std::string file_name_;
    DWORD flags_;
    std::string filter_;
    CWnd* parent_;
    std::vector<std::string> paths_;
};

}  // namespace pal
