// The parameter pages as widgets: built from the page plan, found by name,
// and driven by the page rules through the control surface below.

#include "shell/mainwindow.h"

#include "params/definition.h"
#include "params/navigation.h"
#include "params/pageplan.h"
#include "params/pagesurface.h"
#include "params/parampages.h"
#include "shell/logger.h"
#include "shell/programfolder.h"
#include "shell/widgets.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBrowser>
#include <QThread>

namespace {

// Used when the plan leaves a rectangle's height at zero or below.
constexpr int kDefaultControlHeight = 24;
constexpr int kDefaultLabelHeight = 20;

// Replaces a non-positive height with the default; for example, height 0 with default 24 gives a
// rectangle 24 pixels high.
QRect ToRect(const PlanRect& r, int defaultHeight)
{
    return QRect(r.x, r.y, r.width, r.height > 0 ? r.height : defaultHeight);
}

} // namespace

// ---- the control surface over the widgets -----------------------------------------

class TfrmInterface::WidgetSurface final : public PageSurface {
public:
    // Implements PageSurface by finding controls by object name on the current pages. Each method
    // does nothing, or returns -1, 0, 1, an empty string or an empty list, when no control of the
    // right type has that name.
    explicit WidgetSurface(TfrmInterface& window) : w(window) {}

    // The first matching type wins; a widget of any other type reads as None.
    ControlKind Kind(const QString& name) const override
    {
        QObject* o = Find(name);
        if (!o) return ControlKind::None;
        if (qobject_cast<QComboBox*>(o)) return ControlKind::Combo;
        if (qobject_cast<QDoubleSpinBox*>(o)) return ControlKind::SpinBox;
        if (qobject_cast<QLineEdit*>(o)) return ControlKind::TextBox;
        if (qobject_cast<TTrackBar*>(o)) return ControlKind::TrackBar;
        if (qobject_cast<QLabel*>(o)) return ControlKind::Label;
        return ControlKind::None;
    }
    bool IsEnabled(const QString& name) const override
    {
        // The control's own state: during a set-up the whole window is
        // disabled, which says nothing about the control.
        QWidget* c = Widget(name);
        // WA_ForceDisabled is set only by setEnabled(false) on this widget itself. isEnabled, by
        // contrast, is also false under a disabled ancestor.
        return c && !c->testAttribute(Qt::WA_ForceDisabled);
    }
    void SetEnabled(const QString& name, bool enabled) override
    {
        if (QWidget* c = Widget(name)) c->setEnabled(enabled);
    }
    bool IsVisible(const QString& name) const override
    {
        QWidget* c = Widget(name);
        // isHidden reflects the widget's own flag, so a control on a page not currently shown
        // still counts as visible.
        return c && !c->isHidden();
    }
    void SetVisible(const QString& name, bool visible) override
    {
        if (QWidget* c = Widget(name)) c->setVisible(visible);
    }
    void SetFocus(const QString& name) override
    {
        if (QWidget* c = Widget(name)) c->setFocus();
    }
    QStringList ComboItems(const QString& name) const override
    {
        QStringList items;
        if (auto* c = Combo(name))
            for (int i = 0; i < c->count(); ++i) items << c->itemText(i);
        return items;
    }
    void SetComboItems(const QString& name, const QStringList& items) override
    {
        if (auto* c = Combo(name)) {
            // Signals are blocked, so clearing and refilling the list does not run the change
            // handler for the indexes in between.
            const QSignalBlocker block(c);
            c->clear();
            c->addItems(items);
        }
    }
    void SetComboItemText(const QString& name, int index, const QString& text) override
    {
        if (auto* c = Combo(name); c && index >= 0 && index < c->count()) c->setItemText(index, text);
    }
    void TruncateComboItems(const QString& name, int keep) override
    {
        // Removes the entries from keep onwards with signals blocked: keep 3 on five entries
        // removes rows 3 and 4. A negative keep, or one at or above the count, does nothing.
        w.PumpMessages();
        if (auto* c = Combo(name); c && keep >= 0 && c->count() > keep) {
            const QSignalBlocker block(c);
            c->model()->removeRows(keep, c->count() - keep);
        }
    }
    int ComboIndex(const QString& name) const override
    {
        auto* c = Combo(name);
        return c ? c->currentIndex() : -1;
    }
    void SetComboIndex(const QString& name, int index) override
    {
        // Goes through the window's SetComboIndex, so the item change handler runs even when the
        // index is unchanged.
        if (auto* c = Combo(name)) w.SetComboIndex(c, index);
    }
    QString Text(const QString& name) const override
    {
        // A line edit is tried before a label of the same name; any other type yields an empty
        // string.
        if (auto* e = qobject_cast<QLineEdit*>(Find(name))) return e->text();
        if (auto* l = qobject_cast<QLabel*>(Find(name))) return l->text();
        return QString();
    }
    void SetText(const QString& name, const QString& text) override
    {
        if (auto* e = qobject_cast<QLineEdit*>(Find(name))) e->setText(text);
        else if (auto* l = qobject_cast<QLabel*>(Find(name))) l->setText(text);
    }
    double TrackMinimum(const QString& name) const override
    {
        auto* t = qobject_cast<TTrackBar*>(Find(name));
        // A missing track bar reads as 0 for its minimum, maximum and value, and as 1 for its
        // step.
        return t ? t->Minimum() : 0;
    }
    double TrackMaximum(const QString& name) const override
    {
        auto* t = qobject_cast<TTrackBar*>(Find(name));
        return t ? t->Maximum() : 0;
    }
    double TrackValue(const QString& name) const override
    {
        auto* t = qobject_cast<TTrackBar*>(Find(name));
        return t ? t->Value() : 0;
    }
    double TrackStep(const QString& name) const override
    {
        auto* t = qobject_cast<TTrackBar*>(Find(name));
        return t ? t->Step() : 1;
    }
    void SetTrackValue(const QString& name, double value) override
    {
        if (auto* t = qobject_cast<TTrackBar*>(Find(name))) t->SetValue(value);
    }
    double SpinMinimum(const QString& name) const override
    {
        auto* s = Spin(name);
        return s ? s->minimum() : 0;
    }
    double SpinMaximum(const QString& name) const override
    {
        auto* s = Spin(name);
        return s ? s->maximum() : 0;
    }
    double SpinValue(const QString& name) const override
    {
        auto* s = Spin(name);
        return s ? s->value() : 0;
    }
    int SpinDecimals(const QString& name) const override
    {
        auto* s = Spin(name);
        return s ? s->decimals() : 0;
    }
    void SetSpinRange(const QString& name, double minimum, double maximum) override
    {
        if (auto* s = Spin(name)) s->setRange(minimum, maximum);
    }
    void SetSpinValue(const QString& name, double value) override
    {
        if (auto* s = Spin(name)) s->setValue(value);
    }
    void ShowInfo(const QString& text) override { w.ShowMessageText(text, 1); }
    QString LangText(const QString& key, const QString& def) const override { return w.LangText(key, def); }

private:
    // Generated controls live on the pages; a control of the previous build
    // that waits for deletion is never found.
    QObject* Find(const QString& name) const
    {
        // Only the pages now held in tabLayout 2 to 7 are searched, recursively. Replaced pages
        // that are waiting for deletion are out of reach, and when a name occurs on two pages the
        // lower-numbered page wins.
        for (int n = 2; n <= 7; ++n)
            if (QWidget* page = w.tabLayout[static_cast<size_t>(n)])
                if (QObject* o = page->findChild<QObject*>(name)) return o;
        return nullptr;
    }
    QWidget* Widget(const QString& name) const { return qobject_cast<QWidget*>(Find(name)); }
    QComboBox* Combo(const QString& name) const { return qobject_cast<QComboBox*>(Find(name)); }
    QDoubleSpinBox* Spin(const QString& name) const { return qobject_cast<QDoubleSpinBox*>(Find(name)); }

