#pragma once
// Looks, their pictures, plans and placed objects written straight into a
// private copy of the template database, for the plan store, the plan view
// and the plan editor.
#include "FBStatement.h"
#include "FBTransaction.h"
#include "TemplateDatabase.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace PlanFixture {

// A picture of a plain colour with a black mark in its top-left quarter (so
// that a stretched or misplaced picture shows), saved in the format given.
inline QByteArray picture(QSize size, QColor colour, const char *format)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QPainter(&image).fillRect(0, 0, size.width() / 4, size.height() / 4, Qt::black);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

inline void insert(TemplateDatabase &db, const QString &sql, const QVariantList &values)
{
    FBTransaction write(&db.db());
    write.start();
    FBStatement statement(&db.db(), &write);
    statement.setSQL(sql);
    for (int i = 0; i < values.size(); ++i)
        statement.setParam(i, values.at(i));
    statement.execute();
    write.commit();
}

inline void addLook(TemplateDatabase &db, int id, const QString &name, int kind)
{
    insert(db, QStringLiteral("INSERT INTO OBJECTS (ID, NAME, OTYPE) VALUES (?, ?, ?)"), {id, name, kind});
}

inline void addPicture(TemplateDatabase &db, int look, int index, int id, const QByteArray &bytes)
{
    insert(db, QStringLiteral("INSERT INTO OIMAGES (POBJECT, ITYPE, ID, IMAGE, DIMAGE) VALUES (?, ?, ?, ?, '2026-01-01')"),
           {look, index, id, bytes.isNull() ? QVariant() : QVariant(bytes)});
}

// A plan whose background stands at (0, 0) in its own size.
inline void addPlan(TemplateDatabase &db, int id, const QString &name, const QByteArray &background)
{
    insert(db, QStringLiteral("INSERT INTO PLANS (ID, N, NAME, X, Y, W, H, IMAGE, DIMAGE) VALUES (?, ?, ?, 0, 0, 0, 0, ?, "
                              "'2026-01-01')"),
           {id, id, name, background.isNull() ? QVariant() : QVariant(background)});
}

// A placed object; a null width or height is the picture's own size.
struct TPlaced
{
    int plan, id, bound, kind, look;
    double x, y;
    QVariant w, h;
    QByteArray lookRecord;
};
inline void addObject(TemplateDatabase &db, const TPlaced &o)
{
    insert(db, QStringLiteral("INSERT INTO POBJECTS (PPLAN, ID, POBJECT, OBJECTTYPE, POBJECTTYPE, X, Y, W, H, IMAGE, DIMAGE) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '2026-01-01')"),
           {o.plan, o.id, o.bound, o.kind, o.look, o.x, o.y, o.w, o.h,
            o.lookRecord.isNull() ? QVariant() : QVariant(o.lookRecord)});
}

// The blob of the first row the query gives; null for a null blob or no row.
inline QByteArray blobOf(TemplateDatabase &db, const QString &sql)
{
    FBTransaction read(&db.db(), FBTransaction::readParams());
    read.start();
    FBStatement statement(&db.db(), &read);
    statement.setSQL(sql);
    statement.execute();
    QByteArray bytes;
    if (statement.fetch() && !statement.isNull(0))
        bytes = statement.asBlob(0);
    read.commit();
    return bytes;
}

} // namespace PlanFixture
