/*
 * Fixtures for the parameter-page checks. TestDevice holds a 16384-byte device image with the
 * layout that LayoutFor picks from its protocol, count layout, model and hardware, and writes
 * bytes at that layout's offsets. PageRig holds a definition, a MemSurface and a ParameterPages
 * bound to both, and turns the definition into a PagePlan with or without a device. Numbers builds
 * plain numeric value lists.
 */
#pragma once
// A definition, a device image and the controls built from them, as the
// window holds them, for the image mapping and link-rule tests.

#include "memsurface.h"

#include "params/pageplan.h"
#include "params/parampages.h"

#include <vector>

struct TestDevice {
    std::vector<uint8_t> image = std::vector<uint8_t>(16384, 0);
    ImageLayout layout;
    bool protocolA = true;
    bool countLayout = false;
    QByteArray model;
    QByteArray hardware;

    static TestDevice Make(const char* model, const char* hardware, bool protocolA = true, bool countLayout = false)
    {
        TestDevice d;
        d.model = model;
        d.hardware = hardware;
        d.protocolA = protocolA;
        d.countLayout = countLayout;
        // The layout is computed once from these fields, so changing them later leaves the offsets
        // as they were.
        d.layout = LayoutFor(protocolA, countLayout, d.model, d.hardware);
        return d;
    }
    DeviceView View() { return DeviceView{image, layout, countLayout, model, hardware}; }

    // vector::at throws std::out_of_range for an offset outside the image, so a bad offset stops
    // the check.
    uint8_t& At(int offset) { return image.at(static_cast<size_t>(offset)); }
    // The count is one byte, so higher bits of larger counts are lost by the cast.
    void SetCount(int count) { At(layout.m_headerOffset + 1) = static_cast<uint8_t>(count); }
    // Default, current value and maximum of item j.
    void SetItem(int j, int def, int value, int max)
    {
        At(layout.m_defaultsOffset + j) = static_cast<uint8_t>(def);
        At(layout.m_valuesOffset + j) = static_cast<uint8_t>(value);
        At(layout.m_maximaOffset + j) = static_cast<uint8_t>(max);
    }
    void SetWord(int offset, int value)
    {
        // Writes high byte first, matching reads back as first × 256 + second.
        At(offset) = static_cast<uint8_t>(value >> 8);
        At(offset + 1) = static_cast<uint8_t>(value);
    }
};

struct PageRig {
    VERSION def;
    MemSurface surface;
    // Members are built in declaration order, so def and surface exist before pages is given
    // references to them.
    ParameterPages pages{surface, def};

    // One page is set up so that AddItem always has a first page to list items on.
    PageRig() { def.tabCount = 1; }

    // Appends item k (the next index) to page 1.
    ITEM& AddItem(int mode, const QString& values = {}, const QString& min = QStringLiteral("0"))
    {
        const int k = def.itemCount++;
        // maxItems follows the count so every added item is below it; checks that need fewer lower
        // it afterwards.
        def.maxItems = def.itemCount;
        ITEM& it = def.items[static_cast<size_t>(k)];
        it.mode = mode;
        it.evalue = values;
        it.min = min;
        it.max = QStringLiteral("0");
        it.ename = QStringLiteral("Item %1").arg(k + 1);
        it.cname = it.ename;
        QString& group = def.tabs[0].group;
        // The group list grows as "0", then "0,1", then "0,1,2"; checks that need another order or
        // boxes overwrite it.
        group += (group.isEmpty() ? QString() : QStringLiteral(",")) + QString::number(k);
        return it;
    }

    PagePlan Plan(TestDevice* device = nullptr, bool identified = false, bool modeTable = false)
    {
        PlanInputs in;
        in.definition = &def;
        in.deviceIdentified = identified;
        in.hasModeTable = modeTable;
        if (device) {
            // Without a device, the inputs keep their default image and layout.
            in.image = device->image;
            in.layout = device->layout;
        }
        return PlanParameterPages(in);
    }
    // Builds the controls the way the window does; no device values yet.
    void Build() { surface.LoadPlan(Plan()); }

    // Look a control up by item index; std::map::at throws when the control was never created, for
    // example before Build.
    const MemSurface::Control& Combo(int k) { return surface.At(ComboName(k)); }
    const MemSurface::Control& Edit(int k) { return surface.At(EditName(k)); }
};

// "0|1|...|n-1"
inline QString Numbers(int n)
{
    QStringList l;
    for (int i = 0; i < n; ++i) l << QString::number(i);
    return l.join(u'|');
}
