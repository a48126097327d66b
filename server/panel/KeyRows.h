#pragma once
// The KEYS rows the Server registers on its own: keys read out of a type-30
// panel and keys touched to a portable reader.
#include <QSet>
#include <QString>
#include <QVariant>

class FBDatabase;

struct TNewKey
{
    int K = 0; // the stored number (bit 31 flipped)
    QString Name;
    int KType = 0;
    QVariant Use{}; // null: none
};

// Appends the row with an ID from the generator and returns the ID; the
// caller announces KEYS as changed. Raises the database's errors.
int AppendKey(FBDatabase &db, const TNewKey &key);

// The stored numbers from low to high (as signed K) that KEYS holds, in one
// query. Raises the database's errors.
QSet<int> KnownKeyNumbers(FBDatabase &db, int low, int high);
