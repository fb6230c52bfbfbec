#pragma once

// The connection holder of the process and what the exports share.

#include <map>
#include <memory>
#include <string>

#include "pal/com.h"
#include "wexclient/izuzezedudaro.h"
#include "wexmain32/wexmain32.h"
#include "zelutil/zellog.h"

namespace wexmain {

// The library's framework-log lines.
inline constexpr ZELLOG_TAG ZELLOG_TAG_WEXMAIN32{"WexMain32", -1, nullptr};

struct Holder {
    int unused = 0;
    pal::com::ComPtr<IZuzezeDudaro> client;
    int rqrp = 0;  // call-log switches
    int sbpb = 0;
};

extern std::unique_ptr<Holder> g_holder;
extern std::string g_project;
extern std::map<std::string, wexexp::IWEXEXPORTSINK*> g_sinks;

void ShowBox(const char* text);
pal::com::ComPtr<IZuzezeDudaro> MakeClient(pal::HRESULT* phr);
// Creates the holder's client when it has none; false (after the failure box) when it cannot.
bool CreateClient();
// CreateClient for the calls that create it on demand, with their second box.
bool EnsureClient();
IZuzezeDudaro* Client();
pal::VARIANT Address(const void* p);
void CopyText(char* out, std::size_t size, const std::string& text);

}  // namespace wexmain
