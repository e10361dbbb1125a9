// A device definition (one lang.ini section) and a parameter image through
// the page plan, the controls (as plain data), the fill from the image, the
// linked-item rules on a user's change and the write back into the image.
//
// Input: the section's INI text, a NUL, one byte of options (family, layout,
// language, which combos the user changes), then the image bytes.

#include "fuzzsupport.h"
#include "pagesfamilies.h"

#include "params/memsurface.h"

#include "params/definition.h"
#include "params/pageplan.h"
#include "params/parampages.h"
#include "shell/inifile.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSetUp();
    FuzzInput in(data, size);
    const IniFile ini = IniFile::FromBytes(in.Until(0));
    const uint8_t options = in.Byte();
    const QStringList sections = ini.Sections();
    if (sections.isEmpty()) return 0;

    const pagesfuzz::Family& family = pagesfuzz::Families[options % pagesfuzz::Families.size()];
    const bool protocolA = !(options & 0x08);
    const bool countLayout = options & 0x10;
    const bool chinese = options & 0x20;

    VERSION def;
    EscInfo device;
    device.model = family.model;
    device.hardware = family.hardware;
    device.firmware = "V1.0";
    const DefinitionLoadResult loaded = LoadDeviceDefinition(ini, def, device, sections.first(), options & 0x40);
    if (!loaded.error.isEmpty()) return 0;

    std::vector<uint8_t> image(16384, 0);
    const QByteArray imageBytes = in.Rest();
    std::copy(imageBytes.begin(), imageBytes.begin() + std::min<qsizetype>(imageBytes.size(), 16384), image.begin());
    ImageLayout layout = LayoutFor(protocolA, countLayout, family.model, family.hardware);
    auto view = [&] { return DeviceView{image, layout, countLayout, family.model, family.hardware}; };

    PlanInputs planIn;
    planIn.definition = &def;
    planIn.chinese = chinese;
    planIn.deviceIdentified = true;
    planIn.hasModeTable = options & 0x80;
    planIn.image = image;
    planIn.layout = layout;
    const PagePlan plan = PlanParameterPages(planIn);

    MemSurface surface;
    surface.LoadPlan(plan);
    ParameterPages pages(surface, def);
    pages.SetChinese(chinese);
    // The window's item change handler: a combo with rules starts a pass.
    surface.onComboChange = [&](const QString& name) {
        if (!name.startsWith(QStringLiteral("cbItem"))) return;
        const int k = name.mid(6).toInt();
        if (k >= 0 && k < ItemRecords && !def.items[static_cast<size_t>(k)].link.isEmpty())
            pages.ApplyLinkedItems(view());
    };

    pages.FillParameterToComponent(view());
    // The user picks the last entry of the first four combos with rules, then the first.
    for (const int pick : {-1, 0}) {
        int changed = 0;
        for (int k = 0; k < ItemRecords && changed < 4; ++k) {
            const QString name = ComboName(k);
            if (def.items[static_cast<size_t>(k)].link.isEmpty() || !surface.Has(name, ControlKind::Combo)) continue;
            const int entries = static_cast<int>(surface.ComboItems(name).size());
            surface.SetComboIndex(name, pick < 0 ? entries - 1 : 0);
            ++changed;
        }
    }
    pages.FillComponentToParameter(view());
    return 0;
}
