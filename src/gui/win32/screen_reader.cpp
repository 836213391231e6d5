/*
 * Gives a control its own name and description for screen readers by subclassing it. The words sit
 * in a heap record tied to the window by a property. When the window is asked for its client
 * object, the subclass procedure wraps the system's accessible object in one that answers for the
 * words and forwards the other IAccessible calls. The record is freed with the window, while the
 * wrapper lives on its own reference count. The OLE libraries are loaded at the first such
 * request; if that fails, the control's former procedure answers instead.
 */
#include "gui/win32/screen_reader.h"

#include <atomic>
#include <oleacc.h>

namespace skyvane::gui::win32 {

namespace {

// IAccessible's IID, which would otherwise need the import library of oleacc.
constexpr IID accessibleIid{
    0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// Null stands both for a library that does not load and for a name it does not export, so callers
// test a single pointer. The library stays loaded for as long as the pointers may be used.
template <typename Call> Call lookUp(const wchar_t* library, const char* name)
{
    HMODULE module = LoadLibraryW(library);
    return module ? reinterpret_cast<Call>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                  : nullptr;
}

struct Oleacc {
    using CreateStd = HRESULT(WINAPI*)(HWND, LONG, REFIID, void**);
    using FromObject = LRESULT(WINAPI*)(REFIID, WPARAM, IUnknown*);
    using Initialize = HRESULT(WINAPI*)(void*, DWORD);
    using AllocString = BSTR(WINAPI*)(const OLECHAR*);
    CreateStd createStd = nullptr;
    FromObject fromObject = nullptr;
    AllocString allocString = nullptr;
    // True only when all three pointers above were found; the outcome of CoInitializeEx does not
    // count towards it.
    bool ready = false;

    // The loading runs once, on the thread that asks first, and COM is initialized for that thread
    // alone.
    static const Oleacc& get()
    {
        static const Oleacc loaded = [] {
            Oleacc l;
            // The accessible object is handed over through COM, in this window's thread.
            if (const auto initialize = lookUp<Initialize>(L"ole32.dll", "CoInitializeEx"))
                initialize(nullptr, COINIT_APARTMENTTHREADED);
            l.createStd = lookUp<CreateStd>(L"oleacc.dll", "CreateStdAccessibleObject");
            l.fromObject = lookUp<FromObject>(L"oleacc.dll", "LresultFromObject");
            l.allocString = lookUp<AllocString>(L"oleaut32.dll", "SysAllocString");
            l.ready = l.createStd && l.fromObject && l.allocString;
            return l;
        }();
        return loaded;
    }
};

// The type is checked before lVal is read, because a VARIANT is a union. VT_I4 with 0
// (CHILDID_SELF) means the control itself; VT_I4 with 3 means its third element, and any other
// type is left to the system's object.
bool isSelf(const VARIANT& child)
{
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

// The system's accessible object of a control, with words of our own for it.
class Described final : public IAccessible {
public:
    // Its own copy of the words: a screen reader may hold the object after the control is gone.
    Described(IAccessible* system, std::wstring name, std::wstring description)
        : system_(system), name_(std::move(name)), description_(std::move(description))
    {
    }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        // These three must lead back to this wrapper: handing out the system's pointer for them
        // would let a client go past our words.
        if (IsEqualIID(iid, __uuidof(IUnknown)) || IsEqualIID(iid, __uuidof(IDispatch)) ||
            IsEqualIID(iid, accessibleIid)) {
            *object = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        // What else the system's object offers (IEnumVARIANT, IOleWindow) is its own to give.
        return system_->QueryInterface(iid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local because references_ is gone once the object has deleted
        // itself.
        const ULONG left = --references_;
        if (left == 0) {
            system_->Release();
            delete this;
        }
        return left;
    }

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        return system_->GetTypeInfoCount(count);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override
    {
        return system_->GetTypeInfo(index, locale, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override
    {
        return system_->GetIDsOfNames(iid, names, count, locale, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags,
                                     DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                     UINT* wrong) override
    {
        return system_->Invoke(id, iid, locale, flags, parameters, result, exception, wrong);
    }

    // IAccessible: the words are ours, the rest the system's.
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override
    {
        return words(child, name_, name, &IAccessible::get_accName);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override
    {
        return words(child, description_, description, &IAccessible::get_accDescription);
    }
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override
    {
        return system_->get_accParent(parent);
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override
    {
        return system_->get_accChildCount(count);
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override
    {
        return system_->get_accChild(child, object);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override
    {
        return system_->get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override
    {
        return system_->get_accRole(child, role);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override
    {
        return system_->get_accState(child, state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override
    {
        return system_->get_accHelp(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override
    {
        return system_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override
    {
        return system_->get_accKeyboardShortcut(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override
    {
        return system_->get_accFocus(child);
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override
    {
        return system_->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override
    {
        return system_->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override
    {
        return system_->accSelect(flags, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                          VARIANT child) override
    {
        return system_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override
    {
        return system_->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG left, LONG top, VARIANT* child) override
    {
        return system_->accHitTest(left, top, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override
    {
        return system_->accDoDefaultAction(child);
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override
    {
        return system_->put_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override
    {
        return system_->put_accValue(child, value);
    }

private:
    using Get = HRESULT (STDMETHODCALLTYPE IAccessible::*)(VARIANT, BSTR*);

    // Shared by both getters: system is the member function to fall back on, called on the wrapped
    // object. With the name "Browse" and an empty description, a question about the control itself
    // gets "Browse" as its name, while its description comes from the system's object.
    HRESULT words(VARIANT child, const std::wstring& ours, BSTR* out, Get system)
    {
        if (!out)
            return E_POINTER;
        if (!isSelf(child) || ours.empty())
            return (system_->*system)(child, out);
        *out = Oleacc::get().allocString(ours.c_str());
        // The caller owns the string and frees it. The text passed in is never null, so a null
        // result means that the allocation failed.
        return *out ? S_OK : E_OUTOFMEMORY;
    }

    // Starts at one for the creator, which has to release it once the object is handed over.
    std::atomic<ULONG> references_{1};
    // Owned: the constructor takes over the caller's reference without adding one, and the last
    // Release gives it back.
    IAccessible* system_;
    const std::wstring name_;
    const std::wstring description_;
};

constexpr wchar_t property[] = L"SkyvaneScreenReaderWords";

// Belongs to the window through the property, from the subclassing until WM_NCDESTROY.
struct Words {
    WNDPROC control;
    std::wstring name;
    std::wstring description;
};

LRESULT CALLBACK answer(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Used below without a check, so the property has to be in place for as long as this procedure
    // is installed.
    auto* words = static_cast<Words*>(GetPropW(window, property));
    // The object id is a 32-bit value, so the upper half of a 64-bit lParam is cut off:
    // 0x00000000FFFFFFFC and 0xFFFFFFFFFFFFFFFC both become -4, which is OBJID_CLIENT.
    if (message == WM_GETOBJECT && static_cast<LONG>(lParam) == OBJID_CLIENT) {
        const Oleacc& oleacc = Oleacc::get();
        IAccessible* system = nullptr;
        if (oleacc.ready &&
            SUCCEEDED(oleacc.createStd(window, OBJID_CLIENT, accessibleIid,
                                       reinterpret_cast<void**>(&system))) &&
            system) {
            auto* described = new Described(system, words->name, words->description);
            const LRESULT result = oleacc.fromObject(accessibleIid, wParam, described);
            // LresultFromObject takes the references it needs, so only the creator's is dropped
            // here. If it failed and took none, this call destroys the wrapper and the system's
            // object with it.
            described->Release();
            return result;
        }
    }
    // Copied out first, because the record may be deleted before the call at the end.
    const WNDPROC control = words->control;
    if (message == WM_NCDESTROY) {
        // WM_NCDESTROY is the last message a window gets. The old procedure goes back before the
        // property and the record disappear, and it still receives this message below.
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(control));
        RemovePropW(window, property);
        delete words;
    }
    return CallWindowProcW(control, window, message, wParam, lParam);
}

} // namespace

// Call it once per control: a second call would save answer itself as the former procedure, and
// answer would then call itself without end.
void describeToScreenReaders(HWND control, std::wstring name, std::wstring description)
{
    auto* words = new Words{nullptr, std::move(name), std::move(description)};
    // Set before the procedure is swapped, since answer reads the property on every message.
    SetPropW(control, property, words);
    // The former procedure is known only once the swap returns. Calling this on the control's own
    // thread keeps messages from being dispatched to answer while the field is still null.
    words->control = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(answer)));
}

} // namespace skyvane::gui::win32
