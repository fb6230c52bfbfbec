// The grade policy: the user's grade letter and two display options.

#include <cstdio>
#include <string>

#include "internal.h"
#include "pal/profile.h"

namespace zeldata {

namespace {
std::string OptionFile() {
    return detail::JoinPath(detail::SysPath(1), "tr7001.ini");
}
}  // namespace

class CVadroPolicy final : public IVadroPolicy {
public:
    CVadroPolicy()
        : m_bShowSpam(pal::Profile::GetInt("SETUP7001", "BSHOWSPAM", 1, OptionFile().c_str()) != 0) {}
    virtual ~CVadroPolicy() {
        char value[16];
        std::snprintf(value, sizeof value, "%d", m_bShowSpam ? 1 : 0);
        pal::Profile::WriteString("SETUP7001", "BSHOWSPAM", value, OptionFile().c_str());
    }
    CVadroPolicy(const CVadroPolicy&) = delete;
    CVadroPolicy& operator=(const CVadroPolicy&) = delete;

    void Delete() override {}

    // Starts from grade "a" for staff; a failed inquiry gives "f" (the letter of grade A3), so a
    // user whose grade cannot be read keeps the ordinary screens. The process's PC client stands
    // in for the new client object, so "no client" and "no answer" both read as a failed inquiry.
    void GetGrade(char& letter, char& staff) override {
        letter = 'a';
        staff = 1;
        WexValue type;
        if (!detail::WexGetData(34, {}, type)) {
            letter = 'f';
            return;
        }
        WexValue grade;
        if (type.bytes == "1") {
            staff = 0;
            // The customer's grade key is not answered by every PC client; the sign-on
            // record's grade character stands in for it.
            if (!ReadLetter(12, grade) && !ReadLetter(59, grade)) {
                letter = 'f';
                return;
            }
            letter = grade.bytes[0] == 'v' ? 'a' : grade.bytes[0];
        } else if (type.bytes == "3") {
            staff = 1;
            letter = ReadLetter(59, grade) ? grade.bytes[0] : 'f';
        }
    }

    // Every letter up to "i" passes, capitals and other bytes below it included.
    bool IsGradeAllowed() override {
        char letter = 0;
        char staff = 0;
        GetGrade(letter, staff);
        if (staff == 1) return true;
        return static_cast<signed char>(letter) <= 'i';
    }

    bool GetShowSpam() override { return m_bShowSpam; }
    void SetShowSpam(char value) override { m_bShowSpam = value != 0; }
    bool GetProfitRateZero() override { return m_bProfitRateZero; }
    void SetProfitRateZero(char value) override { m_bProfitRateZero = value != 0; }

private:
    static bool ReadLetter(int key, WexValue& out) {
        return detail::WexGetData(key, {}, out) && !out.bytes.empty();
    }

    bool m_bShowSpam;
    bool m_bProfitRateZero = true;
};

IVadroPolicy* GetIVadroPolicy() {
    static CVadroPolicy policy;
    return &policy;
}

}  // namespace zeldata
