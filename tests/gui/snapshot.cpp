// Starts the window over the simulated devices, lets it run for a while on
// the real clock and saves a picture of it: a tool for looking at the pages.
//
//   escdesk_snapshot <personality|-> <milliseconds> <out.png> [page-entry [offline-model]]
//
// page-entry clicks ListBoxItem<n> before the picture; offline-model picks that
// item of the model menu (by its caption) first.

#include "shell/mainwindow.h"
#include "shell/logger.h"
#include "shell/widgets.h"
#include "sim/simcontrol.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 4) return 2;
    const QString personality = QString::fromLocal8Bit(argv[1]);
    const int ms = QString::fromLocal8Bit(argv[2]).toInt();
    const QString out = QString::fromLocal8Bit(argv[3]);
    const int entry = argc > 4 ? QString::fromLocal8Bit(argv[4]).toInt() : 0;
    const QString model = argc > 5 ? QString::fromLocal8Bit(argv[5]) : QString();
    sim::Reset();
    if (personality != QLatin1String("-")) sim::Plug(personality);
    OpenLogFile("logfile.txt");
    TfrmInterface window;
    window.show();
    window.activateWindow();
    window.FormActivate();
    QTimer::singleShot(ms, &window, [&] {
        if (!model.isEmpty())
            for (QAction* a : window.Version1->actions())
                if (a->text() == model) a->trigger();
        if (entry > 0) window.ListBoxItemClick(window.ListBoxItem[static_cast<size_t>(entry)]);
        QTimer::singleShot(300, &window, [&] {
            window.grab().save(out);
            QApplication::quit();
        });
    });
    return QApplication::exec();
}
