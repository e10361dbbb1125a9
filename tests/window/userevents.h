#pragma once
// What a user and the system may send the window while a long handler gives
// it a turn: clicks and keys on the window and its menus, an adapter pulled
// with its removal notice. Sent as real events, as the event loop would
// deliver them in that turn.

#include "devlink/hotplug.h"
#include "shell/mainwindow.h"
#include "shell/widgets.h"
#include "sim/simcontrol.h"

#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

// A click on the firmware page's navigation entry and on DisConnect; a wheel
// over a list of the page on show, a click on it, and keys; the menus opened
// by the mouse and by the keyboard, and a choice in them.
inline void ClickKeysAndMenus(TfrmInterface& w)
{
    QTest::mouseClick(w.ListBoxItem[8], Qt::LeftButton);
    QTest::mouseClick(w.btnConnect, Qt::LeftButton);
    for (size_t n = 2; n <= 7; ++n) {
        auto* combo = w.tabLayout[n] && w.tabLayout[n]->isVisible() ? w.tabLayout[n]->findChild<QComboBox*>() : nullptr;
        if (!combo) continue;
        const QPointF at(combo->width() / 2.0, combo->height() / 2.0);
        QWheelEvent wheel(at, combo->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(combo, &wheel);
        QTest::mouseClick(combo, Qt::LeftButton);
    }
    QTest::keyClick(&w, Qt::Key_Tab);
    QTest::keyClick(&w, Qt::Key_Down);
    QMenuBar* bar = w.menuBar();
    for (QMenu* menu : {w.Version1, w.Device1, w.File1})
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    QTest::keyClick(&w, Qt::Key_F10);
    QTest::keyClick(&w, Qt::Key_Down);
    QTest::keyClick(&w, Qt::Key_Return);
}

// None of ClickKeysAndMenus reached the window, then or afterwards.
inline void ExpectNoClickServed(TfrmInterface& w)
{
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.m_autoConnect);
    EXPECT_TRUE(w.tabLayout[8]->isHidden());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(w.ESCSpeedController1->isChecked());
    EXPECT_FALSE(w.Demo1->isChecked());
}

// The adapter is pulled and its removal noticed.
inline void PullTheAdapter(TfrmInterface& w)
{
    sim::Unplug();
    auto* monitor = w.findChild<HotplugMonitor*>();
    ASSERT_NE(monitor, nullptr);
    emit monitor->deviceRemoved();
}
