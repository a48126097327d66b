#pragma once
#include "StartUp.h"
// The monitor's event list: the in-memory table TableVistor that the
// journal grid shows (at most 1000 rows, the oldest overwritten), the
// one-row table TableVistorFilter through which an event is tested against
// the operator's filters, and the row colours.
#include "ClientDataSet.h"
#include "SocketRecords.h"
#include "VistorFilters.h"

#include <QColor>

class FBDatabase;
class FBStatement;
class QDate;
class QDateTime;

class TEventList : public QObject
{
    Q_OBJECT
public:
    static constexpr int Capacity = 1000;

    explicit TEventList(QObject *parent = nullptr);

    TClientDataSet TableVistor;
    TClientDataSet TableVistorFilter;

    // The operator's filters; applied to TableVistorFilter.
    void SetFilters(const TVistorFilters &filters);
    const TVistorFilters &Filters() const { return m_filters; }
    // Whether an event passes the operator's filters.
    bool Accepts(const gardix::link::TEventData &record);
    // The same for an event's object and its card owner's group, firm and department.
    bool Accepts(int event, int pObject, int commentType, int pGroup, int pFirm, int pDepartment);
    // Writes the event into TableVistor (over its oldest row when full) and
    // makes it current; false when the row could not be written.
    bool ShowEvent(const gardix::link::TEventData &record);

    // The events of the site's objects journaled in the last seven days up
    // to `today` that pass the operator's filters, newest first until the
    // list is full; they carry no server number (JournalRowID). The list
    // ends on its newest row.
    void LoadRecentJournal(FBDatabase &db, const QDate &today);
    static constexpr int JournalRowID = -2147483647 - 1;
    static constexpr int RecentJournalDays = 7;
    // The journal row that this computer wrote at the moment (an operator's
    // command to an object), as the start list would take it; false when
    // the list does not take it or it could not be written.
    bool ShowJournalEvent(FBDatabase &db, const QDateTime &moment, int pComputer);

    // Fills the row's fields that come from the card owner's record (the
    // extra fields); the window sets it once the cards table is open.
    std::function<void(DataSet &)> onCalcOwnerFields;

private:
    QVariantList journalRowValues(const FBStatement &row);
    // Writes the values (in field order) as a row, over the oldest one when
    // the list is full, and makes it current.
    bool showRow(const QVariantList &values);
    void createTableVistor();
    void createTableVistorFilter();
    void TableVistorCalcFields(DataSet &table);
    TVistorFilters m_filters;
};

