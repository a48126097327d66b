// Accounts of the database server: added, changed and deleted through the
// security service of a real Firebird server, and given or denied the use of
// the system's tables. Runs where the test environment names a server
// (GARDIX_TEST_SERVER and its credentials); skipped elsewhere.
#include "CommonErrors.h"
#include "DBUserAccounts.h"
#include "DynSQL.h"
#include "EFBError.h"
#include "EmbeddedFirebird.h"
#include "ExceptionInfo.h"
#include "FBStatement.h"
#include "TemplateDatabase.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace {

// Bundles the text fields of an account for ChangeDBUser. What the caller leaves out stays empty,
// so a deletion passes a name alone, and the user and group numbers are not set here.
TDBUserAccount account(const QString &name, const QString &password = {}, const QString &firstName = {},
                       const QString &lastName = {})
{
    TDBUserAccount a;
    a.name = name;
    a.password = password;
    a.firstName = firstName;
    a.lastName = lastName;
    return a;
}

class DBUserAccounts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, but GoogleTest still calls TearDown,
        // which therefore can't assume that the database was attached.
        if (qEnvironmentVariableIsEmpty("GARDIX_TEST_SERVER"))
            GTEST_SKIP() << "no Firebird server named in GARDIX_TEST_SERVER";
        PrepareEmbeddedFirebird();
        // The same parameters serve both the attachment of db and the account changes, and
        // canReadCards copies them to log in to this very database as somebody else.
        params = TemplateDatabase::serverCopyOfTemplate(QStringLiteral("accounts"));
        db.attach(params);
        // A name of its own per run: the server's accounts outlive the test.
        name = QStringLiteral("GX_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(10).toUpper());
    }
    void TearDown() override
    {
        // A test may have created either name, or have deleted its account already. The catch sits
        // inside the loop so that a refusal for one name does not keep the other from being
        // deleted.
        for (const QString &user : {name, quotedName()}) {
            try {
                ChangeDBUser(params, TDBUserChange::Delete, account(user));
            } catch (const EFBError &) {
            }
        }
        // Dropping the database does not remove the accounts, which belong to the server; that is
        // why they are deleted separately above.
        if (db.isConnected())
            db.drop();
    }
    // The plain name followed by a double quote and Q, for example GX_0123456789"Q. Because it
    // begins with the plain name, a search by that prefix finds both accounts.
    QString quotedName() const { return name + QStringLiteral("\"Q"); }

    // The server's accounts as the data module lists them.
    QString accountLines()
    {
        // Builds one "Name=..." line per account, the form that ParseDBUsers takes, with no other
        // keys on the line.
        QStringList lines;
        RunOneOff(&db, QStringLiteral("SELECT TRIM(SEC$USER_NAME) FROM SEC$USERS"), {},
                  [&](FBStatement &s) { lines << QStringLiteral("Name=") + s.asString(0); });
        return lines.join('\n');
    }

    // Returns one "name|first|last" string per matching row, so a single comparison checks the
    // number of accounts and their contents together. An unknown name gives an empty list. The
    // name is compared exactly, in upper case as the fixture made it.
    QStringList accountsNamed(const QString &user)
    {
        QStringList found;
        RunOneOff(&db,
                  QStringLiteral("SELECT TRIM(SEC$USER_NAME), TRIM(SEC$FIRST_NAME), TRIM(SEC$LAST_NAME) FROM SEC$USERS "
                                 "WHERE SEC$USER_NAME = ?"),
                  {user}, [&](FBStatement &s) { found << s.asString(0) + '|' + s.asString(1) + '|' + s.asString(2); });
        return found;
    }

    // Whether the account itself can read the card owners.
    bool canReadCards(const QString &user, const QString &password)
    {
        // Only the user and password differ from the fixture's own connection, so a different
        // answer comes from the account's privileges and not from another database.
        FBConnectParams own = params;
        own.user = user;
        own.password = password;
        FBDatabase as;
        // The login stays outside the try block: a wrong password or a missing account raises an
        // error in the test and is not mistaken for a denied table.
        as.attach(own);
        try {
            // Counting the rows needs the SELECT privilege on CARDS, while an empty table still
            // answers, so the result does not depend on the data.
            RunOneOff(&as, QStringLiteral("SELECT COUNT(*) FROM CARDS"));
            return true;
        } catch (const EFBError &) {
            return false;
        }
    }

    FBConnectParams params;
    FBDatabase db;
    QString name;
};

