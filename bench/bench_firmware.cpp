// Firmware: what the user waits on when programming.
//
// BootloaderTransfer: the protocol-B bootloader transfer of an image of the
// sample size (1024 + 1024 + 256 bytes) against the simulated controller on
// the steady clock with 1 ms per answer, against the protocol's own floor
// counted from its wire log (wirefloor.h): the pauses it prescribes (50 ms
// at the start, 10 ms after each block start, 20 ms between the 32-byte
// pieces of a data frame, 10 ms before each block end, 300 ms after the last
// block), the read for a stale acknowledgement after the first pause
// (nothing is queued, so its three reads run out, each followed by its
// 5 ms pause), plus one round trip per answer (the enter write, each block
// start and end, the tail). schedule_ms is the same transfer on the virtual
// clock, where every wait costs nothing but moves the clock: it is never
// below the floor.
//
// DecodeContainer: decryption and decoding of a 1 MiB container (hex text
// with CR LF every 32 digits, both digests checked) against what any reader
// of the container must do: one EAX pass over the same bytes (the cipher runs
// CTR and OMAC over them) and the MD5 of both parts.

#include "benchsupport.h"
#include "wirefloor.h"

#include "devlink/clock.h"
#include "devlink/devicelink.h"
#include "devlink/frames.h"
#include "sim/simcontrol.h"
#include "support/firmware_fixture.h"
#include "upgrade/firmwarecontainer.h"

#include <tomcrypt.h>

#include <cstring>

