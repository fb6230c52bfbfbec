// The browser control's page engine over Qt WebEngine: one QWebEngineView per page, the
// navigation, window and title hooks of the page, window.external bridged synchronously
// through the page's prompt hook, and the profile's cookies.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkCookie>
#include <QPageLayout>
#include <QPageSize>
#include <QPointer>
#include <QPrinter>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QUrl>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <QWidget>

#include <map>
#include <string>
#include <tuple>

#include "pal/com/dispatch.h"
#include "pal/text.h"
#include "qb/export.h"
#include "zelcontrol/webengine.h"

namespace zelcontrol {
namespace {

// The prompt text that marks a window.external call (no page shows it: the hook answers).
const QString kMarker = QStringLiteral("\x01qb-external\x01");

// Made at document creation in the main world: window.external answers by name, without
// case, through the prompt hook; an unknown name (or a page that may not use it) is a script
// error. Members 1, 2 and 11 also answer when read as properties (through their value).
const char kExternalScript[] = R"JS(
(function () {
  var marker = '\u0001qb-external\u0001';
  function ask(request) {
    var answer = window.prompt(marker + JSON.stringify(request), '');
    if (answer === null) throw new Error('window.external is not available');
    var o = JSON.parse(answer);
    if (o.error) throw new Error(o.error);
    return o.value;
  }
  function call(name, kind, args) { return ask({name: name, kind: kind, args: args}); }
  var cache = {};
  var external = new Proxy({}, {
    get: function (target, prop) {
      if (typeof prop !== 'string') return undefined;
      var key = prop.toLowerCase();
      if (!(key in cache)) {
        var id = ask({name: prop, kind: 'id'});
        var f = function () { return call(prop, 'method', Array.prototype.slice.call(arguments)); };
        if (id === 1 || id === 2 || id === 11) {
          f[Symbol.toPrimitive] = function () { return call(prop, 'get', []); };
        }
        cache[key] = f;
      }
      return cache[key];
    }
  });
  try { Object.defineProperty(window, 'external', {value: external, configurable: true}); } catch (e) {}
  document.addEventListener('click', function (ev) {
    var a = ev.target && ev.target.closest ? ev.target.closest('a[href]') : null;
    if (!a) return;
    var href = a.getAttribute('href') || '';
    if (href.indexOf('#TC') < 0 && href.indexOf('$TC') < 0 && href.indexOf('$PRINT') < 0) return;
    var answer = window.prompt(marker + JSON.stringify({kind: 'navigate', url: a.href}), '');
    if (answer !== null && JSON.parse(answer).value === false) { ev.preventDefault(); ev.stopPropagation(); }
  }, true);
})();
)JS";

std::string Std(const QString& text) {
    return text.toStdString();
}

// A script value as an argument VARIANT.
pal::VARIANT ToVariant(const QJsonValue& value) {
    pal::VARIANT v;
    if (value.isBool()) {
        v.vt = pal::VT_BOOL;
        v.boolVal = value.toBool() ? pal::VARIANT_TRUE : pal::VARIANT_FALSE;
    } else if (value.isDouble()) {
        const double d = value.toDouble();
        if (d == static_cast<double>(static_cast<int>(d))) {
            v.vt = pal::VT_I4;
            v.lVal = static_cast<int>(d);
        } else {
            v.vt = pal::VT_R8;
            v.dblVal = d;
        }
    } else if (value.isString()) {
        v.vt = pal::VT_BSTR;
        v.bstrVal = pal::com::BstrFromCp949(pal::ToCp949(Std(value.toString())));
    }
    return v;
}

QJsonValue FromVariant(const pal::VARIANT& v) {
    switch (v.vt) {
        case pal::VT_BOOL:
            return v.boolVal != 0;
        case pal::VT_BSTR:
            return QString::fromStdString(pal::FromCp949(pal::com::BstrToCp949(v.bstrVal)));
        case pal::VT_I4:
        case pal::VT_INT:
            return v.lVal;
        case pal::VT_R8:
            return v.dblVal;
        default:
            return QJsonValue(QJsonValue::Undefined);
    }
}

class EnginePage;

// The cookies seen in the profile's store, by domain, path and name. One per profile, a child of
// it found by its name: it goes with the profile.
class CookieMirror : public QObject {
public:
    static CookieMirror& Of(QWebEngineProfile* profile) {
        if (auto* mirror = profile->findChild<QObject*>(QLatin1String(kName), Qt::FindDirectChildrenOnly))
            return *static_cast<CookieMirror*>(mirror);
        return *new CookieMirror(profile);
    }
    bool Get(const QUrl& url, const std::string& name, std::string* data) const {
        const std::string host = Std(url.host().toLower());
        const std::string path = Std(url.path().isEmpty() ? QStringLiteral("/") : url.path());
        for (const auto& [key, value] : cookies_) {
            const auto& [domain, cookie_path, cookie_name] = key;
            if (cookie_name != name) continue;
            const bool host_match =
                domain == host ||
                (!domain.empty() && domain[0] == '.' && ("." + host).size() >= domain.size() &&
                 ("." + host).compare(("." + host).size() - domain.size(), domain.size(), domain) == 0);
            if (host_match && path.compare(0, cookie_path.size(), cookie_path) == 0) {
                *data = value;
                return true;
            }
        }
        return false;
    }

private:
    static constexpr char kName[] = "zelcontrol.cookieMirror";

