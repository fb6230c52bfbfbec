// Serialised call values, the marshaler table, and the proxies and stubs of the connection point
// interfaces.

#include <cstring>
#include <limits>
#include <map>

#include "internal.h"
#include "pal/com/connection.h"
#include "pal/thread_annotations.h"

namespace pal::com {
namespace {

// Every value starts with its kind, so that a reader that expects another kind fails at once.
enum Tag : char { kInt16 = 1, kInt32, kInt64, kDouble, kGuid, kBytes, kBstr, kVariant, kInterface };

// Stands where a length or an index would, so that null stays apart from empty: an empty BSTR is
// written with length 0, a null one with 0xFFFFFFFF and no bytes after it.
constexpr std::uint32_t kNull = 0xFFFFFFFFu;  // a null BSTR, array or interface

// Bytes of the value of a VARIANT type that travels as a plain number; 0 for none, -1 for a type
// that does not travel as a number.
int NumberSize(VARTYPE vt) {
    // 0 and -1 must stay apart: PutVariant writes a type of size 0 as its type code alone, while
    // -1 makes it refuse the value unless the type is VT_BSTR or a byte array, which it handles
    // itself. A type added here travels in both directions, since GetVariant uses the same table.
    switch (vt) {
        case VT_EMPTY:
        case VT_NULL:
            return 0;
        case VT_I1:
        case VT_UI1:
            return 1;
        case VT_I2:
        case VT_UI2:
        case VT_BOOL:
            return 2;
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_ERROR:
        case VT_R4:
            return 4;
        case VT_I8:
        case VT_UI8:
        case VT_R8:
        case VT_DATE:
        case VT_CY:
            return 8;
        default:
            return -1;
    }
}

}  // namespace

// ---- Writer ----

void CallWriter::Tag(char tag) {
    bytes_.push_back(tag);
}

void CallWriter::Raw(const void* p, std::size_t n) {
    const auto* c = static_cast<const char*>(p);
    bytes_.insert(bytes_.end(), c, c + n);
}

void CallWriter::PutInt16(SHORT v) {
    Tag(kInt16);
    Raw(&v, sizeof(v));
}

void CallWriter::PutInt32(LONG v) {
    Tag(kInt32);
    Raw(&v, sizeof(v));
}

void CallWriter::PutInt64(LONGLONG v) {
    Tag(kInt64);
    Raw(&v, sizeof(v));
}

void CallWriter::PutDouble(double v) {
    Tag(kDouble);
    Raw(&v, sizeof(v));
}

void CallWriter::PutGuid(REFGUID v) {
    Tag(kGuid);
    Raw(&v, sizeof(v));
}

void CallWriter::PutBytes(std::string_view bytes) {
    // The count travels in 32 bits and the largest one is taken by kNull, so longer data marks the
    // writer as failed. The check comes before the tag, so a refused value leaves no half-written
    // bytes.
    if (bytes.size() >= kNull) {
        ok_ = false;
        return;
    }
    Tag(kBytes);
    const auto n = static_cast<std::uint32_t>(bytes.size());
    Raw(&n, sizeof(n));
    Raw(bytes.data(), bytes.size());
}

void CallWriter::PutBstr(BSTR v) {
    Tag(kBstr);
    // The length is in bytes, not characters, so a BSTR with embedded zeros or an odd number of
    // bytes arrives unchanged.
    const std::uint32_t n = v == nullptr ? kNull : SysStringByteLen(v);
    Raw(&n, sizeof(n));
    if (v != nullptr) Raw(v, n);
}

void CallWriter::PutVariant(const VARIANT& v) {
    // The type is judged before anything is written; a type that cannot travel only clears ok_ and
    // leaves the bytes as they were.
    const int size = NumberSize(v.vt);
    const bool bytes = v.vt == (VT_ARRAY | VT_UI1);
    if (size < 0 && v.vt != VT_BSTR && !bytes) {
        ok_ = false;
        return;
    }
    Tag(kVariant);
    Raw(&v.vt, sizeof(v.vt));
    if (size > 0) {
        Raw(&v.llVal, static_cast<std::size_t>(size));  // the value's low bytes (little-endian)
    } else if (v.vt == VT_BSTR) {
        const std::uint32_t n = v.bstrVal == nullptr ? kNull : SysStringByteLen(v.bstrVal);
        Raw(&n, sizeof(n));
        if (v.bstrVal != nullptr) Raw(v.bstrVal, n);
    } else if (bytes) {
        // The elements are single bytes, so the element count is also the byte count. The lower
        // bound goes before the count, and GetVariant reads them in that order.
        const SAFEARRAY* a = v.parray;
        const std::uint32_t n = a == nullptr ? kNull : a->rgsabound[0].cElements;
        const LONG lower = a == nullptr ? 0 : a->rgsabound[0].lLbound;
        Raw(&lower, sizeof(lower));
        Raw(&n, sizeof(n));
        if (a != nullptr) Raw(a->pvData, n);
    }
}

void CallWriter::PutInterface(IUnknown* object) {
    Tag(kInterface);
    // Only an index goes into the bytes; the object itself goes into interfaces_, at the position
    // that is its size now. With two objects already stored the next one gets index 2. A null
    // object takes no place in the list.
    const std::uint32_t index = object == nullptr ? kNull : static_cast<std::uint32_t>(interfaces_.size());
    Raw(&index, sizeof(index));
    if (object != nullptr) interfaces_.emplace_back(object);
}

// ---- Reader ----

CallReader::CallReader(std::vector<char> bytes, std::vector<ComPtr<IUnknown>> interfaces)
    : bytes_(std::move(bytes)), interfaces_(std::move(interfaces)) {}

// Failure sticks: once ok_ is false every later Raw fails too, so a caller can read several values
// in a row and still notice an early error. Returns false so that callers can write `return
// Fail()`.
bool CallReader::Fail() {
    ok_ = false;
    return false;
}

bool CallReader::Raw(void* p, std::size_t n) {
    // Compares with the bytes left instead of adding n to pos_, which could wrap for a huge n.
    // pos_ moves only after such a check, so it does not pass the size and the subtraction cannot
    // go below zero. With 10 bytes and pos_ 8, a read of 4 fails because 2 < 4.
    if (!ok_ || bytes_.size() - pos_ < n) return Fail();
    std::memcpy(p, bytes_.data() + pos_, n);
    pos_ += n;
    return true;
}

bool CallReader::Tag(char tag) {
    char got = 0;
    // The tag byte is consumed even when it is the wrong one, and the mismatch fails the whole
    // reader, so a caller cannot try the same value again as another kind.
    return Raw(&got, 1) && (got == tag || Fail());
}

bool CallReader::GetInt16(SHORT* v) {
    return Tag(kInt16) && Raw(v, sizeof(*v));
}
bool CallReader::GetUInt16(USHORT* v) {
    // Signed and unsigned values share one tag, as only the width is marked in the bytes; the
    // reader chooses how to see the sign. The 32-bit and 64-bit pairs work the same way.
    return Tag(kInt16) && Raw(v, sizeof(*v));
}
bool CallReader::GetInt32(LONG* v) {
    return Tag(kInt32) && Raw(v, sizeof(*v));
}
bool CallReader::GetUInt32(ULONG* v) {
    return Tag(kInt32) && Raw(v, sizeof(*v));
}
bool CallReader::GetInt64(LONGLONG* v) {
    return Tag(kInt64) && Raw(v, sizeof(*v));
}
bool CallReader::GetUInt64(ULONGLONG* v) {
    return Tag(kInt64) && Raw(v, sizeof(*v));
}
bool CallReader::GetDouble(double* v) {
    return Tag(kDouble) && Raw(v, sizeof(*v));
}
bool CallReader::GetGuid(GUID* v) {
    return Tag(kGuid) && Raw(v, sizeof(*v));
}

bool CallReader::GetBytes(std::string* v) {
    std::uint32_t n = 0;
    if (!Tag(kBytes) || !Raw(&n, sizeof(n))) return false;
    // The count comes from the sender, so it is compared with the bytes left before any are
    // copied. On failure *v keeps its old text.
    if (bytes_.size() - pos_ < n) return Fail();
    v->assign(bytes_.data() + pos_, n);
    pos_ += n;
    return true;
}

bool CallReader::GetBstr(BSTR* v) {
    std::uint32_t n = 0;
    if (!Tag(kBstr) || !Raw(&n, sizeof(n))) return false;
    if (n == kNull) {
        *v = nullptr;
        return true;
    }
    if (bytes_.size() - pos_ < n) return Fail();
    // The string is a fresh allocation that the caller must free. *v is set only once it exists,
    // so a failure leaves the caller's pointer alone.
    BSTR b = SysAllocStringByteLen(bytes_.data() + pos_, n);
    if (b == nullptr) return Fail();
    pos_ += n;
    *v = b;
    return true;
}

bool CallReader::GetVariant(VARIANT* v) {
    VARTYPE vt = VT_EMPTY;
    if (!Tag(kVariant) || !Raw(&vt, sizeof(vt))) return false;
    // The value is built in a local, and *v is replaced only after all of it has been read; a
    // broken value leaves the caller's VARIANT as it was.
    VARIANT value;
    value.vt = vt;
    const int size = NumberSize(vt);
    if (size > 0) {
        if (!Raw(&value.llVal, static_cast<std::size_t>(size))) return false;
    } else if (vt == VT_BSTR) {
        std::uint32_t n = 0;
        if (!Raw(&n, sizeof(n))) return false;
        value.bstrVal = nullptr;
        if (n != kNull) {
            if (bytes_.size() - pos_ < n) return Fail();
            value.bstrVal = SysAllocStringByteLen(bytes_.data() + pos_, n);
            if (value.bstrVal == nullptr) return Fail();
            pos_ += n;
        }
    } else if (vt == (VT_ARRAY | VT_UI1)) {
        LONG lower = 0;
        std::uint32_t n = 0;
        if (!Raw(&lower, sizeof(lower)) || !Raw(&n, sizeof(n))) return false;
        value.parray = nullptr;
        if (n != kNull) {
            // Checked before the array is made, so a count larger than the data fails without
            // allocating that much.
            if (bytes_.size() - pos_ < n) return Fail();
            value.parray = SafeArrayCreateVector(VT_UI1, lower, n);
            if (value.parray == nullptr) return Fail();
            std::memcpy(value.parray->pvData, bytes_.data() + pos_, n);
            pos_ += n;
        }
    } else if (size < 0) {
        // Reached by types that are neither numbers, strings nor byte arrays. VT_EMPTY and VT_NULL
        // have size 0, match no branch and need nothing beyond their type code.
        return Fail();
    }
    // Frees what the caller's VARIANT held, so it must be initialised before the call. If it
    // cannot be cleared, the new value is freed instead; otherwise the assignment hands the string
    // or array over to *v, and `value` must not be cleared as well.
    if (FAILED(VariantClear(v))) {
        VariantClear(&value);
        return Fail();
    }
    *v = value;
    return true;
}

// A null reference is a success with *object null, so callers that need an object must test for
// it. Otherwise the index selects an entry of the list that came with the bytes, and
// QueryInterface gives the caller a reference of its own; an object without `iid` fails the
// reader.
bool CallReader::GetInterface(REFIID iid, void** object) {
    std::uint32_t index = 0;
    *object = nullptr;
    if (!Tag(kInterface) || !Raw(&index, sizeof(index))) return false;
    if (index == kNull) return true;
    if (index >= interfaces_.size() || !interfaces_[index]) return Fail();
    return SUCCEEDED(interfaces_[index]->QueryInterface(iid, object)) || Fail();
}

// ---- Marshalers ----

namespace {

pal::Mutex g_marshalers_mutex;
std::map<IID, InterfaceMarshaler>& Marshalers() PAL_REQUIRES(g_marshalers_mutex) {
    // A function-local static is built on first use, so a registration made while other globals
    // are being initialised still finds the table ready.
    static std::map<IID, InterfaceMarshaler> table;
    return table;
}

}  // namespace

// A second registration for the same interface id overwrites the first entry.
void RegisterMarshaler(const InterfaceMarshaler& marshaler) {
    pal::MutexLock lock(g_marshalers_mutex);
    Marshalers()[marshaler.iid] = marshaler;
}

bool HasMarshaler(REFIID iid) {
    // FindMarshaler only looks the table up, so the built-in entries must be put in first or the
    // connection point interfaces could be reported as missing. It runs before FindMarshaler takes
    // the lock.
    impl::RegisterBuiltinMarshalers();
    return impl::FindMarshaler(iid) != nullptr;
}

namespace impl {

const InterfaceMarshaler* FindMarshaler(REFIID iid) {
    pal::MutexLock lock(g_marshalers_mutex);
    auto it = Marshalers().find(iid);
    // Entries are never removed, so the pointer stays valid.
    return it == Marshalers().end() ? nullptr : &it->second;
}

namespace {

// IConnectionPointContainer: 0 FindConnectionPoint.
class ContainerProxy final : public InterfaceProxy<IConnectionPointContainer> {
public:
    using InterfaceProxy::InterfaceProxy;
    // The out pointer is cleared first, so every failure leaves it null. The reply's interface is
    // read only when the call succeeded; a success whose reply cannot be decoded becomes
    // RPC_E_CLIENT_CANTUNMARSHAL_DATA. On success the server's own code is passed on unchanged.
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
        if (point == nullptr) return E_POINTER;
        *point = nullptr;
        CallWriter in;
        in.PutGuid(iid);
        CallReader out;
        const HRESULT hr = Call(0, in, &out);
        if (FAILED(hr)) return hr;
        return out.GetInterface(IConnectionPoint::kIid, reinterpret_cast<void**>(point))
                   ? hr
                   : RPC_E_CLIENT_CANTUNMARSHAL_DATA;
    }
};

// Reads the arguments in the order the proxy wrote them, calls the real object and writes the
// out-values. The method number is the one ContainerProxy passes to Call, so the two must change
// together.
HRESULT ContainerStub(IConnectionPointContainer* object, StubCall& call) {
    if (call.method != 0) return RPC_E_INVALIDMETHOD;
    IID iid{};
    if (!call.in.GetGuid(&iid)) return RPC_E_SERVER_CANTUNMARSHAL_DATA;
    ComPtr<IConnectionPoint> point;
    const HRESULT hr = object->FindConnectionPoint(iid, point.put());
    // Written even when the lookup failed; the point is then normally null and travels as the null
    // index.
    call.out.PutInterface(point.get());
    return hr;
}

// IConnectionPoint: 0 GetConnectionInterface, 1 GetConnectionPointContainer, 2 Advise, 3 Unadvise.
class PointProxy final : public InterfaceProxy<IConnectionPoint> {
public:
    using InterfaceProxy::InterfaceProxy;
    HRESULT GetConnectionInterface(IID* iid) override {
        if (iid == nullptr) return E_POINTER;
        CallReader out;
        const HRESULT hr = Call(0, CallWriter(), &out);
        if (FAILED(hr)) return hr;
        return out.GetGuid(iid) ? hr : RPC_E_CLIENT_CANTUNMARSHAL_DATA;
    }
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override {
        if (container == nullptr) return E_POINTER;
        *container = nullptr;
        CallReader out;
        const HRESULT hr = Call(1, CallWriter(), &out);
        if (FAILED(hr)) return hr;
        return out.GetInterface(IConnectionPointContainer::kIid, reinterpret_cast<void**>(container))
                   ? hr
                   : RPC_E_CLIENT_CANTUNMARSHAL_DATA;
    }
    // The sink travels as an interface reference, so the server's connection point calls back into
    // this process through it. *cookie is zeroed before the call and is set only if the reply
    // holds a value.
    HRESULT Advise(IUnknown* sink, DWORD* cookie) override {
        if (cookie == nullptr) return E_POINTER;
        *cookie = 0;
        CallWriter in;
        in.PutInterface(sink);
        CallReader out;
        const HRESULT hr = Call(2, in, &out);
        ULONG value = 0;
        if (out.GetUInt32(&value)) *cookie = value;
        return hr;
    }
    HRESULT Unadvise(DWORD cookie) override {
        CallWriter in;
        in.PutUInt32(cookie);
        return Call(3, in);
    }
};

// Every case must read and write exactly what the PointProxy method with the same number writes
// and reads, in the same order; a different kind of value fails the reader at its tag.
HRESULT PointStub(IConnectionPoint* object, StubCall& call) {
    switch (call.method) {
        case 0: {
            IID iid{};
            const HRESULT hr = object->GetConnectionInterface(&iid);
            call.out.PutGuid(iid);
            return hr;
        }
        case 1: {
            ComPtr<IConnectionPointContainer> container;
            const HRESULT hr = object->GetConnectionPointContainer(container.put());
            call.out.PutInterface(container.get());
            return hr;
        }
        case 2: {
            ComPtr<IUnknown> sink;
            // A null sink decodes successfully and reaches Advise as null, so the object itself
            // decides what to answer. Only an undecodable argument is rejected here.
            if (!call.in.GetInterface(IID_IUnknown, sink.put_void())) return RPC_E_SERVER_CANTUNMARSHAL_DATA;
            DWORD cookie = 0;
            const HRESULT hr = object->Advise(sink.get(), &cookie);
            call.out.PutUInt32(cookie);
            return hr;
        }
        case 3: {
            ULONG cookie = 0;
            if (!call.in.GetUInt32(&cookie)) return RPC_E_SERVER_CANTUNMARSHAL_DATA;
            return object->Unadvise(cookie);
        }
    }
    return RPC_E_INVALIDMETHOD;
}

}  // namespace

// May be called any number of times and from several threads; call_once lets one caller register
// while others wait until the entries are there.
void RegisterBuiltinMarshalers() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterInterface<IConnectionPointContainer, ContainerProxy, ContainerStub>();
        RegisterInterface<IConnectionPoint, PointProxy, PointStub>();
    });
}

}  // namespace impl
}  // namespace pal::com