    TfrmInterface& w;
};

PageSurface& TfrmInterface::Surface()
{
    // Created on first use and kept for the window's life; PageRules hands this same instance to
    // the rules object.
    if (!m_surface) m_surface = std::make_unique<WidgetSurface>(*this);
    return *m_surface;
}


void TfrmInterface::SetComboIndex(QComboBox* combo, int index)
{
    // The item change handler runs for every index the program sets, even an
    // unchanged one; user choices reach it through `activated`.
    {
        // The blocker's scope closes before itemChange runs, so changes the handler makes to this
        // combo emit signals normally.
        const QSignalBlocker block(combo);
        combo->setCurrentIndex(index);
    }
    itemChange(combo);
}

// ---- the page build -------------------------------------------------------------------

void TfrmInterface::BuildParameterPages()
{
    LOGLINE(QString::fromUtf8("开始界面显示计算"));
    ++m_pageBuilds;
    web->move(2000, web->y());
    Panel6->hide();

    // Controls of the previous build go once the event that may have started
    // this build has returned (the settings-mode switch rebuilds from inside
    // the change event of a combo box on these pages).
    for (int n = 2; n <= 7; ++n) {
        // The old page is hidden and loses its object name at once, so nothing finds it by name
        // while it waits for deletion.
        if (QWidget* old = tabLayout[static_cast<size_t>(n)]) {
            old->hide();
            old->setObjectName(QString());
            old->deleteLater();
        }
        auto* page = new QScrollArea(Panel3);
        page->setObjectName(QStringLiteral("tabLayout%1").arg(n));
        page->setGeometry(0, 0, Panel3->width(), Panel3->height());
        page->setFrameShape(QFrame::NoFrame);
        // Not resizable: the content size set at the end of BuildPlannedPage decides the scroll
        // range.
        page->setWidgetResizable(false);
        // Group boxes reach x = 586 of the 594-wide page: the content takes the
        // page's whole width, and a vertical scroll bar of a long page covers
        // their right edge rather than adding a horizontal one.
        page->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("tabContent%1").arg(n));
        content->resize(Panel3->width(), Panel3->height());
        page->setWidget(content);
        page->hide();
        tabLayout[static_cast<size_t>(n)] = page;
    }
    // Slot 8 is not rebuilt; it is only re-parented to Panel3 and hidden along with the new pages.
    tabLayout[8]->setParent(Panel3);
    tabLayout[8]->hide();

    // With a definition error no plan is made, but link rules and navigation entries still run
    // over the empty pages.
    if (!m_definitionError.isEmpty()) {
        LOGLINE(m_definitionError);
        // The pages stay empty: the user is told why.
        if (m_tooLargePages >= 0)
            ShowMessageText(LangText(QStringLiteral("definition_refused"),
                                     QStringLiteral("The device definition \"%1\" lists %2 pages and %3 items, but at "
                                                    "most %4 pages and %5 items are supported. The definition was not "
                                                    "loaded."))
                                .arg(m_tooLargeName)
                                .arg(m_tooLargePages)
                                .arg(m_tooLargeItems)
                                .arg(TabRecords)
                                .arg(ItemRecords),
                            1);
    } else {
        // The spans view the window's buffers without copying them.
        PlanInputs in;
        in.definition = m_definition.get();
        in.chinese = IsChinese();
        in.deviceIdentified = DeviceIdentified();
        in.hasModeTable = m_hasModeTable;
        in.image = std::span<const uint8_t>(m_paramImage.data(), m_paramImage.size());
        in.layout = m_layout;
        in.modeLabel = LangText(QStringLiteral("Mode"), QString());
        in.statistics.infobuf = std::span<const uint8_t>(m_infobuf.data(), m_infobuf.size());
        in.statistics.maxValues = std::span<const uint8_t>(m_maxValues.data(), m_maxValues.size());
        // Statistics read the same image as the page plan.
        in.statistics.image = in.image;
        in.statistics.valuesOffset = m_layout.m_valuesOffset;
        in.statistics.demo = IsDemoMode();
        const PagePlan plan = PlanParameterPages(in);
        for (const QString& line : plan.logLines) LOGLINE(line);
        for (const PlannedPage& page : plan.pages) BuildPlannedPage(page);
    }

    // Runs after every build, even an empty one. Device values are filled in last and only for an
    // identified device; without one, the controls keep the plan's selections.
    ApplyLinkedItems();
    ApplyNavigationEntries();
    if (DeviceIdentified()) FillParameterToComponent();
}

