#pragma once

// The property list of a script control: the design-time properties that a script hands to
// CreateS as one text of records "name|length|value|" (lengths count bytes, the value may hold
// "|"). The reader keeps the records in list order and answers the control's rectangle and
// indents; the control marks the properties it reads itself as consumed, and the rest are
// applied by name.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "pal/types.h"
#include "qb/export.h"

namespace zelcontrol {

class IScriptPropertyManager {
public:
    // Forgets all entries and reads the text. Always 1.
    virtual int Parse(std::string_view text) = 0;
    // (0,0,0,0) moved by "PosLeft"/"PosTop" and sized by "Width"/"Height" where present.
    virtual void GetRect(pal::RECT* rect) = 0;
    // Rewrites the values of "PosLeft", "PosTop", "Width", "Height" that are present.
    virtual void PutRect(const pal::RECT& rect) = 0;
    // "IndentLeft", "IndentTop", "IndentRight", "IndentBottom" where present, else 0.
    virtual void GetIndentRect(pal::RECT* rect) = 0;
    virtual int HasProperty(std::string_view name) = 0;
    // The first entry of that name (empty when none); its consumed flag becomes `consumed`.
    virtual std::string GetValue(std::string_view name, pal::BYTE consumed) = 0;
    virtual int GetCount() = 0;
    // Name and value of the entry at `index` (< GetCount()); 1 when it is not consumed and
    // has a name, else 0.
    virtual int GetAt(int index, std::string* name, std::string* value) = 0;

protected:
    ~IScriptPropertyManager() = default;
};

class QB_EXPORT CScriptPropertyManager final : public IScriptPropertyManager {
public:
    int Parse(std::string_view text) override;
    void GetRect(pal::RECT* rect) override;
    void PutRect(const pal::RECT& rect) override;
    void GetIndentRect(pal::RECT* rect) override;
    int HasProperty(std::string_view name) override;
    std::string GetValue(std::string_view name, pal::BYTE consumed) override;
    int GetCount() override;
    int GetAt(int index, std::string* name, std::string* value) override;

private:
    struct Entry {
        pal::BYTE consumed = 0;
        std::string name;
        std::string value;
    };
    Entry* Find(std::string_view name);
    bool ReadInt(std::string_view name, pal::LONG* out);

    std::vector<Entry> entries_;
    std::map<std::string, std::size_t, std::less<>> by_name_;  // the first entry of a name
};

// The one reader that CreateS uses (UI thread).
QB_EXPORT IScriptPropertyManager* GetScriptPropertyManager();

}  // namespace zelcontrol
