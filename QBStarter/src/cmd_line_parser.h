#pragma once

// The launcher's command line: "/name:value" and "-name" switches.

#include <map>
#include <string>

class CCmdLineParser {
public:
    explicit CCmdLineParser(const char* command_line, int case_sensitive = 0);
    virtual ~CCmdLineParser() = default;

    // The value of a switch, null when absent; a switch without a value gives "".
    const char* GetValue(const char* name) const;
    const std::map<std::string, std::string>& Switches() const { return m_mapSwitches; }

private:
    void Parse();
    void Store(std::string name, std::string value);
    std::string Key(std::string name) const;

    std::string m_strCmdLine;
    std::map<std::string, std::string> m_mapSwitches;
    int m_bCaseSensitive = 0;
};
