#pragma once
// The shipped device sections against the simulated devices: what a device
// holds (its items, mode row, custom values and curve tables, taken from the
// simulator's own description), and checks that the pages show exactly that.

#include "windowfixture.h"

#include "sim/simimage.h"
#include "sim/simpersonality.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <vector>

class QComboBox;
struct VERSION;

// What one simulated controller holds, as the pages should show it.
struct DeviceState {
    QString personality;
    const sim::UnitSpec* unit = nullptr;
    bool protocolB = false;
    sim::ImageSpec spec;                  // items, mode byte and name, custom values
    std::map<int, QByteArray> tables;     // curve item index -> its table (long families)
};

// The statistic texts each personality's pages show, by item index.
std::map<int, QString> StatisticTexts(const QString& personality);

class SectionsFixture : public WindowFixture {
protected:
    // Shipped side files, with the language of lang.ini set (0 English, 1 Chinese).
    void UseShippedFilesIn(int lang);
    // Changes the side folder's lang.ini text.
    void EditLangIni(const std::function<void(QByteArray&)>& edit);
    // Plugs and connects; false when the set-up did not end with the image read.
    bool Connect(const QString& personality);
    // Clears the connection and ticks until the device is read again.
    bool Reconnect();

    const VERSION& Definition();
    bool Chinese();
    // The device as the simulator describes it now (current values), or its
    // factory settings (values at their defaults, mode 0).
    DeviceState Current(const QString& personality);
    DeviceState Factory(const QString& personality);
    // The image the simulated device must hold for `state`, built by the
    // simulator's own image builder; changed curve tables are put where the
    // original ones lie in `before`.
    QByteArray ExpectedImage(const DeviceState& state, const QByteArray& before);

    // Every item of every page shows what `state` holds; the factory
    // defaults carry "(*)"; items hidden in the device's settings mode have
    // no controls. Returns the number of items checked.
    int ExpectPagesShow(const DeviceState& state);
    // The navigation list shows the definition's pages, titled as defined.
    void ExpectNavigationShowsPages();

    // A control of the current pages. Controls of an earlier build wait for
    // their deletion until the event loop runs, so the window's own search
    // could find them.
    template <class T>
    T* Control(const QString& name)
    {
        for (size_t n = 2; n <= 7; ++n)
            if (QWidget* page = Window().tabLayout[n])
                if (T* c = page->findChild<T*>(name)) return c;
        return nullptr;
    }

    // A click opens the list, a click on an entry chooses it (real mouse events).
    void ChooseInList(QComboBox* combo, int index);
    // Shows the window, makes it active and shows the page that holds the
    // control, so that focus and clicks reach it as they reach a user's.
    void ShowPageOf(QWidget* control);

    // Item indices of all pages, in page order.
    std::vector<int> PageItems();
    bool Hidden(const DeviceState& state, int k) const;
    bool LongFamily(const DeviceState& state) const;
    QComboBox* Combo(int k);
};
