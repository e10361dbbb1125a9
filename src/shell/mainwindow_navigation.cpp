// The navigation list, page switching and the offline model choice.

#include "mainwindow.h"

#include "params/definition.h"
#include "shell/pagerules.h"
#include "widgets.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBrowser>

void TfrmInterface::ListBoxItemClick(TNavEntry* sender)
{
    const int tag = TagOf(sender);
    web->move(2000, web->y());
    const int page = VisiblePage(tag, m_escInfo.model, m_escInfo.hardware, CheckedDevice());
    for (int n = 1; n <= 14; ++n) tabLayout[static_cast<size_t>(n)]->setVisible(n == page);
    if (page == 10) CalculateHeadSpeed();

    if (HelpPaneShown(tag)) {
        web->move(800, web->y());
        Panel6->show();
    } else {
        Panel6->hide();
    }
    Panel2->SetCallout(0, 0);
    Panel2->setGeometry(4, Panel2->y(), 215, Panel2->height());
    if (page != 11) {
        ShowHelp(-1);
        return;
    }
    RotorPageEntry();
    ShowHelp(105);
}

void TfrmInterface::VersionClick(QAction* sender)
{
    const int tag = sender ? sender->property("Tag").toInt() : 0;
    if (tag < 3) return;   // the language items are hidden: the language is chosen once, at start

    m_switching = true;
    if (isScan) btnScanClick();
    if (!Chinese1->isChecked() && !English1->isChecked()) Chinese1->setChecked(true);
    ApplyLanguage();

    const QList<QAction*> items = Version1->actions();
    QAction* item = tag - 1 < items.size() ? items[tag - 1] : sender;
    Demo1->setChecked(item->isChecked());
    Circle1->SetAnimation(false);
    Circle2->SetAnimation(false);
    Circle1->SetFill(QLatin1String(kDarkColour));
    Circle2->SetFill(QLatin1String(kDarkColour));
    m_escInfo.model.clear();
    m_escInfo.hardware.clear();
    m_escInfo.firmware.clear();
    m_connected = false;

    LoadDeviceDefinition(item->data().toString());
    BuildParameterPages();

    ListBox1->SetItemIndex(0);
    ListBoxItemClick(ListBoxItem[1]);

    if (TRAVOBUS5->isChecked()) {
        rbChannel[1]->setChecked(true);
        sMessage->clear();
        btnWrite->setEnabled(false);
        cbRed->setChecked(false);
        cbGreen->setChecked(false);
        cbBlue->setChecked(false);
        rbCW->setChecked(true);
    }
    m_switching = false;
}

void TfrmInterface::EndOfflineMode()
{
    if (!Demo1->isChecked()) return;
    Demo1->setChecked(false);
    // No offline model stays marked as the one shown.
    m_versionGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    if (QAction* model = m_versionGroup->checkedAction()) model->setChecked(false);
    m_versionGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    m_escInfo.ClearDeviceTexts();
    LoadDeviceDefinition(QString());
    BuildParameterPages();
    ListBox1->SetItemIndex(0);
    ListBoxItemClick(ListBoxItem[1]);
}

void TfrmInterface::StyleClick() {}
