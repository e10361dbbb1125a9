// A device that sends one answer twice, the copy arriving just after a later
// request went out: the card's query answers and piece statuses, the link
// adapter's selection acknowledgements and a controller's information
// packets. Every copy, aimed after each later request, ends with the true
// result told, or with the failure told and nothing committed or programmed
// in another's name.

#include "adapterfixture.h"
#include "filelibraryfixture.h"

#include "devlink/frames.h"
#include "shell/widgets.h"
#include "sim/simcontrol.h"
#include "support/firmware_fixture.h"
#include "support/sample_resources.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <string>

namespace {

bool IsQueryAnswer(const QByteArray& p, int present)
{
    return p.size() >= 6 && uint8_t(p[0]) == ProtocolBMarker && uint8_t(p[3]) == FuncFileQuery && p[5] == present;
}

bool IsPieceStatus(const QByteArray& p, uint8_t status)
{
    return p.size() >= 9 && uint8_t(p[0]) == ProtocolBMarker && uint8_t(p[3]) == FuncFileData && uint8_t(p[8]) == status;
}

// In the wire log: the host reports from the first answer `answer` accepts
// up to and including the first later request `request` accepts; -1 when
// either is missing. A copy of that answer coming after so many reports
// lands just after that request.
int ReportsUntil(const std::function<bool(const QByteArray&)>& answer, const std::function<bool(const QByteArray&)>& request)
{
    int n = -1;
    for (const sim::WireReport& r : sim::WireLog()) {
        const QByteArray p = r.report.mid(1);
        if (n < 0) {
            if (r.direction == sim::Direction::DeviceToHost && answer(p)) n = 0;
            continue;
        }
        if (r.direction != sim::Direction::HostToDevice) continue;
        ++n;
        if (request(p)) return n;
    }
    return -1;
}

} // namespace

class RepeatedCardAnswers : public FileLibraryPage {
protected:
    // The card holds `alpha` already and lacks the others; `arrange` adds the
    // fault. Returns the host reports the transfer sent.
    int Run(const std::function<void()>& arrange)
    {
        window.reset();
        sim::Reset();
        ui.shown.clear();
        WriteLibrary(kConfig, {{QStringLiteral("alpha"), LibraryText(70, 'a')},
                               {QStringLiteral("beta"), LibraryText(200, 'b')},
                               {QStringLiteral("gamma"), LibraryText(60, 'c')},
                               {QStringLiteral("delta"), LibraryText(130, 'd')}});
        Connect();
        sim::SetCardFile("alpha", Stored(LibraryText(70, 'a')));
        if (arrange) arrange();
        ClickUpdate();
        int reports = 0;
        for (const sim::WireReport& r : sim::WireLog()) reports += r.direction == sim::Direction::HostToDevice;
        return reports;
    }

    // Told success only with every file on the card and the new version
    // current; told failure with the old version still current.
    void ExpectTheTruthTold()
    {
        const bool told = Boxes().contains(QStringLiteral("Upgrade successful."));
        if (told) {
            EXPECT_TRUE(CardHoldsTheLibrary()) << "success told, a file is missing";
            EXPECT_EQ(sim::CardLibraryVersion(), "2.0");
        } else {
            EXPECT_EQ(sim::CardLibraryVersion(), "1.0") << "committed without telling success";
            bool failed = false;
            for (const QString& b : Boxes()) failed = failed || b.startsWith(QLatin1String("Upgrade failed("));
            EXPECT_TRUE(failed) << Boxes().join('|').toStdString();
        }
    }
};

// A "present" answer (alpha's) sent twice, the copy after each later request.
TEST_F(RepeatedCardAnswers, PresentAnswerCopiedAfterEachLaterRequest)
{
    const int total = Run(nullptr);
    ASSERT_TRUE(CardHoldsTheLibrary());
    for (int after = 0; after <= total; ++after) {
        SCOPED_TRACE("copy after " + std::to_string(after) + " more reports");
        Run([after] {
            sim::Fault f{sim::FaultKind::Repeat};
            f.copyAfterReports = after;
            sim::InjectFault(f, [](const QByteArray& p) { return IsQueryAnswer(p, 1); });
        });
        ExpectTheTruthTold();
        if (HasFailure()) return;
    }
}

// An "accepted" piece status sent twice while a later piece of the same
// record is refused by the card: the copy must not stand for the refusal.
TEST_F(RepeatedCardAnswers, AcceptedStatusCopiedOverARefusedPiece)
{
    const int total = Run(nullptr);
    for (const uint8_t refusal : {uint8_t(0x0C), uint8_t(0x0B)}) {
        for (int skip = 0; skip < 4; ++skip) {
            for (int after = 0; after <= 6; ++after) {
                SCOPED_TRACE("refusal " + std::to_string(refusal) + ", status " + std::to_string(skip) + " copied after " +
                             std::to_string(after) + " of " + std::to_string(total));
                Run([&] {
                    sim::FailCardPiece({2, refusal, false, "beta"});
                    sim::Fault f{sim::FaultKind::Repeat};
                    f.skip = skip;
                    f.copyAfterReports = after;
                    sim::InjectFault(f, [](const QByteArray& p) { return IsPieceStatus(p, 0x0A); });
                });
                ExpectTheTruthTold();
                if (HasFailure()) return;
            }
        }
    }
}

// ---- the multi-channel upgrade --------------------------------------------------------

class RepeatedChannelAnswers : public AdapterWindow {
protected:
    void Ready(const std::vector<int>& found, const std::vector<int>& unchecked)
    {
        ReadyForChannelUpgrade(found, unchecked, QStringLiteral("2.0.3"));
    }

    QString Caption(int channel) const { return window->cbChannel[size_t(channel)]->text(); }

