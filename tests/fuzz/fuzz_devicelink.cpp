// The device conversation against a scripted HID library whose answers are
// the fuzz input: every receiver, the block read and both block writes, the
// information read, the adapter's channel selection, the receiver tool, the
// program card's file library and the protocol-B bootloader, all on the
// virtual clock. The input's layout is in linkscript.h.

#include "fuzzsupport.h"
#include "linkscript.h"

#include "devlink/scriptedhid.h"

#include "devlink/clock.h"

namespace {

void QueueRecords(FuzzInput& in, bool initial = false)
{
    for (int answers = 0; answers < 64 && !in.Empty(); ++answers) {
        const uint8_t head = in.Byte();
        const int length = head & 0x7F;
        if (length == 0 && !initial)
            scripted::QueueTimeout();
        else if (length == 0)
            ;
        else if (length == 0x7F)
            scripted::QueueFailure();
        else
            scripted::QueueRaw(in.Bytes(static_cast<size_t>(length)));
        if (!(head & 0x80)) break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSetUp();
    FuzzInput in(data, size);
    const uint8_t ops = in.Byte();
    const uint8_t options = in.Byte();
    linkscript::LinkParameters p;
    p.smallCapacity = in.Byte();
    p.writeALength = in.Word();
    p.writeBLength = in.Word();
    p.command = in.Byte();
    p.channel = in.Byte();
    if (options & linkscript::ExtendedOptions) {
        p.more = in.Byte();
        p.fileLength = in.Word();
    }

    VirtualClock clock;
    SetClock(&clock);
    scripted::Reset();
    scripted::Get().devices = {{"/fuzz/hid0"}};
    scripted::Get().onWrite = [&in](const QByteArray&) { QueueRecords(in); };
    QueueRecords(in, true);
    {
        TestHost host;
        if (host.Attach()) {
            linkscript::Prepare(host, ops, options);
            linkscript::Run(host, ops, p);
        }
    }
    scripted::Get().onWrite = nullptr;
    SetClock(nullptr);
    return 0;
}
