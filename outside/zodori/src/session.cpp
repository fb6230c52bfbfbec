// Session items through the PC client's data keys, sounds, and the small managers that the
// main frame starts and closes.

#include <QApplication>
#include <QFile>
#include <QProcess>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "pal/com.h"
#include "trim.h"
#include "wexmain32/wexmain32.h"
#include "zodori.h"

namespace {

// Item of the session object → data key of the PC client.
int KeyOfItem(int item) {
    switch (item) {
        case 6:
            return 20;  // host
        case 7:
            return 19;  // MID
        case 8:
            return 9;  // customer id
        case 10:
            return 9;  // user id
        case 18:
            return 52;  // channel
        case 27:
            return 7;  // employee number
        default:
            return -1;
    }
}

bool ReadKey(int key, std::string& text) {
    pal::VARIANT v1, v2;
    pal::VariantInit(&v1);
    pal::VariantInit(&v2);
    bool ok = false;
    if (::WexGetData(key, &v1, &v2) != 0) {
        const pal::VARIANT& v = v2.vt != pal::VT_EMPTY ? v2 : v1;
        if (v.vt == pal::VT_BSTR) {
            text = pal::com::BstrToCp949(v.bstrVal);
            ok = true;
        } else if (v.vt == pal::VT_I4) {
            text = std::to_string(v.lVal);
            ok = true;
        } else if (v.vt == pal::VT_I2) {
            text = std::to_string(v.iVal);
            ok = true;
        }
    }
    pal::VariantClear(&v1);
    pal::VariantClear(&v2);
    return ok;
}

class CWex final : public IWex {
public:
    int GetItem(int item, std::string& text) override {
        text.clear();
        const int key = KeyOfItem(item);
        if (key < 0 || !ReadKey(key, text)) return 0;
        text = zodori_detail::Trim(text);
        return 1;
    }
    void OnSignOn() override {
        std::string user;
        if (GetItem(10, user) != 0) vdd_GetIGlobal()->SetGlobalCode(23, user.c_str());
    }
};

std::mutex g_sound_mutex;
std::vector<int> g_sounds;

class CSound final : public ISound {
public:
    int Play(int kind, int /*comment*/, int /*link_screen*/, int /*code*/) override {
        {
            std::lock_guard lock(g_sound_mutex);
            g_sounds.push_back(kind);
        }
        const std::string wav = zodori::ProgramFolder() + "/Sound/" + std::to_string(kind) + ".wav";
        if (QFile::exists(QString::fromStdString(wav))) {
            // The desktop's player, started with an argument vector (never through a shell).
            QProcess::startDetached(QStringLiteral("aplay"),
                                    {QStringLiteral("-q"), QString::fromStdString(wav)});
        } else if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
            QApplication::beep();
        }
        return 1;
    }
};

class CGlobalMgr final : public IGlobalMgr {
public:
    void Start() override {
        started_ = true;
        vdd_GetIWex()->OnSignOn();
    }
    void End() override { started_ = false; }
    bool IsStarted() override { return started_; }

private:
    bool started_ = false;
};

class CTrCodeMgr final : public ITrCodeMgr {
public:
    // Whether the screen of that number is open in a way that asks for its own close step: no
    // such screen exists here.
    bool Query(int /*what*/) override { return false; }
};

class CCloseable final : public ICloseable {
public:
    void Close() override { closed_ = true; }
    bool IsClosed() override { return closed_; }

private:
    bool closed_ = false;
};

}  // namespace

QB_EXPORT_C IWex* vdd_GetIWex() {
    static CWex wex;
    return &wex;
}

QB_EXPORT_C ISound* vdd_GetISound() {
    static CSound sound;
    return &sound;
}

QB_EXPORT_C IGlobalMgr* vdd_GetIGlobalMgr() {
    static CGlobalMgr mgr;
    return &mgr;
}

QB_EXPORT_C ITrCodeMgr* vdd_GetITrCodeMgr() {
    static CTrCodeMgr mgr;
    return &mgr;
}

QB_EXPORT_C ICloseable* vdd_GetITRLog() {
    static CCloseable log;
    return &log;
}

QB_EXPORT_C ICloseable* vdd_GetIPerfTrace() {
    static CCloseable trace;
    return &trace;
}

namespace zodori {

std::vector<int> PlayedSounds() {
    std::lock_guard lock(g_sound_mutex);
    return g_sounds;
}

}  // namespace zodori
