#pragma once
#include <QString>

// What the shared libraries (reports, diagnostics) take in place of a
// program's start-up unit. A library runs inside its host's process and
// shares its QApplication, so the host's style and font already apply to the
// library's windows.

// A Windows-1251 copy of the text that stays valid until ten further
// conversions have been made: texts handed to the host live that long.
const char *ToPAnsi(const QString &text);

// A person's name from surname, first name and patronymic: the surname, then
// each further name that is not empty after a blank, whole when full, else
// as its initial and "." ("Иванов И. П.").
QString FormatPersonName(const QString &lName1, const QString &lName2, const QString &lName3, bool full);
