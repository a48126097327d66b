#pragma once
#include <QByteArray>
#include <QString>

// Windows-1251: the 8-bit text of wires, fixed records and library exports.
// Inside the programs text is Unicode.

QString fromWin1251(const QByteArray &bytes);

// Characters that Windows-1251 cannot hold become '?'; *ok tells whether all fitted.
QByteArray toWin1251(const QString &text, bool *ok = nullptr);

bool canEncodeWin1251(const QString &text);
