#pragma once
#include <QByteArray>
#include <QtGlobal>

// The arithmetic of the desk card reader: what a reader reports turned into
// the key number of a key format, the barcode scanner's text line, and the
// manual registration of a range of card numbers.

// Key formats the reader window offers (key types of the system).
enum TReaderKeyFormat { fmtRawWiegand = -1, fmtWiegand26 = 1, fmtDecimal = 2, fmtDecimal24 = 5, fmtBarcode = 6 };

// The key number of a code read in a format. The raw format -1 takes the 26
// Wiegand bits above the reader's three status bits and answers format 1.
quint32 ConvertKey(quint32 code, int &format);

// A barcode scanner's pass: more than 8 bytes, the text up to the first zero
// byte, its first CR LF removed, read as a 32-bit integer (blanks and a sign
// allowed, "$" or "0x" for hexadecimal). 0 for anything else; none for a
// pass too short to count.
bool BarcodeCode(const QByteArray &bytes, quint32 &code);

// The site code a stored key (KEYS.K, bit 31 flipped) carries in the manual
// format; -1 for formats without one.
int SiteCodeOfKey(quint32 stored, int format);

// A range of card numbers for manual registration: valid when 0 <= from <=
// to and the site code fits one byte.
bool IsValidKeyRange(qint64 from, qint64 to, qint64 site);
// The key of one card number of the range: site code in the high word, the
// number's low 16 bits below it; the 26-bit format makes the Wiegand frame.
quint32 RangeKey(int site, qint64 number, int format);
