#pragma once
// The page controls as plain data: a second implementation of PageSurface
// for the tests, filled from a page plan the way the window fills its widgets.

#include "params/pageplan.h"
#include "params/pagesurface.h"

#include "printers.h"

#include <functional>
#include <map>

class MemSurface : public PageSurface {
public:
    struct Control {
        ControlKind kind = ControlKind::None;
        QStringList items;
        int index = -1;
        bool enabled = true;
        bool visible = true;
        QString text;
        double value = 0;
        double minimum = 0;
        double maximum = 0;
        double step = 0;   // track bars: positions lie on minimum + n x step
        int decimals = 1;  // spin boxes: digits after the separator
    };

    Control& Add(const QString& name, ControlKind kind);
    Control& AddCombo(const QString& name, const QStringList& items, int index = 0);
    Control& At(const QString& name) { return m_controls.at(name); }
    const Control& At(const QString& name) const { return m_controls.at(name); }
    // Creates every control of the plan; the selections are set without
    // running the change handler.
    void LoadPlan(const PagePlan& plan);
    void Clear() { m_controls.clear(); }

    ControlKind Kind(const QString& name) const override;
    bool IsEnabled(const QString& name) const override { return At(name).enabled; }
    void SetEnabled(const QString& name, bool enabled) override { At(name).enabled = enabled; }
    bool IsVisible(const QString& name) const override { return At(name).visible; }
    void SetVisible(const QString& name, bool visible) override { At(name).visible = visible; }
    void SetFocus(const QString& name) override { focused = name; }

    QStringList ComboItems(const QString& name) const override { return At(name).items; }
    void SetComboItems(const QString& name, const QStringList& items) override;
    void SetComboItemText(const QString& name, int index, const QString& text) override;
    void TruncateComboItems(const QString& name, int keep) override;
    int ComboIndex(const QString& name) const override { return At(name).index; }
    void SetComboIndex(const QString& name, int index) override;

    QString Text(const QString& name) const override { return At(name).text; }
    void SetText(const QString& name, const QString& text) override { At(name).text = text; }

    double TrackMinimum(const QString& name) const override { return At(name).minimum; }
    double TrackMaximum(const QString& name) const override { return At(name).maximum; }
    double TrackValue(const QString& name) const override { return At(name).value; }
    double TrackStep(const QString& name) const override { return At(name).step > 0 ? At(name).step : 1; }
    void SetTrackValue(const QString& name, double value) override;

    double SpinMinimum(const QString& name) const override { return At(name).minimum; }
    double SpinMaximum(const QString& name) const override { return At(name).maximum; }
    double SpinValue(const QString& name) const override { return At(name).value; }
    int SpinDecimals(const QString& name) const override { return At(name).decimals; }
    void SetSpinRange(const QString& name, double minimum, double maximum) override;
    void SetSpinValue(const QString& name, double value) override;

    void ShowInfo(const QString& text) override { infoTexts << text; }
    QString LangText(const QString& key, const QString& def) const override;

    // Runs for every index set through the surface, like the window's item change handler.
    std::function<void(const QString&)> onComboChange;
    QStringList changes;   // names of the combos whose handler ran, in order
    int truncations = 0;
    QStringList infoTexts;
    QString focused;
    std::map<QString, QString> langTexts;

private:
    std::map<QString, Control> m_controls;
};
