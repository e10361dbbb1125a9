/*
 * Decides which of the navigation entries 1 to 12 are shown, from the device kind, the demo or
 * connected state, the definition's tab count and the model and hardware texts, then turns that
 * into the ordered visible list. DecideAfterFill separately picks, once a fill ends, whether
 * writing is enabled, which row is selected and which entry's page is shown.
 */
#include "navigation.h"

NavigationShown NavigationEntries(const NavigationInputs& in)
{
    NavigationShown shown{};
    const bool esc = in.device == DeviceKind::EscSpeedController;
    const bool live = in.demo || in.connected;
    const QByteArray& model = in.model;

    shown[1] = true;
    // Entries 2 to 7 follow the definition's tabs: entry 2+i appears only for a live speed
    // controller with more than i tabs, so tabCount 3 shows entries 2, 3 and 4.
    for (int i = 0; i < 6; ++i) shown[static_cast<size_t>(2 + i)] = esc && in.tabCount > i && live;

    // Entry 8 shows for any model without the box text; with it, only for the listed kinds, and
    // for Travobus1 and adapter mode only when the model also lacks the card text.
    if (!model.contains("Velto Esc Box")) {
        shown[8] = true;
    } else {
        const bool noCard = !model.contains("TUNECARD");
        shown[8] = in.device == DeviceKind::MotorChecker || in.device == DeviceKind::Receiver ||
                   in.device == DeviceKind::LcdProgramCard ||
                   (in.device == DeviceKind::Travobus1 && (model.contains("TRAVOBUS") || model.contains("QUILBOX")) &&
                    noCard) ||
                   (IsAdapterMode(in.device) && noCard);
    }
    shown[9] = in.device == DeviceKind::MotorChecker;
    // Exact equality, unlike the contains tests around it: a model that merely contains AERO_ESC
    // does not show entry 10.
    shown[10] = esc && live && (model == "AERO_ESC" || model == "AERO_ESC_HV");
    shown[11] = in.device == DeviceKind::Travobus5 && !model.isEmpty() && !model.contains("TUNECARD") &&
                !model.contains("Velto Esc Box");
    shown[12] = in.device == DeviceKind::LcdProgramCard && !model.isEmpty() && in.hardware.contains("QX325");
    return shown;
}

QList<int> VisibleNavigationEntries(const NavigationInputs& in)
{
    const NavigationShown shown = NavigationEntries(in);
    QList<int> out;
    for (int n = 1; n <= 12; ++n)
        if (shown[static_cast<size_t>(n)]) out << n;
    return out;
}

AfterFill DecideAfterFill(bool paramError, DeviceKind device, int readAttempts, const QByteArray& model,
                          const QByteArray& hardware)
{
    AfterFill r;
    if (paramError) return r;   // back to About, write refused
    r.enableWrite = true;
    r.selectRow = 1;
    static const char* const withPages[] = {"AERO_ESC",    "Corvelle_V3",   "Corvelle_V4",    "Corvelle_HV_V4",
                                            "KOLVIR_V5",   "S.BUS2 Bridge", "Corvelle_V5",    "Corvelle_HV_V5",
                                            "MARINE_ESC",  "MOTOR_PROBE",   "ROAD_ESC"};
    bool known = false;
    // Substring test, so any model text containing one of the listed names counts as known.
    for (const char* m : withPages) known = known || model.contains(m);
    // Every other case falls back to entry 11 for Travobus5 and 8 for the rest, including a speed
    // controller read on attempt 3 or with hardware "0".
    if (device == DeviceKind::EscSpeedController && readAttempts != 3 && hardware != "0" && known)
        r.showEntry = 2;
    else
        r.showEntry = device == DeviceKind::Travobus5 ? 11 : 8;
    return r;
}