bool TfrmInterface::DeviceIdentified() const
{
    // Any empty model, hardware or firmware string counts as unidentified, even while connected.
    return m_connected && !m_escInfo.model.isEmpty() && !m_escInfo.hardware.isEmpty() &&
           !m_escInfo.firmware.isEmpty();
}

void TfrmInterface::BuildPlannedPage(const PlannedPage& page)
{
    // Plan page 0 maps to slot 2, so plan pages 0 to 5 fill tabLayout 2 to 7. The static_cast
    // relies on the slot holding the QScrollArea made in BuildParameterPages.
    const size_t n = static_cast<size_t>(page.page + 2);
    auto* scroll = static_cast<QScrollArea*>(tabLayout[n]);
    QWidget* content = scroll->widget();
    ListBoxItem[n]->label()->setText(page.title);
    LoadImageFile(ListBoxItem[n]->image(), page.icon);

    std::vector<QWidget*> containers;
    int bottom = 0;
    for (const PlannedGroupBox& g : page.groupBoxes) {
        auto* box = new QGroupBox(content);
        box->setGeometry(ToRect(g.rect, 20));
        box->setStyleSheet(QStringLiteral("QGroupBox { border: 1px solid #b8c7d9; border-radius: 6px; }"));
        containers.push_back(box);
        bottom = std::max(bottom, box->geometry().bottom());
    }
    // A container index outside the group-box list, such as -1, places the control directly on the
    // page content.
    auto containerOf = [&](int index) -> QWidget* {
        return index >= 0 && index < static_cast<int>(containers.size()) ? containers[static_cast<size_t>(index)]
                                                                          : content;
    };
    // A negative tag leaves the label untagged, as for the mode label.
    auto boldLabel = [](QWidget* parent, const QString& name, const QString& text, const PlanRect& r, int tag) {
        auto* l = new QLabel(text, parent);
        l->setObjectName(name);
        l->setGeometry(ToRect(r, kDefaultLabelHeight));
        QFont f = l->font();
        f.setBold(true);
        f.setPixelSize(12);
        l->setFont(f);
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        if (tag >= 0) SetTag(l, tag);
        return l;
    };

    // The mode combo and name box carry tag 99, which itemChange treats as no item, so choosing a
    // mode runs no item logic.
    if (page.modeRow) {
        const PlannedModeRow& m = *page.modeRow;
        QWidget* parent = containerOf(m.container);
        boldLabel(parent, QStringLiteral("lMode"), m.labelText, m.labelRect, -1);
        auto* mode = new QComboBox(parent);
        mode->setObjectName(QStringLiteral("cbMode"));
        mode->setGeometry(ToRect(m.comboRect, kDefaultControlHeight));
        mode->addItems(m.entries);
        mode->setCurrentIndex(m.selected);
        SetTag(mode, 99);
        auto* name = new QLineEdit(parent);
        name->setObjectName(QStringLiteral("eName"));
        name->setGeometry(ToRect(m.nameRect, kDefaultControlHeight));
        SetTag(name, 99);
        WireItemControl(mode);
        WireItemControl(name);
    }

    for (const PlannedItem& item : page.items) {
        QWidget* parent = containerOf(item.container);
        if (!item.labelName.isEmpty()) boldLabel(parent, item.labelName, item.labelText, item.labelRect, item.index);
        if (item.combo) {
            auto* c = new QComboBox(parent);
            c->setObjectName(item.combo->name);
            c->setGeometry(ToRect(item.combo->rect, kDefaultControlHeight));
            c->addItems(item.combo->entries);
            c->setCurrentIndex(item.combo->selected);
            SetTag(c, item.index);
        }
        if (item.spin) {
            const PlannedSpin& s = *item.spin;
            auto* spin = new QDoubleSpinBox(parent);
            spin->setObjectName(s.name);
            spin->setGeometry(ToRect(s.rect, kDefaultControlHeight));
            // Integer items show no decimals, whatever decimal count the plan gives.
            spin->setDecimals(s.integerValues ? 0 : s.decimals);
            spin->setSingleStep(s.increment);
            // The range is set before the value, because setValue clamps to the current range:
            // under the default 0 to 99.99 range, a value of 150 would be cut to 99.99.
            spin->setRange(s.minimum, s.maximum);
            spin->setValue(s.value);
            // A blank separates the number from its suffix.
            if (!s.suffix.isEmpty()) spin->setSuffix(QStringLiteral(" ") + s.suffix);
            QFont f = spin->font();
            // The plan's font size is enlarged by two pixels: a size of 10 gives 12-pixel text.
            f.setPixelSize(s.fontSize + 2);
            spin->setFont(f);
            spin->setEnabled(s.enabled);
            SetTag(spin, item.index);
        }
        if (item.text) {
            const PlannedTextBox& t = *item.text;
            auto* e = new QLineEdit(parent);
            e->setObjectName(t.name);
            e->setGeometry(ToRect(t.rect, kDefaultControlHeight));
            e->setReadOnly(t.readOnly);
            e->setText(t.text);
            e->setVisible(t.visible);
            SetTag(e, item.index);
        }
        if (item.track) {
            const PlannedTrackBar& t = *item.track;
            auto* bar = new TTrackBar(parent);
            bar->setObjectName(t.name);
            bar->setGeometry(ToRect(t.rect, kDefaultControlHeight));
            bar->SetRange(t.minimum, t.maximum, t.frequency);
            bar->SetValue(t.value);
            SetTag(bar, item.index);
            // itemChange updates this label by looking for "l" plus the bar's name among the bar's
            // direct siblings, so the label is created on the same parent.
            auto* value = new QLabel(t.valueLabelText, parent);
            value->setObjectName(t.valueLabelName);
            value->setGeometry(ToRect(t.valueLabelRect, kDefaultControlHeight));
            value->setAlignment(Qt::AlignCenter);
            SetTag(value, item.index);
        }
        // Handlers are bound once the defaults are selected.
        for (const QString& name : {item.combo ? item.combo->name : QString(), item.spin ? item.spin->name : QString(),
                                    item.text ? item.text->name : QString(),
                                    item.track ? item.track->name : QString()})
            if (!name.isEmpty())
                if (auto* c = parent->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly)) WireItemControl(c);
    }
    // Group boxes and controls placed directly on the content are all children here. Controls
    // inside a group box are covered by that box's bottom.
    for (QObject* child : content->children())
        if (auto* cw = qobject_cast<QWidget*>(child)) bottom = std::max(bottom, cw->geometry().bottom());
    // The height is the lowest bottom plus 16, but never less than the view: in a 400-high view, a
    // bottom of 500 gives 516 and a bottom of 300 gives 400.
    content->resize(content->width(), std::max(scroll->height(), bottom + 16));
}