TEST_F(DBUserAccounts, AddedChangedAndDeletedOnTheServer)
{
    ChangeDBUser(params, TDBUserChange::Add, account(name, QStringLiteral("first1"), QStringLiteral("Иван"), QStringLiteral("Петров")));
    EXPECT_EQ(accountsNamed(name), QStringList{name + QStringLiteral("|Иван|Петров")});

    // The changed first name must replace the old one in the same row; the expected list has one
    // entry, so a second row would fail too.
    ChangeDBUser(params, TDBUserChange::Modify, account(name, QStringLiteral("second2"), QStringLiteral("Пётр"), QStringLiteral("Петров")));
    EXPECT_EQ(accountsNamed(name), QStringList{name + QStringLiteral("|Пётр|Петров")});

    EXPECT_THROW(ChangeDBUser(params, TDBUserChange::Add, account(name, QStringLiteral("third3"))), EFBError)
        << "a second account of the same name";
    EXPECT_TRUE(DBUserExists(ParseDBUsers(accountLines()), name.toLower())) << "names compare as the server keeps them";

    // The name is enough to delete the account; the password and the personal names are left
    // empty.
    ChangeDBUser(params, TDBUserChange::Delete, account(name));
    EXPECT_TRUE(accountsNamed(name).isEmpty());
}

TEST_F(DBUserAccounts, GrantLetsTheAccountReadCardsAndRevokeStopsIt)
{
    ChangeDBUser(params, TDBUserChange::Add, account(name, QStringLiteral("pw")));
    // A false answer here also shows that the new account could log in, since a failed login would
    // have thrown from canReadCards.
    EXPECT_FALSE(canReadCards(name, QStringLiteral("pw"))) << "a new account reads nothing";
    GrantDBUser(db, name);
    // The check reads over a new connection of its own, so it passes only when the grant made
    // through db has been committed.
    EXPECT_TRUE(canReadCards(name, QStringLiteral("pw")));
    RevokeDBUser(db, name);
    EXPECT_FALSE(canReadCards(name, QStringLiteral("pw")));
}

// A double quote in a name stays inside the quoted identifier: the grant
// reaches exactly that account and nobody else.
TEST_F(DBUserAccounts, ANameWithADoubleQuoteIsGrantedAsItIs)
{
    const QString odd = quotedName();
    ChangeDBUser(params, TDBUserChange::Add, account(odd, QStringLiteral("pw")));
    ASSERT_EQ(accountsNamed(odd).size(), 1);
    GrantDBUser(db, odd);
    EXPECT_TRUE(canReadCards(odd, QStringLiteral("pw")));
    // Counts the distinct grantees whose name starts with the plain name. If the quote had ended
    // the identifier early and the plain name had received a grant as well, the count would be 2.
    int grantees = 0;
    RunOneOff(&db, QStringLiteral("SELECT COUNT(DISTINCT RDB$USER) FROM RDB$USER_PRIVILEGES WHERE RDB$USER STARTING WITH ?"),
              {name}, [&](FBStatement &s) { grantees = s.asInt(0); });
    EXPECT_EQ(grantees, 1);
    RevokeDBUser(db, odd);
    EXPECT_FALSE(canReadCards(odd, QStringLiteral("pw")));
}

TEST(ParseDBUsers, ReadsTheDataModulesLines)
{
    // In the second line the quotes enclose the key together with its value, "LastName=Ли Ан",
    // because the value contains a space. The line break at the end must not yield a third, empty
    // account.
    const QList<TDBUserAccount> accounts =
        ParseDBUsers(QStringLiteral("Name=SYSDBA,FirstName=,MiddleName=,LastName=,UserID=0,GroupID=0\n"
                                    "Name=KASSA,FirstName=Анна,MiddleName=,\"LastName=Ли Ан\",UserID=7,GroupID=2\n"));
    ASSERT_EQ(accounts.size(), 2);
    EXPECT_EQ(accounts[1].name, QStringLiteral("KASSA"));
    EXPECT_EQ(accounts[1].firstName, QStringLiteral("Анна"));
    EXPECT_EQ(accounts[1].lastName, QStringLiteral("Ли Ан"));
    EXPECT_EQ(accounts[1].userId, 7);
    EXPECT_EQ(accounts[1].groupId, 2);
}

} // namespace
