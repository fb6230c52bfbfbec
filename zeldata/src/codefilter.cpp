// Excluded codes: the list in "exclustionJong.dat", edited through the outside dialog
// "ASK_EXCLUSION_DLG" and announced with "WM_CEXCLUSIONJONGMOK_CHANGED".

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "datamgr.h"
#include "internal.h"
#include "pal/message.h"
#include "pal/paths.h"
#include "pal/text.h"

namespace zeldata {

namespace {

constexpr std::size_t kDialogMax = 600;
constexpr std::size_t kCodeBytes = 12;
constexpr std::size_t kMaskBytes = 1875;

using AskExclusionDlg = int (*)(pal::LPARAM first, int candidateCount, char** candidates, int* codeCount,
                                char** codes);

// 600 zero-filled 13-byte buffers, as the dialog takes them.
class DialogArray {
public:
    // The pointers lead into buffers_, so that vector must not grow or be replaced once they are
    // set. Building it with a size zero-fills the buffers.
    DialogArray() : buffers_(kDialogMax), pointers_(kDialogMax) {
        for (std::size_t i = 0; i < kDialogMax; ++i)
            pointers_[i] = buffers_[i].data();
    }
    // Copies at most 600 codes, each cut to 12 bytes without splitting a double-byte character.
    int Fill(const std::vector<std::string>& codes) {
        // Walks whole characters: if bytes 12 and 13 form one double-byte character, the walk
        // stands at 11, a step of 2 would pass 12, and the code is cut to 11 bytes. A lead byte
        // with nothing after it is dropped too.
        std::size_t n = 0;
        for (; n < codes.size() && n < kDialogMax; ++n) {
            std::size_t len = 0;
            const std::string& c = codes[n];
            while (len < c.size()) {
                const std::size_t step = pal::IsCp949LeadByte(static_cast<unsigned char>(c[len])) ? 2 : 1;
                if (len + step > kCodeBytes || len + step > c.size()) break;
                len += step;
            }
            // No terminator is written; it comes from the zero fill, so Fill is meant to run once
            // on a new object.
            std::memcpy(buffers_[n].data(), c.data(), len);
        }
        return static_cast<int>(n);
    }
    std::string At(std::size_t i) const {
        // Bounded to 12 bytes, so a buffer that comes back full and without a terminator is still
        // read within its limits.
        return std::string(buffers_[i].data(), strnlen(buffers_[i].data(), kCodeBytes));
    }
    char** Data() { return pointers_.data(); }

private:
    std::vector<std::array<char, kCodeBytes + 1>> buffers_;
    std::vector<char*> pointers_;
};

}  // namespace

// Keeps the excluded codes twice: m_codes holds them in stored order for positions, the dialog and
// the file, and m_set answers IsExcluded. ReadFile fills both when the object is built, RunDialog
// replaces both together after an edit, and the file is written when the object ends, not after
// each edit.
class CVDCodeFilter final : public IVDCodeFilter {
public:
    CVDCodeFilter() {
        m_mask.fill(0);
        const std::string folder = detail::SysPath(1) + "/USER/EXCLUSION";
        // The folder is made even when there is no file yet, so that the later write has somewhere
        // to go. m_path must be set before ReadFile, which opens it.
        pal::MakeDirs(pal::ResolvePath(folder));
        m_path = detail::JoinPath(pal::ResolvePath(folder), "exclustionJong.dat");
        if (detail::FileExists(m_path)) ReadFile();
        LoadDialog();
    }
    virtual ~CVDCodeFilter() {
        if (m_lib != nullptr) ::dlclose(m_lib);
        WriteFile();
    }
    CVDCodeFilter(const CVDCodeFilter&) = delete;
    CVDCodeFilter& operator=(const CVDCodeFilter&) = delete;

    int GetCount() override { return static_cast<int>(m_codes.size()); }
    // The pointer leads into the list and holds until an edit replaces it. The index is unsigned,
    // so a caller's -1 becomes a huge number and gives the empty text.
    const char* GetCode(unsigned index) override {
        return index < m_codes.size() ? m_codes[index].c_str() : "";
    }
    bool IsExcluded(const char* code) override {
        if (code == nullptr) return false;
        std::string c = code;
        // The lookup compares whole texts, so blanks around the caller's code are taken off first.
        detail::TrimBoth(c);
        return m_set.count(c) != 0;
    }
    int Reserved(int, int, int, const char*) override { return 0; }

