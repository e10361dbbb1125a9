#pragma once
// Thin wrappers over the HID library. hidport.cpp is the only file that
// includes <hidapi/hidapi.h>; it is built as an object library so that each
// program binds it to the system hidapi or to the simulated devices.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct hid_device_;
struct hid_device_info;

namespace hidport {

// What the link needs of one enumeration record.
struct Record {
    QByteArray path;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
};

// Report lengths never exceed the 65-byte report buffer.
constexpr int MaxReportLength = 65;

int Init();
int Exit();
// All HID devices (vendor 0, product 0); the caller frees the list.
hid_device_info* Enumerate();
void FreeEnumeration(hid_device_info* head);
std::vector<Record> Records(const hid_device_info* head);
hid_device_* OpenPath(const QByteArray& path);
void Close(hid_device_* device);
// Writes and reads wait on the program's clock in slices up to the same
// deadline as one wait would. Given an EventPacing, a slice never ends more
// than WaitSliceMs (clock.h) after the caller's events were last served:
// `serve` runs on the caller's thread whenever that time has come, and
// servedAtMs keeps up with it, so that waits one after the other keep the
// pace too. When `serve` returns false (the device was closed meanwhile)
// the call ends at once without touching the device again: as a time-out.
struct EventPacing {
    std::function<bool()> serve;
    uint64_t servedAtMs = 0;
};

// Writes a whole output report; positive when it went out.
int WriteTo(hid_device_* device, const uint8_t* data, size_t length, int timeoutMs, EventPacing* pacing = nullptr);
// Byte count with the report ID, 0 on time-out, negative on a library failure.
int ReadTimeout(hid_device_* device, uint8_t* data, size_t length, int timeoutMs, EventPacing* pacing = nullptr);
QString LastError(hid_device_* device);

// Input and output report lengths (report ID included) of the device at
// `path`, from its hidraw node's report descriptor; 65 when they cannot be
// read, and never above 65.
void ReportLengthsOf(const QByteArray& path, int32_t* inputLength, int32_t* outputLength);

} // namespace hidport
