/*
 * Hashes and checks passwords through libsodium, which both paths start on first use; both encode
 * the typed text as UTF-8, and must keep doing so for hashes to match.
 */
#include "PasswordHash.h"

#include <sodium.h>

#include <stdexcept>

namespace {

void ensureSodium()
{
    // sodium_init gives 1 when the library is already started, so only a negative result is a
    // failure.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium cannot start");
}

} // namespace

QString HashPassword(const QString &password)
{
    ensureSodium();
    const QByteArray bytes = password.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, bytes.constData(), quint64(bytes.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return QString::fromLatin1(hash);
}

bool IsPasswordHash(const QString &stored)
{
    return stored.startsWith(QLatin1String("$argon2"));
}

bool VerifyPassword(const QString &stored, const QString &typed)
{
    if (!IsPasswordHash(stored))
        return stored == typed;
    ensureSodium();
    const QByteArray hash = stored.toLatin1();
    const QByteArray bytes = typed.toUtf8();
    // Salt and cost limits are read from the hash string itself, so hashes made under other limits
    // still verify.
    return crypto_pwhash_str_verify(hash.constData(), bytes.constData(), quint64(bytes.size())) == 0;
}
