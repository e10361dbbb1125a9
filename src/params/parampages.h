#pragma once
// The rules between the parameter image and the generated page controls:
// value combos with their default markers, enabling, the fill from the image,
// the write-back into the image and the linked-item rules. They work on the
// controls only through a PageSurface, so they run without widgets.

#include "definition.h"
#include "pagesurface.h"

#include "devlink/family.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <span>

// The device side of one operation: the parameter image with its layout and
// the texts and flags that select the family rules. The count layout rewrites
// the layout's settings length and maxima offset.
struct DeviceView {
    std::span<uint8_t> image;
    ImageLayout& layout;
    bool countLayout = false;
    QByteArray model;
    QByteArray hardware;
};

struct WriteBackResult {
    bool ok = true;
    QString error;   // why nothing was written; the settings must not be sent
};

// Whether a settings write of this controller carries the curve tables: only
// the long road and helicopter families hold them in their image.
bool WriteCarriesCurveTables(const QByteArray& model, const QByteArray& hardware);

class ParameterPages {
public:
    ParameterPages(PageSurface& surface, const VERSION& definition) : m_surface(surface), m_definition(definition) {}

    void SetChinese(bool chinese) { m_chinese = chinese; }
    bool Chinese() const { return m_chinese; }

    // ---- value lists, default markers, enabling -------------------------------
    static int FindDefaultMarker(const QStringList& entries);
    void SelectDefaultMarker(const QString& comboName);
    void FillValueCombo(const QString& comboName, int defaultIndex, int currentIndex, int maxIndex, bool enabled);
    void FillUnitValueCombo(const QString& comboName, int defaultValue, int currentValue, int max, bool enabled,
                            const QString& unit);
    void EnableItemControls(bool enabled);

    // ---- image to controls -----------------------------------------------------
    // Clears and sets m_paramError, fills every control, runs the link rules.
    // The window then refuses or enables the write on m_paramError.
    void FillParameterToComponent(DeviceView device);

    // ---- controls to image -----------------------------------------------------
    // Writes only when every control gives a sound value; otherwise the image
    // stays as it was and the result says why.
    WriteBackResult FillComponentToParameter(DeviceView device);

    // ---- linked items ------------------------------------------------------------
    // One pass. Passes started from inside a pass (through the item change
    // handler) nest at most MaxLinkNesting deep, and once the passes of one
    // change (the outermost pass and all it starts) have applied
    // MaxLinkRulesPerChange rules, no further pass starts: rules that set
    // each other's items would otherwise multiply the work with every level.
    // The shipped definitions apply a few dozen rules for one change.
    void ApplyLinkedItems(const DeviceView& device);
    static constexpr int MaxLinkNesting = 4;
    static constexpr int MaxLinkRulesPerChange = 1000;

    // The image is inconsistent with the definition: the write is refused.
    bool m_paramError = false;

private:
    void FillAeroUnit(DeviceView& device, bool secondGeneration);
    void FillLongFamilies(DeviceView& device, ImageFamily family);
    void FillOtherFamilies(DeviceView& device);
    void FillModeRow(DeviceView& device);
    int DeviceItemCount(const DeviceView& device);
    int CurveBase(DeviceView& device, int count);
    void ApplyRules(int k, int count, std::array<bool, ItemRecords>& marks, bool* stopPass);

    PageSurface& m_surface;
    const VERSION& m_definition;
    bool m_chinese = false;
    int m_linkDepth = 0;
    int m_linkRulesApplied = 0;   // by the passes of the current change
};
