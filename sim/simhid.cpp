// The hidapi functions over the simulated adapters. Programs that link this
// library instead of the system hidapi talk to the device models.

#include "simstate.h"

#include "devlink/clock.h"

#include <hidapi/hidapi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include <sys/prctl.h>

using namespace sim;

namespace {

// A simulated answer due at a set time stands for a report reaching the
// device file, which wakes a reader the moment it arrives: the wait for it
// goes without the kernel's timer slack (50 us by default), which would
// otherwise add to every answer's latency. A time-out keeps the slack.
class OnTimeWake {
public:
    // prctl returns the thread's current slack in nanoseconds, or -1 on failure; only a slack
    // above 1 is lowered to 1, so a failed read or an already minimal slack leaves the thread
    // untouched.
    OnTimeWake() : m_slack(prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0))
    {
        if (m_slack > 1) prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    }
    // Timer slack belongs to the calling thread, so the object must end on the thread that made
    // it; the saved slack comes back only if the constructor changed it.
    ~OnTimeWake()
    {
        if (m_slack > 1) prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(m_slack), 0, 0, 0);
    }
    // Copying is barred so the saved slack is restored exactly once.
    OnTimeWake(const OnTimeWake&) = delete;
    OnTimeWake& operator=(const OnTimeWake&) = delete;

private:
    const int m_slack;
};

// Allocated with calloc so that hid_free_enumeration can release it with free; the zero fill
// supplies the terminating NUL. Returns null when allocation fails.
wchar_t* WideCopy(const QString& text)
{
    const std::wstring w = text.toStdWString();
    auto* out = static_cast<wchar_t*>(std::calloc(w.size() + 1, sizeof(wchar_t)));
    if (out) std::wmemcpy(out, w.c_str(), w.size());
    return out;
}

// What an enumeration entry and the string queries of an open handle are built from.
struct DeviceTexts {
    QByteArray path;
    uint16_t vendor;
    uint16_t product;
    QString productText;
    QString serial;
};

QString Manufacturer()
{
    return QStringLiteral("escdesk simulator");
}

// Every string gets its own calloc block, so each entry can be freed field by field in
// hid_free_enumeration. Returns null only if the entry itself cannot be allocated; a failed string
// allocation leaves that field null.
hid_device_info* NewInfo(const DeviceTexts& d)
{
    auto* info = static_cast<hid_device_info*>(std::calloc(1, sizeof(hid_device_info)));
    if (!info) return nullptr;
    info->path = static_cast<char*>(std::calloc(static_cast<size_t>(d.path.size()) + 1, 1));
    if (info->path) std::memcpy(info->path, d.path.constData(), static_cast<size_t>(d.path.size()));
    info->vendor_id = d.vendor;
    info->product_id = d.product;
    info->serial_number = WideCopy(d.serial);
    info->release_number = 0x0100;
    info->manufacturer_string = WideCopy(Manufacturer());
    info->product_string = WideCopy(d.productText);
    info->usage_page = 0xFF00;
    info->usage = 0x0001;
    info->interface_number = 0;
    info->next = nullptr;
    info->bus_type = HID_API_BUS_USB;
    return info;
}

// Always listed. It is paired with serial 0, which PresentLocked treats as never unplugged.
DeviceTexts OtherDevice()
{
    return {QByteArray(OtherDevicePath), OtherVendor, OtherProduct, QStringLiteral("USB keyboard"),
            QStringLiteral("KB0001")};
}

// Listed only while unrelatedPlugged is set. Its product is one above OtherProduct, so a search by
// both ids tells it apart from the keyboard.
DeviceTexts UnrelatedDevice()
{
    return {QByteArray(UnrelatedDevicePath), OtherVendor, static_cast<uint16_t>(OtherProduct + 1),
            QStringLiteral("USB mouse"), QStringLiteral("MS0001")};
}

DeviceTexts TextsOf(const Adapter& a)
{
    // The serial text is "SIM" plus the adapter serial in decimal, padded to at least four digits:
    // 7 gives "SIM0007", 12345 gives "SIM12345".
    return {a.path, a.spec.vendor, a.spec.product, a.spec.productText, QStringLiteral("SIM%1").arg(a.serial, 4, 10, QLatin1Char('0'))};
}

// Every device the bus lists now: the unrelated ones first, then the adapters.
std::vector<std::pair<DeviceTexts, int>> ListedDevicesLocked()
{
    // The int is the adapter serial a handle opened on that entry will carry, or 0 for a device
    // that is not an adapter.
    std::vector<std::pair<DeviceTexts, int>> list;
    list.emplace_back(OtherDevice(), 0);
    if (State().unrelatedPlugged) list.emplace_back(UnrelatedDevice(), 0);
    for (const auto& a : State().adapters) list.emplace_back(TextsOf(*a), a->serial);
    return list;
}

