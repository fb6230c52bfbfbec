#include "keyword.h"
#include "zelLang/zelLang.h"

namespace {

// Built when the library is loaded, destroyed when it is unloaded.
zellang::CKeyWord g_keyword;

}  // namespace

const char* EXLC(const char* text) {
    return text;
}

const char* EXLC2(int /*unused*/, const char* text) {
    return text;
}

const char* ZELLC(int file, short index) {
    return g_keyword.Lookup(file, index);
}
