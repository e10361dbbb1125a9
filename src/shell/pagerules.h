#pragma once
// Which page a navigation entry shows, and whether the help pane goes with it.

#include "devlink/devicekind.h"

#include <QByteArray>

// The number N of the one page tabLayout<N> (1..14) that a navigation entry
// with this Tag shows, or 0 when none is shown. `model` and `hardware` are the
// connected device's texts (tested case-sensitively for substrings), `checked`
// the checked item of the device menu.
int VisiblePage(int tag, const QByteArray& model, const QByteArray& hardware, DeviceKind checked);

// The help pane beside the page is shown for Tags 1 to 7, 9 and 11.
bool HelpPaneShown(int tag);
