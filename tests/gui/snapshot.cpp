// Starts the window over the simulated devices, lets it run for a while on
// the real clock and saves a picture of it: a tool for looking at the pages.
//
//   escdesk_snapshot <personality|-> <milliseconds> <out.png> [page-entry [offline-model [editor-item [cn]]]]
//
// page-entry clicks ListBoxItem<n> before the picture; offline-model picks that
// item of the model menu (by its caption) first ("" for none). editor-item
// opens the editor of that curve item and saves a picture of the editor
// instead; cn switches the interface to Chinese first.
//
// ESCDESK_SNAPSHOT_DEVICE names an item of the Device menu (by its object
// name) to choose once the window runs. ESCDESK_SNAPSHOT_CLICK names a
// button of the page that is clicked before the picture: the progress window
// is saved as <out>-during.png while the click runs, and the box shown at
// its end as <out>-box.png (a box left open at the picture: <out>-open.png).

#include "shell/mainwindow.h"
#include "shell/frmprogress.h"
#include "shell/logger.h"
#include "shell/widgets.h"
#include "sim/simcontrol.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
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
    const int editorItem = argc > 6 ? QString::fromLocal8Bit(argv[6]).toInt() : -1;
    const bool chinese = argc > 7 && QLatin1String(argv[7]) == QLatin1String("cn");
    sim::Reset();
    if (personality != QLatin1String("-")) sim::Plug(personality);
    OpenLogFile("logfile.txt");
    TfrmInterface window;
    window.show();
    window.activateWindow();
    window.FormActivate();
    // Chosen once the start-up has run in the event loop, as a user would.
    const QString device = qEnvironmentVariable("ESCDESK_SNAPSHOT_DEVICE");
    if (auto* item = device.isEmpty() ? nullptr : window.findChild<QAction*>(device))
        QTimer::singleShot(300, item, &QAction::trigger);
    QTimer::singleShot(ms, &window, [&] {
        if (!model.isEmpty())
            for (QAction* a : window.Version1->actions())
                if (a->text() == model) a->trigger();
        if (chinese) window.Chinese1->trigger();
        if (entry > 0) window.ListBoxItemClick(window.ListBoxItem[static_cast<size_t>(entry)]);
        if (editorItem >= 0) {
            auto find = [&window](const QString& name) -> QWidget* {
                for (size_t n = 2; n <= 7; ++n)
                    if (QWidget* page = window.tabLayout[n])
                        if (auto* w = page->findChild<QWidget*>(name)) return w;
                return nullptr;
            };
            const QString boxName = QStringLiteral("eItem%1").arg(editorItem);
            // An item that the current settings mode hides is shown in the last mode.
            auto* mode = qobject_cast<QComboBox*>(find(QStringLiteral("cbItem0")));
            if (!find(boxName) && mode && mode->count() > 0) {
                window.clickDetection(mode);
                window.SetComboIndex(mode, mode->count() - 1);
            }
            auto* box = qobject_cast<QLineEdit*>(find(boxName));
            if (!box) {
                QApplication::exit(3);
                return;
            }
            // The editor runs modally: take its picture from inside its loop.
            QTimer::singleShot(500, &window, [&] {
                if (auto* editor = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                    editor->grab().save(out);
                    editor->reject();
                }
            });
            window.itemClick(box);
            QApplication::quit();
            return;
        }
        const QString click = qEnvironmentVariable("ESCDESK_SNAPSHOT_CLICK");
        if (auto* button = click.isEmpty() ? nullptr : window.findChild<QPushButton*>(click)) {
            const QString stem = out.left(out.size() - 4);
            bool during = false;
            QTimer watch;
            watch.setInterval(200);
            QObject::connect(&watch, &QTimer::timeout, [&] {
                if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                    box->grab().save(stem + QStringLiteral("-box.png"));
                    box->accept();
                } else if (!during && window.m_progressForm) {
                    during = true;
                    window.m_progressForm->grab().save(stem + QStringLiteral("-during.png"));
                }
            });
            watch.start();
            button->click();
            watch.stop();
        }
        QTimer::singleShot(300, &window, [&] {
            window.grab().save(out);
            // A box still open would hold the event loop.
            if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                box->grab().save(out.left(out.size() - 4) + QStringLiteral("-open.png"));
                box->reject();
            }
            QApplication::quit();
        });
    });
    return QApplication::exec();
}
