// The handlers of the generated parameter controls: help on focus, the mode
// name's length, user clicks, and the change of an item's value.

#include "shell/mainwindow.h"

#include "params/definition.h"
#include "params/itemkinds.h"
#include "params/pagesurface.h"
#include "params/parampages.h"
#include "shell/uiservice.h"
#include "shell/utils.h"
#include "shell/widgets.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <utility>

void TfrmInterface::WireItemControl(QWidget* control)
{
    control->installEventFilter(this);
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        connect(combo, &QComboBox::activated, this, [this, combo](int) {
            // The user's own choice; indexes the program sets run the handler
            // through SetComboIndex.
            m_userChoice = true;
            itemChange(combo);
            m_userChoice = false;
            // The click is used up, whatever path the change took.
            m_userClicked = false;
        });
        // A list opened by a click and closed without a choice uses the click
        // up too. The choice itself is handled as the list closes, so the
        // flag goes once that has run.
        if (QWidget* popup = combo->view() ? combo->view()->window() : nullptr) popup->installEventFilter(this);
    } else if (auto* bar = qobject_cast<TTrackBar*>(control)) {
        connect(bar, &TTrackBar::valueChangedD, this, [this, bar](double) { itemChange(bar); });
    }
}

void TfrmInterface::WireHelpBoxes()
{
    // The firmware-page, file-library and calculator boxes show their help
    // when they get the focus, like the parameter controls.
    QList<QWidget*> boxes{eController, eHardware, eFirmware, cbFirmware, mCurrentVersion, mAvailableVersion};
    for (size_t n = 1; n <= 19; ++n) boxes << calcTextBox[n];
    for (QWidget* box : boxes) {
        // A caption-and-value box takes no focus of its own otherwise.
        if (qobject_cast<TCompoundBox*>(box)) box->setFocusPolicy(Qt::StrongFocus);
        box->installEventFilter(this);
    }
}

bool TfrmInterface::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::FocusIn:
        if (w && w->property("Tag").isValid()) itemEnterFocus(w);
        break;
    case QEvent::MouseButtonPress:
        // Parameter controls only (items and the mode row); the firmware list is none.
        if ((qobject_cast<QComboBox*>(w) || qobject_cast<TTrackBar*>(w)) && TagOf(w) <= ModeRowTag)
            clickDetection(w);
        // A curve item's table box, once a link rule shows it, opens its editor.
        if (auto* box = qobject_cast<QLineEdit*>(w); box && !box->isHidden() && IsCurveTableBox(box)) {
            itemClick(box);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        // A track bar's click ends with the button: it never switches the settings mode.
        if (qobject_cast<TTrackBar*>(w)) m_userClicked = false;
        break;
    case QEvent::Hide:
        if (w && w->isWindow() && qobject_cast<QComboBox*>(w->parentWidget()))
            QTimer::singleShot(0, this, [this] { m_userClicked = false; });
        break;
    case QEvent::KeyPress:
        if (w && w->objectName() == QLatin1String("eName")) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (itemKeyDown(qobject_cast<QLineEdit*>(w), key)) return true;
        }
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmInterface::itemEnterFocus(QWidget* sender)
{
    int offset = 0;
    int index = 0;
    const bool known = qobject_cast<QComboBox*>(sender) || qobject_cast<QAbstractSpinBox*>(sender) ||
                       qobject_cast<QLineEdit*>(sender) || qobject_cast<TTrackBar*>(sender) ||
                       qobject_cast<TCompoundBox*>(sender);
    if (known) {
        const int parentY = sender->parentWidget() ? sender->parentWidget()->y() : 0;
        offset = parentY + sender->y() - 5;
        index = TagOf(sender);
    }
    Panel2->SetCallout(11, offset);
    Panel2->setGeometry(-7, Panel2->y(), 226, Panel2->height());
    ShowHelp(index);
}

bool TfrmInterface::itemKeyDown(QLineEdit* sender, QKeyEvent* key)
{
    if (!sender || sender->text().size() < 15) return false;
    // Names are kept at most 14 characters; the key that would add more is dropped.
    sender->setText(sender->text().left(14));
    Q_UNUSED(key);
    return true;
}

void TfrmInterface::clickDetection(QWidget*) { m_userClicked = true; }