void TfrmInterface::ApplyNavigationEntries()
{
    NavigationInputs in;
    in.device = CheckedDevice();
    in.demo = IsDemoMode();
    in.connected = m_connected;
    in.tabCount = m_definition->tabCount;
    in.model = m_escInfo.model;
    in.hardware = m_escInfo.hardware;
    const NavigationShown shown = NavigationEntries(in);
    // Each entry 2 to 12 is appended to ListBox1 when shown and to ListBox2 otherwise.
    for (size_t n = 2; n <= 12; ++n) (shown[n] ? ListBox1 : ListBox2)->Append(ListBoxItem[n]);
}

// ---- rules over the controls ----------------------------------------------------------

ParameterPages& TfrmInterface::PageRules()
{
    // One instance for the life of the window, so that passes of the link
    // rules started from inside a pass count their nesting.
    if (!m_pageRules) m_pageRules = std::make_unique<ParameterPages>(Surface(), *m_definition);
    // The language is refreshed on every call, since the single instance outlives language
    // changes.
    m_pageRules->SetChinese(IsChinese());
    return *m_pageRules;
}

void TfrmInterface::FillParameterToComponent()
{
    ParameterPages& rules = PageRules();
    rules.FillParameterToComponent(View());
    // The flag is copied into the window, where itemChange and FillComponentToParameter check it.
    m_paramError = rules.m_paramError;
    const AfterFill after =
        DecideAfterFill(m_paramError, CheckedDevice(), m_readAttempts, m_escInfo.model, m_escInfo.hardware);
    if (m_paramError) {
        // On a parameter error, row 0 is selected and the write button disabled; btnDefault is
        // left as it was.
        ListBox1->SetItemIndex(0);
        btnUpdate->setEnabled(false);
        ShowMessageText(LangText(QStringLiteral("please_upgrade_soft"), QStringLiteral("please_upgrade_soft")), 1);
    } else {
        btnUpdate->setEnabled(after.enableWrite);
        btnDefault->setEnabled(after.enableWrite);
        ListBox1->SetItemIndex(after.selectRow);
        // A showEntry of 0 or below keeps the row chosen by selectRow.
        if (after.showEntry > 0) {
            TNavEntry* entry = ListBoxItem[static_cast<size_t>(after.showEntry)];
            ListBoxItemClick(entry);
            // The list highlights the entry whose page shows (the firmware
            // page for a unit without parameter pages), or none.
            ListBox1->SetItemIndex(ListBox1->IndexOf(entry));
        }
    }
}

