#include "hidport.h"

#include "reportdescriptor.h"

#include <QFile>
#include <QRegularExpression>

#include <hidapi/hidapi.h>

#include "clock.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A hidraw write blocks until the device takes the report: up to the
// kernel's own time-out (seconds) on a stalled adapter. Each open device
// gets a thread of its own that writes; the caller waits for it on the
// program's clock for its time-out at most. A write that times out goes on
// in that thread; the device takes nothing else meanwhile, is not read, and
// is closed by that thread once the write has ended.
struct Writer {
    explicit Writer(hid_device* d) : device(d) {}
    hid_device* const device;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable work;
    std::vector<unsigned char> report;
    std::atomic<bool> busy{false};   // a report is waiting or being written
    std::atomic<int> result{0};
    bool closing = false;
    bool closeWhenDone = false;

    void Run()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            work.wait(lock, [this] { return busy.load() || closing; });
            if (busy.load()) {
                const std::vector<unsigned char> r = report;
                lock.unlock();
                const int n = hid_write(device, r.data(), r.size());
                lock.lock();
                result = n;
                busy = false;
                GetClock().Wake();
                continue;
            }
            break;
        }
        if (closeWhenDone) {
            lock.unlock();
            hid_close(device);
        }
    }
};

std::mutex g_writersMutex;
std::map<hid_device*, std::shared_ptr<Writer>> g_writers;

std::shared_ptr<Writer> WriterOf(hid_device* device, bool create)
{
    std::lock_guard lock(g_writersMutex);
    auto it = g_writers.find(device);
    if (it != g_writers.end()) return it->second;
    if (!create) return nullptr;
    auto w = std::make_shared<Writer>(device);
    w->thread = std::thread([w] { w->Run(); });
    g_writers.emplace(device, w);
    return w;
}

// Microseconds to whole milliseconds, rounded up: a wait never ends early.
uint32_t CeilMs(uint64_t us)
{
    return static_cast<uint32_t>(std::min<uint64_t>((us + 999) / 1000, 0x7FFFFFFF));
}

// The slices of one call's waits: each ends at the latest WaitSliceMs after
// the events were last served, which they are before the next slice.
// Deadlines are kept in microseconds, so a wait on the real clock lasts its
// whole time-out, not what is left of the millisecond it began in.
class Slices {
public:
    explicit Slices(hidport::EventPacing* pacing) : m_pacing(pacing ? pacing : &m_own)
    {
        if (!pacing) m_own.servedAtMs = GetClock().NowMs();
    }
    // The end of the next slice of a wait that ends at endUs (not reached
    // yet); false when serving the events found the device gone.
    bool Next(uint64_t endUs, uint64_t* sliceEndUs)
    {
        const uint64_t now = GetClock().NowMs();
        if (now >= m_pacing->servedAtMs + WaitSliceMs) {
            m_pacing->servedAtMs = now;
            if (m_pacing->serve && !m_pacing->serve()) return false;
        }
        *sliceEndUs = std::min(endUs, (m_pacing->servedAtMs + WaitSliceMs) * 1000);
        return true;
    }

private:
    hidport::EventPacing* m_pacing;
    hidport::EventPacing m_own;
};

// Waits on the program's clock, slice by slice, until `done` holds. False
// when ms passed first, or when serving the events found the device gone.
bool WaitSliced(uint32_t ms, const std::function<bool()>& done, Slices& slices)
{
    Clock& clock = GetClock();
    const uint64_t endUs = clock.NowUs() + uint64_t{ms} * 1000;
    for (;;) {
        if (done()) return true;
        const uint64_t nowUs = clock.NowUs();
        uint64_t sliceEndUs = 0;
        if (nowUs >= endUs || !slices.Next(endUs, &sliceEndUs)) return false;
        if (clock.WaitFor(CeilMs(sliceEndUs - std::min(sliceEndUs, clock.NowUs())), done)) return true;
    }
}

// Waits until the writer is free; false when it is still busy after ms.
bool WaitUntilFree(Writer& w, uint32_t ms, Slices& slices)
{
    return WaitSliced(ms, [&w] { return !w.busy.load(); }, slices);
}

int hid_write_to(hid_device* device, const unsigned char* data, size_t length, int milliseconds, Slices& slices)
{
    const std::shared_ptr<Writer> w = WriterOf(device, true);
    const uint32_t timeout = static_cast<uint32_t>(std::max(milliseconds, 0));
    const uint64_t start = GetClock().NowMs();
    // A report that is still on its way holds the device.
    if (!WaitUntilFree(*w, timeout, slices)) return 0;
    {
        std::lock_guard lock(w->mutex);
        w->report.assign(data, data + length);
        w->busy = true;
    }
    w->work.notify_one();
    const uint64_t spent = GetClock().NowMs() - start;
    if (!WaitUntilFree(*w, spent >= timeout ? 0 : static_cast<uint32_t>(timeout - spent), slices)) return 0;
    return w->result.load();
}