    int ApplyMask(int flag, int byteCount, std::uint8_t* buffer) override {
        if (buffer == nullptr) return 0;
        if (flag == 0) {
            // A negative size counts as 0, and bytes of the buffer past the first 1875 are left as
            // they are. A flag other than 0 leaves the buffer alone and still returns 1.
            const std::size_t n = std::min<std::size_t>(kMaskBytes, byteCount < 0 ? 0 : byteCount);
            for (std::size_t i = 0; i < n; ++i)
                buffer[i] &= static_cast<std::uint8_t>(~m_mask[i]);
        }
        return 1;
    }

    int EditWithDialog(pal::LPARAM first, int candidateCount, char** candidates) override {
        // A null candidate array is accepted only together with a count of 0 or less. The result
        // is the dialog's own, where 0 can also mean that the dialog is not loaded.
        if (m_dialog == nullptr || (candidateCount > 0 && candidates == nullptr)) return 0;
        return RunDialog(first, candidateCount, candidates);
    }

    void ClearCandidates() override { m_candidates.clear(); }

    bool AddCandidate(const char* code) override {
        if (code == nullptr) return false;
        std::string c = code;
        detail::TrimBoth(c);
        // The limit matches what DialogArray can hold, so Fill does not have to drop candidates. A
        // code added twice is kept twice.
        if (c.empty() || m_candidates.size() >= kDialogMax) return false;
        m_candidates.push_back(std::move(c));
        return true;
    }

    int EditCandidatesWithDialog(pal::LPARAM first) override {
        if (m_dialog == nullptr) return 0;
        DialogArray candidates;
        const int count = candidates.Fill(m_candidates);
        // The dialog's result is not passed on: 1 says that it was run, not that the user changed
        // something.
        RunDialog(first, count, candidates.Data());
        return 1;
    }

    // A window of -1 tells all registered windows. Another value names the sender, which is
    // skipped but passed on in wParam so that the receivers know where the change came from.
    int NotifyChanged(pal::HWND window, int send) override {
        const pal::UINT msg = detail::MsgExclusionChanged();
        const bool all = window == static_cast<pal::HWND>(-1);
        const pal::WPARAM wParam = all ? static_cast<pal::WPARAM>(-1) : static_cast<pal::WPARAM>(window);
        // A copy, because SendMessage runs the receiver's handler at once, and that may register
        // or remove windows while the loop is still going.
        const std::set<pal::HWND> windows = m_windows;
        for (pal::HWND w : windows) {
            if (!pal::IsWindow(w) || (!all && w == window)) continue;
            if (send != 0)
                pal::SendMessage(w, msg, wParam, 0);
            else
                pal::PostMessage(w, msg, wParam, 0);
        }
        return 1;
    }

    int RegisterWindow(pal::HWND window) override {
        if (!pal::IsWindow(window)) return 0;
        // A set, so a window registered twice still gets one message per change.
        m_windows.insert(window);
        return 1;
    }
    void UnregisterWindow(pal::HWND window) override { m_windows.erase(window); }

    // Ending the list writes the file whatever the flag. Without bit 0 the object is not freed,
    // and it stays whole: the data manager still holds it and writes it again when it ends it.
    void Delete(unsigned flags) override {
        if (flags & 1u)
            delete this;
        else
            WriteFile();
    }

private:
    int RunDialog(pal::LPARAM first, int candidateCount, char** candidates) {
        DialogArray codes;
        int count = codes.Fill(m_codes);
        // Saved before the call because the dialog overwrites count with the number it gives back.
        // With 650 codes 600 are offered; if 590 filled ones come back, the new list has those and
        // the 50 not offered, 640 in all.
        const std::size_t offered = static_cast<std::size_t>(count);
        const int result = m_dialog(first, candidateCount, candidates, &count, codes.Data());
        // A result of 0 or a count outside 0 to 600 leaves the old list as it was; the upper bound
        // also keeps At within its buffers.
        if (result != 0 && count >= 0 && static_cast<std::size_t>(count) <= kDialogMax) {
            // Every code the dialog gave back stays in its place, a code given twice twice over;
            // the lookup set holds each once.
            std::vector<std::string> list;
            for (int i = 0; i < count; ++i) {
                std::string c = codes.At(static_cast<std::size_t>(i));
                detail::TrimRight(c);
                if (!c.empty()) list.push_back(std::move(c));
            }
            // Codes the dialog was never shown (beyond its 600) stay excluded, as they were
            // stored: the user could not have taken them off, and dropping them would lose them.
            list.insert(list.end(),
                        m_codes.begin() + static_cast<std::ptrdiff_t>(std::min(offered, m_codes.size())),
                        m_codes.end());
            m_codes = std::move(list);
            // Rebuilt from the finished list, so that lookup and list agree after an edit.
            m_set = std::set<std::string>(m_codes.begin(), m_codes.end());
            m_mask.fill(0);
        }
        return result;
    }

