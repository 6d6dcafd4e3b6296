// The system device enumerator for the audio input category: one moniker per microphone, each
// with a property bag of fixed values taken when the category was enumerated.
#include <map>
#include <mutex>

#include "SoundDevices.h"
#include "Utf.h"
#include "dshow.h"

const CLSID CLSID_SystemDeviceEnum{0x62be5d10, 0x60eb, 0x11d0, {0xbd, 0x3b, 0x00, 0xa0, 0xc9, 0x11, 0xce, 0x86}};
const CLSID CLSID_AudioInputDeviceCategory{0x33d9a762, 0x90c8, 0x11d0, {0xbd, 0x43, 0x00, 0xa0, 0xc9, 0x11, 0xce, 0x86}};
const IID IID_IPropertyBag = __uuidof(IPropertyBag);
const IID IID_ICreateDevEnum = __uuidof(ICreateDevEnum);

namespace {

// System short names of audio inputs are cut to 31 characters.
constexpr size_t kFriendlyNameLength = 31;

// A snapshot from enumeration time: waveInId is a position in that listing and can go stale when
// devices come or go.
struct DeviceProperties {
  std::u16string friendlyName;
  std::u16string devicePath;
  int waveInId = 0;
};

class CPropertyBag final : public OrvaneComObject<IPropertyBag> {
 public:
  explicit CPropertyBag(DeviceProperties properties) : m_properties(std::move(properties)) {}
  // Names match exactly, case included. The old content of value is cleared first, so the caller
  // must pass an initialised VARIANT; a returned string is the caller's to free.
  STDMETHODIMP Read(LPCOLESTR name, VARIANT* value, IErrorLog*) override {
    if (!name || !value) return E_POINTER;
    std::u16string_view key(name);
    if (key == u"FriendlyName" || key == u"DevicePath") {
      const std::u16string& text = key == u"FriendlyName" ? m_properties.friendlyName : m_properties.devicePath;
      VariantClear(value);
      value->vt = VT_BSTR;
      value->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
      return value->bstrVal ? S_OK : E_OUTOFMEMORY;
    }
    if (key == u"WaveInID") {
      VariantClear(value);
      value->vt = VT_I4;
      value->lVal = m_properties.waveInId;
      return S_OK;
    }
    return E_FAIL;  // not held
  }
  STDMETHODIMP Write(LPCOLESTR, VARIANT*) override { return E_ACCESSDENIED; }

 private:
  DeviceProperties m_properties;
};

class CDeviceMoniker final : public OrvaneComObject<IMoniker> {
 public:
  explicit CDeviceMoniker(DeviceProperties properties) : m_properties(std::move(properties)) {}
  // Each bind makes a new bag with its own copy of the properties, so the bag can outlive the
  // moniker.
  STDMETHODIMP BindToStorage(IBindCtx*, IMoniker*, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IPropertyBag) return E_NOINTERFACE;
    *ppv = static_cast<IPropertyBag*>(new CPropertyBag(m_properties));
    return S_OK;
  }

 private:
  DeviceProperties m_properties;
};

class CEnumMoniker final : public OrvaneComObject<IEnumMoniker> {
 public:
  CEnumMoniker(std::vector<DeviceProperties> devices, size_t next) : m_devices(std::move(devices)), m_next(next) {}
  // Hands out up to celt new monikers, which the caller must release. With 3 devices and celt 2,
  // the first call gives 2 and S_OK, the second 1 and S_FALSE. fetched may be null only when celt
  // is at most 1, since a short batch could not be told otherwise.
  STDMETHODIMP Next(ULONG celt, IMoniker** rgelt, ULONG* fetched) override {
    if (!rgelt || (celt > 1 && !fetched)) return E_POINTER;
    ULONG n = 0;
    while (n < celt && m_next < m_devices.size()) rgelt[n++] = new CDeviceMoniker(m_devices[m_next++]);
    if (fetched) *fetched = n;
    return n == celt ? S_OK : S_FALSE;
  }
  STDMETHODIMP Skip(ULONG celt) override {
    // m_next stays within the list's size, so this cannot wrap. Skipping 5 with 2 left moves to
    // the end and returns S_FALSE.
    size_t left = m_devices.size() - m_next;
    m_next += std::min<size_t>(celt, left);
    return celt <= left ? S_OK : S_FALSE;
  }
  STDMETHODIMP Reset() override {
    m_next = 0;
    return S_OK;
  }
  // The copy starts at the current position and then advances on its own.
  STDMETHODIMP Clone(IEnumMoniker** out) override {
    if (!out) return E_POINTER;
    *out = new CEnumMoniker(m_devices, m_next);
    return S_OK;
  }

 private:
  std::vector<DeviceProperties> m_devices;
  size_t m_next;
};

class CCreateDevEnum final : public OrvaneComObject<ICreateDevEnum> {
 public:
  STDMETHODIMP CreateClassEnumerator(REFCLSID category, IEnumMoniker** out, DWORD) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (category != CLSID_AudioInputDeviceCategory) return E_INVALIDARG;
    std::vector<DeviceProperties> devices;
    // The microphones are listed once here; the enumerator and its clones go on using this list.
    auto mics = SoundListMicrophones();
    for (size_t i = 0; i < mics.size(); ++i) {
      DeviceProperties p;
      // The cut can make two long names equal; devicePath keeps the full name.
      p.friendlyName = mics[i].name.substr(0, kFriendlyNameLength);
      p.devicePath = u"sdl:" + mics[i].name;
      // The position in this list is the wave-in device id, so devices must not be filtered or
      // reordered here.
      p.waveInId = static_cast<int>(i);
      devices.push_back(std::move(p));
    }
    // S_FALSE passes a SUCCEEDED test although the enumerator is null, so callers have to check
    // for S_OK or the pointer.
    if (devices.empty()) return S_FALSE;
    *out = new CEnumMoniker(std::move(devices), 0);
    return S_OK;
  }
};

HRESULT CreateDeviceEnumerator(REFIID riid, void** ppv) {
  auto* object = new CCreateDevEnum;
  HRESULT hr = object->QueryInterface(riid, ppv);
  // Drops the creator's reference: after a successful query the caller holds the only one, after a
  // failed query the object is destroyed.
  object->Release();
  return hr;
}

// Registration runs as this variable is initialised, so the class is known without an explicit
// call. It stands below the CLSID and the factory it uses.
const bool g_registered = [] {
  ComRegisterInProcClass(CLSID_SystemDeviceEnum, CreateDeviceEnumerator);
  return true;
}();

}  // namespace
