// A stand-in for the log console viewer: a window titled "MORVATH_LOG_CONSOLE" that appends
// the line of every console record it receives to a file.
//   zelManage_console_helper <file>        answers every record
//   zelManage_console_helper <file> hang   stops answering at the first record

#include <QCoreApplication>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "pal/message.h"

namespace {

class ConsoleWindow final : public pal::MessageTarget {
public:
    ConsoleWindow(std::string file, bool hang) : m_file(std::move(file)), m_hang(hang) {}

    pal::LRESULT WindowProc(pal::UINT msg, pal::WPARAM /*wParam*/, pal::LPARAM lParam) override {
        if (msg == pal::WM_CLOSE) {
            pal::PostQuitMessage(0);
            return 0;
        }
        if (msg != pal::WM_COPYDATA) return 0;
        const auto* record = reinterpret_cast<const pal::COPYDATASTRUCT*>(lParam);
        std::string line;
        std::int32_t kind = 0;
        if (record->dwData != 1 || record->cbData != 2052) {
            line = "bad record";
        } else {
            const char* data = static_cast<const char*>(record->lpData);
            std::memcpy(&kind, data, 4);
            line = kind == 1 ? std::string(data + 4, strnlen(data + 4, 2048)) : "bad kind";
        }
        if (std::FILE* out = std::fopen(m_file.c_str(), "ab")) {
            std::fprintf(out, "%s\n", line.c_str());
            std::fclose(out);
        }
        if (m_hang) {
            for (;;)
                ::pause();
        }
        return 1;
    }

private:
    std::string m_file;
    bool m_hang;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: zelManage_console_helper <file> [hang]\n");
        return 1;
    }
    ConsoleWindow window(argv[1], argc > 2 && std::strcmp(argv[2], "hang") == 0);
    if (window.CreateHandle("LogConsole", "MORVATH_LOG_CONSOLE") == 0) return 2;
    return pal::RunMessageLoop();
}
