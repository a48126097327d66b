/*
 * Stores a drawn picture as a JPEG in one card of a template database, opens CARDS through a
 * TFTable standing on another card, and asks the photo cache for both cards by record number. The
 * first request must fill the picture, return the file's name and leave the dataset on that card;
 * the second, for a card with no photograph, must return an empty name.
 */
#include "AppState.h"
#include "FTable.h"
#include "FieldCache.h"
#include "TemplateDatabase.h"
#include "TestProgramState.h"

#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A photograph cached through its field: the dataset is moved to the record
// when asked, and the file is keyed by the table number, the record and the
// field's position.
TEST(FieldCache, PhotosOfACardOwnerAreCachedByTableRecordAndField)
{
    TemplateDatabase db;
    QTemporaryDir cache;
    // The temporary folder is declared before the guard, so it outlives the program state that
    // points into it.
    const ProgramStateGuard programState({.cacheFolder = cache.path() + '/'});
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    FBTransaction write(&db.db());
    write.start();
    FBStatement insert(&db.db(), &write);
    insert.setSQL(QStringLiteral("INSERT INTO CARDS (NAME1, PHOTO, DPHOTO) VALUES (?, ?, ?)"));
    insert.setParam(0, QStringLiteral("С фото"));
    insert.setParam(1, BitmapToJPEG(image));
    insert.setParam(2, QDateTime(QDate(2026, 12, 1), QTime(9, 0)));
    insert.execute();
    write.commit();
    db.run({"INSERT INTO CARDS (NAME1) VALUES ('Без фото')"});

    FBTransaction read(&db.db(), FBTransaction::readParams());
    TFTable cards;
    cards.setTag(10);
    cards.setDatabase(&db.db());
    cards.setTransaction(&read);
    cards.setTableName(QStringLiteral("CARDS"));
    cards.setIndexFieldNames(QStringLiteral("ID"));
    cards.open();
    // Ordered by ID, the last card is not card 1, so finding ID 1 afterwards proves the move.
    cards.last();
    Field *photo = cards.fieldByName(QStringLiteral("PHOTO"));
    TPicture picture;
    const QString file = GetPhotoCacheFile(photo, 1, &picture, QDateTime(QDate(2026, 12, 1), QTime(9, 0)), true);
    EXPECT_EQ(picture.image.size(), QSize(20, 10));
    // Tag 10 and record 1 give the "10_1_" prefix, and PHOTO's index among the open fields
    // follows.
    EXPECT_EQ(QFileInfo(file).fileName(),
              QStringLiteral("10_1_%1_0.00.jpg").arg(cards.fields().indexOf(photo)));
    EXPECT_EQ(cards.fieldValue(QStringLiteral("ID")).toInt(), 1) << "moved to the record";
    EXPECT_TRUE(GetPhotoCacheFile(photo, 2, &picture, QDateTime(), true).isEmpty()) << "no photograph";
}
