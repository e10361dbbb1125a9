#include "simpersonality.h"

namespace sim {

namespace {

// ---- items: {current value, factory default, highest list index, base, number} -----
// Each list matches the device section of the same model in lang.ini: the
// highest index is the length of the item's value list - 1, values and
// defaults are list positions + base, and `number` items (unit lists,
// track-bar positions, statistic bytes) hold the figure itself; a unit
// list's maximum is its highest value.

SimItem Number(uint8_t value, uint8_t deflt, uint8_t max = 0)
{
    return SimItem{value, deflt, max, 0, true};
}

// A helicopter controller's 16-byte identity: a family mark, the highest
// electrical speed in thousands of rpm (bytes 3 and 4, high byte first, which
// the rotor page reads) and a serial number.
QByteArray HeliIdentity(const char (&mark)[4], uint16_t maxKiloErpm, const char (&serial)[12])
{
    QByteArray id(mark, 3);
    id.append(static_cast<char>(maxKiloErpm >> 8));
    id.append(static_cast<char>(maxKiloErpm & 0xFF));
    id.append(serial, 11);
    return id;
}

// Long-road car controller: 31 values; two 256-byte curves (throttle, brake)
// and one 128-byte rpm table fill the settings block of 688 bytes exactly.
const std::vector<SimItem> RoadItems = {
    {1, 0, 2}, {2, 0, 3}, {2, 2, 4}, {1, 0, 1}, {3, 2, 3}, {0, 0, 1}, {1, 0, 1},
    Number(120, 160, 160),                      // current limit, amperes
    {2, 1, 3}, {7, 5, 8, 1},                    // reverse force; punch stored from 1
    Number(4, 6, 10), Number(10, 8, 19),        // neutral range, throttle rate (track bars)
    {3, 0, 3},                                  // throttle curve
    {5, 4, 7}, Number(10, 0, 20), {2, 0, 2}, {3, 0, 5}, {1, 2, 4},
    {4, 0, 6}, {3, 2, 5}, {4, 2, 5}, {1, 0, 1}, {2, 0, 6}, {2, 0, 4},
    Number(0x11, 0x11), Number(0xF8, 0xF8),     // KV rating 4600, high byte first
    {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, // statistics
    {48, 48, 64},                               // boost full point: the rpm curve's lock index
};

// Corvelle helicopter controller: 20 values.
const std::vector<SimItem> CorvelleItems = {
    {1, 1, 3}, Number(12, 6, 12), {4, 3, 5}, {0, 0, 1}, {2, 1, 3}, {0, 0, 1}, {0, 0, 1},
    Number(5, 4, 18), Number(4, 5, 9),          // governor gains (track bars)
    {2, 1, 3}, {1, 1, 1}, {0, 1, 2}, {1, 0, 2},
    {0, 0, 3}, {3, 0, 6}, {2, 1, 3}, {2, 1, 2}, {1, 1, 1}, {3, 2, 3}, {2, 1, 3},
};

// The high-voltage Corvelle controller behind the program box: 17 values.
const std::vector<SimItem> CorvelleHvItems = {
    {2, 1, 2}, Number(12, 12, 14), {2, 2, 3}, {3, 2, 4}, {1, 0, 1}, {0, 0, 1},
    Number(6, 5, 9), Number(3, 4, 9),           // governor gains (track bars)
    {3, 1, 4}, {1, 1, 1}, {2, 1, 2},
    {3, 0, 7}, {1, 0, 2}, {0, 0, 2}, {1, 1, 1}, {2, 2, 3},
    {0, 0, 0},                                  // maximum current (statistic)
};

// Other families: up to 16 values, with 16-bit custom values for the
// spin-box items (cut-off voltage in tenths, current limit in amperes).
const std::vector<SimItem> MarineItems = {
    {0, 0, 2}, Number(4, 6, 8), {4, 2, 4}, {1, 2, 4}, {1, 0, 1}, {1, 0, 1}, {1, 0, 3},
    {2, 2, 3}, {3, 1, 4}, {2, 1, 3}, {1, 0, 3}, {1, 0, 3}, {2, 1, 3}, {1, 0, 1},
};
const std::vector<SimCustom> MarineCustoms = {
    {2, 33, 28, 38},
    {3, 150, 20, 250},
};

// Second-generation aero units: eight values at image bytes 7 to 14.
const std::vector<SimItem> AeroV2Items = {
    {2, 1, 3}, {1, 0, 2}, {0, 0, 3}, {3, 0, 3}, {0, 0, 2}, {1, 1, 3}, {2, 1, 3}, {1, 1, 2},
};

// Protocol-B controller with the count layout: 40 items make a settings
// block of 696 bytes (16 + 40 values + two 256-byte curves + two 64-byte
// frequency curves). Item 0 is the settings mode, which selects the
// visibility row, so it stays below the mode count.
const std::vector<SimItem> EscBItems = {
    {1, 0, 2}, {1, 1, 3}, Number(12, 12, 14), {4, 3, 5}, {3, 2, 4}, {1, 0, 1}, {0, 0, 1},
    Number(6, 5, 9), Number(9, 8, 20), Number(5, 6, 20),    // track bars
    {2, 1, 4}, {2, 1, 2}, {2, 0, 4}, {1, 1, 1}, {1, 1, 3}, {2, 1, 2}, {0, 0, 1},
    {2, 0, 2}, {1, 0, 1}, {3, 4, 4}, {1, 1, 2},             // curves page
    {0, 0, 2}, {1, 0, 3}, {0, 0, 2}, {0, 0, 1},
    {2, 0, 8}, {1, 1, 4}, Number(14, 10, 20), {1, 1, 1}, {2, 2, 3}, {1, 1, 1},
    {1, 1, 2}, {2, 2, 3}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {2, 1, 2},
    Number(0x02, 0x02), Number(0x08, 0x08),                 // KV rating 520
    {0, 0, 0},                                              // maximum current (statistic)
};

// ---- images ------------------------------------------------------------------------

ImageSpec RoadImageA(uint8_t modeByte, const QByteArray& name)
{
    ImageSpec s;
    s.size = 4832;
    s.modeCount = 3;
    s.modeByte = modeByte;
    s.modeName = name;
    s.items = RoadItems;
    s.curves256 = 2;
    s.curves128 = 1;
    return s;
}


ImageSpec CorvelleImageA()
{
    ImageSpec s;
    s.size = 2100;
    s.modeCount = 2;
    s.modeByte = 1;
    s.modeName = "CLUB";
    s.items = CorvelleItems;
    return s;
}

// The high-voltage controller in either protocol; protocol B serves 128
// register pages.
ImageSpec CorvelleHvImage(int size)
{
    ImageSpec s;
    s.size = size;
    s.modeCount = 2;
    s.modeByte = 1;
    s.modeName = "3D FLIGHT";
    s.items = CorvelleHvItems;
    return s;
}

ImageSpec MarineImageA()
{
    ImageSpec s;
    s.size = 240;
    s.modeCount = 2;
    s.modeByte = 1;
    s.modeName = "BOAT";
    s.items = MarineItems;
    s.customs = MarineCustoms;
    return s;
}

ImageSpec AeroImageA()
{
    ImageSpec s;
    s.size = 64;
    s.valuesOnly = true;
    s.items = AeroV2Items;
    return s;
}

ImageSpec EscBImage()
{
    ImageSpec s;
    s.size = 4096;
    s.modeCount = 3;
    s.modeByte = 1;
    s.modeName = "SPORT";
    s.items = EscBItems;
    s.curves256 = 2;
    s.curves64 = 2;
    // Settings modes basic, advanced and expert: the basic mode shows the
    // everyday items, the advanced mode all but the expert ones.
    s.hiddenInMode = {{7, 8, 9, 15, 16, 18, 20, 22, 24, 25, 26, 27, 29, 30, 31, 33, 34, 35, 36},
                      {8, 9, 18, 24, 27, 34},
                      {}};
    return s;
}

// ---- units ---------------------------------------------------------------------------

UnitSpec ProgramCard()
{
    UnitSpec u;
    u.model = "TUNECARD";
    u.hardware = "QXPCardV1.0";
    u.firmware = "1.0.0";
    u.fourth = "BOOT_C1.4";
    u.header = 0xAB;
    u.address = 'g';
    u.lastProgramPacketUnanswered = true;
    return u;
}

// The card that keeps a library of device files, in both protocols.
UnitSpec LibraryCard()
{
    UnitSpec u = ProgramCard();
    u.hardware = "QX325_V1.0";
    u.firmware = "1.2.0";
    u.fourth = "BOOT_C2.0";
    u.speaks = Speaks::Both;
    u.fileLibrary = true;
    u.libraryVersion = "2024.01.15";
    return u;
}

UnitSpec ProgramBox()
{
    UnitSpec u;
    u.model = "Velto Esc Box";
    u.hardware = "QRVTBOX_V2.5";
    u.firmware = "2.5.0";
    u.fourth = "BOOT_X2.0";
    u.header = 0xAB;
    u.address = 'g';
    return u;
}

UnitSpec RoadEsc()
{
    UnitSpec u;
    u.model = "ROAD_ESC";
    u.hardware = "DROVANETH_456_V1";
    u.firmware = "1.2.0";
    // Statistics record: figures at bytes 1-3, 4-6, 7-9 and 10-15.
    u.fourth = "R092071068018450";
    u.imageA = RoadImageA(1, "RACE");
    return u;
}

UnitSpec CorvelleEsc()
{
    UnitSpec u;
    u.model = "Corvelle_V4";
    u.hardware = "CV4_60A";
    u.firmware = "4.1.0";
    u.fourth = HeliIdentity("CV4", 512, "ID-0001A7F3");   // device identity
    u.imageA = CorvelleImageA();
    return u;
}

// A controller of a family whose firmware travels XORed with a mask made
// from its identity (the fourth field of its information block).
UnitSpec MaskedCorvelleEsc()
{
    UnitSpec u;
    u.model = "Corvelle_V3";
    u.hardware = "CV3_50A";
    u.firmware = "3.0.1";
    u.fourth = "CV3-ID-7E5A1C90";   // device identity
    u.imageA = CorvelleImageA();
    return u;
}

UnitSpec MarineEsc()
{
    UnitSpec u;
    u.model = "MARINE_ESC";
    u.hardware = "MX_120A";
    u.firmware = "2.0.1";
    u.fourth = "BOOT_M1.0";
    u.imageA = MarineImageA();
    return u;
}

// Helicopter controller for which the head-speed calculator is listed: three values.
UnitSpec AeroEsc()
{
    UnitSpec u;
    u.model = "AERO_ESC";
    u.hardware = "AE_80A";
    u.firmware = "1.1.0";
    u.fourth = "BOOT_H1.1";
    u.imageA = MarineImageA();
    u.imageA.modeName = "HELI";
    u.imageA.items = {{0, 0, 2}, {1, 0, 1}, {2, 1, 3}};
    u.imageA.customs.clear();
    return u;
}

UnitSpec AeroUnit()
{
    UnitSpec u;
    u.model = "AERO_UNIT_V2";
    u.hardware = "AU2_40A";
    u.firmware = "2.1.0";
    u.fourth = "BOOT_A2.1";
    u.imageA = AeroImageA();
    return u;
}

// A controller whose settings live on its pages alone: it carries no
// parameter image.
UnitSpec PlainEsc()
{
    UnitSpec u;
    u.model = "BASIC_ESC";
    u.hardware = "BE_30A";
    u.firmware = "1.0.4";
    u.fourth = "BOOT_B1.0";
    return u;
}

UnitSpec ProtocolBEsc()
{
    UnitSpec u;
    u.model = "Corvelle_V5";
    u.hardware = "CV5_80A";
    u.firmware = "5.0.2";
    u.fourth = HeliIdentity("CV5", 512, "ID-00B1C2D3");   // device identity
    u.speaks = Speaks::B;
    // The feature set of this controller; change it here (or at run time
    // with sim::SetCapabilityWord).
    u.capabilities = CapCountLayout | CapModeTable | CapAdvancedCurves;
    u.imageB = EscBImage();
    u.maxCurrent = "01600";
    return u;
}

// The same controller without advanced curves: its curves go to the plot
// grids and no key points travel.
UnitSpec ProtocolBEscPlain()
{
    UnitSpec u = ProtocolBEsc();
    u.capabilities = CapCountLayout | CapModeTable;
    return u;
}

UnitSpec SwitchingEsc()
{
    UnitSpec u;
    u.model = "Corvelle_HV_V4";
    u.hardware = "CVHV4_120A";
    u.firmware = "4.3.0";
    u.fourth = HeliIdentity("CVH", 512, "ID-00C0FFEE");   // device identity
    u.speaks = Speaks::AUntilSwitch;
    u.imageA = CorvelleHvImage(2100);
    u.imageB = CorvelleHvImage(4096);
    u.maxCurrent = "01200";
    return u;
}

// ---- the link adapter with eight channels ----------------------------------------------

UnitSpec LinkAdapterItself()
{
    UnitSpec u;
    u.model = "TRAVOBUS";
    u.hardware = "TRAVOBUS_V1.0";
    u.firmware = "1.0.3";
    u.fourth = "BOOT_T1.0";
    u.header = 0xA8;
    return u;
}

ChannelSpec OnChannel(const UnitSpec& controller)
{
    ChannelSpec c;
    c.kind = ChannelSpec::Kind::Controller;
    c.controller = controller;
    return c;
}

// Registers 0..3: colour (bit 2 set, bits 5..7 red, green, blue), two
// registers the tool writes back unchanged, rotation (0 clockwise, 1 not).
ChannelSpec ReceiverOnChannel(const std::array<uint16_t, 4>& registers)
{
    ChannelSpec c;
    c.kind = ChannelSpec::Kind::Receiver;
    c.registers = registers;
    return c;
}

// Controllers on channels 2 (protocol A), 5 (protocol B) and 7 (protocol A),
// receivers on 3 and 6; 1, 4 and 8 are empty.
PersonalitySpec EightChannelAdapter()
{
    PersonalitySpec p{QStringLiteral("link-8ch"), LinkVendor, LinkProduct, QStringLiteral("TRAVOBUS link adapter"),
                      true, {LinkAdapterItself()}, {}};
    p.channels = {ChannelSpec(),
                  OnChannel(MarineEsc()),
                  ReceiverOnChannel({0x0024, 0x1234, 0xABCD, 0x0000}),
                  ChannelSpec(),
                  OnChannel(ProtocolBEsc()),
                  ReceiverOnChannel({0x00C4, 0x0102, 0x0304, 0x0001}),
                  OnChannel(CorvelleEsc()),
                  ChannelSpec()};
    return p;
}

PersonalitySpec CardAdapter(const QString& name, const UnitSpec& esc, const UnitSpec& card = ProgramCard())
{
    return {name, CardVendor, CardProduct, QStringLiteral("ESC program card"), false, {card, esc}};
}

std::vector<PersonalitySpec> BuildTable()
{
    return {
        CardAdapter(QStringLiteral("card-road-a"), RoadEsc()),
        CardAdapter(QStringLiteral("card-corvelle-a"), CorvelleEsc()),
        CardAdapter(QStringLiteral("card-other-a"), MarineEsc()),
        CardAdapter(QStringLiteral("card-masked-a"), MaskedCorvelleEsc()),
        CardAdapter(QStringLiteral("card-aero-a"), AeroUnit()),
        CardAdapter(QStringLiteral("card-heli-a"), AeroEsc()),
        CardAdapter(QStringLiteral("card-plain-a"), PlainEsc()),
        CardAdapter(QStringLiteral("card-library"), PlainEsc(), LibraryCard()),
        {QStringLiteral("esc-b"), LinkVendor, LinkProduct, QStringLiteral("TRAVOBUS link adapter"), true,
         {ProtocolBEsc()}},
        {QStringLiteral("esc-b-plain"), LinkVendor, LinkProduct, QStringLiteral("TRAVOBUS link adapter"), true,
         {ProtocolBEscPlain()}},
        {QStringLiteral("box-switch-b"), CardVendor, CardProduct, QStringLiteral("ESC program box"), false,
         {ProgramBox(), SwitchingEsc()}},
        EightChannelAdapter(),
    };
}

} // namespace

const std::vector<PersonalitySpec>& PersonalityTable()
{
    static const std::vector<PersonalitySpec> table = BuildTable();
    return table;
}

const PersonalitySpec* FindPersonality(const QString& name)
{
    for (const PersonalitySpec& p : PersonalityTable())
        if (p.name == name) return &p;
    return nullptr;
}

} // namespace sim
