// The new-order settings: their file, their defaults and the dialog that edits them.

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <string>
#include <utility>
#include <vector>

#include "pal/paths.h"
#include "pal/profile.h"
#include "pal/text.h"
#include "pal/wnd.h"
#include "rolutility/rolutility2.h"

namespace {

// Keeps the order settings in one ini section and lets the user edit them as plain text in a Qt
// dialog. Both entry points first fill in the missing keys, leaving stored values alone. The
// dialog then builds one row per entry of kSettings and, on OK, writes all rows back; on Cancel
// the file stays as the filling left it. The table drives every step, so a key added there is
// filled, shown and saved alike.
constexpr const char* kSection = "NEWORDERSET_ORDER";

// The fallback serves twice: it is written to the file for a missing key, and it is the default
// when the dialog reads that key.
struct Setting {
    const char* key;
    const char* fallback;
};

// The 32 keys and their defaults: quantities 1, price units and order kinds 0 (first choice),
// the clearing and moving switches off, the tick offsets 0.
constexpr Setting kSettings[32] = {
    {"ORDERSET_SELLQTY", "1"},
    {"ORDERSET_BUYQTY", "1"},
    {"ORDERSET_MOCAQTY", "1"},
    {"ORDERSET_SELLPRICEUNIT", "0"},
    {"ORDERSET_BUYPRICEUNIT", "0"},
    {"ORDERSET_SELLOP", "0"},
    {"ORDERSET_BUYOP", "0"},
    {"ORDERSET_MOCA", "0"},
    {"ORDERSET_BS_CURPOS", "0"},
    {"ORDERSET_MC_CURPOS", "0"},
    {"CLEARORDERQTY", "0"},
    {"CLEARORDERPRICE", "0"},
    {"CLEARORDERPRICETYPE", "0"},
    {"CLEARORDERNO", "0"},
    {"ORDERINPUT", "0"},
    {"ORDEREND", "0"},
    {"CURMOVE", "0"},
    {"AUTONOCHECK", "0"},
    {"SELLQTY", "1"},
    {"BUYQTY", "1"},
    {"MOCAQTY", "1"},
    {"TICKSELLPRICE", "0"},
    {"TICKBUYPRICE", "0"},
    {"TICKMOCAPRICE", "0"},
    {"MOCAPRICE_TICK", "0"},
    {"ACCOUNT_FILL", "0"},
    {"ORDERSET_EXCHQTY", "1"},
    {"ORDERSET_MULTIOP", "0"},
    {"ORDERSET_EXCHOP", "0"},
    {"EXCHQTY", "1"},
    {"TICKMULTIPRICE", "0"},
    {"TICKEXCHPRICE", "0"},
};

std::string ProgramFolder() {
    const std::string exe = pal::ProgramFilePath();
    // Cuts the program's own name off: "/opt/app/main" gives "/opt/app".
    return exe.substr(0, exe.rfind('/'));
}

// "User/newordersetdefj.ini" beside the program, found without regard to case.
std::string SettingsFile() {
    return pal::ResolvePath(ProgramFolder() + "/user/newordersetdefj.ini");
}

void EnsureDefaults() {
    const std::string file = SettingsFile();
    const std::string folder = file.substr(0, file.rfind('/'));
    if (!pal::FindFileNoCase(folder)) pal::MakeDirs(folder);
    constexpr const char* kMissing = "\x01";  // no value of the file reads so
    std::vector<std::pair<std::string, std::string>> missing;
    for (const Setting& s : kSettings) {
        // Comparing with the marker rather than the fallback tells a missing key from one stored
        // with its default value, such as "0".
        if (pal::Profile::Get(kSection, s.key, kMissing, file) == kMissing)
            missing.emplace_back(s.key, s.fallback);
    }
    // The missing keys go out in a single call, and a complete file is not written at all.
    if (!missing.empty()) pal::Profile::WriteKeys(kSection, missing, file);
}

}  // namespace

std::uint8_t INVOKE_NEWORDERSETTING_DLG(int type, pal::CWnd* parent) {
    EnsureDefaults();
    const std::string file = SettingsFile();
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("NewOrderSettings"));
    dialog.setWindowTitle(QString::fromUtf8("Order settings (%1)").arg(type));
    auto* layout = new QVBoxLayout(&dialog);
    auto* area = new QScrollArea(&dialog);
    auto* form_widget = new QWidget(area);
    auto* form = new QFormLayout(form_widget);
    // These pointers do not own the edits; Qt's parent chain does, so they are valid only while
    // `dialog` lives.
    std::vector<QLineEdit*> edits;
    for (const Setting& s : kSettings) {
        // The file holds CP949 text and Qt gets UTF-8, so values are converted here and back again
        // on saving.
        auto* edit = new QLineEdit(
            QString::fromStdString(pal::FromCp949(pal::Profile::Get(kSection, s.key, s.fallback, file))),
            form_widget);
        edit->setObjectName(QString::fromLatin1(s.key));
        form->addRow(QString::fromLatin1(s.key), edit);
        edits.push_back(edit);
    }
    area->setWidget(form_widget);
    // Lets the form follow the width of the scroll area, while rows that do not fit are reached by
    // scrolling.
    area->setWidgetResizable(true);
    layout->addWidget(area);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    // The button box only emits signals; these two connections are what end exec() with a result.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) return 0;
    std::vector<std::pair<std::string, std::string>> values;
    // Edits were added in table order, so the index pairs them with their keys: edits[0] is saved
    // as ORDERSET_SELLQTY.
    for (std::size_t i = 0; i < edits.size(); ++i)
        values.emplace_back(kSettings[i].key, pal::ToCp949(edits[i]->text().toStdString()));
    pal::Profile::WriteKeys(kSection, values, file);
    return 1;
}

// The index changes nothing, because one call fills every missing key, whichever the caller reads
// next.
void INVOKE_CREATE_NEWORDERSETDATA(int /*index*/) {
    EnsureDefaults();
}
