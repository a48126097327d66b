#pragma once
// The card file's record hooks on the data module's tables: defaults of new
// keys, key names from their numbers, order numbers and ids of extra fields
// and their values from generators, and the database's refusals of keys and
// issues turned into messages.
#include <QString>

class TDMTables;

// Installs the hooks ahead of the shared handlers the tables already have.
void InstallCardHooks(TDMTables &tables);

// The text of a stored key number (bit 31 flipped) in a key format.
QString StoredKeyText(int k, int keyType);
