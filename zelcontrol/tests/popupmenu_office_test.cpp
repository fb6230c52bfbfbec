// The export group's "Export to Excel" follows the spreadsheet program installed on the machine,
// from the first menu of the process on, not only after a batch print made it known.

#include <gtest/gtest.h>

#include <QStandardPaths>

#include <vector>

#include "../controls/popupmenu.h"
#include "../trading/download.h"
#include "paltest/guitest.h"

using zelcontrol::CPopupMenuEx;

namespace {

std::vector<int> ExportIds() {
    CPopupMenuEx menu;
    menu.AddTargetItems(23, 0, "", 0);
    std::vector<int> ids;
    for (const auto& r : menu.Records())
        ids.push_back(r->id);
    return ids;
}

TEST(PopupMenuOffice, ExportToExcelIsOfferedWhenTheOfficeProgramIsInstalled) {
    paltest::GuiApp();
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "no office program installed";
    const std::vector<int> expected{40104, 40105, 40106};
    // Before any batch print of this user, then after one has registered the programs.
    const std::vector<int> first = ExportIds();
    EXPECT_EQ(first, expected);
    zelcontrol::RegisterOfficeAutomation();
    const std::vector<int> later = ExportIds();
    EXPECT_EQ(later, expected);
}

}  // namespace
