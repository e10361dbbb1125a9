/*
 * Opens the debug log, then makes and shows the main window and runs the message loop, turning an
 * escaping exception into an error box. After the run, or after a failed log opening, the log is
 * flushed and 0 is returned.
 */
#include "programentry.h"

#include "shell/logger.h"
#include "shell/mainwindow.h"
#include "shell/uiservice.h"

#include <QApplication>

#include <exception>

int RunProgram()
{
    bool logOpen = true;
    try {
        OpenLogFile("logfile.txt");
    } catch (const std::exception& e) {
        // No window is made when the log cannot be opened.
        Ui().ErrorBox(QString::fromLocal8Bit(e.what()));
        logOpen = false;
    }
    if (logOpen) {
        try {
            TfrmInterface window;
            window.show();
            window.activateWindow();
            QApplication::exec();
        } catch (const std::exception& e) {
            Ui().ErrorBox(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            // An exception of unknown type gives an error box with empty text.
            Ui().ErrorBox(QString());
        }
    }
    FlushLog();
    return 0;
}