    explicit CookieMirror(QWebEngineProfile* profile) : QObject(profile) {
        setObjectName(QLatin1String(kName));
        QWebEngineCookieStore* store = profile->cookieStore();
        QObject::connect(store, &QWebEngineCookieStore::cookieAdded, this,
                         [this](const QNetworkCookie& c) { cookies_[Key(c)] = c.value().toStdString(); });
        QObject::connect(store, &QWebEngineCookieStore::cookieRemoved, this,
                         [this](const QNetworkCookie& c) { cookies_.erase(Key(c)); });
        store->loadAllCookies();
    }
    using CookieKey = std::tuple<std::string, std::string, std::string>;
    static CookieKey Key(const QNetworkCookie& c) {
        return {Std(c.domain().toLower()), Std(c.path().isEmpty() ? QStringLiteral("/") : c.path()),
                c.name().toStdString()};
    }
    std::map<CookieKey, std::string> cookies_;
};

class EnginePage : public QWebEnginePage {
public:
    EnginePage(QWebEngineProfile* profile, WebPageClient* client, QObject* parent)
        : QWebEnginePage(profile, parent), client_(client) {
        connect(this, &QWebEnginePage::titleChanged, this,
                [this](const QString& title) { client_->OnTitleChanged(pal::ToCp949(Std(title))); });
        connect(this, &QWebEnginePage::geometryChangeRequested, this, [this](const QRect& r) {
            requested_ = r;
            client_->OnGeometryRequested(r.x(), r.y(), r.width(), r.height());
        });
        connect(this, &QWebEnginePage::windowCloseRequested, this,
                [this] { client_->OnWindowCloseRequested(); });
        connect(this, &QWebEnginePage::loadFinished, this, [this](bool ok) { client_->OnLoadFinished(ok); });
        QWebEngineScript script;
        script.setName(QStringLiteral("qb-external"));
        script.setSourceCode(QString::fromUtf8(kExternalScript));
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(QWebEngineScript::MainWorld);
        // In every frame: a frame's screen links and its window.external answer as the page's do,
        // each judged by the frame's own origin.
        script.setRunsOnSubFrames(true);
        scripts().insert(script);
    }
    QRect requested_;
    bool program_navigation_ = false;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool main_frame) override {
        // A frame's navigation is offered too (the screen may refuse it before it is fetched); the
        // engine does not say which page asks for it.
        if (!main_frame) return client_->OnBeforeNavigate(pal::ToCp949(Std(url.toString())), {}, true);
        const std::string page =
            program_navigation_ || type == NavigationTypeTyped ? std::string() : Std(this->url().toString());
        program_navigation_ = false;
        return client_->OnBeforeNavigate(pal::ToCp949(Std(url.toString())), pal::ToCp949(page), false);
    }
    QWebEnginePage* createWindow(WebWindowType) override;
    bool javaScriptPrompt(const QUrl& origin, const QString& msg, const QString& def,
                          QString* result) override {
        if (!msg.startsWith(kMarker)) return QWebEnginePage::javaScriptPrompt(origin, msg, def, result);
        const QJsonObject request = QJsonDocument::fromJson(msg.mid(kMarker.size()).toUtf8()).object();
        QJsonObject answer;
        const QString kind = request.value(QStringLiteral("kind")).toString();
        // The origin of the frame that asks (the page's own, or a frame's inside it).
        const std::string origin_text = Std(
            origin
                .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
                .toString());
        if (kind == QStringLiteral("navigate")) {
            const QString target = request.value(QStringLiteral("url")).toString();
            answer.insert(
                QStringLiteral("value"),
                client_->OnBeforeNavigate(pal::ToCp949(Std(target)), pal::ToCp949(origin_text), false));
            *result = QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact));
            return true;
        }
        pal::IDispatch* external = client_->GetExternal(origin_text);
        if (external == nullptr) return false;  // the page gets no window.external
        std::u16string name = Std(request.value(QStringLiteral("name")).toString()).empty()
                                  ? std::u16string()
                                  : request.value(QStringLiteral("name")).toString().toStdU16String();
        pal::LPOLESTR names[] = {name.data()};
        pal::DISPID id = pal::DISPID_UNKNOWN;
        if (external->GetIDsOfNames(pal::GUID_NULL, names, 1, 0, &id) != pal::S_OK) {
            answer.insert(QStringLiteral("error"), QStringLiteral("window.external has no member ") +
                                                       request.value(QStringLiteral("name")).toString());
        } else if (kind == QStringLiteral("id")) {
            answer.insert(QStringLiteral("value"), static_cast<int>(id));
        } else {
            const QJsonArray args = request.value(QStringLiteral("args")).toArray();
            std::vector<pal::VARIANT> values;
            for (auto it = args.end(); it != args.begin();)
                values.push_back(ToVariant(*--it));
            pal::DISPPARAMS params{values.data(), nullptr, static_cast<pal::UINT>(values.size()), 0};
            pal::VARIANT out;
            const pal::WORD flags =
                kind == QStringLiteral("get") ? pal::DISPATCH_PROPERTYGET : pal::DISPATCH_METHOD;
            external->Invoke(id, pal::GUID_NULL, 0, flags, &params, &out, nullptr, nullptr);
            const QJsonValue value = FromVariant(out);
            if (!value.isUndefined()) answer.insert(QStringLiteral("value"), value);
            pal::VariantClear(&out);
            for (pal::VARIANT& v : values)
                pal::VariantClear(&v);
        }
        external->Release();
        *result = QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact));
        return true;
    }

private:
    WebPageClient* client_;
};

class EngineWebPage : public WebPage {
public:
    EngineWebPage(QWidget* host, WebPageClient* client) : view_(new QWebEngineView(host)) {
        page_ = new EnginePage(QWebEngineProfile::defaultProfile(), client, view_);
        view_->setPage(page_);
        CookieMirror::Of(page_->profile());
        view_->show();
    }
    ~EngineWebPage() override { delete view_.data(); }
    void Navigate(const std::string& url) override {
        page_->program_navigation_ = true;
        view_->load(QUrl(QString::fromStdString(pal::FromCp949(url))));
    }
    void Stop() override { page_->triggerAction(QWebEnginePage::Stop); }
    void Reload() override { page_->triggerAction(QWebEnginePage::Reload); }
    void Back() override { page_->triggerAction(QWebEnginePage::Back); }
    void Forward() override { page_->triggerAction(QWebEnginePage::Forward); }
    void SetGeometry(int x, int y, int width, int height) override {
        view_->setGeometry(x, y, width, height);
    }
    std::string Url() const override { return pal::ToCp949(Std(page_->url().toString())); }
    std::string Title() const override { return pal::ToCp949(Std(page_->title())); }
    void RequestedGeometry(int* x, int* y, int* width, int* height) const override {
        *x = page_->requested_.x(), *y = page_->requested_.y();
        *width = page_->requested_.width(), *height = page_->requested_.height();
    }
    bool SetCookie(const std::string& url, const std::string& name, const std::string& data) override {
        const QUrl u(QString::fromStdString(pal::FromCp949(url)));
        if (!u.isValid() || u.host().isEmpty() || name.empty()) return false;
        // "name=value; attributes" as the cookie data may carry them.
        const QList<QNetworkCookie> parsed =
            QNetworkCookie::parseCookies(QByteArray::fromStdString(name + "=" + data));
        if (parsed.isEmpty()) return false;
        QNetworkCookie cookie = parsed.front();
        if (cookie.path().isEmpty()) cookie.setPath(QStringLiteral("/"));
        page_->profile()->cookieStore()->setCookie(cookie, u);
        return true;
    }
    bool GetCookie(const std::string& url, const std::string& name, std::string* data) const override {
        return CookieMirror::Of(page_->profile())
            .Get(QUrl(QString::fromStdString(pal::FromCp949(url))), name, data);
    }
    void Print(const std::string& pdf_file, const std::string& printer) override {
        if (!pdf_file.empty()) {
            page_->printToPdf(QString::fromLocal8Bit(pdf_file.c_str()));
            return;
        }
        // The printer lives until the view reports the end of its job.
        auto* target = new QPrinter(QPrinter::HighResolution);
        if (!printer.empty()) target->setPrinterName(QString::fromStdString(printer));
        QObject::connect(
            view_, &QWebEngineView::printFinished, view_, [target](bool) { delete target; },
            Qt::SingleShotConnection);
        view_->print(target);
    }
    void RunScript(const std::string& script) override {
        page_->runJavaScript(QString::fromStdString(pal::FromCp949(script)));
    }
    EnginePage* page() const { return page_; }
    QWebEngineView* view() const { return view_; }

private:
    QPointer<QWebEngineView> view_;
    EnginePage* page_ = nullptr;
};

