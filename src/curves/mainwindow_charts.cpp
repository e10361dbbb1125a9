// The key-point chart editors of the curve items with advanced curves.

#include "shell/mainwindow.h"

#include "params/definition.h"

bool TfrmInterface::OpenCurve256Editor(int, const ITEM&, QByteArray&, std::array<uint8_t, 256>&) { return false; }

bool TfrmInterface::OpenCurve64Editor(int, const ITEM&, QByteArray&, std::array<uint8_t, 256>&) { return false; }
