// Type information served from description tables: attributes, implemented interfaces,
// function and variable descriptions, names, referenced types, look-ups by name and by GUID,
// and finding a library through the registry.

#include <gtest/gtest.h>

#include "pal/com/typelib.h"
#include "pal/registry.h"

namespace {

using namespace pal;
using pal::com::ComPtr;
using pal::com::TypeSpec;

// Builds one small type library from an in-memory description and reads it back through ITypeLib
// and ITypeInfo. Sample() holds the shared description and Lib() wraps it in a library object for
// a test to query. The expected indexes follow the order in which Sample() pushes its types and
// functions, so inserting an entry shifts them. The registration test instead writes the
// description under HKEY_CURRENT_USER and removes it again, and its steps depend on that order.
constexpr GUID kLib = com::MakeGuid("{6A0E3C41-5D2B-4E57-9C1A-0F3B2D4E5A61}");
constexpr GUID kClass = com::MakeGuid("{6A0E3C42-5D2B-4E57-9C1A-0F3B2D4E5A61}");
constexpr GUID kIface = com::MakeGuid("{6A0E3C43-5D2B-4E57-9C1A-0F3B2D4E5A61}");
constexpr GUID kEvents = com::MakeGuid("{6A0E3C44-5D2B-4E57-9C1A-0F3B2D4E5A61}");

// Built on the first call and shared afterwards. The push order gives the type indexes: Mode 0,
// ISample 1, _SampleEvents 2, Sample 3.
const com::TypeLibDescription& Sample() {
    static const com::TypeLibDescription d = [] {
        com::TypeLibDescription lib;
        lib.libid = kLib;
        lib.major = 1;
        lib.minor = 2;
        lib.name = "SampleLib";
        // The last field of an entry is the constant's value: ModeB sits at index 1 and reads back
        // as 7.
        lib.types.push_back({"Mode",
                             com::MakeGuid("{6A0E3C45-5D2B-4E57-9C1A-0F3B2D4E5A61}"),
                             TKIND_ENUM,
                             {},
                             {{"ModeA", 0, TypeSpec::Of(VT_I4), 0}, {"ModeB", 1, TypeSpec::Of(VT_I4), 7}}});
        com::TypeDescription iface{"ISample", kIface, TKIND_DISPATCH};
        iface.funcs.push_back({"Caption", 1, INVOKE_PROPERTYGET, TypeSpec::Of(VT_BSTR)});
        // Getter and setter share the name and the id 1 and differ in the invoke kind. They are
        // separate functions, at index 0 and 1.
        iface.funcs.push_back(
            {"Caption", 1, INVOKE_PROPERTYPUT, TypeSpec::Of(VT_VOID), {{"v", TypeSpec::Of(VT_BSTR)}}});
        // User types are given by name. ISample refers to itself here, and Mode to the enum pushed
        // before it.
        iface.funcs.push_back({"Child",
                               2,
                               INVOKE_FUNC,
                               TypeSpec::Ptr(TypeSpec::User("ISample")),
                               {{"index", TypeSpec::Of(VT_I4)}, {"mode", TypeSpec::User("Mode")}}});
        // No type called Missing is pushed, so this return type has nothing to resolve to.
        iface.funcs.push_back({"Lost", 3, INVOKE_FUNC, TypeSpec::User("Missing")});
        lib.types.push_back(iface);
        com::TypeDescription events{"_SampleEvents", kEvents, TKIND_DISPATCH};
        events.funcs.push_back(
            {"OnChange", 1, INVOKE_FUNC, TypeSpec::Of(VT_VOID), {{"nValue", TypeSpec::Of(VT_I4)}}});
        lib.types.push_back(events);
        com::TypeDescription cls{"Sample", kClass, TKIND_COCLASS};
        // The source flag marks an interface that the class calls on its clients rather than
        // implements.
        cls.impls = {{"ISample", IMPLTYPEFLAG_FDEFAULT},
                     {"_SampleEvents", IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}};
        lib.types.push_back(cls);
        return lib;
    }();
    return d;
}

// EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
// returns one. After a failed creation the caller still goes on with the pointer.
ComPtr<ITypeLib> Lib() {
    ComPtr<ITypeLib> lib;
    EXPECT_EQ(com::CreateTypeLib(Sample(), lib.put()), S_OK);
    return lib;
}

std::string NameOf(ITypeInfo* info) {
    // MEMBERID_NIL asks for the name of the type itself instead of one of its members.
    BSTR name = nullptr;
    EXPECT_EQ(info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr), S_OK);
    return com::TakeBstrText(name);
}

