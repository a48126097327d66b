#pragma once
#include <QString>
#include <QVariant>

// Value conversions shared by every program.

// IPv4 addresses kept as one integer, first octet in the lowest byte:
// 335653056 is 192.168.1.20. IP4ToInt gives 0 for a text that is no address.
QString IntToIP4(int address);
int IP4ToInt(const QString &text);

// Hexadecimal text ("1F", "$1F", "0x1F"; at most 8 digits) to its 32-bit
// value; 0, or the default, when the text is not hexadecimal.
int HexToInt(const QString &text);
int HexToIntDef(const QString &text, int defaultValue);

// The first whole number in a text ("Ev123.db" gives 123, "-5%" gives -5); 0 when none.
int StrToIntEx(const QString &text);

// "T", "Y", "1", "True", "Yes", "Да" in any case are true; anything else false.
bool StrToBool(const QString &text);

// A Russian word agreeing with a count: stem plus the ending for one (21, 31...),
// for two to four (22...), or for the rest (5 to 20, 25...). Mode 1 puts the
// count and a blank in front; mode 2 tells only one from many (the ending for
// one, else the ending for two).
QString GetNumberStrEx(int count, const QString &stem, const QString &one,
                       const QString &few, const QString &many, int mode = 0);

// Millimetres of plans and layouts (at zoom 100 %) to whole screen pixels at
// 96 pixels per inch, and back.
int mmToPixel(double mm);
double PixelTomm(int pixels);

// The low `size` bytes of value in reverse order (2 or 4).
int SwapEx(int value, int size);

// SQL literals of values: numbers as they are, texts quoted with inner
// apostrophes doubled, date-times as quoted timestamps, null as NULL.
QString GetVarText(const QVariant &value);
// A comparison with a value: the operator, a blank and the literal; a text
// compared with a date-time field is read as a date-time first.
QString GetVarRecText(const QVariant &value, const QString &op, bool dateTimeField);
