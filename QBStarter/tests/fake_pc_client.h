/*
 * Plays back a client whose answers a test sets through public fields and whose use it then reads
 * from a list of calls. GetData turns the fields into VARIANT answers by key, and SetData can end
 * the link that GetData key 64 reports, so the two share link_cookie. The remaining methods fail
 * with E_NOTIMPL and leave no trace in the list. Nothing here locks, so a test that uses the
 * object from several threads must order the calls itself.
 */
#pragma once

// A stand-in for the PC client's object as the launcher uses it: GetData and SetData answer from
// a small state and are recorded; the rest of the interface is not reached by the launcher.

#include <string>
#include <vector>

#include "pal/com.h"
#include "wexclient/izuzezedudaro.h"

class FakePcClient : public pal::com::ComObject<IZuzezeDudaro> {
public:
    int client_count = 0;        // key 53
    std::string server_key;      // key 0
    std::string linked_project;  // key 64 answers its cookie for this project name
    // 0 means no link: key 64 then finds nothing, even for the right project name. SetData key 65
    // brings it back to 0.
    pal::LONG link_cookie = 0;
    // One text per GetData or SetData call, in call order, failed ones included; nothing here
    // empties it.
    std::vector<std::string> calls;

    // Both variants must be initialised by the caller, since the answers clear them before
    // writing. Keys 0 and 53 answer in `first`, over the input, and key 64 in `second`.
    pal::HRESULT GetData(pal::LONG key, pal::VARIANT* first, pal::VARIANT* second) override {
        std::string in;
        // Copied out before the switch, because VariantClear on `first` frees the string that key
        // 64 still has to compare.
        if (first->vt == pal::VT_BSTR) in = pal::com::BstrToCp949(first->bstrVal);
        calls.push_back("GetData " + std::to_string(key) + " " + in);
        switch (key) {
            case 0:
                pal::VariantClear(first);
                first->vt = pal::VT_BSTR;
                first->bstrVal = pal::com::BstrFromCp949(server_key);
                return pal::S_OK;
            case 53:
                pal::VariantClear(first);
                first->vt = pal::VT_BSTR;
                // The count travels as decimal text, not as a VT_I4: a client_count of 2 is
                // answered as the string "2".
                first->bstrVal = pal::com::BstrFromCp949(std::to_string(client_count));
                return pal::S_OK;
            case 64:  // as the PC server answers: a project name in, its link's cookie out
                if (first->vt != pal::VT_BSTR) return pal::E_INVALIDARG;
                // Cleared before the comparison, so that an unknown project leaves VT_EMPTY and
                // not a value from an earlier call.
                pal::VariantClear(second);
                if (link_cookie != 0 && in == linked_project) {
                    second->vt = pal::VT_I4;
                    second->lVal = link_cookie;
                }
                // Success does not mean that a link was found; the caller has to look at the type
                // of `second`.
                return pal::S_OK;
            default:
                // An unlisted key is still recorded above, and both variants stay as they came.
                return pal::E_FAIL;
        }
    }
    pal::HRESULT SetData(pal::LONG key, pal::VARIANT first, pal::VARIANT second) override {
        // Only the types of the arguments decide the text: a VT_I4 of 7 with an empty second under
        // key 65 gives "SetData 65 7 empty", and any other type shows as "?".
        calls.push_back("SetData " + std::to_string(key) + " " +
                        (first.vt == pal::VT_I4 ? std::to_string(first.lVal) : std::string("?")) +
                        (second.vt == pal::VT_EMPTY ? " empty" : " ?"));
        // Only the current cookie ends the link. With link_cookie 7, a 7 sets it to 0 and the next
        // GetData 64 finds no link, while an 8 changes nothing and still gets S_OK.
        if (key == 65 && first.vt == pal::VT_I4 && first.lVal == link_cookie) link_cookie = 0;
        return pal::S_OK;
    }

