#pragma once
// What the database manager's tests share.
#include "CommonRights.h"
#include "DynSQL.h"
#include "FBStatement.h"
#include "FBTransaction.h"
#include "PasswordHash.h"
#include "SqlScript.h"
#include "TemplateDatabase.h"

#include <QFile>

// An operator of the test database: a right type with the named rights of
// the fixed list and a user of it whose password is stored as the login
// stores it (a salted hash).
inline void AddOperator(TemplateDatabase &db, int id, const QString &name, const QString &password,
                        const QStringList &rights)
{
    // A program's own right is "partly" granted, as the rights tree writes a
    // program with only some of its operations ticked: granted in full it
    // would grant every operation of the program.
    QString rightsText = QStringLiteral(" ");
    for (const QString &right : rights)
        rightsText += QStringLiteral("%1/0/%2 ").arg(GetRightIDByName(4, right)).arg(right == "RIGHT_BASMAR" ? 3 : 2);
    FBTransaction transaction(&db.db());
    transaction.start();
    FBStatement insert(&db.db(), &transaction);
    insert.setSQL(QStringLiteral("INSERT INTO RTYPES (ID, NAME, RIGHTS) VALUES (:ID, :NAME, :RIGHTS)"));
    insert.setParam(QStringLiteral("ID"), id);
    insert.setParam(QStringLiteral("NAME"), name);
    insert.setParam(QStringLiteral("RIGHTS"), rightsText);
    insert.execute();
    insert.setSQL(QStringLiteral("INSERT INTO USERS (ID, NAME, PASSWRD, PRIGHTTYPE) VALUES (:ID, :NAME, :PASSWRD, :ID)"));
    insert.setParam(QStringLiteral("ID"), id);
    insert.setParam(QStringLiteral("NAME"), name);
    insert.setParam(QStringLiteral("PASSWRD"), HashPassword(password));
    insert.execute();
    transaction.commit();
}

// Turns the database into the oldest shape that the upgrade knows
// (fixtures/oldest-shape.sql); false when the fixture cannot be read.
inline bool MakeOldestShape(TemplateDatabase &db)
{
    QFile file(QStringLiteral(FIXTURES_DIR "/oldest-shape.sql"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    db.run(SplitSqlScript(QString::fromUtf8(file.readAll())));
    return true;
}

// The owners of that surname in the database, read through an attachment of
// its own: a restore may have replaced the file under an older one.
inline int OwnersNamed(const TemplateDatabase &db, const QString &name)
{
    FBDatabase fresh;
    fresh.attach(db.params());
    int count = 0;
    RunOneOff(&fresh, QStringLiteral("SELECT COUNT(*) FROM CARDS WHERE NAME1 = ?"), {name},
              [&count](FBStatement &s) { count = s.asInt(0); });
    return count;
}

// A table of 200 rows whose texts can be found in the database file.
inline void AddMarkedRows(TemplateDatabase &db)
{
    db.run({"CREATE TABLE NOTES (ID INTEGER, TEXT VARCHAR(200))"});
    QStringList rows;
    for (int i = 0; i < 200; ++i)
        rows << QStringLiteral("INSERT INTO NOTES VALUES (%1, 'ZQXMARK-%1-ZQXMARK')").arg(i);
    db.run(rows);
}

// How a database file is damaged: bytes written at an offset from the start
// of the data page that holds a marked row's text, or from the text itself.
struct TPageDamage
{
    const char *name;
    bool fromPageStart;
    int offset;
    QByteArray bytes;
};

// Damages the detached file of a database with marked rows; false when the
// row or its data page is not where the damage expects it.
inline bool DamageMarkedRows(const QString &path, const TPageDamage &damage)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray content = file.readAll();
    const qsizetype at = content.indexOf("ZQXMARK-50-ZQXMARK");
    constexpr int pageSize = 8192;
    const qint64 page = at / pageSize * pageSize;
    const qint64 from = (damage.fromPageStart ? page : at) + damage.offset;
    if (at <= 0 || content.at(page) != char(5) || from < page || from + damage.bytes.size() > page + pageSize)
        return false;
    file.seek(from);
    return file.write(damage.bytes) == damage.bytes.size();
}
