/*
 * Reads system, memory and processor facts from Linux text files below a root folder and keeps
 * them as strings, which the getters hand out as C pointers. The system name is built once, in the
 * constructor, while the other figures change only through their Refresh methods. Memory and load
 * refreshes check their input before storing, so a failure keeps the previous texts; the processor
 * list is cleared first and stays empty if its file cannot be read. A pointer from a getter can
 * become invalid with the next refresh of the same figures.
 */
#include "deskmanager.h"

#include <sys/utsname.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>

namespace vdsysmng {

namespace {

// Reads to the end of the stream without asking for a size, since files in /proc usually report a
// size of 0. An empty file gives an empty string, and only a failure gives nullopt.
std::optional<std::string> ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return text;
}

std::string_view Trim(std::string_view s) {
    constexpr std::string_view blanks = " \t\r\n";
    std::size_t first = s.find_first_not_of(blanks);
    // Text made only of blanks ends here, so the second search below is sure to find a character.
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// "key: value" lines (as /proc/meminfo and one block of /proc/cpuinfo); the first key counts.
std::map<std::string, std::string> KeyValues(std::string_view text) {
    std::map<std::string, std::string> values;
    std::istringstream in{std::string(text)};
    for (std::string line; std::getline(in, line);) {
        // Only the first colon splits the line, so a value may contain more of them; a line
        // without a colon is skipped.
        std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        values.emplace(std::string(Trim(std::string_view(line).substr(0, colon))),
                       std::string(Trim(std::string_view(line).substr(colon + 1))));
    }
    return values;
}

// The decimal number at the start of a value ("16316412 kB" -> 16316412); nullopt when the
// value does not start with digits or does not fit.
std::optional<long long> LeadingNumber(std::string_view value) {
    long long number = 0;
    // from_chars does not skip leading blanks, so callers pass trimmed text. A number too large
    // for long long is reported as an error and not cut.
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (ec != std::errc() || end == value.data()) return std::nullopt;
    return number;
}

bool IsDecimal(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

std::string Decimal(long long value) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld", value);
    return text;
}

// A value of os-release: shell quoting removed.
std::string UnquoteOsRelease(std::string_view value) {
    value = Trim(value);
    // Inside single quotes a backslash is an ordinary character, so the text is returned as it
    // stands. The size check keeps a lone quote from counting as both the opening and the closing
    // one.
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
        return std::string(value.substr(1, value.size() - 2));
    }
    bool quoted = value.size() >= 2 && value.front() == '"' && value.back() == '"';
    if (quoted) value = value.substr(1, value.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // The backslash is dropped and the character after it is kept, whatever it is. A backslash
        // at the very end has nothing to escape and stays.
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        out += value[i];
    }
    return out;
}

std::string KernelRelease(const std::string& root) {
    if (std::optional<std::string> text = ReadText(root + "/proc/sys/kernel/osrelease")) {
        std::string_view release = Trim(*text);
        if (!release.empty()) return std::string(release);
    }
    // The running kernel, unless a fabricated root is being read.
    struct utsname names {};
    if (root.empty() && ::uname(&names) == 0) return names.release;
    return {};
}

}  // namespace

COSVerMng::COSVerMng(const std::string& root) {
    std::string pretty = "Linux";
    for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::optional<std::string> text = ReadText(root + file);
        if (!text) continue;
        std::istringstream in(*text);
        for (std::string line; std::getline(in, line);) {
            // rfind with position 0 tests only the start of the line; the 12 below is the length
            // of that prefix.
            if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
            std::string value = UnquoteOsRelease(std::string_view(line).substr(12));
            if (!value.empty()) pretty = value;
            break;
        }
        // The first file that can be read decides. If it has no PRETTY_NAME line, the second is
        // not tried and the name stays Linux.
        break;
    }
    m_nCode = kOsLinux;
    m_strName = pretty;
    std::string release = KernelRelease(root);
    if (!release.empty()) m_strName += " (Kernel " + release + ")";
    m_strName += "\n";
}

