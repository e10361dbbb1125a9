// The non-text steps of ApplyLanguage: menus by feature switch, pictures,
// window title, the offline model list with the calculator start values,
// and the style options.

#include "mainwindow.h"

#include "shell/logger.h"
#include "shell/programfolder.h"
#include "shell/titles.h"
#include "widgets.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

namespace {
const QString kCommon = QStringLiteral("common");
}

void TfrmInterface::ApplyFeatureSwitchesToMenus()
{
    ESCSpeedController1->setVisible(m_featureSwitches[0]);
    LCDProgramCard1->setVisible(m_featureSwitches[1]);
    MotorChecker1->setVisible(m_featureSwitches[2]);
    Version1->menuAction()->setVisible(m_featureSwitches[3]);
    QAction* adapters[] = {TRAVOBUS1, TRAVOBUS2, TRAVOBUS3, TRAVOBUS4, TRAVOBUS5};
    for (int i = 0; i < 5; ++i) adapters[i]->setVisible(m_featureSwitches[4 + static_cast<size_t>(i)]);
}

void TfrmInterface::ApplyPictures()
{
    const IniFile& lang = *LangIni();
    // The icon name is used as written: a relative name is taken from the current directory.
    const QString icon = lang.ReadString(kCommon, QStringLiteral("icon"), QString());
    if (!icon.isEmpty() && QFile::exists(icon)) setWindowIcon(QIcon(icon));

    imgLogo->setGeometry(lang.ReadInteger(kCommon, QStringLiteral("aboutimage_x"), 16),
                         lang.ReadInteger(kCommon, QStringLiteral("aboutimage_y"), 16),
                         lang.ReadInteger(kCommon, QStringLiteral("aboutimage_w"), 589),
                         lang.ReadInteger(kCommon, QStringLiteral("aboutimage_h"), 427));
    const std::pair<const char*, QLabel*> pictures[] = {
        {"aboutimage", imgLogo},
        {"abouticon", ListBoxItem[1]->image()},
        {"firmwareicon", ListBoxItem[8]->image()},
        {"dataicon", ListBoxItem[9]->image()},
        {"calcicon", ListBoxItem[10]->image()},
    };
    for (const auto& [key, control] : pictures)
        LoadImageFile(control, lang.ReadString(kCommon, QString::fromLatin1(key), QString()));
}

void TfrmInterface::ApplyWindowTitle()
{
    setWindowTitle(WindowTitle(IsChinese(), *LangIni(), m_softwareVersion, m_localDatabaseVersion));
}

void TfrmInterface::BuildOfflineModelItems(const QStringList& sections)
{
    const IniFile& lang = *LangIni();
    const OfflineModelList list = BuildOfflineModelList(lang, sections);
    for (const OfflineModelItem& item : list.items) {
        auto* action = new QAction(item.caption, this);
        action->setObjectName(QStringLiteral("VersionItem%1").arg(item.tag));
        action->setStatusTip(item.hint);
        action->setData(item.hint);
        action->setProperty("Tag", item.tag);
        action->setCheckable(true);
        action->setVisible(item.visible);
        m_versionGroup->addAction(action);
        Version1->addAction(action);
        connect(action, &QAction::triggered, this, [this, action] { VersionClick(action); });
        ++m_offlineItemCount;
    }
    for (const QString& section : list.unreadableDemo)
        LOGLINE(QStringLiteral("Section '%1': demo is not a boolean text; the model is not offered offline").arg(section));

    const auto values = CalculatorStartValues(lang);
    for (int n = 1; n <= CalculatorStartValueCount; ++n) {
        const QString& text = values[static_cast<size_t>(n - 1)];
        if (auto* box = qobject_cast<TCompoundBox*>(calcTextBox[static_cast<size_t>(n)]))
            box->value()->setText(text);
        else if (auto* edit = qobject_cast<QLineEdit*>(calcTextBox[static_cast<size_t>(n)]))
            edit->setText(text);
        else if (auto* combo = qobject_cast<QComboBox*>(calcTextBox[static_cast<size_t>(n)]))
            combo->setEditText(text);
    }
}

void TfrmInterface::ApplyStyleOptions()
{
    const IniFile& lang = *LangIni();
    const QString picture = lang.ReadString(kCommon, QStringLiteral("styleimage"), QString());
    if (!picture.isEmpty() && QFile::exists(ProgramFolder() + picture)) {
        ListBox1->SetBackground(QPixmap(ProgramFolder() + picture));
        m_stylePictureSet = true;
    }
    if (lang.ReadBool(kCommon, QStringLiteral("stylecolor"), false)) {
        for (int i = 1; i <= 10; ++i)
            ListBoxItem[static_cast<size_t>(i)]->label()->setStyleSheet(QStringLiteral("color: #FFFFFF;"));
        m_styleLabelsWhite = true;
    }
}
