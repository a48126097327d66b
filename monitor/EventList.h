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
    // Writes the event into TableVistor (over its oldest row when full) and
    // makes it current; false when the row could not be written.
    bool ShowEvent(const gardix::link::TEventData &record);

    // Fills the row's fields that come from the card owner's record (the
    // extra fields); the window sets it once the cards table is open.
    std::function<void(DataSet &)> onCalcOwnerFields;

private:
    void createTableVistor();
    void createTableVistorFilter();
    void TableVistorCalcFields(DataSet &table);
    TVistorFilters m_filters;
};