QString TfrmInterface::FillComponentToParameter()
{
    // On a parameter error, the upgrade message is returned without any control being read.
    if (m_paramError) return LangText(QStringLiteral("please_upgrade_soft"), QStringLiteral("please_upgrade_soft"));
    const WriteBackResult r = PageRules().FillComponentToParameter(View());
    // An empty string means success; otherwise the rules' error text is returned.
    return r.ok ? QString() : r.error;
}

void TfrmInterface::EnableItemControls(bool enabled) { PageRules().EnableItemControls(enabled); }

void TfrmInterface::ApplyLinkedItems() { PageRules().ApplyLinkedItems(View()); }

DeviceView TfrmInterface::View()
{
    // The span refers to m_paramImage itself, so rules that write through the view change the
    // window's image.
    return DeviceView{std::span<uint8_t>(m_paramImage.data(), m_paramImage.size()), m_layout, m_countLayout,
                      m_escInfo.model, m_escInfo.hardware};
}

// ---- the definition ---------------------------------------------------------------------

void TfrmInterface::LoadDeviceDefinition(const QString& section)
{
    // A load may run on a worker thread, but the icons are always loaded on the window's thread.
    const bool onWorker = QThread::currentThread() != thread();
    if (!onWorker) {
        // A load on the window's thread waits for a background load to end.
        while (m_loaderThread && m_loaderThread->isRunning() && !m_definitionReady) PumpMessages();
    }
    const SharedIni lang = LangIni();   // this load's own hold on the file
    const DefinitionLoadResult r =
        ::LoadDeviceDefinition(*lang, *m_definition, m_escInfo, section, m_advancedCurves);
    if (r.setModel) m_escInfo.model = r.model;
    m_definitionError = r.error;
    m_tooLargeName = r.tooLarge ? r.tooLarge->name : QString();
    // -1 pages means no oversize refusal; BuildParameterPages shows the refusal message only for 0
    // or more.
    m_tooLargePages = r.tooLarge ? r.tooLarge->tabs : -1;
    m_tooLargeItems = r.tooLarge ? r.tooLarge->items : 0;
    // The icons are captured by copy into the lambda.
    auto loadIcons = [this, icons = r.icons] {
        // Navigation entries 1, 8, 9 and 10 take icons 0 to 3, in that order.
        const size_t entries[] = {1, 8, 9, 10};
        for (size_t i = 0; i < 4; ++i) LoadImageFile(ListBoxItem[entries[i]]->image(), icons[i]);
    };
    // A BlockingQueuedConnection runs the lambda on the window's thread and makes the worker wait
    // for it. From the window's own thread it would deadlock, so the direct call serves there.
    if (onWorker)
        QMetaObject::invokeMethod(this, loadIcons, Qt::BlockingQueuedConnection);
    else
        loadIcons();
}