// The parameter has been moved from by the time m_osVer is made, so that takes the member, which
// is declared before it and therefore already filled.
CDeskManager::CDeskManager(std::string root) : m_strRoot(std::move(root)), m_osVer(m_strRoot) {}

bool CDeskManager::RefreshMemory() {
    std::optional<std::string> text = ReadText(m_strRoot + "/proc/meminfo");
    if (!text) return false;
    std::map<std::string, std::string> values = KeyValues(*text);
    auto total = values.find("MemTotal");
    auto avail = values.find("MemAvailable");
    if (avail == values.end()) avail = values.find("MemFree");  // kernels before 3.14
    if (total == values.end() || avail == values.end()) return false;
    // Both are given in KB already.
    std::optional<long long> total_kb = LeadingNumber(total->second);
    std::optional<long long> avail_kb = LeadingNumber(avail->second);
    // MemFree stands in only for a missing MemAvailable line. One that is present but unreadable
    // fails the refresh, and since both numbers are checked before either is stored, the two texts
    // come from the same reading.
    if (!total_kb || !avail_kb) return false;
    m_strTotalMemory = Decimal(*total_kb);
    m_strAvailMemory = Decimal(*avail_kb);
    return true;
}

bool CDeskManager::RefreshCpuUsage() {
    if (!IsWin2000OrLater()) return false;
    std::optional<std::string> text = ReadText(m_strRoot + "/proc/stat");
    if (!text) return false;
    // "cpu  user nice system idle iowait irq softirq steal guest guest_nice": guest time is
    // already counted in user and nice.
    std::istringstream in(*text);
    std::string label;
    // The label must be exactly cpu, the line summed over all processors; cpu0 is refused.
    if (!(in >> label) || label != "cpu") return false;
    std::int64_t fields[8] = {};
    int count = 0;
    while (count < 8 && in >> fields[count])
        ++count;
    // The fourth column is idle, so fewer cannot give a load. A line that ends there leaves iowait
    // at 0.
    if (count < 4) return false;
    // Counters are never negative and their sum fits; anything else is a damaged file.
    std::int64_t total = 0;
    for (int i = 0; i < count; ++i) {
        if (fields[i] < 0 || __builtin_add_overflow(total, fields[i], &total)) return false;
    }
    // Time spent waiting for I/O counts as idle, not as load.
    const std::int64_t idle = fields[3] + fields[4];
    const auto timestamp = static_cast<double>(total);

    // The counters only ever give a load as a difference, so the first call stores a starting
    // point and reports 0.
    if (m_bFirstSample) {
        m_bFirstSample = false;
        m_dPrevTimestamp = timestamp;
        m_llPrevProcTime = idle;
        m_dLoad = 0;
        m_strLoad = "0";
        return true;
    }
    // No time between two samples keeps the previous load (no division by zero).
    if (timestamp != m_dPrevTimestamp) {
        // With the total going from 1000 to 1200 and idle from 700 to 750, this is 1 - 50 / 200,
        // or 75 percent.
        m_dLoad =
            (1.0 - static_cast<double>(idle - m_llPrevProcTime) / (timestamp - m_dPrevTimestamp)) * 100.0;
        char load[64];
        std::snprintf(load, sizeof load, "%f", m_dLoad);
        m_strLoad = load;
    }
    m_dPrevTimestamp = timestamp;
    m_llPrevProcTime = idle;
    return true;
}