TEST(TypeInfo, CoclassNamesItsInterfacesWithTheirFlags) {
    ComPtr<ITypeLib> lib = Lib();
    ComPtr<ITypeInfo> cls;
    ASSERT_EQ(lib->GetTypeInfoOfGuid(kClass, cls.put()), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(cls->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->typekind, TKIND_COCLASS);
    EXPECT_EQ(attr->cImplTypes, 2);
    EXPECT_EQ(attr->guid, kClass);
    // The attributes belong to the type info that handed them out and go back to the same one;
    // attr must not be read after this.
    cls->ReleaseTypeAttr(attr);

    INT flags = 0;
    ASSERT_EQ(cls->GetImplTypeFlags(1, &flags), S_OK);
    EXPECT_EQ(flags, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE);
    HREFTYPE ref = 0;
    // A reference handle has meaning only for the type info that issued it, so cls also has to
    // resolve it below.
    ASSERT_EQ(cls->GetRefTypeOfImplType(1, &ref), S_OK);
    ComPtr<ITypeInfo> events;
    ASSERT_EQ(cls->GetRefTypeInfo(ref, events.put()), S_OK);
    EXPECT_EQ(NameOf(events.get()), "_SampleEvents");
    // Two interfaces take the indexes 0 and 1, so 2 is the first one past the end.
    EXPECT_EQ(cls->GetImplTypeFlags(2, &flags), TYPE_E_ELEMENTNOTFOUND);

    ComPtr<ITypeLib> containing;
    UINT index = 0;
    ASSERT_EQ(events->GetContainingTypeLib(containing.put(), &index), S_OK);
    // The type info reached through a reference still knows its place in the library: third
    // pushed, index 2.
    EXPECT_EQ(index, 2u);
}

TEST(TypeInfo, FunctionDescriptionsResolveNestedAndReferencedTypes) {
    ComPtr<ITypeLib> lib = Lib();
    ComPtr<ITypeInfo> iface;
    ASSERT_EQ(lib->GetTypeInfoOfGuid(kIface, iface.put()), S_OK);
    FUNCDESC* fd = nullptr;
    // Index 1 is the setter of Caption; the getter with the same id is index 0.
    ASSERT_EQ(iface->GetFuncDesc(1, &fd), S_OK);
    EXPECT_EQ(fd->invkind, INVOKE_PROPERTYPUT);
    EXPECT_EQ(fd->cParams, 1);
    EXPECT_EQ(fd->lprgelemdescParam[0].tdesc.vt, VT_BSTR);
    iface->ReleaseFuncDesc(fd);

    ASSERT_EQ(iface->GetFuncDesc(2, &fd), S_OK);
    // An ISample* comes as two levels: VT_PTR, whose lptdesc leads to a VT_USERDEFINED with the
    // handle. The kind is asserted first because it decides which union member may be read.
    ASSERT_EQ(fd->elemdescFunc.tdesc.vt, VT_PTR);
    const TYPEDESC* pointee = fd->elemdescFunc.tdesc.lptdesc;
    ASSERT_EQ(pointee->vt, VT_USERDEFINED);
    ComPtr<ITypeInfo> returned;
    ASSERT_EQ(iface->GetRefTypeInfo(pointee->hreftype, returned.put()), S_OK);
    EXPECT_EQ(NameOf(returned.get()), "ISample");
    ComPtr<ITypeInfo> mode;
    // The enum parameter is passed by value, so its handle sits directly in the parameter's own
    // description.
    ASSERT_EQ(iface->GetRefTypeInfo(fd->lprgelemdescParam[1].tdesc.hreftype, mode.put()), S_OK);
    VARDESC* vd = nullptr;
    ASSERT_EQ(mode->GetVarDesc(1, &vd), S_OK);
    ASSERT_NE(vd->lpvarValue, nullptr);
    EXPECT_EQ(vd->lpvarValue->lVal, 7);

    BSTR names[4] = {};
    UINT count = 0;
    ASSERT_EQ(iface->GetNames(fd->memid, names, 4, &count), S_OK);
    // The function's name comes first and its parameters follow: 1 + 2 = 3, although there is room
    // for 4.
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(com::TakeBstrText(names[0]), "Child");
    EXPECT_EQ(com::TakeBstrText(names[1]), "index");
    EXPECT_EQ(com::TakeBstrText(names[2]), "mode");

    // A type the library does not hold cannot be read.
    ASSERT_EQ(iface->GetFuncDesc(3, &fd), S_OK);
    ComPtr<ITypeInfo> missing;
    // Reading the description of Lost succeeds; the unknown type shows up only when its handle is
    // resolved.
    EXPECT_EQ(iface->GetRefTypeInfo(fd->elemdescFunc.tdesc.hreftype, missing.put()), TYPE_E_ELEMENTNOTFOUND);
    EXPECT_EQ(iface->GetFuncDesc(4, &fd), TYPE_E_ELEMENTNOTFOUND);
}

TEST(TypeInfo, FindNameFindsTypesAndMembersWithoutRegardToCase) {
    ComPtr<ITypeLib> lib = Lib();
    std::u16string name = u"isample";
    ITypeInfo* infos[2] = {};
    MEMBERID ids[2] = {};
    // Goes in as the room in both arrays and comes back as the number of hits, so it is set again
    // before each search.
    USHORT found = 2;
    ASSERT_EQ(lib->FindName(name.data(), 0, infos, ids, &found), S_OK);
    ASSERT_EQ(found, 1);
    // MEMBERID_NIL says that the type's own name matched, not a member's.
    EXPECT_EQ(ids[0], MEMBERID_NIL);
    EXPECT_EQ(NameOf(infos[0]), "ISample");
    // The hits are raw pointers that carry a reference, which has to be given back before the
    // array is used again.
    infos[0]->Release();

    name = u"OnChange";
    found = 2;
    ASSERT_EQ(lib->FindName(name.data(), 0, infos, ids, &found), S_OK);
    ASSERT_EQ(found, 1);
    EXPECT_EQ(ids[0], 1);
    // For a member the type info is that of the type which declares it.
    EXPECT_EQ(NameOf(infos[0]), "_SampleEvents");
    infos[0]->Release();

    name = u"Nothing";
    found = 2;
    ASSERT_EQ(lib->FindName(name.data(), 0, infos, ids, &found), S_OK);
    // Finding nothing is a success with a count of zero, not an error.
    EXPECT_EQ(found, 0);
}

TEST(TypeInfo, RegistrationWritesTheKeysAndLoadingNeedsTheRightVersion) {
    const std::string libkey = "Software\\Classes\\TypeLib\\" + StringFromGUID(kLib);
    // The path is only recorded: registering succeeds although no such file exists.
    ASSERT_EQ(
        com::RegisterTypeLibDescription(Sample(), "/nonexistent/sample.so", com::RegistrationScope::User),
        S_OK);
    EXPECT_EQ(Registry::GetString(HKEY_CURRENT_USER, libkey + "\\1.2\\0\\win32", ""),
              "/nonexistent/sample.so");
    EXPECT_EQ(Registry::GetString(HKEY_CURRENT_USER,
                                  "Software\\Classes\\CLSID\\" + StringFromCLSID(kClass) + "\\TypeLib", ""),
              StringFromGUID(kLib));

    ComPtr<ITypeLib> lib;
    EXPECT_EQ(LoadRegTypeLib(kLib, 2, 0, 0, lib.put()), TYPE_E_LIBNOTREGISTERED);  // other major
    EXPECT_EQ(LoadRegTypeLib(kLib, 1, 3, 0, lib.put()), TYPE_E_LIBNOTREGISTERED);  // minor too low
    // The registered 1.2 satisfies a request for 1.0, so the look-up gets as far as the file, and
    // the error differs from the two above.
    EXPECT_EQ(LoadRegTypeLib(kLib, 1, 0, 0, lib.put()), TYPE_E_CANTLOADLIBRARY);   // found, library missing

    // Removes the whole key of the library, after which the same request fails as not registered.
    // It also leaves the user's registry without the test's entries.
    ASSERT_EQ(com::UnregisterTypeLibDescription(Sample(), com::RegistrationScope::User), S_OK);
    EXPECT_FALSE(Registry::KeyExists(HKEY_CURRENT_USER, libkey));
    EXPECT_EQ(LoadRegTypeLib(kLib, 1, 0, 0, lib.put()), TYPE_E_LIBNOTREGISTERED);
}

}  // namespace
