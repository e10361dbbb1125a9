#pragma once
// The simulator's stand-in for the udev monitor: each monitor is a pipe
// whose read end the program watches; a plug or pull of the simulator
// writes one byte into it and queues the notice's action, which
// udev_monitor_receive_device hands out in order. The libudev functions
// are in simudev.cpp, an object library of their own, so that only the
// programs bound to the simulator get them.

#include <deque>
#include <string>

struct udev {
    int refs = 1;
};

struct udev_monitor {
    int refs = 1;
    int readFd = -1;
    int writeFd = -1;
    bool receiving = false;
    std::string subsystem;             // the filter; empty: every subsystem
    std::deque<std::string> actions;   // notices written and not yet received
};

struct udev_device {
    std::string action;
};