    // Reads the two-line form that WriteFile produces; further lines are not looked at. A file
    // that cannot be opened leaves an empty list with version "0".
    void ReadFile() {
        m_version = "0";
        m_codes.clear();
        m_set.clear();
        std::ifstream in(m_path, std::ios::binary);
        if (!in) return;
        const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> lines;
        std::size_t pos = 0;
        while (pos < data.size() && lines.size() < 2) {
            const std::size_t end = data.find('\n', pos);
            lines.push_back(data.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
            if (end == std::string::npos) break;
            pos = end + 1;
        }
        for (std::string& line : lines) {
            if (line.find("HEAD") != std::string::npos) {
                std::string field;
                // The first cut removes the keyword and the second yields the version. The count
                // after it is not read, as the number of codes follows from the body line.
                CutField(line, field, ':');
                if (CutField(line, field, ':')) m_version = field;
            } else if (line.find("BODY") != std::string::npos) {
                std::string field;
                CutField(line, field, '$');
                // A code stored twice stays on the list twice (and is written back so); the
                // lookup set holds it once.
                while (CutField(line, field, '$')) {
                    if (field.empty()) continue;
                    m_set.insert(field);
                    m_codes.push_back(field);
                }
            }
        }
        m_mask.fill(0);
    }

    void WriteFile() const {
        // Version "0" with codes A and B gives "HEAD:0:2:" and, on the next line, "BODY$A$B$". The
        // version goes back as it was read.
        std::string text = "HEAD:" + m_version + ":" + std::to_string(m_codes.size()) + ":\nBODY$";
        for (const auto& c : m_codes)
            text += c + "$";
        detail::WriteFileAtomic(m_path, text);
    }

    // The dialog is optional: without the library or its entry point m_dialog stays null, the two
    // edit methods return 0 and the rest works as usual.
    void LoadDialog() {
        const auto file = pal::FindFileNoCase(detail::SysPath(1) + "/vdCommonDlg.so");
        if (!file) return;
        m_lib = ::dlopen(file->c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (m_lib == nullptr) return;
        m_dialog = reinterpret_cast<AskExclusionDlg>(::dlsym(m_lib, "ASK_EXCLUSION_DLG"));
        if (m_dialog == nullptr) {
            ::dlclose(m_lib);
            // Reset so that the destructor does not close the library a second time; m_lib and
            // m_dialog are either both set or both null.
            m_lib = nullptr;
        }
    }

    std::vector<std::string> m_codes;
    std::set<std::string> m_set;
    std::string m_version = "0";
    std::vector<std::string> m_candidates;
    std::set<pal::HWND> m_windows;
    void* m_lib = nullptr;
    AskExclusionDlg m_dialog = nullptr;
    std::array<std::uint8_t, kMaskBytes> m_mask{};
    std::string m_path;
};

IVDCodeFilter* CreateCodeFilter() {
    return new CVDCodeFilter;
}

IVDCodeFilter* zelGetIVDCodeFilter() {
    CZelDataMgr& mgr = DataMgr();
    // Built on first request and kept in the data manager, so later calls get the same object with
    // its candidates and registered windows.
    if (mgr.m_pCodeFilter == nullptr) mgr.m_pCodeFilter = CreateCodeFilter();
    return mgr.m_pCodeFilter;
}

}  // namespace zeldata
