// Program entry.

#include "shell/programentry.h"
#include "shell/uiservice.h"

#include <QApplication>

#include <exception>

namespace {

// Exceptions must not cross Qt's event loop: an escaped one is shown in the
// error box, as the program entry does for the start.
class EscApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            Ui().ErrorBox(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            Ui().ErrorBox(QString());
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    EscApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("escdesk"));
    return RunProgram();
}
