#pragma once
// Generated lang.ini files: the shipped common section followed by device
// sections of the size real device definitions reach (up to 6 pages and 80
// items, every item with its names, help texts, value lists, limits and
// units in both languages).

#include <QByteArray>
#include <QList>
#include <QString>

struct DeviceSectionSpec {
    QString name;          // section name: model, or model, hardware and firmware
    int pages = 6;
    int items = 80;
    bool modeRow = true;
};

QByteArray DeviceSection(const DeviceSectionSpec& spec);

// The common section of the shipped lang.ini, as the file holds it.
QByteArray ShippedCommonSection();

// The shipped common section and the given device sections.
QByteArray LangIniWith(const QList<DeviceSectionSpec>& sections);
// The whole shipped lang.ini (whose device sections fit the simulated
// controllers) followed by the given device sections.
QByteArray ShippedLangIniWith(const QList<DeviceSectionSpec>& sections);

// `count` full-size device sections named "BENCH_M<n> HW<n>_V2 1.<n>.0".
QList<DeviceSectionSpec> GenericSections(int count);
// Device texts that select the generic section n.
QByteArray GenericModel(int n);
QByteArray GenericHardware(int n);
QByteArray GenericFirmware(int n);
