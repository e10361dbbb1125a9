#pragma once
// Which navigation entries the user sees for the checked device kind, and
// which page the fill from the image ends on.

#include "devlink/devicekind.h"

#include <QByteArray>
#include <QList>

#include <array>

struct NavigationInputs {
    DeviceKind device = DeviceKind::None;   // the checked device-menu item
    bool demo = false;                      // Demo1
    bool connected = false;                 // m_connected
    int tabCount = 0;                       // VERSION.tabCount
    QByteArray model;
    QByteArray hardware;
};

// Indexed by entry number (ListBoxItem<n>, n = 1 to 12); element 0 is unused.
// ListBoxItem1 (About) always stays in the visible list.
using NavigationShown = std::array<bool, 13>;
NavigationShown NavigationEntries(const NavigationInputs& in);
// The visible list in order: 1 first, then the shown entries 2 to 12.
QList<int> VisibleNavigationEntries(const NavigationInputs& in);

// The last steps of the fill from the image.
struct AfterFill {
    bool enableWrite = false;   // btnUpdate and btnDefault
    int selectRow = 0;          // row of ListBox1 to select
    int showEntry = 0;          // entry whose page ListBoxItemClick shows; 0 = none
};
AfterFill DecideAfterFill(bool paramError, DeviceKind device, int readAttempts, const QByteArray& model,
                          const QByteArray& hardware);