    // From here on output parameters are not written, so a caller must test the result before it
    // reads them.
    pal::HRESULT ByteOrderRevLong(pal::LONG*) override { return pal::E_NOTIMPL; }
    pal::HRESULT ByteOrderRevInt(pal::SHORT*) override { return pal::E_NOTIMPL; }
    pal::HRESULT Connect(pal::BSTR, pal::BSTR, pal::BSTR, pal::LONG) override { return pal::E_NOTIMPL; }
    pal::HRESULT Close() override { return pal::E_NOTIMPL; }
    pal::HRESULT Encrypt(pal::VARIANT, pal::LONG, pal::VARIANT) override { return pal::E_NOTIMPL; }
    pal::HRESULT Decrypt(pal::VARIANT, pal::LONG, pal::VARIANT) override { return pal::E_NOTIMPL; }
    pal::HRESULT get_IsConnected(pal::VARIANT_BOOL*) override { return pal::E_NOTIMPL; }
    pal::HRESULT RecvWexRP(pal::LONG, pal::BSTR*, pal::VARIANT, pal::LONG*, pal::LONG*, pal::VARIANT_BOOL*,
                           pal::BSTR*) override {
        return pal::E_NOTIMPL;
    }
    pal::HRESULT SendZovRQ(pal::LONG, pal::SHORT, pal::BSTR, pal::VARIANT, pal::LONG, pal::LONG, pal::LONG,
                           pal::VARIANT_BOOL, pal::LONG, pal::LONG*) override {
        return pal::E_NOTIMPL;
    }
    pal::HRESULT SendZovSB(pal::LONG, pal::SHORT, pal::BSTR, pal::SHORT, pal::LONG*) override {
        return pal::E_NOTIMPL;
    }
    pal::HRESULT SendZovSBClr(pal::LONG, pal::LONG) override { return pal::E_NOTIMPL; }
    pal::HRESULT SendZovPublish(pal::BSTR, pal::VARIANT, pal::LONG) override { return pal::E_NOTIMPL; }
    pal::HRESULT SendZovMultiSB(pal::LONG, pal::SHORT, pal::BSTR, pal::VARIANT, pal::LONG,
                                pal::SHORT) override {
        return pal::E_NOTIMPL;
    }
    pal::HRESULT SendZovMultiSBC(pal::LONG, pal::SHORT, pal::BSTR, pal::VARIANT, pal::LONG) override {
        return pal::E_NOTIMPL;
    }
    pal::HRESULT CHClrAll(pal::LONG, pal::SHORT) override { return pal::E_NOTIMPL; }
    pal::HRESULT CHClrZovAll(pal::LONG, pal::SHORT) override { return pal::E_NOTIMPL; }
    pal::HRESULT FtpDownLoadFile(pal::BSTR, pal::BSTR, pal::BSTR, pal::BSTR) override {
        return pal::E_NOTIMPL;
    }
    pal::HRESULT FtpUpLoadFile(pal::BSTR, pal::BSTR, pal::BSTR, pal::BSTR, pal::SHORT) override {
        return pal::E_NOTIMPL;
    }
    pal::HRESULT GetServerKey(pal::BSTR, pal::LONG, pal::BSTR, pal::BSTR, pal::BSTR*) override {
        return pal::E_NOTIMPL;
    }
    pal::HRESULT GetDelayTimeFmQ(pal::LONG*) override { return pal::E_NOTIMPL; }
    pal::HRESULT GetDelayQSize(pal::LONG*) override { return pal::E_NOTIMPL; }
    pal::HRESULT SetParentHandle(pal::ULONG) override { return pal::E_NOTIMPL; }
    pal::HRESULT EncryptBase64(pal::BSTR, pal::BSTR*) override { return pal::E_NOTIMPL; }
    pal::HRESULT DecryptBase64(pal::BSTR, pal::BSTR*) override { return pal::E_NOTIMPL; }
    pal::HRESULT GetPbInfoData(pal::LONG_PTR, pal::LONG_PTR, pal::VARIANT_BOOL*) override {
        return pal::E_NOTIMPL;
    }
    pal::HRESULT RecvWexRPSize(pal::LONG, pal::LONG*) override { return pal::E_NOTIMPL; }
    pal::HRESULT ngiRecvWexRP(pal::LONG, pal::BSTR*, pal::LONG*, pal::VARIANT_BOOL*, pal::BSTR*, pal::VARIANT,
                              pal::LONG*) override {
        return pal::E_NOTIMPL;
    }
    pal::HRESULT ngiSendZovRQ(pal::VARIANT, pal::VARIANT, pal::LONG*) override { return pal::E_NOTIMPL; }
    pal::HRESULT GetLastError(pal::BSTR*) override { return pal::E_NOTIMPL; }
    pal::HRESULT GetErrorMsg(pal::LONG, pal::LONG, pal::BSTR*) override { return pal::E_NOTIMPL; }
    pal::HRESULT RestartVadro() override { return pal::E_NOTIMPL; }
    pal::HRESULT RestartVadroConfirm() override { return pal::E_NOTIMPL; }
};
