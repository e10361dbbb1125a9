#include "hidport.h"

#include "reportdescriptor.h"

#include <QFile>
#include <QRegularExpression>

#include <hidapi/hidapi.h>

#include <algorithm>

namespace {

// Stock hidapi has no write with a time-out. On hidraw a report write hands
// the report to the kernel at once, so the plain write serves; the time-out
// stays in the signature for the callers' sake.
int hid_write_to(hid_device* device, const unsigned char* data, size_t length, int /*milliseconds*/)
{
    return hid_write(device, data, length);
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
    if (device) hid_close(device);
}

int WriteTo(hid_device_* device, const uint8_t* data, size_t length, int timeoutMs)
{
    return device ? hid_write_to(device, data, length, timeoutMs) : -1;
}

int ReadTimeout(hid_device_* device, uint8_t* data, size_t length, int timeoutMs)
{
    return device ? hid_read_timeout(device, data, length, timeoutMs) : -1;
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
