// Device information: the information block, the two EscInfo records, the
// statistics and identity bytes, and the parameter-image layout.

#include "devicelink.h"

#include "frames.h"
#include "shell/logger.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Each field of the information block is 16 bytes: firmware at 0, hardware at 16, model at 32 and
// the fourth field at 48, with a further identity field at 64.
constexpr int FieldSize = 16;

// A text field of the information block: up to the first NUL, or all 16
// bytes when none ends it; read as UTF-8 and trimmed.
QByteArray FieldText(const uint8_t* field)
{
    // Ends at the first NUL, or at field + 16 when there is none: "AB\0…" gives n = 2, a field
    // with no NUL gives n = 16.
    const uint8_t* end = std::find(field, field + FieldSize, 0);
    const int n = static_cast<int>(end - field);
    return QString::fromUtf8(reinterpret_cast<const char*>(field), n).trimmed().toUtf8();
}

// Characters from..from+len-1 of text (counted from 1) equal `what`.
bool At(const QByteArray& text, int from, const char* what)
{
    const QByteArray w(what);
    // The size check comes first, so a text too short to hold `what` at that place is false rather
    // than a shorter slice: At("QX4abSL", 6, "SL") needs size ≥ 7, then compares mid(5, 2).
    return text.size() >= from - 1 + w.size() && text.mid(from - 1, w.size()) == w;
}

bool HasSlMarker(const QByteArray& hardware)
{
    // The marker may sit at the 6th or the 7th character, counted from 1.
    return hardware.startsWith("QX4") && (At(hardware, 6, "SL") || At(hardware, 7, "SL"));
}

// What bytes 48–63 hold for a given model and hardware; StatisticsAndIdentity also takes the
// identity from bytes 64–79.
enum class FourthField { None, Statistics, Identity, StatisticsAndIdentity, FamilyIdentity };

// The tests run in order and the first match decides. The two models named on the Identity line
// are tested before IsCorvelle, so they get Identity whatever IsCorvelle says of them. A pair
// matched by none gets None and fills neither buffer.
FourthField FourthFieldOf(const QByteArray& model, const QByteArray& hardware)
{
    if ((model == "ROAD_ESC" && hardware.startsWith("DROVANETH_456")) ||
        (model == "MARINE_ESC" && (hardware.contains("SD") || (hardware.contains("SK") && hardware.startsWith("QX4")))))
        return FourthField::Statistics;
    if (model == "Corvelle_V3" || model == "Corvelle_HV_V3" || (model == "ROAD_ESC" && HasSlMarker(hardware)) ||
        (model == "MARINE_ESC" && hardware.startsWith("QX80") && At(hardware, 6, "_YT")))
        return FourthField::Identity;
    if (model == "ROAD_ESC" && HasQx4SdMarker(hardware)) return FourthField::StatisticsAndIdentity;
    if (IsCorvelle(model)) return FourthField::FamilyIdentity;
    return FourthField::None;
}

} // namespace

void DeviceLink::ReadFileLibraryVersion()
{
    // At most three rounds; a failed send ends them at once, and so does an answer within 200 ms
    // (AwaitFileLibraryVersion returning 0).
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!SendCommand(CmdReadFileLibraryVersion)) return;
        if (AwaitFileLibraryVersion(200) == 0) return;
    }
}

void DeviceLink::SetImageLayout()
{
    // Reads m_protocolA and m_escInfo, so it must run after both are final, as at the end of
    // GetInformation.
    m_layout = LayoutFor(m_protocolA, m_countLayout, m_escInfo.model, m_escInfo.hardware);
}

