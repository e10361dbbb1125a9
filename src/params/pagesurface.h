#pragma once
// The generated parameter controls as the page rules see them: found by name
// ("cbItem5", "eItem5", "leItem5", "lItem5", "cbMode", "eName"). The main
// window implements this over its widgets.

#include <QString>
#include <QStringList>

enum class ControlKind {
    None,       // no control of that name
    Label,
    Combo,      // string combo box
    SpinBox,    // custom-value spin box
    TextBox,    // curve table, statistic, mode name
    TrackBar,
};

class PageSurface {
public:
    virtual ~PageSurface() = default;

    virtual ControlKind Kind(const QString& name) const = 0;
    bool Has(const QString& name, ControlKind kind) const { return Kind(name) == kind; }

    // Any control.
    virtual bool IsEnabled(const QString& name) const = 0;
    virtual void SetEnabled(const QString& name, bool enabled) = 0;
    virtual bool IsVisible(const QString& name) const = 0;
    virtual void SetVisible(const QString& name, bool visible) = 0;
    virtual void SetFocus(const QString& name) = 0;

    // Combo boxes.
    virtual QStringList ComboItems(const QString& name) const = 0;
    virtual void SetComboItems(const QString& name, const QStringList& items) = 0;
    virtual void SetComboItemText(const QString& name, int index, const QString& text) = 0;
    // Drops the entries from `keep` on, all at once; the window processes
    // pending messages first.
    virtual void TruncateComboItems(const QString& name, int keep) = 0;
    virtual int ComboIndex(const QString& name) const = 0;
    // Runs the window's item change handler even when the index stays the
    // same; the fill and the linked-item rules rely on that.
    virtual void SetComboIndex(const QString& name, int index) = 0;

    // Text boxes; for a label, its caption.
    virtual QString Text(const QString& name) const = 0;
    virtual void SetText(const QString& name, const QString& text) = 0;

    // Track bars.
    virtual double TrackMinimum(const QString& name) const = 0;
    virtual double TrackMaximum(const QString& name) const = 0;
    virtual double TrackValue(const QString& name) const = 0;
    // The distance between two positions: values lie on minimum + n x step.
    virtual double TrackStep(const QString& name) const = 0;
    virtual void SetTrackValue(const QString& name, double value) = 0;

    // Spin boxes.
    virtual double SpinMinimum(const QString& name) const = 0;
    virtual double SpinMaximum(const QString& name) const = 0;
    virtual double SpinValue(const QString& name) const = 0;
    // Digits after the decimal separator the box holds (0: whole numbers).
    virtual int SpinDecimals(const QString& name) const = 0;
    virtual void SetSpinRange(const QString& name, double minimum, double maximum) = 0;
    virtual void SetSpinValue(const QString& name, double value) = 0;

    // The information box (message output mode 1).
    virtual void ShowInfo(const QString& text) = 0;
    // A text of lang.ini section "common" under the language's key prefix.
    virtual QString LangText(const QString& key, const QString& def) const = 0;
};

// Names of the generated controls.
inline QString LabelName(int k) { return QStringLiteral("lItem%1").arg(k); }
inline QString ComboName(int k) { return QStringLiteral("cbItem%1").arg(k); }
inline QString EditName(int k) { return QStringLiteral("eItem%1").arg(k); }
inline QString ValueLabelName(int k) { return QStringLiteral("leItem%1").arg(k); }
inline const QString ModeComboName = QStringLiteral("cbMode");
inline const QString ModeNameBox = QStringLiteral("eName");
inline const QString ModeLabelName = QStringLiteral("lMode");
constexpr int ModeRowTag = 99;
