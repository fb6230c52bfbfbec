// A small program the update tests start:
//   hold <file> <ready-file>   keeps <file> open (and mapped) until it is ended or the test
//                              that started it has ended (however long the test takes on a
//                              busy machine); writes <ready-file> once it holds it
//   record <out-file> args...  writes its arguments, one per line, to <out-file> and ends

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "hold") == 0) {
        const int fd = ::open(argv[2], O_RDONLY | O_CLOEXEC);
        if (fd < 0) return 2;
        void* map = ::mmap(nullptr, 1, PROT_READ, MAP_PRIVATE, fd, 0);
        (void)map;
        const pid_t parent = ::getppid();
        { std::ofstream(argv[3]) << "ready\n"; }
        while (::getppid() == parent)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "record") == 0) {
        std::ofstream out(std::string(argv[2]) + ".part");
        for (int i = 3; i < argc; ++i)
            out << argv[i] << "\n";
        out.close();
        std::rename((std::string(argv[2]) + ".part").c_str(), argv[2]);
        return 0;
    }
    return 1;
}