// One hid_read_timeout of up to ms, made of reads of one slice each, so the
// read ends when the one read would have.
int ReadSliced(hid_device* device, unsigned char* data, size_t length, uint32_t ms, Slices& slices)
{
    if (ms == 0) return hid_read_timeout(device, data, length, 0);
    Clock& clock = GetClock();
    const uint64_t endUs = clock.NowUs() + uint64_t{ms} * 1000;
    for (;;) {
        uint64_t sliceEndUs = 0;
        if (!slices.Next(endUs, &sliceEndUs)) return 0;
        const uint32_t slice = CeilMs(sliceEndUs - std::min(sliceEndUs, clock.NowUs()));
        const int got = hid_read_timeout(device, data, length, static_cast<int>(slice));
        if (got != 0 || clock.NowUs() >= endUs) return got;
    }
}

void CloseWithWriter(hid_device* device)
{
    std::shared_ptr<Writer> w;
    {
        std::lock_guard lock(g_writersMutex);
        auto it = g_writers.find(device);
        if (it == g_writers.end()) {
            hid_close(device);
            return;
        }
        w = it->second;
        g_writers.erase(it);
    }
    bool closeHere = false;
    {
        std::lock_guard lock(w->mutex);
        w->closing = true;
        closeHere = !w->busy.load();
        w->closeWhenDone = !closeHere;
    }
    w->work.notify_one();
    if (closeHere) {
        w->thread.join();
        hid_close(device);
    } else {
        w->thread.detach();
    }
}

int Capped(int length)
{
    return length <= 0 ? hidport::MaxReportLength : std::min(length, hidport::MaxReportLength);
}

} // namespace

namespace hidport {

int Init() { return hid_init(); }

int Exit() { return hid_exit(); }

hid_device_info* Enumerate() { return hid_enumerate(0, 0); }

void FreeEnumeration(hid_device_info* head)
{
    if (head) hid_free_enumeration(head);
}

std::vector<Record> Records(const hid_device_info* head)
{
    std::vector<Record> records;
    for (const hid_device_info* r = head; r; r = r->next) {
        Record rec;
        if (r->path) rec.path = QByteArray(r->path);
        rec.vendorId = r->vendor_id;
        rec.productId = r->product_id;
        records.push_back(rec);
    }
    return records;
}

hid_device_* OpenPath(const QByteArray& path)
{
    return path.isEmpty() ? nullptr : hid_open_path(path.constData());
}

void Close(hid_device_* device)
{
    if (device) CloseWithWriter(device);
}

int WriteTo(hid_device_* device, const uint8_t* data, size_t length, int timeoutMs, EventPacing* pacing)
{
    if (!device) return -1;
    Slices slices(pacing);
    return hid_write_to(device, data, length, timeoutMs, slices);
}

int ReadTimeout(hid_device_* device, uint8_t* data, size_t length, int timeoutMs, EventPacing* pacing)
{
    if (!device) return -1;
    Slices slices(pacing);
    const uint32_t timeout = static_cast<uint32_t>(std::max(timeoutMs, 0));
    // While a write that timed out still holds the device, nothing is read.
    if (const std::shared_ptr<Writer> w = WriterOf(device, false))
        if (!WaitUntilFree(*w, timeout, slices)) return 0;
    return ReadSliced(device, data, length, timeout, slices);
}

QString LastError(hid_device_* device)
{
    const wchar_t* text = hid_error(device);
    return text ? QString::fromWCharArray(text) : QString();
}

void ReportLengthsOf(const QByteArray& path, int32_t* inputLength, int32_t* outputLength)
{
    *inputLength = MaxReportLength;
    *outputLength = MaxReportLength;
    static const QRegularExpression hidraw(QStringLiteral("^/dev/(hidraw[0-9]+)$"));
    const QRegularExpressionMatch m = hidraw.match(QString::fromLocal8Bit(path));
    if (!m.hasMatch()) return;
    QFile f(QStringLiteral("/sys/class/hidraw/%1/device/report_descriptor").arg(m.captured(1)));
    if (!f.open(QIODevice::ReadOnly)) return;
    const QByteArray d = f.read(4096);
    const ReportLengths lengths =
        ReportLengthsFromDescriptor(reinterpret_cast<const uint8_t*>(d.constData()), static_cast<int>(d.size()));
    *inputLength = Capped(lengths.input);
    *outputLength = Capped(lengths.output);
}

} // namespace hidport
