// RepairBrontar: the repair tool the launcher starts after an abnormal end.

#include <QApplication>

#include "pal/process.h"
#include "repair.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::string folder = pal::Process::ProgramPath();
    folder = folder.substr(0, folder.rfind('/'));
    return repairtool::Run(folder);
}
