// Writes seeds for the fuzz programs from the project's own material:
//   devicelink/  conversations with every simulated device, one per
//                operation set, in the layout of linkscript.h
//   pages/       each lang.ini device section with the parameter image of a
//                simulated device of that model (zeros when none)
//   settingsfile/  each section with the settings file its pages export
//   container/   firmware containers of the test fixtures in each layout
//                fuzz_container.cpp reads, whole, cut short and mutated
// Run through the target escdesk_fuzz_seeds; the results are kept in
// tests/fuzz/corpus/.

#include "linkscript.h"
#include "fuzzpages.h"

#include "support/firmware_fixture.h"

#include "devlink/clock.h"
#include "shell/inifile.h"
#include "tools/settingsfile.h"
#include "sim/simcontrol.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <functional>
#include <map>

namespace {

void WriteSeed(const QString& folder, const QByteArray& bytes)
{
    QDir().mkpath(folder);
    const QString name = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
    QFile f(QDir(folder).filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
        std::exit(1);
    }
}

void AppendRecord(QByteArray& out, const QByteArray& report, bool more)
{
    const QByteArray r = report.left(126);
    out.append(static_cast<char>(r.size() | (more ? 0x80 : 0)));
    out.append(r);
}

// The wire log as answer records: what came before the first write, then
// what followed each write.
QByteArray Records()
{
    std::vector<std::vector<QByteArray>> groups(1);
    for (const sim::WireReport& r : sim::WireLog()) {
        if (r.direction == sim::Direction::HostToDevice)
            groups.emplace_back();
        else
            groups.back().push_back(r.report);
    }
    QByteArray out;
    for (const auto& group : groups) {
        if (group.empty()) out.append('\0');
        for (size_t i = 0; i < group.size(); ++i) AppendRecord(out, group[i], i + 1 < group.size());
    }
    return out;
}

// Containers from the fixture generator, as the modes of fuzz_container.cpp.
void WriteContainerSeeds(const QString& folder)
{
    const auto mode = [](int m) { return QByteArray(1, static_cast<char>(m)); };
    const QByteArray version = "V2.5";
    const FirmwareParts parts = FixtureFirmwareParts(version, 48, 80);
    const QByteArray text1 = HexLines(parts.driver), text2 = HexLines(parts.firmware);
    const QByteArray plain = ContainerPlaintext(text1, text2);
    const QByteArray blob = EncryptContainer(plain, version);

    // Decrypted: whole, cut short, a wrong digest, a length too large.
    WriteSeed(folder, mode(0) + plain);
    WriteSeed(folder, mode(0) + plain.left(plain.size() - 1));
    WriteSeed(folder, mode(0) + plain.left(8));
    WriteSeed(folder, mode(0) + ContainerPlaintext(text1, text2, QByteArray(32, '0')));
    QByteArray tooLong = plain;
    tooLong[0] = static_cast<char>(tooLong[0] + 1);
    WriteSeed(folder, mode(0) + tooLong);

    // Part texts: as stored, without line breaks, with nested pairs, an odd
    // digit count, a NUL, a stray LF.
    const auto partSeed = [&mode](const QByteArray& a, const QByteArray& b, int options = 0) {
        QByteArray seed = mode(1) + static_cast<char>(options);
        seed.append(static_cast<char>(a.size() >> 8)).append(static_cast<char>(a.size()));
        return seed + a + b;
    };
    WriteSeed(folder, partSeed(text1, text2, 2));
    WriteSeed(folder, partSeed(HexLines(parts.driver, 0), HexLines(parts.firmware, 0), 1));
    WriteSeed(folder, partSeed("AB\r\r\n\nCD", "0f\r\n"));
    WriteSeed(folder, partSeed("ABC", "00"));
    WriteSeed(folder, partSeed(QByteArray("AB\0CD", 5), "00"));
    WriteSeed(folder, partSeed("AB\nCD", "00"));

    // Stored: whole, cut short, one bit flipped, under another version.
    const QByteArray stored = mode(2) + version + '\0';
    WriteSeed(folder, stored + blob);
    WriteSeed(folder, stored + blob.left(blob.size() / 2));
    QByteArray flipped = blob;
    flipped[20] = static_cast<char>(flipped[20] ^ 0x01);
    WriteSeed(folder, stored + flipped);
    WriteSeed(folder, mode(2) + "V2.6" + '\0' + blob);

    // CR LF removal.
    WriteSeed(folder, mode(3) + text1);
    WriteSeed(folder, mode(3) + "\r\r\r\n\n\n\r\n\n\r");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <corpus folder> <lang.ini>\n", argv[0]);
        return 2;
    }
    const QString corpus = QString::fromLocal8Bit(argv[1]);
    const IniFile lang = IniFile::Load(QString::fromLocal8Bit(argv[2]));