namespace {

constexpr uint32_t kLatencyMs = 1;
constexpr int kImageSize = 2304;

// The conversation without a window.
class Link : public DeviceLink {};

struct Transfer {
    double seconds = 0;
    double clockMs = 0;
    double floorMs = 0;
    bool programmed = false;
};

// One transfer of `image` into a freshly connected controller on `clock`
// (nullptr: the steady clock).
Transfer Flash(const QByteArray& image, Clock* clock)
{
    SetClock(clock);
    sim::Reset();
    sim::SetAnswerLatency(kLatencyMs);
    sim::Plug(QStringLiteral("esc-b"));
    Transfer t;
    {
        Link link;
        link.EnumerateMatchingDevices();
        link.OpenSelectedDevice();
        link.SendCommand(CmdConnect);
        link.AwaitAck(CmdConnectReply, 50);   // a protocol-B answer selects protocol B
        link.m_connected = true;
        link.m_hSending = true;

        sim::ClearWireLog();
        const uint64_t clockStart = GetClock().NowMs();
        const Stopwatch watch;
        const int result = link.FlashImageB(7, reinterpret_cast<const uint8_t*>(image.constData()), 300,
                                            static_cast<int>(image.size()));
        t.seconds = watch.Seconds();
        t.clockMs = static_cast<double>(GetClock().NowMs() - clockStart);
        t.floorMs = FloorOf(sim::WireLog(), kLatencyMs, InfoPause::None).FloorMs();
        t.programmed = result == 2 && sim::Programmed().image == image;
        link.CloseDevice();
    }
    sim::Reset();
    SetClock(nullptr);
    return t;
}

void BootloaderTransfer(benchmark::State& state)
{
    const FirmwareParts parts = FixtureFirmwareParts("bench", 128, kImageSize - 128);
    const QByteArray image = parts.driver + parts.firmware;
    PairedTimes times;
    double floorMs = 0;
    double scheduleMs = 0;
    for (auto _ : state) {
        const Transfer run = Flash(image, nullptr);
        VirtualClock virtualClock;
        const Transfer schedule = Flash(image, &virtualClock);
        if (!run.programmed || !schedule.programmed) {
            state.SkipWithError("the transfer failed");
            break;
        }
        if (schedule.clockMs + 0.5 < schedule.floorMs) {
            state.SkipWithError("the schedule is below the protocol's floor");
            break;
        }
        times.AddFigure(run.seconds);
        state.SetIterationTime(run.seconds);
        times.AddBaseline(run.floorMs / 1000.0);
        floorMs += run.floorMs;
        scheduleMs += schedule.clockMs;
    }
    const double n = std::max<double>(1, static_cast<double>(state.iterations()));
    state.counters["floor_ms"] = floorMs / n;
    state.counters["schedule_ms"] = scheduleMs / n;
    times.Report(state);
}
BENCHMARK(BootloaderTransfer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

uint32_t Le32(const QByteArray& b, qsizetype at)
{
    const auto* p = reinterpret_cast<const uint8_t*>(b.constData() + at);
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// The baseline: the EAX pass into a buffer of its own and the digests of the
// two parts, straight from LibTomCrypt. False when the plaintext is not a
// container.
bool DecryptAndDigest(const QByteArray& blob, const QByteArray& keyText, const QByteArray& nonceText)
{
    QByteArray plain(blob.size(), Qt::Uninitialized);
    const int cipher = find_cipher("aes");
    unsigned char key[32] = {};
    unsigned char nonce[32] = {};
    std::memcpy(key, keyText.constData(), std::min<size_t>(sizeof key, static_cast<size_t>(keyText.size())));
    std::memcpy(nonce, nonceText.constData(), std::min<size_t>(sizeof nonce, static_cast<size_t>(nonceText.size())));
    eax_state eax;
    if (eax_init(&eax, cipher, key, sizeof key, nonce, sizeof nonce, nullptr, 0) != CRYPT_OK ||
        eax_decrypt(&eax, reinterpret_cast<const unsigned char*>(blob.constData()),
                    reinterpret_cast<unsigned char*>(plain.data()), static_cast<unsigned long>(blob.size())) != CRYPT_OK)
        return false;
    const qsizetype l1 = static_cast<qsizetype>(Le32(plain, 0)) - 32;
    const qsizetype l2 = static_cast<qsizetype>(Le32(plain, 4)) - 32;
    if (l1 < 0 || l2 < 0 || 72 + l1 + l2 > plain.size()) return false;
    unsigned char digest[16];
    for (const auto& [at, length] : {std::pair{qsizetype{8}, l1}, std::pair{8 + l1 + 32, l2}}) {
        hash_state md;
        md5_init(&md);
        md5_process(&md, reinterpret_cast<const unsigned char*>(plain.constData() + at), static_cast<unsigned long>(length));
        md5_done(&md, digest);
    }
    benchmark::DoNotOptimize(digest);
    benchmark::DoNotOptimize(plain.data());
    return true;
}

void DecodeContainer(benchmark::State& state)
{
    // About 1 MiB of container: hex doubles the bytes, CR LF adds 2 per 32 digits.
    const int bytes = 1024 * 1024 * 32 / 68;
    const FirmwareParts parts = FixtureFirmwareParts("bench", 64 * 1024, bytes - 64 * 1024);
    const QByteArray blob = MakeFirmwareContainer("bench", parts);
    const QByteArray nonce(firmware::DefaultNonceText);
    const QByteArray key = firmware::KeyText(blob.size(), "bench");
    register_cipher(&aes_desc);

    PairedTimes times;
    for (auto _ : state) {
        const Stopwatch decode;
        firmware::DecodedImage image = firmware::DecodeContainer(blob, "bench", nonce);
        const double figure = decode.Seconds();
        times.AddFigure(figure);
        state.SetIterationTime(figure);
        if (!image.error.isEmpty() || image.firmware != parts.firmware) {
            state.SkipWithError("the container did not decode");
            break;
        }
        image.Wipe();

        const Stopwatch base;
        const bool read = DecryptAndDigest(blob, key, nonce);
        times.AddBaseline(base.Seconds());
        if (!read) {
            state.SkipWithError("the baseline did not read the container");
            break;
        }
    }
    state.counters["container_bytes"] = static_cast<double>(blob.size());
    times.Report(state);
}
BENCHMARK(DecodeContainer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
