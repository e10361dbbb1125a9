// The receiver channel tool on the link adapter's parameter page: the LED
// colour and rotation direction of the receiver on one of the adapter's
// channels, read and written as Modbus registers.

#include "shell/mainwindow.h"

#include "shell/logger.h"
#include "shell/widgets.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

constexpr uint8_t RedBit = 0x20;
constexpr uint8_t GreenBit = 0x40;
constexpr uint8_t BlueBit = 0x80;

// 0 checks clockwise, 1 counter-clockwise; any other value checks neither.
void ShowRotation(QRadioButton* cw, QRadioButton* ccw, uint8_t direction)
{
    // Exclusive buttons cannot both be unchecked while they are exclusive.
    cw->setAutoExclusive(false);
    ccw->setAutoExclusive(false);
    cw->setChecked(direction == 0);
    ccw->setChecked(direction == 1);
    cw->setAutoExclusive(true);
    ccw->setAutoExclusive(true);
}

} // namespace

void TfrmInterface::ConnectReceiverTool()
{
    connect(btnRead, &QPushButton::clicked, this, &TfrmInterface::btnReadClick);
    connect(btnWrite, &QPushButton::clicked, this, &TfrmInterface::btnWriteClick);
    for (size_t i = 1; i <= 8; ++i)
        connect(rbChannel[i], &QRadioButton::toggled, this, [this](bool checked) {
            if (checked) rbChannelChange();
        });
}

int TfrmInterface::CheckedChannel() const
{
    for (size_t i = 1; i <= 8; ++i)
        if (rbChannel[i]->isChecked()) return static_cast<int>(i);
    return 1;
}

void TfrmInterface::RunChannelTalk(ConversationKind kind, const std::function<bool()>& talk)
{
    // A click that comes while the device is busy is not a new conversation.
    if (m_hSending || m_connecting || m_upgrading) return;
    const Conversation conversation(*this, kind,
                                    kind == ConversationKind::Read ? QStringLiteral("the receiver is read")
                                                                   : QStringLiteral("the receiver is written"));
    const bool writeEnabled = btnWrite->isEnabled();
    m_hSending = true;
    btnRead->setEnabled(false);
    btnWrite->setEnabled(false);
    SetMainWindowEnabled(false);
    const bool readDone = talk();
    m_hSending = false;
    SetMainWindowEnabled(true);
    btnRead->setEnabled(true);
    btnWrite->setEnabled(writeEnabled || readDone);
}

void TfrmInterface::btnReadClick()
{
    RunChannelTalk(ConversationKind::Read, [this] {
        const std::optional<ChannelRegisters> r = ReadReceiverChannel(static_cast<uint8_t>(CheckedChannel()));
        if (!r) {
            ShowChannelResult(LangText(QStringLiteral("parameter_error"), QStringLiteral("Error to Read Parameter.")));
            return false;
        }
        m_receiverRegs = r->middle;
        cbRed->setChecked((r->colour & RedBit) != 0);
        cbGreen->setChecked((r->colour & GreenBit) != 0);
        cbBlue->setChecked((r->colour & BlueBit) != 0);
        ShowRotation(rbCW, rbCCW, r->direction);
        ShowChannelResult(LangText(QStringLiteral("ReadSuccess"), QStringLiteral("Read the success.")));
        return true;
    });
}

void TfrmInterface::btnWriteClick()
{
    if (!ControlEnabled(btnWrite, QStringLiteral("Write Channel"))) return;
    RunChannelTalk(ConversationKind::Write, [this] {
        ChannelRegisters r;
        r.colour = ChannelColour(cbRed->isChecked(), cbGreen->isChecked(), cbBlue->isChecked());
        r.middle = m_receiverRegs;
        r.direction = rbCW->isChecked() ? 0 : 1;
        const bool written = WriteReceiverChannel(static_cast<uint8_t>(CheckedChannel()), r);
        ShowChannelResult(written ? LangText(QStringLiteral("setting_succ"), QStringLiteral("Save success"))
                                  : LangText(QStringLiteral("setting_fail"), QStringLiteral("Save fail")));
        return false;
    });
}

void TfrmInterface::rbChannelChange()
{
    LOGLINE(QStringLiteral("rb change"));
    // What was read belongs to the channel before: a new one is read before it is written.
    cbRed->setChecked(false);
    cbBlue->setChecked(false);
    cbGreen->setChecked(false);
    rbCW->setChecked(true);
    btnWrite->setEnabled(false);
}

void TfrmInterface::ShowChannelResult(const QString& text)
{
    InsertFirstLine(sMessage, rbChannel[static_cast<size_t>(CheckedChannel())]->text() + QStringLiteral(": ") + text);
}
