/*
 * Builds four pipe-separated master files in memory and writes each in one go. Every value follows
 * from the record's number, so a test can work out what to expect for stock 12 without reading the
 * files. The files refer to one another: members and ELWs name stocks, and group keys tie stocks
 * to indexes.
 */
#include "master_gen.h"

#include <cstdio>
#include <string>

#include <filesystem>
#include <fstream>
#include "pal/text.h"

namespace zdtest {

namespace {
void Write(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // Binary mode keeps the line ends as built, and an existing file is replaced.
    std::ofstream(path, std::ios::binary) << bytes;
}
}  // namespace

std::string StockCode(int i) {
    char code[16];
    std::snprintf(code, sizeof code, "A%06d", i);
    return code;
}

std::string StockName(int i) {
    return pal::ToCp949("삼성전자" + std::to_string(i));
}

void WriteMasters(const std::string& folder, const MasterSizes& sizes) {
    // Twelve letters, matching the i % 12 below.
    static const char kKinds[] = "FLMNPQRSTUXY";
    std::string smast, emast, imast, imemb;
    for (int i = 0; i < sizes.stocks; ++i) {
        char key[8];
        // Stock 12 gets K03. Odd stocks get even keys and the letter "S", which agrees with the
        // letter imast gives that key.
        std::snprintf(key, sizeof key, "K%02d", i % 10 + 1);
        smast += StockCode(i) + "|1|" + StockName(i) + "|" + kKinds[i % 12] + "|" + (i % 2 ? "S" : "A") +
                 "|" + key + "|" + key + "|t8|0|XA|0|0|0|0|" + std::to_string(i % 5) + "|2|17|0|T1|0|1|sub" +
                 std::to_string(i) + "|1.5|2.5|3.5|4.5|5.5|28|t29|0|1|3|1|34.5|0|0|0|0|0\r\n";
        // key + 1 skips the "K", so K03 becomes index code I03.
        imemb += "M" + std::to_string(i) + "|I" + std::string(key + 1) + "|I|" + StockCode(i) + "\n";
    }
    for (int i = 0; i < sizes.elws; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "J%06d", i);
        emast += std::string(code) + "|0|" + pal::ToCp949("콜워런트" + std::to_string(i)) + "|W|" +
                 StockCode(i % 50) + "|" + StockName(i % 50) + "|ISS" + std::to_string(i % 7) + "|" +
                 pal::ToCp949("증권" + std::to_string(i % 7)) + "|t9|10.5|11|" + (i % 2 ? "P" : "C") +
                 "|13.25|E|S|16|t17|t18|t19|20|21.5|22|t23|24.5\n";
    }
    for (int k = 1; k <= 10; ++k) {
        char key[16], code[16];
        std::snprintf(key, sizeof key, "K%02d", k);
        std::snprintf(code, sizeof code, "I%02d", k);
        imast += std::string("x|") + (k % 2 ? "A" : "S") + "|" + key + "|" + (k <= 5 ? "I" : "S") + "|" +
                 pal::ToCp949("지수" + std::to_string(k)) + "|" + code + "\n";
    }
    Write(folder + "/smast.dat", smast);
    Write(folder + "/emast.dat", emast);
    Write(folder + "/imast.dat", imast);
    Write(folder + "/imemb.dat", imemb);
}

}  // namespace zdtest
