/*
 * Shows a Qt file dialog behind an MFC-style interface whose strings are CP949. The constructor
 * only stores the settings, and DoModal turns them into QFileDialog options, runs the dialog and
 * keeps the chosen paths. The name getters all derive from the first of those paths, so they give
 * empty strings until DoModal has returned IDOK.
 */
#include "pal/controls/filedlg.h"

#include <QFileDialog>

#include "pal/msgbox.h"
#include "pal/text.h"

namespace pal {

namespace {

// QString::fromStdString expects UTF-8, so CP949 bytes must be converted before they reach Qt.
QString ToQt(const std::string& cp949) {
    return QString::fromStdString(FromCp949(cp949));
}

std::string FromQt(const QString& text) {
    return ToCp949(text.toStdString());
}

}  // namespace

CFileDialog::CFileDialog(BOOL open, const char* default_ext, const char* file_name, DWORD flags,
                         const char* filter, CWnd* parent)
    : open_(open),
      default_ext_(default_ext != nullptr ? default_ext : ""),
      file_name_(file_name != nullptr ? file_name : ""),
      flags_(flags),
      filter_(filter != nullptr ? filter : ""),
      parent_(parent) {}

CFileDialog::~CFileDialog() = default;

// Rewrites "Text|*.txt;*.log|All (*.*)|*.*||" as "Text (*.txt *.log);;All (*.*)". The byte-wise
// search cannot cut a character in half, because '|', ';' and ')' never occur as the second byte
// of a CP949 pair.
std::string CFileDialog::QtFilter(const std::string& filter) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < filter.size()) {
        const std::size_t bar = filter.find('|', start);
        const std::size_t end = bar == std::string::npos ? filter.size() : bar;
        parts.push_back(filter.substr(start, end - start));
        start = end + 1;
    }
    std::string out;
    // Parts are read as description and pattern pairs; a leftover part without a partner is
    // ignored, and an empty description ends the list.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty()) break;
        std::string patterns = parts[i + 1];
        for (char& c : patterns) {
            if (c == ';') c = ' ';
        }
        if (!out.empty()) out += ";;";
        // The dialog reads the patterns from the last parentheses: a description that ends in
        // its own keeps them.
        out += parts[i].back() == ')' ? parts[i] : parts[i] + " (" + patterns + ")";
    }
    return out;
}

INT_PTR CFileDialog::DoModal() {
    // Clearing first means a cancelled second run does not leave the paths of the previous one.
    paths_.clear();
    QWidget* owner = parent_ != nullptr && parent_->IsWindow() ? parent_->window() : nullptr;
    QFileDialog dialog(owner);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setAcceptMode(open_ ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    if (open_) {
        const bool many = (flags_ & OFN_ALLOWMULTISELECT) != 0;
        const bool must_exist = (flags_ & OFN_FILEMUSTEXIST) != 0;
        // Multiple selection takes precedence and accepts existing files only, even without
        // OFN_FILEMUSTEXIST.
        dialog.setFileMode(many ? QFileDialog::ExistingFiles
                                : (must_exist ? QFileDialog::ExistingFile : QFileDialog::AnyFile));
    } else {
        dialog.setFileMode(QFileDialog::AnyFile);
        // The sense is inverted: Qt asks before overwriting by default, so the prompt is switched
        // off when the flag is absent.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, (flags_ & OFN_OVERWRITEPROMPT) == 0);
    }
    dialog.setOption(QFileDialog::ReadOnly, (flags_ & OFN_READONLY) != 0 && (flags_ & OFN_HIDEREADONLY) == 0);
    if (!default_ext_.empty()) dialog.setDefaultSuffix(ToQt(default_ext_));
    if (!filter_.empty()) dialog.setNameFilter(ToQt(QtFilter(filter_)));
    if (!file_name_.empty()) dialog.selectFile(ToQt(file_name_));
    if (dialog.exec() != QDialog::Accepted) return IDCANCEL;
    for (const QString& path : dialog.selectedFiles())
        paths_.push_back(FromQt(path));
    return paths_.empty() ? IDCANCEL : IDOK;
}

std::string CFileDialog::GetPathName() const {
    return paths_.empty() ? std::string() : paths_.front();
}

std::string CFileDialog::GetFileName() const {
    const std::string path = GetPathName();
    // Qt returns paths with '/' on every platform, so no other separator is looked for.
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string CFileDialog::GetFileExt() const {
    const std::string name = GetFileName();
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// Cuts at the last dot, as GetFileExt does: "a.tar.gz" gives the title "a.tar" and the extension
// "gz", while ".cfg" gives an empty title.
std::string CFileDialog::GetFileTitle() const {
    const std::string name = GetFileName();
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace pal
