/*
 * Builds a small set of Paradox tables in one folder, handing literal columns and rows to
 * WriteParadoxTable, one call per table. The tables refer to each other by the 16-character keys
 * held as constants and by the path number 1, so a key has to stay the same string wherever it is
 * used. An error in creating a table leaves as the writer's std::runtime_error, with the tables
 * finished before it still in the folder.
 */
#pragma once
#include "ParadoxWriter.h"

#include <QDir>

// The portable reader's tables as its own software kept them, for the demo
// site and the tests: operators, guards, readers, two control points, a
// route and three rounds of readings today, registered at noon.
inline void WriteReaderFolder(const QString &folder)
{
    QDir().mkpath(folder);
    const char *const reader = "F1020304A5060708";
    const char *const gate = "5A0000012345AB01";
    const char *const store = "5A0000012345CD01";
    const char *const guard = "770000000A1B2C01";
    const char *const chief = "C3000000000BBB01";
    // Values go by position. The writer steps through a record by column length, so number types
    // need their encoded size: 1 for a logical, 4 for a long, 8 for a timestamp.
    WriteParadoxTable(folder, QStringLiteral("Users"),
                      {{"Name", pxfAlpha, 40}, {"Key", pxfAlpha, 16}, {"IsRegister", pxfLogical, 1},
                       {"IsAdmin", pxfLogical, 1}, {"IsKRs", pxfLogical, 1}, {"IsPrEvs", pxfLogical, 1}},
                      {{QStringLiteral("Начальник охраны"), chief, true, true, false, false},
                       {QStringLiteral("Дежурный"), "C3000000000CCC01", true, false, true, true},
                       {QStringLiteral("Кравцов Олег Петрович"), guard, false, false, false, false},
                       {QStringLiteral("Лаптев Семен"), "770000000A1B3D01", false, false, false, false}});
    WriteParadoxTable(folder, QStringLiteral("Keys"),
                      {{"Name", pxfAlpha, 30}, {"Key", pxfAlpha, 16}, {"IsKR", pxfLogical, 1},
                       {"IsPrBook", pxfLogical, 1}},
                      {{QStringLiteral("Обходчик 1"), reader, true, false},
                       {QStringLiteral("Точка 1 ворота"), gate, false, false},
                       {QStringLiteral("Точка 2 склад"), store, false, false}});
    WriteParadoxTable(folder, QStringLiteral("Pathes"), {{"ID", pxfLong, 4}, {"Name", pxfAlpha, 30}},
                      {{1, QStringLiteral("Ночной обход")}});
    WriteParadoxTable(folder, QStringLiteral("PPathes"), {{"PathID", pxfLong, 4}, {"ID", pxfLong, 4}, {"Key", pxfAlpha, 16}},
                      {{1, 1, gate}, {1, 2, store}});
    // Taken once, so that a run across midnight cannot spread the rows over two days.
    const QDate today = QDate::currentDate();
    const QDateTime registered(today, QTime(12, 0, 20));
    QList<QVariantList> readings;
    for (int round = 0; round < 3; ++round) {
        // Rounds 0, 1 and 2 reach the gate at 01:05, 04:05 and 07:05, and the store 15 minutes
        // later.
        readings << QVariantList{QDateTime(today, QTime(1 + 3 * round, 5)), registered, gate};
        readings << QVariantList{QDateTime(today, QTime(1 + 3 * round, 20)), registered, store};
    }
    WriteParadoxTable(folder, QStringLiteral("KRREvs"),
                      {{"Date", pxfTimestamp, 8}, {"DateReg", pxfTimestamp, 8}, {"Key", pxfAlpha, 16}}, readings);
    WriteParadoxTable(folder, QStringLiteral("KREvents"),
                      {{"DateReg", pxfTimestamp, 8}, {"IDKR", pxfAlpha, 16}, {"KeyReg", pxfAlpha, 16},
                       {"KeyGuard", pxfAlpha, 16}},
                      {{registered, reader, chief, guard}});
}
