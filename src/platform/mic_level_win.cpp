// Recording level through Windows Core Audio: the master volume scalar of the
// default capture endpoint, which is what the system's sound settings show.
#include <windows.h>
// windows.h first: the audio headers rely on its types.
#include <endpointvolume.h>
#include <mmdeviceapi.h>

#include <algorithm>

#include "platform/mic_level.h"

namespace {

// The class and interface identifiers, written out so that no GUID library or
// compiler extension is needed.
const GUID kClsidDeviceEnumerator = {
    0xBCDE0395, 0xE52F, 0x467C, {0x8E, 0x3D, 0xC4, 0x57, 0x92, 0x91, 0x69, 0x2E}};
const GUID kIidDeviceEnumerator = {
    0xA95664D2, 0x9614, 0x4F35, {0xA7, 0x46, 0xDE, 0x8D, 0xB6, 0x36, 0x17, 0xE6}};
const GUID kIidEndpointVolume = {
    0x5CDF2C82, 0x841E, 0x4546, {0x97, 0x22, 0x0C, 0xF7, 0x40, 0x78, 0x22, 0x9A}};

template <typename T>
class ComRef {
public:
    ComRef() = default;
    ~ComRef() {
        if (ptr_) ptr_->Release();
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    T* operator->() const { return ptr_; }
    void** out() { return reinterpret_cast<void**>(&ptr_); }
    T** out_typed() { return &ptr_; }

private:
    T* ptr_ = nullptr;
};

// COM for the calling thread during one call. A thread where COM already runs
// in the other apartment mode (the GUI thread) can use it as it is.
class ComScope {
public:
    ComScope() {
        const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        owned_ = SUCCEEDED(hr);
        usable_ = owned_ || hr == RPC_E_CHANGED_MODE;
    }
    ~ComScope() {
        if (owned_) CoUninitialize();
    }
    bool usable() const { return usable_; }

private:
    bool owned_ = false;
    bool usable_ = false;
};

template <typename Use>
bool with_capture_volume(Use use) {
    ComScope com;
    if (!com.usable()) return false;
    ComRef<IMMDeviceEnumerator> enumerator;
    if (FAILED(CoCreateInstance(kClsidDeviceEnumerator, nullptr, CLSCTX_ALL, kIidDeviceEnumerator,
                                enumerator.out()))) {
        return false;
    }
    ComRef<IMMDevice> device;
    if (FAILED(enumerator->GetDefaultAudioEndpoint(eCapture, eConsole, device.out_typed()))) {
        return false;
    }
    ComRef<IAudioEndpointVolume> volume;
    if (FAILED(device->Activate(kIidEndpointVolume, CLSCTX_ALL, nullptr, volume.out()))) {
        return false;
    }
    return use(*volume.operator->());
}

}  // namespace

bool set_microphone_level(int percent) {
    const float level = static_cast<float>(std::clamp(percent, 0, 100)) / 100.0f;
    return with_capture_volume([level](IAudioEndpointVolume& volume) {
        return SUCCEEDED(volume.SetMasterVolumeLevelScalar(level, nullptr));
    });
}

std::optional<double> get_microphone_level() {
    float level = 0.0f;
    const bool ok = with_capture_volume([&level](IAudioEndpointVolume& volume) {
        return SUCCEEDED(volume.GetMasterVolumeLevelScalar(&level));
    });
    if (!ok) return std::nullopt;
    return level;
}
