#pragma once
#include <QString>

// Operators' passwords are stored in USERS.PASSWRD as salted one-way hashes
// (libsodium's Argon2id string, "$argon2id$..."), never as the password.

QString HashPassword(const QString &password);
// Whether a stored value is in the hash form (rows of older editions hold
// the password itself).
bool IsPasswordHash(const QString &stored);
// Checks a typed password against a stored value of either form.
bool VerifyPassword(const QString &stored, const QString &typed);
