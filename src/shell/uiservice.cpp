/*
 * Keeps the process-wide UiService that every dialog goes through. Ui() returns the installed
 * service, which starts as a static Qt service, and SetUi swaps it. The Qt service maps each call
 * onto QMessageBox, QFileDialog or QDesktopServices and blocks until the user answers.
 */
#include "uiservice.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace {
QtUiService g_qtUi;
UiService* g_ui = &g_qtUi;
}

UiService& Ui() { return *g_ui; }

// Only the pointer is stored, so an installed service must outlive every later Ui() call or be
// replaced first.
void SetUi(UiService* service) { g_ui = service ? service : &g_qtUi; }

void QtUiService::ErrorBox(const QString& text)
{
    // The box has no owner window and is captioned with the application name.
    QMessageBox::critical(nullptr, QApplication::applicationName(), text);
}

void QtUiService::MessageBox(QWidget* owner, const QString& text, const QString& caption, Icon icon)
{
    QMessageBox box(owner);
    box.setWindowTitle(caption);
    box.setText(text);
    switch (icon) {
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Error: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    // Icon::None leaves the box without an icon.
    case Icon::None: break;
    }
    box.exec();
}

UiService::Answer QtUiService::Question(QWidget* owner, const QString& text, const QString& caption)
{
    const auto r = QMessageBox::question(owner, caption, text, QMessageBox::Yes | QMessageBox::No);
    // Any result other than Yes counts as No.
    return r == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

int QtUiService::ExecModal(QDialog* dialog) { return dialog->exec(); }

QString QtUiService::OpenFileName(QWidget* owner, const QString& caption, const QString& fileName,
                                  const QString& filter)
{
    // QFileDialog returns an empty string when the user cancels; the same holds for SaveFileName.
    return QFileDialog::getOpenFileName(owner, caption, fileName, filter);
}

QString QtUiService::SaveFileName(QWidget* owner, const QString& caption, const QString& fileName,
                                  const QString& filter)
{
    return QFileDialog::getSaveFileName(owner, caption, fileName, filter);
}

bool QtUiService::OpenUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }
