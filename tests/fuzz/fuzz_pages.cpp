// A device definition and a parameter image through the page plan, the
// controls (as plain data), the fill from the image, the linked-item rules
// on a user's change and the write back into the image. The input is laid
// out as fuzzpages.h says, the image bytes last.

#include "fuzzpages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSetUp();
    FuzzInput in(data, size);
    FuzzPages p;
    if (!p.Load(in)) return 0;
    const QByteArray imageBytes = in.Rest();
    std::copy(imageBytes.begin(), imageBytes.begin() + std::min<qsizetype>(imageBytes.size(), 16384), p.image.begin());
    p.Build();

    p.pages->FillParameterToComponent(p.View());
    // The user picks the last entry of the first four combos with rules, then the first.
    for (const int pick : {-1, 0}) {
        int changed = 0;
        for (int k = 0; k < ItemRecords && changed < 4; ++k) {
            const QString name = ComboName(k);
            if (p.def.items[static_cast<size_t>(k)].link.isEmpty() || !p.surface.Has(name, ControlKind::Combo))
                continue;
            const int entries = static_cast<int>(p.surface.ComboItems(name).size());
            p.surface.SetComboIndex(name, pick < 0 ? entries - 1 : 0);
            ++changed;
        }
    }
    p.pages->FillComponentToParameter(p.View());
    return 0;
}
