#include "simpersonality.h"

namespace sim {

namespace {

// ---- items: {current value, factory default, highest list index} -----------------

// Long-road controllers: up to 32 values; two 256-byte curves and one
// 128-byte table fill the settings block of 688 bytes exactly.
const std::vector<SimItem> RoadItems = {
    {0, 0, 2}, {1, 2, 4}, {3, 3, 7}, {2, 1, 5}, {0, 0, 1}, {5, 4, 9},
    {1, 1, 3}, {2, 2, 4}, {6, 5, 10}, {0, 0, 2}, {3, 2, 6}, {1, 0, 1},
    {4, 4, 8}, {2, 3, 5}, {0, 1, 3}, {7, 6, 15}, {2, 2, 3}, {1, 1, 2},
    {9, 8, 20}, {0, 0, 4}, {3, 3, 5}, {1, 2, 2}, {5, 5, 12}, {0, 0, 1},
};

const std::vector<SimItem> CorvelleItems = {
    {1, 1, 2}, {0, 0, 3}, {2, 1, 4}, {4, 4, 6}, {0, 1, 1}, {3, 2, 5}, {1, 1, 2},
    {2, 2, 3}, {5, 3, 9}, {0, 0, 1}, {1, 2, 3}, {6, 6, 10}, {0, 0, 2}, {2, 1, 4},
    {3, 3, 3}, {1, 0, 2}, {0, 0, 5}, {4, 2, 7}, {1, 1, 1}, {2, 2, 6},
};

// Other families: up to 16 values, with 16-bit custom values for the
// spin-box items.
const std::vector<SimItem> MarineItems = {
    {1, 0, 2}, {2, 2, 4}, {0, 0, 1}, {3, 1, 5}, {1, 1, 3}, {0, 0, 2},
    {4, 4, 6}, {2, 1, 3}, {0, 0, 1}, {5, 5, 8}, {1, 2, 2}, {0, 0, 3},
};
const std::vector<SimCustom> MarineCustoms = {
    {3, 350, 100, 800},
    {5, 120, 50, 250},
};

// Second-generation aero units: eight values at image bytes 7 to 14.
const std::vector<SimItem> AeroV2Items = {
    {2, 1, 3}, {1, 0, 2}, {0, 0, 3}, {3, 0, 3}, {0, 0, 2}, {1, 1, 3}, {2, 1, 3}, {1, 1, 2},
};

// Protocol-B controller with the count layout: 44 items make a settings
// block of 700 bytes (16 + 44 values + two 256-byte curves + one 128-byte
// table). Item 0 (the visibility-row selector) stays below the mode count.
const std::vector<SimItem> EscBItems = {
    {1, 0, 2}, {2, 2, 4}, {0, 0, 1}, {3, 3, 7}, {1, 1, 2}, {4, 5, 9}, {0, 0, 3}, {2, 1, 3},
    {1, 1, 1}, {6, 6, 10}, {0, 0, 2}, {3, 2, 4}, {2, 2, 5}, {0, 1, 1}, {5, 4, 8}, {1, 1, 3},
    {7, 7, 12}, {0, 0, 2}, {2, 3, 4}, {1, 1, 2}, {4, 4, 6}, {0, 0, 1}, {3, 3, 3}, {2, 1, 5},
    {1, 0, 2}, {8, 8, 15}, {0, 0, 4}, {2, 2, 2}, {1, 1, 3}, {5, 5, 9}, {0, 0, 1}, {3, 2, 6},
    {1, 1, 2}, {2, 2, 4}, {0, 0, 3}, {4, 3, 7}, {1, 1, 1}, {0, 0, 2}, {6, 5, 10}, {2, 2, 3},
    {1, 0, 1}, {3, 3, 5}, {0, 0, 2}, {2, 1, 4},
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
    s.modeName = "CLUB";
    s.items = CorvelleItems;
    return s;
}

// The same controller after its switch to protocol B: 128 register pages.
ImageSpec CorvelleImageB()
{
    ImageSpec s = CorvelleImageA();
    s.size = 4096;
    return s;
}

ImageSpec MarineImageA()
{
    ImageSpec s;
    s.size = 240;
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
    s.curves128 = 1;
    s.hiddenInMode = {{}, {5, 6, 30}, {7, 8, 9, 40}};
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
    u.fourth = "R125078042012345";
    u.imageA = RoadImageA(1, "RACE");
    return u;
}

UnitSpec CorvelleEsc()
{
    UnitSpec u;
    u.model = "Corvelle_V4";
    u.hardware = "CV4_60A";
    u.firmware = "4.1.0";
    u.fourth = "CV4-ID-0001A7F3";   // device identity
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

UnitSpec ProtocolBEsc()
{
    UnitSpec u;
    u.model = "Corvelle_V5";
    u.hardware = "CV5_80A";
    u.firmware = "5.0.2";
    u.fourth = "CV5-ID-00B1C2D3";   // device identity
    u.speaks = Speaks::B;
    // The feature set of this controller; change it here (or at run time
    // with sim::SetCapabilityWord).
    u.capabilities = CapCountLayout | CapModeTable | CapAdvancedCurves;
    u.imageB = EscBImage();
    u.maxCurrent = "01600";
    return u;
}

UnitSpec SwitchingEsc()
{
    UnitSpec u;
    u.model = "Corvelle_HV_V4";
    u.hardware = "CVHV4_120A";
    u.firmware = "4.3.0";
    u.fourth = "CVH4-ID-00C0FFEE";   // device identity
    u.speaks = Speaks::AUntilSwitch;
    u.imageA = CorvelleImageA();
    u.imageB = CorvelleImageB();
    u.maxCurrent = "01200";
    return u;
}

PersonalitySpec CardAdapter(const QString& name, const UnitSpec& esc)
{
    return {name, CardVendor, CardProduct, QStringLiteral("ESC program card"), false, {ProgramCard(), esc}};
}

std::vector<PersonalitySpec> BuildTable()
{
    return {
        CardAdapter(QStringLiteral("card-road-a"), RoadEsc()),
        CardAdapter(QStringLiteral("card-corvelle-a"), CorvelleEsc()),
        CardAdapter(QStringLiteral("card-other-a"), MarineEsc()),
        CardAdapter(QStringLiteral("card-aero-a"), AeroUnit()),
        {QStringLiteral("esc-b"), LinkVendor, LinkProduct, QStringLiteral("TRAVOBUS link adapter"), true,
         {ProtocolBEsc()}},
        {QStringLiteral("box-switch-b"), CardVendor, CardProduct, QStringLiteral("ESC program box"), false,
         {ProgramBox(), SwitchingEsc()}},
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
