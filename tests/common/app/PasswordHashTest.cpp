/*
 * Checks that a stored password verifies in both of its forms: as a salted hash, where two hashes
 * of one password differ, and as plain text when the value is not recognised as a hash. Letter
 * case counts in both.
 */
#include "PasswordHash.h"

#include <gtest/gtest.h>

TEST(PasswordHash, SaltedHashesVerifyOnlyTheirPassword)
{
    const QString first = HashPassword(QStringLiteral("Пароль-1"));
    const QString second = HashPassword(QStringLiteral("Пароль-1"));
    EXPECT_TRUE(IsPasswordHash(first));
    EXPECT_NE(first, second) << "salted";
    EXPECT_FALSE(first.contains(QStringLiteral("Пароль")));
    EXPECT_TRUE(VerifyPassword(first, QStringLiteral("Пароль-1")));
    EXPECT_FALSE(VerifyPassword(first, QStringLiteral("пароль-1")));
    EXPECT_LE(first.size(), 128) << "fits USERS.PASSWRD";
}

TEST(PasswordHash, OlderRowsCompareThePasswordItself)
{
    EXPECT_FALSE(IsPasswordHash(QStringLiteral("secret")));
    EXPECT_TRUE(VerifyPassword(QStringLiteral("secret"), QStringLiteral("secret")));
    EXPECT_FALSE(VerifyPassword(QStringLiteral("secret"), QStringLiteral("Secret")));
}
