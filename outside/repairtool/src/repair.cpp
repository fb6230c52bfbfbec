/*
 * Checks an installation folder, reports the findings as text and offers a restart. Run passes
 * CheckInstallation's list to WriteReport and puts the returned text at the top of the question
 * box, so the user reads the same lines that go to the log. A failed check is just reported: it
 * neither ends the run nor withholds the offer.
 */
#include "repair.h"

#include <unistd.h>

#include <fstream>

#include "pal/msgbox.h"
#include "pal/paths.h"
#include "pal/process.h"
#include "pal/registry.h"

namespace repairtool {

std::vector<Finding> CheckInstallation(const std::string& trade) {
    std::vector<Finding> findings;
    for (const char* program : {"QBStarter", "FetchUpdate", "FetchPendUpdate"}) {
        const auto path = pal::FindFileNoCase(trade + "/" + program);
        // The execute permission is tested on the path the search found, so a program that is
        // present but not executable counts as failed.
        findings.push_back({std::string("program ") + program, path && ::access(path->c_str(), X_OK) == 0});
    }
    for (const char* library : {"libWexClient.so", "libExSignOn.so"})
        findings.push_back(
            {std::string("library ") + library, pal::FindFileNoCase(trade + "/" + library).has_value()});
    const std::string root = "Software\\Quillbarrow\\trade";
    const auto abnormal =
        pal::Registry::GetDword(pal::HKEY_CURRENT_USER, root + "\\OPTIONS", "NORMAL_TERMINATE");
    // A missing value is read as 0 and passes; a stored value other than 0 fails.
    findings.push_back({"registry OPTIONS NORMAL_TERMINATE is 0", abnormal.value_or(0) == 0});
    const auto path = pal::Registry::GetString(pal::HKEY_CURRENT_USER, root, "Path");
    findings.push_back(
        {"registry Path names the installation", path && pal::FindFileNoCase(*path).has_value()});
    return findings;
}

std::string WriteReport(const std::string& trade, const std::vector<Finding>& findings) {
    std::string text = "Quillbarrow repair report\n";
    for (const auto& f : findings)
        text += (f.ok ? "[ OK ] " : "[FAIL] ") + f.item + "\n";
    std::ofstream out(pal::ResolvePath(trade + "/system/log/repair.log"), std::ios::trunc);
    out << text;
    return text;
}

int Run(const std::string& trade) {
    const auto findings = CheckInstallation(trade);
    const std::string report = WriteReport(trade, findings);
    const std::string question =
        report + "\nThe last run of Quillbarrow ended abnormally. Start Quillbarrow now?";
    if (pal::MessageBox(0, question.c_str(), "Quillbarrow", pal::MB_YESNO) == pal::IDYES) {
        pal::SpawnOptions options;
        // Detached, because this tool ends right after the start and the launcher has to run on
        // without it.
        options.detached = true;
        options.working_dir = trade;
        pal::Process::Spawn(trade + "/QBStarter", {}, options);
    }
    return 0;
}

}  // namespace repairtool
