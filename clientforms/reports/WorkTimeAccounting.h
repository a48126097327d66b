#pragma once
#include <QDate>
#include <QString>

#include <optional>

class DataSet;

// The planned times of one work day, in milliseconds from the day's start
// (a shift that ends the next day ends past 24 h).
struct TWGDay
{
    qint64 TFrom = 0;
    qint64 TTo = 0;
    qint64 TDinFrom = 0;
    qint64 TDinTo = 0;
};

// The work-time report settings the card file keeps.
struct TWorkTimeSettings
{
    bool ExcludeDinner = true;
    bool FloatHour = false;
    bool DigitalHour = true;
    bool FIOFull = true;
    bool SortByFIO = true;
    bool SortByTabN = false;
    QString Yavka = QStringLiteral("Я");
    QString Vihodhoy = QStringLiteral("В");
    QString Propusk = QStringLiteral("Х");
    QString Progul = QStringLiteral("ПР");
};

// What the report tools ask of the card file's work-time accounting while
// a time sheet or a work-time statement is shown: the computed report
// tables, the report period and settings, and single planned days. The card
// file's main form implements it and registers itself with
// TFRT::SetWorkTimeAccounting.
class TWorkTimeAccounting
{
public:
    virtual ~TWorkTimeAccounting() = default;

    // Computes the work time of a card under a work graph for the days from
    // dFrom to dTo; with onlyWGraph only the work graph's planned times.
    virtual void SelectWorkTime(int pCard, int pWGraph, const QDate &dFrom, const QDate &dTo, bool onlyWGraph) = 0;
    // The planned times of the day the last SelectWorkTime stands on; none
    // when that day has no plan.
    virtual std::optional<TWGDay> WorkGraphDay() const = 0;

    // First and last day of the current time-sheet report's period.
    virtual QDate WTRDFrom() const = 0;
    virtual QDate WTRDTo() const = 0;

    // The card file's client dataset of that name (without regard to case):
    // "TableWTReport", "TableWTRDays", "TableWTRDeclines", "TableWTRWorkTime",
    // "TableWTRFILO" or another; none when there is no such dataset.
    virtual DataSet *ClientDataSet(const QString &name) const = 0;
    // The row filter of TableWTReport (client dataset filter syntax).
    virtual QString WTReportFilter() const = 0;

    virtual TWorkTimeSettings WorkTimeSettings() const = 0;
};