QWebEnginePage* EnginePage::createWindow(WebWindowType) {
    if (WebPage* target = client_->OnNewWindow()) return static_cast<EngineWebPage*>(target)->page();
    // The engine's own window: a top-level view that goes when it closes.
    auto* view = new QWebEngineView();
    view->setAttribute(Qt::WA_DeleteOnClose);
    auto* page = new QWebEnginePage(profile(), view);
    view->setPage(page);
    QObject::connect(page, &QWebEnginePage::windowCloseRequested, view, &QWidget::close);
    view->resize(800, 500);
    view->show();
    return page;
}

}  // namespace
}  // namespace zelcontrol

namespace {

// A page's view draws through Qt Quick. Drawn through OpenGL (Qt Quick's default), the view makes
// the window that holds it put every paint of the window through OpenGL: the whole window is
// composed again for each paint anywhere in it. Without a graphics processor (a software OpenGL,
// a remote or virtual display) a frame whose tickers move then kept the renderer's threads and
// its own thread busy for a tenth of a processor and more while the user did nothing. With Qt
// Quick's software renderer the view paints into the window like any other child, and the rest
// of the window paints only what changed. QT_QUICK_BACKEND or QSG_RHI_BACKEND still choose
// when the user sets them. Before the first view: the choice holds for the process.
void DrawPagesInSoftware() {
    static const bool chosen = [] {
        if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") && qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND"))
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        return true;
    }();
    (void)chosen;
}

}  // namespace

QB_EXPORT_C zelcontrol::WebPage* zelCreateWebPage(QWidget* host, zelcontrol::WebPageClient* client) {
    if (host == nullptr || client == nullptr) return nullptr;
    DrawPagesInSoftware();
    return new zelcontrol::EngineWebPage(host, client);
}