    // Image packets that reached the controller on `channel`.
    static int ImagePackets(int channel)
    {
        int n = 0;
        for (const sim::WireReport& r : sim::WireLog()) {
            const QByteArray f = r.report.mid(1);
            n += r.direction == sim::Direction::HostToDevice && r.channel == channel && f.size() >= 8 &&
                 uint8_t(f[0]) == 0xA9 && (uint8_t(f[1]) == 12 || uint8_t(f[1]) == 4);
        }
        return n;
    }

    bool Told(int channel, const QString& outcome) const
    {
        return AdapterMemoLines(*window).contains(Caption(channel) + QStringLiteral(": ") + outcome);
    }
};

// Channel 2 answers, channel 5 never acknowledges its selection: a copy of
// channel 2's acknowledgement landing after any of channel 5's selections
// (or any other later request) never makes channel 5 count as upgraded, nor
// channel 2's controller be programmed a second time.
TEST_F(RepeatedChannelAnswers, SelectionAcknowledgementCopiedOverASilentChannel)
{
    const QByteArray ack = QByteArray::fromHex("A802FD8A");
    const QByteArray select5 = QByteArray::fromHex("A812000005");
    auto isAck = [ack](const QByteArray& p) { return p.startsWith(ack); };
    int single = 0;
    int toChannel5 = -1;
    std::vector<int> aims{-1};
    for (size_t i = 0; i < aims.size(); ++i) {
        const int after = aims[i];
        SCOPED_TRACE("copy after " + std::to_string(after) + " more reports");
        sim::Reset();
        window.reset();
        Start();
        ASSERT_TRUE(sim::SetChannelSilent(5));
        Ready({2, 5, 7}, {7});
        if (after >= 0) {
            sim::Fault f{sim::FaultKind::Repeat};
            f.copyAfterReports = after;
            sim::InjectFault(f, isAck);
        }
        sim::ClearWireLog();
        window->vgmMessage->clear();
        Click(window->btnUpgrade2);
        if (after < 0) {
            single = ImagePackets(2);
            toChannel5 = ReportsUntil(isAck, [&](const QByteArray& p) { return p.startsWith(select5); });
            ASSERT_GT(toChannel5, 0);
            // Just after a few early requests, and after each selection of channel 5.
            for (int a : {0, 1, 2, 3}) aims.push_back(a);
            for (int a = toChannel5 - 1; a <= toChannel5 + 14; ++a) aims.push_back(a);
        }
        ASSERT_GT(single, 0);
        EXPECT_EQ(ImagePackets(2), single) << "channel 2's controller programmed more than once";
        EXPECT_FALSE(Told(5, QStringLiteral("Upgrade successful."))) << AdapterMemoLines(*window).join('|').toStdString();
        EXPECT_TRUE(Told(2, QStringLiteral("Upgrade successful."))) << AdapterMemoLines(*window).join('|').toStdString();
        if (HasFailure()) return;
    }
}

// Channel 4 holds firmware whose path to the pick is forbidden: a copy of
// one of channel 2's information packets read for channel 4 never gets
// channel 4 programmed.
TEST_F(RepeatedChannelAnswers, InformationPacketCopiedIntoAnotherChannelsRead)
{
    auto isInfoPacket = [](const QByteArray& p) {
        return p.size() >= 8 && uint8_t(p[0]) == 0xA9 && (uint8_t(p[1]) == CmdGetInfo || uint8_t(p[1]) == CmdGetInfo + 1);
    };
    auto isInfoRequest = [](const QByteArray& p) {
        return p.size() >= 2 && uint8_t(p[0]) == 0xA9 && uint8_t(p[1]) == CmdGetInfo;
    };
    for (int skip = 0; skip < 2; ++skip) {
        std::vector<int> aims{-1};
        for (size_t i = 0; i < aims.size(); ++i) {
            const int after = aims[i];
            SCOPED_TRACE("packet " + std::to_string(skip) + " copied after " + std::to_string(after) + " more reports");
            sim::Reset();
            window.reset();
            ui.shown.clear();
            Start();
            ASSERT_TRUE(sim::CopyChannelController(2, 4));
            ASSERT_TRUE(sim::SetChannelFirmware(4, "2.2.0"));
            Ready({2, 4, 5, 7}, {5, 7});
            if (after >= 0) {
                sim::Fault f{sim::FaultKind::Repeat};
                f.skip = skip;
                f.copyAfterReports = after;
                sim::InjectFault(f, isInfoPacket);
            }
            sim::ClearWireLog();
            window->vgmMessage->clear();
            Click(window->btnUpgrade2);
            if (after < 0) {
                // From channel 2's packet to each request of channel 4's
                // information reads (the judging one and the one before programming).
                int seen = 0;
                int from = -1;
                for (const sim::WireReport& r : sim::WireLog()) {
                    const QByteArray p = r.report.mid(1);
                    if (from < 0) {
                        if (r.direction == sim::Direction::DeviceToHost && r.channel == 2 && isInfoPacket(p) && seen++ == skip) from = 0;
                        continue;
                    }
                    if (r.direction != sim::Direction::HostToDevice) continue;
                    ++from;
                    if (r.channel == 4 && isInfoRequest(p))
                        for (int a = from - 1; a <= from + 3; ++a) aims.push_back(a);
                }
                ASSERT_GT(aims.size(), 1u);
            }
            EXPECT_EQ(ImagePackets(4), 0) << "channel 4 programmed on a path its firmware forbids";
            EXPECT_FALSE(Told(4, QStringLiteral("Upgrade successful.")));
            const sim::ProgrammedFlash flash = sim::ChannelProgrammed(4);
            EXPECT_TRUE(flash.driver.isEmpty() && flash.firmware.isEmpty());
            if (HasFailure()) return;
        }
    }
}
