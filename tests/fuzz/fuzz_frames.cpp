// Device bytes that are parsed without a conversation: the report
// descriptor, data packets, protocol-B checksums and the receiver tool's
// answers.

#include "fuzzsupport.h"

#include "devlink/frames.h"
#include "devlink/reportdescriptor.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSetUp();
    const int length = static_cast<int>(size);

    const ReportLengths lengths = ReportLengthsFromDescriptor(data, length);
    if (lengths.input < 0 || lengths.output < 0) std::abort();

    PacketView packet;
    if (ParseDataPacket(data, length, size ? data[0] : 0, size ? data[size - 1] : 0, &packet)) {
        if (packet.count < 0 || packet.count > 16) std::abort();
        volatile uint8_t sink = 0;
        for (int i = 0; i < packet.count; ++i) sink = sink ^ packet.data[i];   // inside the frame
    }
    if (size >= 3) IsShortFrame(data, length, data[0], data[1], data[2]);
    HasValidModbusCrc(data, length);
    if (size) InputPayloadLength(data[0]);

    const QByteArray answer = ChannelToolAnswer(data, length);
    ParseChannelRegisters(answer);
    IsChannelWriteAnswer(answer);
    ParseChannelRegisters(QByteArray(reinterpret_cast<const char*>(data), length));
    return 0;
}
