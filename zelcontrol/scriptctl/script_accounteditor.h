#pragma once

// The script-bound account editor (AccountEditor) and stock-code editor (CodeEditor).

#include "../script/frame.h"
#include "../trading/accounteditor.h"
#include "../trading/codeeditor.h"

namespace zelcontrol {

class QB_EXPORT buCAccountEditor : public scriptctl::ScriptBound<buCAccountEditor, CAccountEditor> {
public:
    int CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override;
    int GetPropertyText(std::string_view name, std::string* out) override;
    int PutPropertyText(std::string_view name, std::string_view value) override;
    static PropertyTable<buCAccountEditor> PropertyRows();
    void LoadProperties(IScriptPropertyManager* properties) override;
    void OnDesignEdit(std::string name, pal::WPARAM word, pal::LPARAM text) override;
    pal::LRESULT SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam) override;

    // On the builder's design surface: no account-name requests, an editable account combo.
    bool IsRequestOff() override { return m_bDesignMode != 0; }
    // The container whose design-to-screen conversion scales the editor's inner layout.
    IVDPContainer* GetLayoutContainer() { return static_cast<IVDPUIC*>(this)->GetContainer(); }
    int Scaled(int design) override {
        IVDPContainer* container = GetLayoutContainer();
        return container != nullptr ? container->D2RX(design) : design;
    }
    bool IsDesignMode() const { return m_bDesignMode != 0; }
    // Selects the combo row shown as `text`, for staff only, without validation or look-up.
    void SetRawAccountText(const char* text);

    static const ScriptTypeBinding& Binding();
    static bool RegisterScriptType(HVDPRTE engine, const char* name);

private:
    unsigned char m_bDesignMode = 0;
};

namespace scriptctl {
// The code editor window with the unknown part of a control object (no interface of its own).
class CScriptCodeEditorWnd : public CCexContainer, public IZelUnknownImpl<CScriptCodeEditorWnd> {
public:
    void* MainInterface() { return nullptr; }
};
}  // namespace scriptctl

class QB_EXPORT buCCodeEditor
    : public scriptctl::ScriptBound<buCCodeEditor, scriptctl::CScriptCodeEditorWnd> {
public:
    int CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override;
    int GetPropertyText(std::string_view name, std::string* out) override;
    int PutPropertyText(std::string_view name, std::string_view value) override;
    static PropertyTable<buCCodeEditor> PropertyRows();
    void LoadProperties(IScriptPropertyManager* properties) override;
    void OnDesignEdit(std::string name, pal::WPARAM word, pal::LPARAM text) override;
    void put_Tabstop(int v) override;
    void NotifyCodeChanged(int reason) override;

    // 0 none, 1 upper, 2 lower; other values keep the casing.
    void PutCharacterCasing(pal::UINT casing);
    pal::UINT GetCharacterCasing();
    void SetIME(int mode) { m_nImeMode = mode; }
    int GetIME() const { return m_nImeMode; }

    static const ScriptTypeBinding& Binding();
    static bool RegisterScriptType(HVDPRTE engine, const char* name);

private:
    int m_nImeMode = 0;
};

// The design-time item picker both editors open; replaceable for tests. Returns true when the
// user confirmed, with the chosen flag set in `value` (the preselection on entry).
using ItemPickerRunner = bool (*)(pal::CWnd* parent, int control_type, const std::string& title,
                                  const std::string& property, std::uint64_t extra, std::uint64_t* value);
QB_EXPORT void SetItemPickerRunner(ItemPickerRunner runner);

}  // namespace zelcontrol
