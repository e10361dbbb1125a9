/*
 * Maps a navigation entry's Tag to the one tabLayout page it shows, using the connected model and
 * hardware texts and the checked device menu item, and decides whether the help pane is shown
 * beside the page.
 */
#include "pagerules.h"

namespace {

// Models whose page 4 is the rotor speed and gearing page (tabLayout11).
bool IsRotorPageModel(const QByteArray& model)
{
    // Names are tested as substrings, case-sensitively, so any longer model text that contains one
    // of them also gets the rotor page.
    for (const char* name : {"Corvelle_HV_V5", "Corvelle_V5", "Corvelle_HV_V4", "Corvelle_V4", "KOLVIR_V5"})
        if (model.contains(name)) return true;
    return false;
}

} // namespace

int VisiblePage(int tag, const QByteArray& model, const QByteArray& hardware, DeviceKind checked)
{
    switch (tag) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 3;
    // Tag 3 has three outcomes: the rotor page 11 for the listed models, no page when the model
    // text contains the bridge name, and page 4 otherwise.
    case 3:
        if (IsRotorPageModel(model)) return 11;
        return model.contains("S.BUS2 Bridge") ? 0 : 4;
    case 4: return 5;
    case 5: return 6;
    case 6: return 7;
    // Adapter mode wins over the fifth-adapter test, so page 12 is chosen before the check that
    // hides the page.
    case 7:
        if (IsAdapterMode(checked)) return 12;
        return checked == DeviceKind::Travobus5 ? 0 : 8;
    case 8: return 9;
    case 9: return 10;
    case 10: return checked == DeviceKind::Travobus5 && model.contains("TRAVOBUS") ? 13 : 0;
    case 11: return checked == DeviceKind::LcdProgramCard && hardware.contains("QX325") ? 14 : 0;
    default: return 0;
    }
}

bool HelpPaneShown(int tag)
{
    return (tag >= 1 && tag <= 7) || tag == 9 || tag == 11;
}