// Registering the handle in s.handles is what hid_close later searches for; a successful open also
// resets the global error to "Success".
hid_device* OpenLocked(int serial)
{
    SimState& s = State();
    auto* h = new hid_device_;
    h->id = s.nextHandleId++;
    h->adapterSerial = serial;
    s.handles.push_back(h);
    s.globalError = L"Success";
    return h;
}

// False (with the handle's error set) when the adapter behind it was pulled.
bool PresentLocked(hid_device* dev)
{
    // Handles with serial 0 cannot be disconnected.
    if (dev->adapterSerial == 0 || PluggedAdapterLocked(dev->adapterSerial)) return true;
    dev->error = L"The device has been disconnected";
    return false;
}

// Copies at most maxlen - 1 characters and always terminates: "SIM0007" with maxlen 4 yields
// "SIM". Truncation still returns 0; only a null buffer or zero length give -1.
int CopyWide(const QString& text, wchar_t* out, size_t maxlen)
{
    if (!out || maxlen == 0) return -1;
    const std::wstring w = text.toStdWString();
    const size_t n = std::min(w.size(), maxlen - 1);
    std::wmemcpy(out, w.c_str(), n);
    out[n] = L'\0';
    return 0;
}

} // namespace

extern "C" {

int HID_API_EXPORT HID_API_CALL hid_init(void)
{
    std::lock_guard lock(State().mutex);
    CheckEnvironmentLocked();
    return 0;
}

int HID_API_EXPORT HID_API_CALL hid_exit(void)
{
    // The adapters and open handles survive, as the hidraw nodes do.
    return 0;
}

struct hid_device_info HID_API_EXPORT* HID_API_CALL hid_enumerate(unsigned short vendor_id, unsigned short product_id)
{
    std::lock_guard lock(State().mutex);
    CheckEnvironmentLocked();
    // The tail pointer appends in listing order without walking the list for each entry.
    hid_device_info* head = nullptr;
    hid_device_info** tail = &head;
    for (const auto& [texts, serial] : ListedDevicesLocked()) {
        // A vendor or product id of 0 matches any device.
        if ((vendor_id && texts.vendor != vendor_id) || (product_id && texts.product != product_id)) continue;
        hid_device_info* info = NewInfo(texts);
        // Running out of memory ends the list early; the entries built so far are still returned.
        if (!info) break;
        *tail = info;
        tail = &info->next;
    }
    return head;
}

// Also frees the cached info of a handle in hid_close.
void HID_API_EXPORT HID_API_CALL hid_free_enumeration(struct hid_device_info* devs)
{
    while (devs) {
        hid_device_info* next = devs->next;
        std::free(devs->path);
        std::free(devs->serial_number);
        std::free(devs->manufacturer_string);
        std::free(devs->product_string);
        std::free(devs);
        devs = next;
    }
}

HID_API_EXPORT hid_device* HID_API_CALL hid_open(unsigned short vendor_id, unsigned short product_id,
                                                  const wchar_t* serial_number)
{
    std::lock_guard lock(State().mutex);
    CheckEnvironmentLocked();
    // The first match in listing order wins; a null serial accepts any serial.
    for (const auto& [texts, serial] : ListedDevicesLocked()) {
        if (texts.vendor != vendor_id || texts.product != product_id) continue;
        if (serial_number && texts.serial.toStdWString() != serial_number) continue;
        return OpenLocked(serial);
    }
    State().globalError = L"No such device";
    return nullptr;
}

HID_API_EXPORT hid_device* HID_API_CALL hid_open_path(const char* path)
{
    std::lock_guard lock(State().mutex);
    CheckEnvironmentLocked();
    if (path) {
        for (const auto& [texts, serial] : ListedDevicesLocked())
            if (texts.path == path) return OpenLocked(serial);
    }
    State().globalError = L"No such device";
    return nullptr;
}

int HID_API_EXPORT HID_API_CALL hid_write(hid_device* dev, const unsigned char* data, size_t length)
{
    std::unique_lock lock(State().mutex);
    // Checks run in a fixed order: open handle, buffer, presence, stall, injected failure; only a
    // write that passes all of them is delivered.
    if (!IsOpenLocked(dev)) return -1;
    if (!data || length < 1) {
        dev->error = L"Nothing to write";
        return -1;
    }
    if (!PresentLocked(dev)) return -1;
    SimState& s = State();
    // Each stalled write consumes one count and is held up to stallMs before its checks go on.
    if (s.stalledWrites > 0) {
        --s.stalledWrites;
        const uint64_t until = NowMs() + s.stallMs;
        // A pull wakes the write; the pull of another adapter lets it wait on.
        do {
            // The pull count is read before the lock is dropped, so a pull during the wait changes
            // it and wakes the block.
            const int pulls = s.pulls.load();
            lock.unlock();
            GetClock().BlockUntil(until, [&s, pulls] { return s.pulls.load() != pulls; });
            lock.lock();
            // While the lock was released the handle may have been closed or its adapter pulled.
            if (!IsOpenLocked(dev) || !PresentLocked(dev)) return -1;
        } while (NowMs() < until);
    }
    // Failures hit adapter handles only. failWritesSkip writes pass first: with skip 2 and count
    // 1, writes 1 and 2 go through, write 3 fails, and later writes pass.
    if (dev->adapterSerial != 0 && s.failWritesCount > 0) {
        if (s.failWritesSkip > 0) {
            --s.failWritesSkip;
        } else {
            --s.failWritesCount;
            dev->error = L"Write failed";
            return -1;
        }
    }
    DeliverLocked(dev, data, length);
    dev->error = L"Success";
    return static_cast<int>(length);
}

// A negative time-out blocks, 0 polls once, a positive one waits up to that many milliseconds.
int HID_API_EXPORT HID_API_CALL hid_read_timeout(hid_device* dev, unsigned char* data, size_t length, int milliseconds)
{
    std::unique_lock lock(State().mutex);
    if (!IsOpenLocked(dev)) return -1;
    if (!data) {
        dev->error = L"No buffer";
        return -1;
    }
    SimState& s = State();
    // A negative time-out is clamped to 0 here; the deadline is not used for it, since the
    // blocking branches test milliseconds first.
    const uint64_t deadlineUs = NowUs() + static_cast<uint64_t>(std::max(milliseconds, 0)) * 1000;
    for (;;) {
        if (!PresentLocked(dev)) return -1;
        const uint64_t nowUs = NowUs();
        FlushLocked(nowUs);
        if (!dev->ready.empty()) {
            const QByteArray report = dev->ready.front();
            dev->ready.pop_front();
            // A report longer than the buffer is cut to fit and the rest is lost; the return value
            // is the count copied.
            const size_t n = std::min(length, static_cast<size_t>(report.size()));
            std::memcpy(data, report.constData(), n);
            dev->error = L"Success";
            return static_cast<int>(n);
        }
        if (milliseconds == 0 || (milliseconds > 0 && nowUs >= deadlineUs)) return 0;
        // Wait for the next answer when it is due within the time-out;
        // otherwise the whole time-out passes without one.
        const std::optional<uint64_t> next = NextDueLocked(dev->id);
        uint64_t wakeAt = deadlineUs;
        // With a 100 ms time-out, an answer due in 30 ms sets the wake to its arrival; one due in
        // 200 ms lets the read sleep to the deadline and then return 0 on the next pass.
        const bool forAnswer = next && (milliseconds < 0 || *next <= deadlineUs);
        // Taking the later of due time and now keeps an overdue answer from producing a wake time
        // in the past.
        if (forAnswer) wakeAt = std::max(*next, nowUs);
        else if (milliseconds < 0) return 0;   // nothing on its way: a blocking read would never end
        // One wait up to the answer's arrival (or the deadline); an answer
        // another thread puts in flight meanwhile wakes it early.
        const uint64_t queued = s.answersQueued.load();
        // The waiting reader is counted only while the lock is released, and the count is lowered
        // again once the lock is retaken.
        ++s.readersWaiting;
        lock.unlock();
        {
            // Slack is lowered only for a wait on an answer, and the scope restores it before the
            // lock is taken back.
            std::optional<OnTimeWake> onTime;
            if (forAnswer) onTime.emplace();
            GetClock().SleepUntilUs(wakeAt, [&s, queued] { return s.answersQueued.load() != queued; });
        }
        lock.lock();
        --s.readersWaiting;
        // The handle may have been closed during the sleep; presence is checked again at the top
        // of the loop.
        if (!IsOpenLocked(dev)) return -1;
    }
}

int HID_API_EXPORT HID_API_CALL hid_read(hid_device* dev, unsigned char* data, size_t length)
{
    // The flag is read under the lock, which is then dropped because hid_read_timeout takes the
    // same mutex.
    bool nonBlocking = false;
    {
        std::lock_guard lock(State().mutex);
        if (!IsOpenLocked(dev)) return -1;
        nonBlocking = dev->nonBlocking;
    }
    return hid_read_timeout(dev, data, length, nonBlocking ? 0 : -1);
}

int HID_API_EXPORT HID_API_CALL hid_set_nonblocking(hid_device* dev, int nonblock)
{
    std::lock_guard lock(State().mutex);
    if (!IsOpenLocked(dev)) return -1;
    dev->nonBlocking = nonblock != 0;
    return 0;
}

// The adapters have no feature reports and answer input reports only on
// their interrupt endpoint.
int HID_API_EXPORT HID_API_CALL hid_send_feature_report(hid_device* dev, const unsigned char*, size_t)
{
    std::lock_guard lock(State().mutex);
    if (IsOpenLocked(dev)) dev->error = L"Feature reports are not supported";
    return -1;
}

int HID_API_EXPORT HID_API_CALL hid_get_feature_report(hid_device* dev, unsigned char*, size_t)
{
    std::lock_guard lock(State().mutex);
    if (IsOpenLocked(dev)) dev->error = L"Feature reports are not supported";
    return -1;
}

int HID_API_EXPORT HID_API_CALL hid_get_input_report(hid_device* dev, unsigned char*, size_t)
{
    std::lock_guard lock(State().mutex);
    if (IsOpenLocked(dev)) dev->error = L"Input reports are read with hid_read";
    return -1;
}

void HID_API_EXPORT HID_API_CALL hid_close(hid_device* dev)
{
    std::lock_guard lock(State().mutex);
    auto& hs = State().handles;
    auto it = std::find(hs.begin(), hs.end(), dev);
    // An unknown or already closed handle is ignored.
    if (it == hs.end()) return;
    hs.erase(it);
    hid_free_enumeration(dev->info);
    delete dev;
}

namespace {

// Texts of the device behind an open handle; false when it is gone.
bool HandleTextsLocked(hid_device* dev, DeviceTexts* out)
{
    if (!IsOpenLocked(dev) || !PresentLocked(dev)) return false;
    if (dev->adapterSerial == 0) {
        *out = OtherDevice();
        return true;
    }
    *out = TextsOf(*PluggedAdapterLocked(dev->adapterSerial));
    return true;
}

} // namespace

int HID_API_EXPORT_CALL hid_get_manufacturer_string(hid_device* dev, wchar_t* string, size_t maxlen)
{
    std::lock_guard lock(State().mutex);
    DeviceTexts t;
    if (!HandleTextsLocked(dev, &t)) return -1;
    // The text is the same for every device, but a closed or unplugged handle still gets -1.
    return CopyWide(Manufacturer(), string, maxlen);
}

int HID_API_EXPORT_CALL hid_get_product_string(hid_device* dev, wchar_t* string, size_t maxlen)
{
    std::lock_guard lock(State().mutex);
    DeviceTexts t;
    if (!HandleTextsLocked(dev, &t)) return -1;
    return CopyWide(t.productText, string, maxlen);
}

int HID_API_EXPORT_CALL hid_get_serial_number_string(hid_device* dev, wchar_t* string, size_t maxlen)
{
    std::lock_guard lock(State().mutex);
    DeviceTexts t;
    if (!HandleTextsLocked(dev, &t)) return -1;
    return CopyWide(t.serial, string, maxlen);
}

struct hid_device_info HID_API_EXPORT* HID_API_CALL hid_get_device_info(hid_device* dev)
{
    std::lock_guard lock(State().mutex);
    DeviceTexts t;
    if (!HandleTextsLocked(dev, &t)) return nullptr;
    // Built on the first call and kept in the handle until hid_close frees it; later calls return
    // the same entry.
    if (!dev->info) dev->info = NewInfo(t);
    return dev->info;
}

int HID_API_EXPORT_CALL hid_get_indexed_string(hid_device* dev, int, wchar_t*, size_t)
{
    std::lock_guard lock(State().mutex);
    if (IsOpenLocked(dev)) dev->error = L"Indexed strings are not supported";
    return -1;
}

HID_API_EXPORT const wchar_t* HID_API_CALL hid_error(hid_device* dev)
{
    std::lock_guard lock(State().mutex);
    // A null or closed handle gets the global error text.
    if (dev && IsOpenLocked(dev)) return dev->error.c_str();
    return State().globalError.c_str();
}

HID_API_EXPORT const struct hid_api_version* HID_API_CALL hid_version(void)
{
    static const hid_api_version version{HID_API_VERSION_MAJOR, HID_API_VERSION_MINOR, HID_API_VERSION_PATCH};
    return &version;
}

HID_API_EXPORT const char* HID_API_CALL hid_version_str(void)
{
    return HID_API_VERSION_STR;
}

} // extern "C"