bool CDeskManager::RefreshProcessors() {
    // This also ends the life of texts handed out by the processor getters before.
    m_processors.clear();
    std::optional<std::string> text = ReadText(m_strRoot + "/proc/cpuinfo");
    if (!text) return false;

    // One record per physical package, named after its first logical processor.
    std::vector<std::string> packages;
    std::string_view rest = *text;
    while (!rest.empty()) {
        // Blocks are separated by an empty line. The last one may lack it, in which case the whole
        // rest is taken.
        std::size_t end = rest.find("\n\n");
        std::string_view block = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
        std::map<std::string, std::string> values = KeyValues(block);
        auto cpu = values.find("processor");
        if (cpu == values.end()) continue;
        // The processor's sysfs folder; only a plain number names one.
        const std::string cpu_dir =
            IsDecimal(cpu->second) ? m_strRoot + "/sys/devices/system/cpu/cpu" + cpu->second : std::string();
        // With no folder name nothing is read, so a processor value such as 0/../x does not become
        // part of a path.
        auto read_cpu_file = [&](const char* name) -> std::optional<std::string> {
            if (cpu_dir.empty()) return std::nullopt;
            return ReadText(cpu_dir + name);
        };

        // The package comes from cpuinfo, else from sysfs. If neither knows it, the processors all
        // fall into package 0 and give one record.
        std::string package = "0";
        if (auto id = values.find("physical id"); id != values.end()) {
            package = id->second;
        } else if (std::optional<std::string> id_text = read_cpu_file("/topology/physical_package_id")) {
            package = std::string(Trim(*id_text));
        }
        bool known = false;
        for (const std::string& p : packages)
            known = known || p == package;
        // Later processors of a package add nothing, so the record keeps the figures of the first
        // one.
        if (known) continue;
        packages.push_back(package);

        CProcessorInfo info;
        if (auto it = values.find("model name"); it != values.end()) info.m_strName = it->second;
        auto model = values.find("model");
        auto stepping = values.find("stepping");
        // Both values are needed; with only one the version text stays empty.
        if (model != values.end() && stepping != values.end()) {
            info.m_strVersion = "Model " + model->second + ", Stepping " + stepping->second;
        }
        long long family = 0;
        if (auto it = values.find("cpu family"); it != values.end())
            family = LeadingNumber(it->second).value_or(0);
        info.m_strFamily = Decimal(family);
        // The highest clock the processor reaches (kHz in sysfs), else the clock it runs at now.
        long long mhz = 0;
        std::optional<std::string> khz_text = read_cpu_file("/cpufreq/cpuinfo_max_freq");
        if (std::optional<long long> khz = khz_text ? LeadingNumber(Trim(*khz_text)) : std::nullopt) {
            // 3500000 kHz gives 3500 MHz; a fraction is cut.
            mhz = *khz / 1000;
        } else if (auto it = values.find("cpu MHz"); it != values.end()) {
            double value = std::strtod(it->second.c_str(), nullptr);
            // strtod turns 1e400 into infinity and accepts nan, and llround has no defined result
            // for such values. The limit keeps the rounded number within long long; 2599.6 becomes
            // 2600.
            if (std::isfinite(value) && std::fabs(value) < 1e15) mhz = std::llround(value);
        }
        info.m_strMaxClock = Decimal(mhz);
        m_processors.push_back(std::move(info));
    }
    return true;
}

const CProcessorInfo* CDeskManager::Processor(int index) const {
    if (index < 0 || index >= static_cast<int>(m_processors.size())) return nullptr;
    return &m_processors[static_cast<std::size_t>(index)];
}

const char* CDeskManager::GetProcessorName(int index) {
    const CProcessorInfo* p = Processor(index);
    // Null means there is no such record, while an empty text means the record has no name.
    return p != nullptr ? p->m_strName.c_str() : nullptr;
}

const char* CDeskManager::GetProcessorVersion(int index) {
    const CProcessorInfo* p = Processor(index);
    return p != nullptr ? p->m_strVersion.c_str() : nullptr;
}

const char* CDeskManager::GetProcessorMaxClock(int index) {
    const CProcessorInfo* p = Processor(index);
    return p != nullptr ? p->m_strMaxClock.c_str() : nullptr;
}

const char* CDeskManager::GetProcessorFamily(int index) {
    const CProcessorInfo* p = Processor(index);
    return p != nullptr ? p->m_strFamily.c_str() : nullptr;
}

}  // namespace vdsysmng
