/*
 * Simulates one device's side of protocols A and B. The constructor builds a current and a factory
 * image for each protocol side, and Side() picks one of them according to InProtocolB(), so
 * Image(), FactoryImage() and Layout() follow the unit when it switches protocol. OnFrameA
 * dispatches protocol-A frames. Outgoing blocks go out 16 bytes per packet, one packet after each
 * host ACK, and m_stream holds that state. Incoming settings and program writes build up in
 * m_receive and m_program, and each packet must carry the expected sequence number. OnFrameB
 * offers protocol-B frames to the file library first and then to the register map, and
 * OnBootReport hands reports to the bootloader. A finished firmware write or a bootloader commit
 * can change the firmware text the unit reports.
 */
#include "simunit.h"

#include "simfirmware.h"
#include "upgrade/firmwarecontainer.h"

#include <algorithm>

namespace sim {

namespace {

// Protocol-B registers each hold 16 bits, so a region covers byte size / 2 registers from its
// first register. CommandValue is the value that a write to the restore, disconnect or bootloader
// register must carry.
constexpr uint16_t RegCapabilities = 0x2C24;
constexpr uint16_t RegInfo = 0x2C25;
constexpr uint16_t RegMaxValues = 0x2C55;
constexpr uint16_t RegImage = 0x3138;
constexpr uint16_t RegRestore = 0x2B01;
constexpr uint16_t RegDisconnect = 0x2B02;
constexpr uint16_t RegLibraryVersion = 0x8939;
constexpr uint16_t RegCurvePoints = 0x895A;
constexpr uint16_t RegBootloader = 0x2AF8;
constexpr uint16_t CommandValue = 0x5500;

// These are the protocol-A command bytes. The short ones (0, 1, 2, 3, 5, 32) and the data ones (4,
// 8, 12, 33) are the sets that ParseFrameA in simwire.cpp recognises. 7, 9 and 10 arrive as
// command or mode frames.
constexpr uint8_t CmdConnect = 0;
constexpr uint8_t CmdConnectReply = 1;
constexpr uint8_t CmdAck = 2;
constexpr uint8_t CmdNak = 3;
constexpr uint8_t CmdDisconnect = 5;
constexpr uint8_t CmdGetInfo = 7;
constexpr uint8_t CmdWriteSettings = 8;
constexpr uint8_t CmdReadSettings = 9;
constexpr uint8_t CmdRestoreDefaults = 10;
constexpr uint8_t CmdSwitchToProtocolB = 32;
constexpr uint8_t CmdWriteFirmware = 4;
constexpr uint8_t CmdWriteDriver = 12;
constexpr uint8_t CmdWriteImageCrc = 33;

// Cuts or pads the text to exactly 16 bytes: "ab" becomes "ab" plus 14 NULs, a 20-byte text keeps
// its first 16 bytes, and an empty text gives 16 NULs.
QByteArray Field16(const QByteArray& text)
{
    QByteArray f = text.left(16);
    f.append(QByteArray(16 - f.size(), '\0'));
    return f;
}

} // namespace

Unit::Unit(const UnitSpec& spec)
    : m_spec(spec), m_capabilities(spec.capabilities), m_bootloader(spec.address),
      m_library(spec.address, spec.libraryVersion)
{
    const bool countLayout = (spec.capabilities & CapCountLayout) != 0;
    const bool modeTable = (spec.capabilities & CapModeTable) != 0;
    const ImageSpec* specs[2] = {&spec.imageA, &spec.imageB};
    // Side 0 is protocol A and side 1 is protocol B. A side whose size is 0 or less keeps an empty
    // image, which the protocol-A handlers take to mean there are no settings. The count layout
    // and mode table flags apply to side B only.
    for (int side = 0; side < 2; ++side) {
        const ImageSpec& s = *specs[side];
        if (s.size <= 0) continue;
        const bool b = side == 1;
        const ImageLayout layout = LayoutFor(!b, b && countLayout, spec.model, spec.hardware);
        // The current and factory images come from the same spec and differ only in the last flag.
        // The factory copy is kept for RestoreFactory, and only the current image's problems are
        // recorded.
        BuiltImage current = BuildImage(s, layout, b && countLayout, b && modeTable, false);
        BuiltImage factory = BuildImage(s, layout, b && countLayout, b && modeTable, true);
        m_image[side] = current.image;
        m_factory[side] = factory.image;
        for (const QString& p : current.problems)
            m_problems << QStringLiteral("%1 (protocol %2): %3").arg(QString::fromLatin1(spec.model), b ? "B" : "A", p);
    }
    m_curvePoints = DefaultCurvePoints();
    m_factoryCurvePoints = m_curvePoints;
}

bool Unit::InProtocolB() const
{
    // An AUntilSwitch unit counts as protocol B once command 32 has set m_switched. A Both unit
    // never does, so it keeps hearing protocol A at its header and protocol B at its address.
    return m_spec.speaks == Speaks::B || (m_spec.speaks == Speaks::AUntilSwitch && m_switched);
}

bool Unit::ListensA(uint8_t header) const
{
    return !InProtocolB() && header == m_spec.header;
}

bool Unit::ListensB(char address) const
{
    return (InProtocolB() || m_spec.speaks == Speaks::Both) && address == m_spec.address;
}

ResolvedLayout Unit::Layout() const
{
    const bool b = InProtocolB();
    const bool countLayout = b && (m_spec.capabilities & CapCountLayout) != 0;
    const ImageSpec& s = b ? m_spec.imageB : m_spec.imageA;
    // The layout is resolved with the item count of the image spec on the side that is active now.
    return ResolveLayout(LayoutFor(!b, countLayout, m_spec.model, m_spec.hardware), countLayout,
                         static_cast<int>(s.items.size()));
}

QByteArray Unit::InfoBlock() const
{
    // Four 16-byte fields give 64 bytes. A non-empty identity adds a fifth field, for 80 bytes.
    QByteArray block = Field16(m_spec.firmware) + Field16(m_spec.hardware) + Field16(m_spec.model) +
                       Field16(m_spec.fourth);
    if (!m_spec.identity.isEmpty()) block += Field16(m_spec.identity);
    return block;
}

Answer Unit::AnswerA(const QByteArray& payload, bool dataPacket) const
{
    Answer a;
    a.payload = payload;
    a.dataPacket = dataPacket;
    a.header = m_spec.header;
    return a;
}

// The request's register is kept in the answer along with the address.
Answer Unit::AnswerFromB(const QByteArray& payload, uint16_t reg) const
{
    Answer a;
    a.payload = payload;
    a.protocolB = true;
    a.address = m_spec.address;
    a.reg = reg;
    return a;
}

void Unit::RestoreFactory()
{
    // Image() is a reference to the active side's image, so only the image of the protocol spoken
    // now goes back to factory values, together with the curve points.
    Image() = FactoryImage();
    m_curvePoints = m_factoryCurvePoints;
}

// ---- protocol A --------------------------------------------------------------

std::vector<Answer> Unit::OnFrameA(const FrameA& f)
{
    const uint8_t h = m_spec.header;
    switch (f.kind) {
    case FrameKindA::Short:
        switch (f.command) {
        case CmdConnect:
            // A connect drops any block being sent. When the library's ignoreConnects is set, the
            // unit stays silent.
            m_stream.active = false;
            if (m_library.ignoreConnects) return {};
            return {AnswerA(ShortFrame(h, CmdConnectReply))};
        case CmdAck:
            return OnBlockAck();
        case CmdNak:
            // A NAK re-sends the pending packet unchanged. With no block in progress, a NAK gets
            // no answer.
            if (m_stream.active) return {BlockPacket()};
            return {};
        case CmdDisconnect:
            m_stream.active = false;
            return {AnswerA(ShortFrame(h, CmdDisconnect))};
        case CmdSwitchToProtocolB:
            // Only an AUntilSwitch unit switches. Its ACK still goes out with the protocol-A
            // header, and after it ListensA turns down every further protocol-A frame.
            if (m_spec.speaks != Speaks::AUntilSwitch) return {};
            m_stream.active = false;
            m_switched = true;
            return {AnswerA(ShortFrame(h, CmdAck))};
        default:
            return {};
        }
    case FrameKindA::Command:
    case FrameKindA::Mode:
        switch (f.command) {
        case CmdGetInfo:
            return StartOrRepeatBlock(CmdGetInfo, InfoBlock());
        case CmdReadSettings:
            // The mode byte picks nothing here: the block is the whole image.
            if (Image().isEmpty()) return {};
            return StartOrRepeatBlock(CmdReadSettings, Image());
        case CmdRestoreDefaults:
            // Restoring needs an image on the active side. Without one, the request gets no
            // answer.
            if (Image().isEmpty()) return {};
            m_stream.active = false;
            RestoreFactory();
            return {AnswerA(ShortFrame(h, CmdAck))};
        default:
            return {};
        }
    case FrameKindA::Data:
        // Settings writes need an image. Driver, firmware and checksum packets are taken either
        // way.
        if (f.command == CmdWriteSettings && !Image().isEmpty()) return OnSettingsPacket(f);
        if (f.command == CmdWriteDriver || f.command == CmdWriteFirmware || f.command == CmdWriteImageCrc)
            return OnProgramPacket(f);
        return {};
    case FrameKindA::None:
        break;
    }
    return {};
}

std::vector<Answer> Unit::StartOrRepeatBlock(uint8_t command, const QByteArray& data)
{
    // The same request while a packet waits for its ACK: the host lost that
    // packet and asks again, so the packet goes out again. Any other request
    // starts the block from packet 0.
    if (!(m_stream.active && m_stream.command == command)) {
        // A new request replaces the block's data and starts again at packet 0.
        m_stream.active = true;
        m_stream.command = command;
        m_stream.data = data;
        m_stream.current = 0;
    }
    return {BlockPacket()};
}

Answer Unit::BlockPacket() const
{
    // Packet n carries bytes 16n to 16n+15. For a 40-byte block, packet 2 carries bytes 32 to 39.
    // For a 32-byte block, packet 2 has from == 32, so n is 0 and the packet is empty; std::max
    // keeps the length from going negative.
    const int from = 16 * m_stream.current;
    const int n = std::min(16, static_cast<int>(m_stream.data.size()) - from);
    return AnswerA(DataPacket(m_spec.header, m_stream.command, static_cast<uint16_t>(m_stream.current),
                              m_stream.data.mid(from, std::max(n, 0))),
                   true);
}

std::vector<Answer> Unit::OnBlockAck()
{
    if (!m_stream.active) return {};
    // The last packet is the short one (or the empty one when the block is a
    // multiple of 16 bytes): its ACK ends the block.
    const int last = static_cast<int>(m_stream.data.size()) / 16;
    // last is size / 16: 40 bytes give 2, and 32 bytes also give 2, where packet 2 is the empty
    // one. The ACK of packet last ends the block and is not answered.
    if (m_stream.current >= last) {
        m_stream.active = false;
        return {};
    }
    ++m_stream.current;
    return {BlockPacket()};
}

std::vector<Answer> Unit::OnSettingsPacket(const FrameA& f)
{
    const Answer ack = AnswerA(ShortFrame(m_spec.header, CmdAck));
    const Answer nak = AnswerA(ShortFrame(m_spec.header, CmdNak));
    // A packet with a bad checksum is refused without touching the receive state.
    if (!f.crcOk) return {nak};

    const int seq = f.seq;
    // Sequence 0 always starts the write over and drops any write left half done.
    if (seq == 0) {
        m_receive = Receive();
        m_receive.active = true;
    } else if (seq + 1 == m_receive.expected) {
        return {ack};   // the host repeats a packet whose ACK it missed
    }
    // A gap in the sequence numbers, or a packet when no write has started, is refused.
    if (!m_receive.active || seq != m_receive.expected) return {nak};

    const int start = Layout().layout.m_settingsStart;
    // The packet must fit inside the image. With a settings start of 100, sequence 3 and 10 bytes,
    // the image needs at least 158 bytes.
    if (start + 16 * seq + f.data.size() > Image().size()) return {nak};
    // Cutting the data to 16·seq makes packet seq land at byte offset 16·seq.
    m_receive.data.truncate(16 * seq);
    m_receive.data.append(f.data);
    ++m_receive.expected;
    // A packet shorter than 16 bytes ends the write, and that includes an empty one.
    if (f.data.size() < 16) {
        // Only a complete block reaches the settings: a write broken off
        // half-way leaves the device as it was.
        Image().replace(start, m_receive.data.size(), m_receive.data);
        m_receive.active = false;
    }
    return {ack};
}

// ---- programming ---------------------------------------------------------------

std::vector<Answer> Unit::OnProgramPacket(const FrameA& f)
{
    const Answer ack = AnswerA(ShortFrame(m_spec.header, CmdAck));
    const Answer nak = AnswerA(ShortFrame(m_spec.header, CmdNak));
    if (!f.crcOk) return {nak};
    if (f.command == CmdWriteImageCrc) {
        // The checksum packet: the last 16 bytes of the firmware just written.
        const bool match = f.seq == 0 && f.data.size() == 16 && m_programmedFirmware.size() >= 16 &&
                           f.data == m_programmedFirmware.right(16);
        return {match ? ack : nak};
    }
    // Sequence 0 starts a new write for this frame's command and drops any other write in
    // progress.
    if (f.seq == 0) {
        m_program = Program();
        m_program.command = f.command;
        m_program.active = true;
    } else if (m_program.active && m_program.command == f.command && f.seq + 1 == m_program.expected) {
        return {ack};   // the host repeats a packet whose ACK it missed
    }
    // A packet is refused when no write is in progress, when its command differs from the write's,
    // or when its sequence number is not the expected one.
    if (!m_program.active || m_program.command != f.command || f.seq != m_program.expected) return {nak};
    m_program.data.append(f.data);
    ++m_program.expected;
    // A full 16-byte packet means more packets follow. A shorter one ends the write.
    if (f.data.size() == 16) return {ack};
    m_program.active = false;
    // A driver write is only stored. A firmware write also takes the version from the driver
    // stored last, so the version changes only when a driver was written before it.
    if (f.command == CmdWriteDriver) {
        m_programmedDriver = m_program.data;
    } else {
        m_programmedFirmware = m_program.data;
        TakeVersionFrom(m_programmedDriver);
    }
    // A unit with lastProgramPacketUnanswered sends nothing for the final packet. The data is
    // stored all the same.
    if (m_spec.lastProgramPacketUnanswered) return {};
    return {ack};
}

void Unit::TakeVersionFrom(const QByteArray& driver)
{
    // The head is 2·ImageVersionFieldSize bytes long. A driver shorter than that leaves the
    // firmware text as it is.
    QByteArray head = driver.left(2 * ImageVersionFieldSize);
    if (head.size() < 2 * ImageVersionFieldSize) return;
    if (firmware::IsMaskedFamily(m_spec.model, m_spec.hardware)) {
        // The image travels XORed with the mask of this unit's identity.
        const QByteArray id = Field16(m_spec.identity.isEmpty() ? m_spec.fourth : m_spec.identity);
        std::array<uint8_t, 16> idbuf{};
        std::copy(id.begin(), id.end(), idbuf.begin());
        firmware::ApplyIdMask(head, firmware::MakeIdMask(idbuf));
    }
    // Once unmasked, the first 16 bytes must equal ImageVersionMark. The version is what follows
    // them, cut at the first NUL.
    if (head.left(16) != QByteArray(ImageVersionMark, 16)) return;
    QByteArray version = head.mid(16);
    const qsizetype end = version.indexOf('\0');
    if (end >= 0) version.truncate(end);
    m_spec.firmware = version;
}

std::vector<Answer> Unit::OnBootReport(const QByteArray& payload, const std::vector<BootStatusOverride>& overrides,
                                       int* used)
{
    std::vector<Answer> answers;
    // Each answer's register is read big-endian from bytes 4 and 5, where AnswerB places it.
    for (const QByteArray& a : m_bootloader.OnReport(payload, overrides, used))
        answers.push_back(AnswerFromB(a, static_cast<uint16_t>((static_cast<uint8_t>(a.at(4)) << 8) |
                                                               static_cast<uint8_t>(a.at(5)))));
    // The notice is cleared once it has been handled, so a commit updates the version only once.
    if (m_bootloader.JustCommitted()) {
        m_bootloader.ClearCommitNotice();
        TakeVersionFrom(m_bootloader.Flash());
    }
    return answers;
}

void Unit::PowerCycle()
{
    m_bootloader.PowerCycle();
    // The three protocol-A conversations start over. The images, curve points, programmed data and
    // the protocol switch stay as they were.
    m_stream = Block();
    m_program = Program();
    m_receive = Receive();
}

ProgrammedFlash Unit::Programmed() const
{
    return {m_programmedDriver, m_programmedFirmware, m_bootloader.Flash(), m_bootloader.Active()};
}

// ---- protocol B --------------------------------------------------------------

std::optional<std::vector<Answer>> Unit::OnLibraryReport(const QByteArray& payload)
{
    FileLibrary* library = Library();
    // nullopt tells the caller the report was not a library piece.
    if (!library) return std::nullopt;
    const std::optional<QByteArray> answer = library->OnReport(payload);
    if (!answer) return std::nullopt;
    m_stream.active = false;
    // The piece answer's bytes 4 and 5 stand where a register would.
    const uint16_t field = static_cast<uint16_t>((static_cast<uint8_t>(answer->at(4)) << 8) |
                                                 static_cast<uint8_t>(answer->at(5)));
    return std::vector<Answer>{AnswerFromB(*answer, field)};
}

std::vector<Answer> Unit::OnFrameB(const FrameB& f)
{
    // A frame with a bad checksum gets no answer. Any valid frame also drops a pending protocol-A
    // block.
    if (!f.valid) return {};
    m_stream.active = false;
    // The library takes commit writes, version writes and file queries. A capabilities read gets
    // no answer while ignoreConnects is set, and every other frame goes on to the register
    // handlers.
    if (FileLibrary* library = Library()) {
        switch (f.function) {
        case FuncRead:
            if (f.reg == RegCapabilities && library->ignoreConnects) return {};
            break;
        case FuncWrite:
            if (f.reg == RegLibraryCommit) return {AnswerFromB(library->OnCommit(f), f.reg)};
            break;
        case FuncWriteMany:
            return {AnswerFromB(library->OnVersionWrite(f), f.reg)};
        case FuncFileQuery:
            return {AnswerFromB(library->OnQuery(f), f.reg)};
        default:
            break;
        }
    }
    switch (f.function) {
    case FuncRead:
        return ReadRegisters(f);
    case FuncWrite:
        return WriteRegister(f);
    case FuncReadWrite:
        return WriteChunk(f);
    default:
        // Any other function gets an illegal-function error.
        return {AnswerFromB(ErrorAnswerB(m_spec.address, f.reg, ErrIllegalFunction), f.reg)};
    }
}

std::vector<Answer> Unit::ReadRegisters(const FrameB& f)
{
    const char addr = m_spec.address;
    // q is the number of registers. The answer is 6 header bytes, a count byte, 2q data bytes and
    // a 2-byte check, which is 2q + 9 bytes; q = 4 gives 17.
    const int q = f.value;
    // Only reads whose answer fits an input report of its own length.
    if (q < 1 || q > 16 || InputReportIdFor(2 * q + 9) == 0)
        return {AnswerFromB(ErrorAnswerB(addr, f.reg, ErrIllegalValue), f.reg)};

    struct Region { uint16_t first; QByteArray bytes; };
    // The first five bytes of maxCurrent are padded to 32 bytes, which is 16 registers.
    QByteArray maxValues = m_spec.maxCurrent.left(5);
    maxValues.append(QByteArray(32 - maxValues.size(), '\0'));
    // The info block has 64 bytes, so it spans 32 registers from 0x2C25.
    const Region regions[] = {
        {RegCapabilities, Be16Bytes(m_capabilities)},
        {RegInfo, InfoBlock()},
        {RegMaxValues, maxValues},
        {RegImage, Image()},
        {RegLibraryVersion, Field16(m_library.Current())},
        {RegCurvePoints, m_curvePoints},
    };
    for (const Region& r : regions) {
        const int regs = static_cast<int>(r.bytes.size()) / 2;
        // The read must lie wholly inside one region. In the 32-register info block, a read of 4
        // registers at offset 30 needs 34 registers and is refused. The answer body is the byte
        // count followed by the bytes.
        if (f.reg >= r.first && f.reg + q <= r.first + regs) {
            QByteArray body(1, static_cast<char>(2 * q));
            body.append(r.bytes.mid(2 * (f.reg - r.first), 2 * q));
            return {AnswerFromB(AnswerB(addr, FuncRead, f.reg, body), f.reg)};
        }
    }
    return {AnswerFromB(ErrorAnswerB(addr, f.reg, ErrIllegalAddress), f.reg)};
}

std::vector<Answer> Unit::WriteRegister(const FrameB& f)
{
    const char addr = m_spec.address;
    // Entering the bootloader is checked first and echoes the value back.
    if (f.reg == RegBootloader && f.value == CommandValue) {
        m_bootloader.Enter();
        return {AnswerFromB(AnswerB(addr, FuncWrite, f.reg, Be16Bytes(f.value)), f.reg)};
    }
    // Besides the bootloader register, only restore and disconnect can be written. A disconnect is
    // only echoed back.
    if (f.reg != RegRestore && f.reg != RegDisconnect)
        return {AnswerFromB(ErrorAnswerB(addr, f.reg, ErrIllegalAddress), f.reg)};
    if (f.value != CommandValue) return {AnswerFromB(ErrorAnswerB(addr, f.reg, ErrIllegalValue), f.reg)};
    if (f.reg == RegRestore) RestoreFactory();
    return {AnswerFromB(AnswerB(addr, FuncWrite, f.reg, Be16Bytes(f.value)), f.reg)};
}

std::vector<Answer> Unit::WriteChunk(const FrameB& f)
{
    const char addr = m_spec.address;
    // The repeated register and value must match the first pair, and the data must be exactly
    // 2·value bytes long.
    if (f.reg2 != f.reg || f.value2 != f.value || f.data.size() != 2 * f.value)
        return {AnswerFromB(ErrorAnswerB(addr, f.reg, ErrIllegalValue), f.reg)};

    // Writable: the image from the settings start on, and the curve points.
    QByteArray* target = nullptr;
    int offset = 0;
    // With a settings start of 64, settingsReg is RegImage + 32. Image registers below it are
    // refused, so the bytes before the settings cannot be written.
    const int settingsReg = RegImage + Layout().layout.m_settingsStart / 2;
    const int imageEnd = RegImage + static_cast<int>(Image().size()) / 2;
    const int curveEnd = RegCurvePoints + static_cast<int>(m_curvePoints.size()) / 2;
    // The write must lie wholly inside the settings part of the image or wholly inside the curve
    // points.
    if (f.reg >= settingsReg && f.reg + f.value <= imageEnd) {
        target = &Image();
        offset = 2 * (f.reg - RegImage);
    } else if (f.reg >= RegCurvePoints && f.reg + f.value <= curveEnd) {
        target = &m_curvePoints;
        offset = 2 * (f.reg - RegCurvePoints);
    }
    if (!target) return {AnswerFromB(ErrorAnswerB(addr, f.reg, ErrIllegalAddress), f.reg)};
    // The bytes are replaced in place with the same length, so the target's size never changes.
    target->replace(offset, f.data.size(), f.data);
    return {AnswerFromB(AnswerB(addr, FuncReadWrite, f.reg, Be16Bytes(f.value)), f.reg)};
}

} // namespace sim
