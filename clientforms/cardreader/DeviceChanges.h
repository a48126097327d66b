#pragma once
// Device-change notices: the kernel makes and removes device nodes (serial
// ports, hidraw devices, input devices) in /dev as devices come and go.
#include <QString>

class QTimer;

// Every node that comes or goes in the device folder, its input folder or
// a folder of a USB bus (re)starts the timer, so that a burst of changes (one device brings
// several nodes) is handled once at its tick; disks and volumes (block
// devices) are left out. The watch lives as long as the timer.
void WatchDeviceChanges(QTimer *refresh, const QString &deviceFolder = QStringLiteral("/dev"));
