#pragma once
// A device definition (one lang.ini section) built into page controls as
// plain data, the way the pages and settings-file fuzz programs and the
// seed recorder share it.
//
// Input: the section's INI text, a NUL, one byte of options (family,
// layout, language, mode table), then what the program reads next.

#include "fuzzsupport.h"
#include "pagesfamilies.h"

#include "params/memsurface.h"

#include "params/definition.h"
#include "params/pageplan.h"
#include "params/parampages.h"
#include "shell/inifile.h"

#include <memory>
#include <vector>

class FuzzPages {
public:
    // False when the input holds no section or the definition is refused.
    bool Load(FuzzInput& in)
    {
        const IniFile ini = IniFile::FromBytes(in.Until(0));
        const uint8_t options = in.Byte();
        const QStringList sections = ini.Sections();
        if (sections.isEmpty()) return false;
        family = pagesfuzz::Families[options % pagesfuzz::Families.size()];
        protocolA = !(options & 0x08);
        countLayout = options & 0x10;
        chinese = options & 0x20;
        EscInfo device;
        device.model = family.model;
        device.hardware = family.hardware;
        device.firmware = "V1.0";
        if (!LoadDeviceDefinition(ini, def, device, sections.first(), options & 0x40).error.isEmpty()) return false;
        layout = LayoutFor(protocolA, countLayout, family.model, family.hardware);
        hasModeTable = options & 0x80;
        return true;
    }

    // Plans the pages over the image and creates their controls.
    void Build()
    {
        PlanInputs planIn;
        planIn.definition = &def;
        planIn.chinese = chinese;
        planIn.deviceIdentified = true;
        planIn.hasModeTable = hasModeTable;
        planIn.image = image;
        planIn.layout = layout;
        surface.LoadPlan(PlanParameterPages(planIn));
        pages = std::make_unique<ParameterPages>(surface, def);
        pages->SetChinese(chinese);
        // The window's item change handler: a combo with rules starts a pass.
        surface.onComboChange = [this](const QString& name) {
            if (!name.startsWith(QStringLiteral("cbItem"))) return;
            const int k = name.mid(6).toInt();
            if (k >= 0 && k < ItemRecords && !def.items[static_cast<size_t>(k)].link.isEmpty())
                pages->ApplyLinkedItems(View());
        };
    }

    DeviceView View() { return DeviceView{image, layout, countLayout, family.model, family.hardware}; }

    pagesfuzz::Family family{};
    bool protocolA = true;
    bool countLayout = false;
    bool chinese = false;
    bool hasModeTable = false;
    VERSION def;
    ImageLayout layout;
    std::vector<uint8_t> image = std::vector<uint8_t>(16384, 0);
    MemSurface surface;
    std::unique_ptr<ParameterPages> pages;
};
