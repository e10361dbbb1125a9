/*
 * Sorts a unit into a family from its model and hardware texts and picks where each part of its
 * parameter image lies. Model tests are exact matches, except the Corvelle test, which looks for
 * substrings. The long road rule also checks the hardware text for a prefix or a QX4 marker.
 * FamilyOf and LayoutFor test the rules in a fixed order, so a model that meets several rules
 * takes the first one.
 */
#include "family.h"

namespace {

// Characters from..from+len-1 of text, counted from 1, equal `what`.
bool At(const QByteArray& text, int from, const char* what)
{
    const QByteArray w(what);
    // The size check keeps a short text from matching. For example, from 6 with "SD" needs at
    // least 7 characters and compares the bytes at indices 5 and 6.
    return text.size() >= from - 1 + w.size() && text.mid(from - 1, w.size()) == w;
}

} // namespace

bool HasQx4SdMarker(const QByteArray& hardware)
{
    if (!hardware.startsWith("QX4")) return false;
    // For example, "QX4abSD" matches through At(6, "SD"), and "QX4abcBSD" matches through At(7,
    // "BSD").
    return At(hardware, 6, "SD") || At(hardware, 7, "SD") || At(hardware, 6, "BSD") || At(hardware, 7, "BSD");
}

bool IsAeroUnitModel(const QByteArray& model)
{
    return model == "AERO_UNIT" || model == "AERO_UNIT_PID" || model == "AERO_UNIT_V2" ||
           model == "AERO_UNIT_PID_V2";
}

bool IsLongRoad(const QByteArray& model, const QByteArray& hardware)
{
    return model == "ROAD_ESC" && (hardware.startsWith("DROVANETH_456") || HasQx4SdMarker(hardware));
}

bool IsCorvelle(const QByteArray& model)
{
    return model.contains("Corvelle_HV_V5") || model.contains("Corvelle_V5") ||
           model.contains("Corvelle_HV_V4") || model.contains("Corvelle_V4") || model == "KOLVIR_V5" ||
           model == "S.BUS2 Bridge";
}

ImageFamily FamilyOf(const QByteArray& model, const QByteArray& hardware)
{
    if (model == "AERO_UNIT" || model == "AERO_UNIT_PID") return ImageFamily::AeroUnitFirst;
    if (model == "AERO_UNIT_V2" || model == "AERO_UNIT_PID_V2") return ImageFamily::AeroUnitSecond;
    if (IsLongRoad(model, hardware)) return ImageFamily::RoadEsc;
    if (IsCorvelle(model)) return ImageFamily::Corvelle;
    return ImageFamily::Other;
}

ImageLayout LayoutFor(bool protocolA, bool countLayout, const QByteArray& model, const QByteArray& hardware)
{
    // start, length, values, header, maxima, defaults
    if (protocolA) {
        // Under protocol A the model decides the layout, and countLayout is ignored.
        if (IsAeroUnitModel(model)) return {0, 16, 7, 0, 0, 0};
        if (IsLongRoad(model, hardware)) return {48, 688, 64, 1376, 1424, 16};
        if (IsCorvelle(model)) return {48, 48, 64, 96, 144, 16};
        return {176, 64, 192, 0, 96, 32};
    }
    // countLayout is tested before any model, so when it is set every model gets this layout.
    if (countLayout) return {2048, 700, 2064, 0, 1, 32};
    if (IsAeroUnitModel(model)) return {2048, 16, 2064, 48, 96, 16};
    if (IsLongRoad(model, hardware)) return {2048, 688, 2064, 48, 96, 16};
    return {2048, 48, 2064, 48, 96, 16};
}
