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

    // An unknown grade (no PC client, no answer) is letter 0 with staff 0, which no check allows:
    // a user whose grade cannot be read is not taken for staff or for the highest grade.
    void GetGrade(char& letter, char& staff) override {
        letter = 0;
        staff = 0;
        WexValue type;
        if (!detail::WexGetData(34, {}, type)) return;
        WexValue grade;
        if (type.bytes == "1") {
            // The customer's grade key is not answered by every PC client; the sign-on
            // record's grade character stands in for it.
            if (!ReadLetter(12, grade) && !ReadLetter(59, grade)) return;
            letter = grade.bytes[0] == 'v' ? 'a' : grade.bytes[0];
        } else if (type.bytes == "3") {
            staff = 1;
            if (!ReadLetter(59, grade)) {
                letter = 0;
                return;
            }
            letter = grade.bytes[0];
        }
    }

    bool IsGradeAllowed() override {
        char letter = 0;
        char staff = 0;
        GetGrade(letter, staff);
        if (staff == 1) return true;
        return letter >= 'a' && letter <= 'i';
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
