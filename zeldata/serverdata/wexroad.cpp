// The road over WexMain32's exports.

#include <cstring>

#include "road.h"
#include "wexclient/wexclient_defs.h"
#include "wexmain32/wexmain32.h"

namespace zeldata::serverdata {

namespace {

// Adapts the exported functions to IRequestRoad, so the window depends on the interface alone and
// another road can be passed to its constructor. It holds no state of its own.
class CWexMainRoad final : public IRequestRoad {
public:
    int Rq(pal::HWND wnd, const char* subject, const void* body, int length, int headerFlags, int timeout,
           char* session) override {
        return WexRqNgi(wnd, subject, body, length, headerFlags, timeout, session, 1, 0);
    }

    int RqPlain(pal::HWND wnd, const char* subject, const void* body, int length, int userFlag,
                int timeout) override {
        return WexRq(wnd, subject, body, length, userFlag, timeout, 1, 0, 0);
    }

    void Close(pal::HWND wnd) override { WexClose(wnd, 0); }

    int GetRp(pal::HWND wnd, int mapId, void* buffer, int capacity, unsigned& flags,
              std::string& message) override {
        char subject[WEX_SUBJECT_BUF] = {};
        char text[WEX_TEXT_BUF] = {};
        int flagWord = 0;
        const int n = WexGetRp(wnd, mapId, subject, buffer, capacity, &flagWord, text, 0, nullptr);
        flags = static_cast<unsigned>(flagWord);
        // The text is measured within its buffer, so a message that fills it without a terminating
        // zero is not read past the end.
        message.assign(text, strnlen(text, sizeof text));
        return n;
    }

    int Sb(pal::HWND wnd, const char* subject, int sbType) override {
        return WexSbExt(wnd, subject, sbType, 0);
    }

    int Sbc(pal::HWND wnd, int sbId) override { return WexSbc(wnd, sbId); }

    int GetPb(pal::LPARAM record, void* buffer, int capacity) override {
        return WexGetPb(record, buffer, capacity);
    }

    int PbCount(pal::LPARAM record) override {
        // Only a record being delivered is read; a posted one holds one publication.
        const void* delivery = reinterpret_cast<const void*>(record);
        // The record may be something other than a delivery in progress, so its kind is checked
        // before the pointer is read as a PB_DELIVERY. Zero and unknown records count as one
        // publication.
        if (record == 0 || wexcli::FindDelivery(delivery) != wexcli::DeliveryKind::Live) return 1;
        return static_cast<const wexcli::PB_DELIVERY*>(delivery)->lCount;
    }
};

}  // namespace

// The single instance is made on first use and lives until the program ends, so windows can keep
// the reference.
IRequestRoad& WexMainRoad() {
    static CWexMainRoad road;
    return road;
}

}  // namespace zeldata::serverdata
