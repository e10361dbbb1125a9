// The firmware page: database choice, the version list, the device texts and
// the indicators that follow from them; the local version file.

#include "shell/mainwindow.h"

#include "params/definition.h"
#include "shell/logger.h"
#include "shell/programfolder.h"
#include "shell/utils.h"
#include "shell/widgets.h"
#include "upgrade/devicedatabase.h"
#include "upgrade/sidefiles.h"
#include "upgrade/versionfile.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

void LogAll(const QStringList& lines)
{
    for (const QString& line : lines) LOGLINE(line);
}

} // namespace

void TfrmInterface::GetXMLDBVersion()
{
    // The version goes into m_localDatabaseVersion, which FindDeviceDatabase shows in its label,
    // so this should run before it. A failure is only logged.
    const QString error = ::GetXMLDBVersion(ProgramFolder(), &m_localDatabaseVersion);
    if (!error.isEmpty()) LOGLINE(error);
}

bool TfrmInterface::IsDoubleHardware() { return ::IsDoubleHardware(ProgramFolder(), m_escInfo.hardware); }

void TfrmInterface::FindDeviceDatabase()
{
    // The callback pumps window messages while the search runs, so the window keeps responding.
    // Errors are logged even when a database is then found.
    const DatabaseChoice choice = ::FindDeviceDatabase(ProgramFolder(), m_escInfo.model, [this] { PumpMessages(); });
    LogAll(choice.errors);
    // If no search took place, the version label is left alone. If a search ran but found nothing,
    // the label is cleared and m_databasePath keeps whatever it held before.
    if (!choice.searched) return;
    lVersion->clear();
    if (!choice.found) return;
    m_databasePath = choice.databasePath;
    // The label appears only when the chosen database has a version table.
    if (choice.hasVersionTable)
        lVersion->setText(DatabaseVersionLabel(LangText(QStringLiteral("Version"), QString()),
                                               m_localDatabaseVersion, IsChinese()));
}

void TfrmInterface::SearchFirmwareList()
{
    // Beta marks are cleared first, so an early return does not leave a previous device's betas
    // behind.
    m_betaVersions.clear();
    // A QX325 card shows its own file-library version and card files before the database search.
    // The update button needs both an available version and at least one card file.
    if (m_cardInfo.hardware.contains("QX325")) {
        mCurrentVersion->setText(QString::fromLocal8Bit(m_cardInfo.fileLibraryVersion));
        ListCardFiles();
        btnUpdateFile->setEnabled(!mAvailableVersion->text().isEmpty() && !m_cardFiles.isEmpty());
    }
    PumpMessages();
    // The search reads m_databasePath, so FindDeviceDatabase must have chosen a database first.
    const FirmwareList list = ::SearchFirmwareList(m_databasePath, m_escInfo, [this] { PumpMessages(); });
    LogAll(list.errors);

    const DeviceKind device = CheckedDevice();
    const bool adapter = IsAdapterMode(device);
    const QString model = QString::fromLocal8Bit(m_escInfo.model);
    const QString hardware = QString::fromLocal8Bit(m_escInfo.hardware);
    // This is the navigation entry just past the device's parameter tabs. With 3 tabs it is index
    // 4.
    const int pageEntry = m_definition->tabCount + 1;
    QLineEdit* controllerBox = adapter ? tbController : eController;
    QLineEdit* hardwareBox = adapter ? tbHardware : eHardware;
    QLineEdit* firmwareBox = adapter ? tbFirmware : eFirmware;
    QComboBox* versionList = adapter ? scbFirmware : cbFirmware;

    auto showPage = [this, pageEntry](TNavEntry* entry) {
        ListBox1->SetItemIndex(pageEntry);
        ListBoxItemClick(entry);
    };

    // When the database cannot be opened, nothing on the page changes and the version list keeps
    // its old entries.
    if (list.status == FirmwareListStatus::OpenFailed) {
        return;
    }
    // The device texts: the program card shows its own names; other units
    // show the controller name from the display-name table.
    auto setDeviceTexts = [&] {
        // A TUNECARD with QX325 hardware is named "VELTO ESC BOX PRO". A TUNECARD reporting
        // "QXPCardV1.0" shows its hardware as "QX310 V1.0". Any other card shows LCDProgramCard1's
        // caption and its raw hardware text.
        if (device == DeviceKind::LcdProgramCard) {
            const bool tunecard = model == QLatin1String("TUNECARD");
            eController->setText(tunecard && hardware.contains(QLatin1String("QX325"))
                                     ? QStringLiteral("VELTO ESC BOX PRO")
                                     : LCDProgramCard1->text());
            eHardware->setText(tunecard && hardware == QLatin1String("QXPCardV1.0") ? QStringLiteral("QX310 V1.0")
                                                                                     : hardware);
        } else {
            controllerBox->setText(MapDeviceName(ProgramFolder(), hardware, model));
            hardwareBox->setText(hardware);
        }
    };

    // When the query fails, the version list is not touched. The texts are written only when
    // model, hardware and firmware were all read.
    if (list.status == FirmwareListStatus::QueryFailed) {
        if (!m_escInfo.model.isEmpty() && !m_escInfo.hardware.isEmpty() && !m_escInfo.firmware.isEmpty()) {
            setDeviceTexts();
            firmwareBox->setText(list.firmwareBoxText);
        }
        return;
    }

    versionList->clear();
    versionList->addItems(list.versions);
    m_betaVersions = list.betaVersions;

    // Program cards and adapters go to entry 8 and Travobus5 to entry 11, without device texts.
    // MotorChecker and Travobus1 get their texts, then entry 8. Other devices stay on the current
    // page.
    if (device == DeviceKind::LcdProgramCard || adapter) {
        setDeviceTexts();
        showPage(ListBoxItem[8]);
    } else if (device == DeviceKind::Travobus5) {
        showPage(ListBoxItem[11]);
    } else {
        setDeviceTexts();
        if (device == DeviceKind::MotorChecker || device == DeviceKind::Travobus1) showPage(ListBoxItem[8]);
    }
    firmwareBox->setText(list.firmwareBoxText);

    // Circle1 lights for a usable database row, and ProgramFirmware refuses to run while it is
    // dark. Circle2 also needs the parameters to have been read.
    Circle1->SetFill(QLatin1String(list.usableRow ? kLitColour : kDarkColour));
    Circle2->SetFill(QLatin1String(list.usableRow && m_paramsRead ? kLitColour : kDarkColour));
    // The first version is selected, or nothing (-1) when the list is empty.
    versionList->setCurrentIndex(versionList->count() > 0 ? 0 : -1);
    controllerBox->setEnabled(list.usableRow);
    hardwareBox->setEnabled(list.usableRow);
    firmwareBox->setEnabled(list.usableRow);
    versionList->setEnabled(versionList->count() > 0);
    // Update and Default need the parameters read and at least one settings tab.
    const bool settingsReady = m_paramsRead && m_definition->tabCount > 0;
    btnUpdate->setEnabled(settingsReady);
    btnDefault->setEnabled(settingsReady);
    // An adapter upgrade stays disabled for TRAVOBUS models even when versions are listed.
    if (adapter)
        btnUpgrade2->setEnabled(scbFirmware->count() > 0 && !model.contains(QLatin1String("TRAVOBUS")));
    else
        btnUpgrade->setEnabled(cbFirmware->count() > 0);

}