QString DeviceLink::GetInformation(int connecting)
{
    SetWaitCursor(true);
    // Stays "Error." unless a connection or a match with the stored device clears it, or a failed
    // protocol switch replaces it.
    QString message = QStringLiteral("Error.");

    std::vector<uint8_t> block(ImageSize, 0);
    if (!GetParameter(CmdGetInfo, block.data(), ImageSize)) {
        SetWaitCursor(false);
        return QStringLiteral("Get Information Fail.");
    }

    const QByteArray firmware = FieldText(block.data());
    const QByteArray hardware = FieldText(block.data() + 16);
    const QByteArray model = FieldText(block.data() + 32);
    const QByteArray fourth = FieldText(block.data() + 48);
    // An empty fourth field leaves "Boot" out of the log line.
    if (fourth.isEmpty()) {
        LOGLINE(QStringLiteral("Model: %1  Hardware: %2  Firmware: %3")
                    .arg(QString::fromUtf8(model), QString::fromUtf8(hardware), QString::fromUtf8(firmware)));
    } else {
        LOGLINE(QStringLiteral("Model: %1  Hardware: %2  Firmware: %3  Boot: %4")
                    .arg(QString::fromUtf8(model), QString::fromUtf8(hardware), QString::fromUtf8(firmware),
                         QString::fromUtf8(fourth)));
    }

    // A new identification: what an earlier device left here must not be
    // taken for this one's.
    m_infobuf.fill(0);
    m_idbuf.fill(0);
    const uint8_t* fourthField = block.data() + 48;
    const uint8_t* identity = block.data() + 64;
    switch (FourthFieldOf(model, hardware)) {
    case FourthField::Statistics:
        std::memcpy(m_infobuf.data(), fourthField, FieldSize);
        LOGLINE(QStringLiteral("复制m_infobuf"));
        break;
    case FourthField::Identity:
        std::memcpy(m_idbuf.data(), fourthField, FieldSize);
        LOGLINE(QStringLiteral("复制m_idbuf"));
        break;
    case FourthField::FamilyIdentity:
        std::memcpy(m_idbuf.data(), fourthField, FieldSize);
        break;
    case FourthField::StatisticsAndIdentity:
        std::memcpy(m_infobuf.data(), fourthField, FieldSize);
        std::memcpy(m_idbuf.data(), identity, FieldSize);
        break;
    case FourthField::None:
        break;
    }

    // While connecting, any device is accepted. Otherwise only the stored model and hardware are,
    // and a different device clears m_connected.
    if (connecting == 1) {
        message.clear();
    } else if (model == m_escInfo.model && hardware == m_escInfo.hardware) {
        message.clear();
    } else {
        m_connected = false;
    }

    // A program card or program box answering for itself.
    if (m_cardInfo.model.isEmpty() && (model == "TUNECARD" || model == "Velto Esc Box")) {
        m_cardInfo.model = model;
        m_cardInfo.hardware = hardware;
        m_cardInfo.firmware = firmware;
        m_cardInfo.boot = fourth;
        if (hardware.contains("QX325")) {
            // Protocol B and address 'g' are set before the version is read, so that read goes out
            // in protocol B.
            m_protocolA = false;
            m_deviceAddress = 'g';
            DebugOutput(QStringLiteral("QX325获取文件数据库信息"));
            ReadFileLibraryVersion();
        }
        // From now on the family's pair reaches the device behind the card.
        const DeviceKind kind = CheckedDevice();
        if (kind == DeviceKind::LcdProgramCard) {
            m_frameHeader = HeaderProgramCard;
            m_deviceAddress = 'g';
        } else {
            m_deviceAddress = 'd';
            if (kind == DeviceKind::MotorChecker) m_frameHeader = HeaderMotorChecker;
            else if (IsTravobus(kind)) m_frameHeader = HeaderLinkAdapter;
            else m_frameHeader = HeaderSpeedController;
        }
        // The trailer is always the header with its nibbles swapped.
        m_frameTrailer = SwapNibbles(m_frameHeader);
        message = QStringLiteral("Get LCD Information Successfully");
        LOGLINE(message);
        EnableMainWindow();
        SetWaitCursor(false);
        return message;
    }

    m_escInfo.model = model;
    m_escInfo.hardware = hardware;
    m_escInfo.firmware = firmware;
    m_escInfo.boot = fourth;
    if (hardware.contains("QX325")) {
        DebugOutput(QStringLiteral("QX325获取文件数据库信息"));
        ReadFileLibraryVersion();
    }
    // The header and trailer are set again here, because the kind can only be checked once the
    // model is stored.
    if (CheckedDevice() == DeviceKind::LcdProgramCard) {
        m_frameHeader = HeaderProgramCard;
        m_frameTrailer = SwapNibbles(HeaderProgramCard);
        m_deviceAddress = 'g';
    }

    // A controller behind a program box moves to protocol B.
    if (IsDoubleHardware() &&
        (m_cardInfo.hardware.contains("QRVTBOX_V2.5") || m_cardInfo.hardware.contains("QRVTBOX_V3.0")) && m_protocolA) {
        Delay(100);
        if (!SendCommand(CmdSwitchToProtocolB)) {
            message = QStringLiteral("Switch ESC protocol Fail");
        } else if (AwaitAck(CmdAck, 150) != 0) {
            message = QStringLiteral("Switch ESC protocol return Fail");
        } else {
            m_protocolA = false;
        }
    }

    // Set last, so the layout follows any protocol switch just made.
    SetImageLayout();
    SetWaitCursor(false);
    return message;
}