void TfrmInterface::itemChange(QWidget* sender)
{
    // An item's controls sit side by side in one container. Looking beside
    // the sender keeps the controls of an earlier build, which wait for their
    // deletion until the event loop runs, from being found instead.
    QWidget* container = sender ? sender->parentWidget() : nullptr;
    auto beside = [container](const QString& name) -> QObject* {
        return container ? container->findChild<QObject*>(name, Qt::FindDirectChildrenOnly) : nullptr;
    };
    if (auto* bar = qobject_cast<TTrackBar*>(sender)) {
        if (auto* label = qobject_cast<QLabel*>(beside(QStringLiteral("l") + bar->objectName())))
            label->setText(TrackBarLabel(bar->Value()));
        return;
    }
    auto* combo = qobject_cast<QComboBox*>(sender);
    if (!combo) return;
    // The user's own choice; changes this handler makes in turn (linked items,
    // the brake-force correction) are the program's.
    const bool fromUser = std::exchange(m_userChoice, false);
    const int k = TagOf(combo);
    if (k == 99 || k < 0 || k >= m_definition->itemCount || k >= ItemRecords) return;
    const ITEM& item = m_definition->items[static_cast<size_t>(k)];

    if (!item.link.isEmpty()) ApplyLinkedItems();

    // Brake force 6 and 7 are strong enough to ask before keeping them.
    const bool brakeForce =
        (item.mode == 0 && item.cname == QString::fromUtf8("刹车力度")) || item.ename == QLatin1String("Brake Force");
    if (brakeForce) {
        // Only the user's own choice is questioned, not a value from the device
        // or from a linked item.
        const int index = combo->currentIndex();
        const auto values = ExpandItemValues(IsChinese() ? item.cvalue : item.evalue);
        if (values && index >= 0 && index < values->size()) {
            const QString entry = PlainEntry(values->at(index));
            if (fromUser && (entry == QLatin1String("6") || entry == QLatin1String("7"))) {
                const auto answer = Ui().Question(this, QStringLiteral("Are you sure you want to continue with this operation?"),
                                                  QStringLiteral("Please note that..."));
                if (answer == UiService::Answer::No) SetComboIndex(combo, index - (entry == QLatin1String("6") ? 1 : 2));
            }
        }
        return;
    }

    const QString companion = QStringLiteral("eItem%1").arg(k);
    const bool lastEntry = combo->count() > 0 && combo->currentIndex() == combo->count() - 1;
    switch (ControlOf(item.mode)) {
    case ItemControl::ComboSpin:
        m_userClicked = false;
        if (auto* spin = qobject_cast<QDoubleSpinBox*>(beside(companion))) {
            spin->setEnabled(lastEntry);
            if (lastEntry) spin->setFocus();
        }
        break;
    case ItemControl::ComboCurve:
        m_userClicked = false;
        if (auto* box = qobject_cast<QLineEdit*>(beside(companion))) {
            box->setEnabled(lastEntry);
            if (lastEntry) {
                box->setFocus();
                if (!m_hSending && !m_switching) itemClick(box);
            }
        }
        break;
    default: {
        if (!IsSettingsModeItem(item)) {
            m_userClicked = false;
            break;
        }
        if (!m_userClicked) break;
        m_userClicked = false;
        m_hSending = !m_hSending;
        if (m_layout.m_valuesOffset >= 0 && m_layout.m_valuesOffset < ImageSize)
            m_paramImage[static_cast<size_t>(m_layout.m_valuesOffset)] = static_cast<uint8_t>(combo->currentIndex());
        // The rebuild starts from the image: keep the edits made so far.
        if (!m_paramError) FillComponentToParameter();
        // The page the list sits on; without a device nothing shows a page
        // after the rebuild, so it is shown again.
        TNavEntry* page = nullptr;
        for (size_t n = 2; n <= 7; ++n)
            if (tabLayout[n] && tabLayout[n]->isAncestorOf(combo)) page = ListBoxItem[n];
        const int chosen = combo->currentIndex();
        BuildParameterPages();
        if (!DeviceIdentified()) {
            // Nor is the choice filled in from a device image.
            Surface().SetComboIndex(ComboName(k), chosen);
            if (page && ListBox1->IndexOf(page) >= 0) {
                ListBox1->SetItemIndex(ListBox1->IndexOf(page));
                ListBoxItemClick(page);
            }
        }
        m_hSending = !m_hSending;
        break;
    }
    }
}