    using namespace linkscript;
    const uint8_t opSets[] = {
        Information,
        Information | BlockRead,
        Information | BlockRead | WriteA,
        ProtocolB | Information | BlockRead,
        ProtocolB | Information | WriteB,
        Receivers,
        ReceiverTool,
        Probe,
    };
    std::map<QByteArray, QByteArray> images;   // model -> the image a device of that model holds
    VirtualClock clock;
    SetClock(&clock);
    // Runs one operation set against the device plugged and keeps the conversation.
    const auto record = [&](uint8_t ops, uint8_t options, const LinkParameters& p) {
        TestHost host;
        if (!host.Attach()) return;
        sim::ClearWireLog();
        Prepare(host, ops, options);
        Run(host, ops, p);
        QByteArray seed;
        seed.append(static_cast<char>(ops));
        seed.append(static_cast<char>(options));
        seed.append(static_cast<char>(p.smallCapacity));
        seed.append(static_cast<char>(p.writeALength >> 8)).append(static_cast<char>(p.writeALength));
        seed.append(static_cast<char>(p.writeBLength >> 8)).append(static_cast<char>(p.writeBLength));
        seed.append(static_cast<char>(p.command)).append(static_cast<char>(p.channel));
        if (options & ExtendedOptions) {
            seed.append(static_cast<char>(p.more));
            seed.append(static_cast<char>(p.fileLength >> 8)).append(static_cast<char>(p.fileLength));
        }
        seed.append(Records());
        WriteSeed(corpus + QStringLiteral("/devicelink"), seed);
        if (!host.m_escInfo.model.isEmpty() && !sim::DeviceImage().isEmpty())
            images[host.m_escInfo.model] = sim::DeviceImage();
    };
    for (const QString& personality : sim::Personalities()) {
        for (const uint8_t ops : opSets) {
            sim::Reset();
            if (!sim::Plug(personality)) continue;
            const uint8_t options = personality.contains(QLatin1String("link")) ? 4 : 1;   // adapter or controller
            record(ops, options, LinkParameters{});
        }
    }

    // The program card's file library: an empty card, then one that
    // refuses a piece; the bootloader of the protocol-B controller, also
    // with a block status that comes late (after the block was sent again),
    // with a block whose status never comes (the image starts again), and
    // with a tail whose acknowledgement never comes (the controller is asked
    // whether it runs the new image).
    const auto status = [](const QByteArray& p) {
        return p.size() >= 12 && static_cast<uint8_t>(p.at(0)) == 0x66 && static_cast<uint8_t>(p.at(3)) == 0x41 &&
               p.at(9) != 0 && p.at(5) == 1;
    };
    const auto tailAck = [](const QByteArray& p) {
        return p.size() >= 6 && static_cast<uint8_t>(p.at(0)) == 0x66 && static_cast<uint8_t>(p.at(3)) == 0x10 &&
               static_cast<uint8_t>(p.at(4)) == 0x2A && static_cast<uint8_t>(p.at(5)) == 0xF9;
    };
    struct Extended {
        const char* personality;
        uint8_t ops;
        uint8_t options;
        uint8_t more;
        uint16_t fileLength;
        bool refusePiece;
        std::function<void()> fault;
    };
    const uint8_t card = ExtendedOptions | static_cast<uint8_t>(DeviceKind::LcdProgramCard);
    const uint8_t controller = ExtendedOptions | static_cast<uint8_t>(DeviceKind::EscSpeedController);
    const Extended extended[] = {
        {"card-library", Information, card, LibraryFrames | SendRecord, 150, false, {}},
        {"card-library", Information, card, LibraryFrames | SendRecord, 40, true, {}},
        {"esc-b", ProtocolB | Information, controller, FlashB, 1100, false, {}},
        {"esc-b", ProtocolB | Information, controller, FlashB, 1100, false,
         [&] { sim::InjectFault({sim::FaultKind::Late, 1, 900}, status); }},
        {"esc-b", ProtocolB | Information, controller, FlashB, 1100, false,
         [&] { sim::InjectFault({sim::FaultKind::Silence, 20}, status); }},
        {"esc-b", ProtocolB | Information, controller, FlashB, 1100, false,
         [&] { sim::InjectFault({sim::FaultKind::Silence, 1}, tailAck); }},
    };
    for (const Extended& e : extended) {
        sim::Reset();
        if (!sim::Plug(QString::fromLatin1(e.personality))) continue;
        sim::ClearCardFiles();
        if (e.refusePiece) sim::FailCardPiece({0, 0x0C, false, {}});
        if (e.fault) e.fault();
        LinkParameters p;
        p.more = e.more;
        p.fileLength = e.fileLength;
        record(e.ops, e.options, p);
    }
    sim::Reset();
    SetClock(nullptr);

    WriteContainerSeeds(corpus + QStringLiteral("/container"));

    // One device section each, as the only section of a small INI text.
    const QByteArray all = lang.ToBytes();   // comments dropped, CR LF line ends
    for (const QString& section : lang.Sections()) {
        if (section == QLatin1String("common")) continue;
        QByteArray text = "[" + section.toUtf8() + "]\r\n";
        const qsizetype start = all.indexOf(text);
        if (start < 0) continue;
        const qsizetype end = all.indexOf("\r\n[", start + text.size());
        text = all.mid(start, end < 0 ? -1 : end + 2 - start);
        const QByteArray model = section.toUtf8();
        const uint8_t family = static_cast<uint8_t>(pagesfuzz::FamilyIndexOf(model));
        const QByteArray head = text + '\0' + static_cast<char>(family);
        const QByteArray image = images.try_emplace(model).first->second;
        WriteSeed(corpus + QStringLiteral("/pages"), head + image);

        FuzzInput in(reinterpret_cast<const uint8_t*>(head.constData()), static_cast<size_t>(head.size()));
        FuzzPages p;
        if (!p.Load(in)) continue;
        std::copy(image.begin(), image.begin() + std::min<qsizetype>(image.size(), 16384), p.image.begin());
        p.Build();
        p.pages->FillParameterToComponent(p.View());
        const SettingsFileDevice device{QString::fromLatin1(p.family.model), QString::fromLatin1(p.family.hardware),
                                        QStringLiteral("V1.0")};
        WriteSeed(corpus + QStringLiteral("/settingsfile"),
                  head + SettingsExportText(p.surface, p.def, device, ChoiceLayout{}));
    }
    return 0;
}
