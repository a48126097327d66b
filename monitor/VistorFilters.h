#pragma once
// Which objects' events the operator sees: text filters of "(PObject=%d)"
// items per object kind ("PObject>0": all, "PObject=-1": none), and the
// card-owner filters by group and by firm and department.
#include <QString>

#include <functional>

class FBDatabase;

struct TVistorFilters
{
    QString DevFilter, PanelFilter, AZoneFilter, AGroupFilter, GZoneFilter, GGroupFilter;
    // The object groups whose events the operator sees; their panels and
    // devices are in PanelFilter and DevFilter.
    QString OGroupFilter;
    QString CGroupFilter, CFirmFilter;

    // The filter that an event of this class (GetEventClass) is tested
    // against; none for the classes shown without a test.
    const QString *FilterOfClass(int eventClass) const;
    // Whether the event's object passes the filter of its class.
    bool Accepts(int event, int commentType, int pObject) const;
};

// True when the filter holds the item or lets every object through.
bool IsInFilter(const QString &item, const QString &filter);

// A right test: (object or group id, right type) -> granted.
using TRightTest = std::function<bool(int id, int rightType)>;

// The object filters from the events rights of each panel (-200), device
// (-201), object group (-197, whose member panels and devices count as
// allowed), access zone (-203, with the access groups holding it) and guard
// zone (-206, with the guard groups holding it).
void BuildObjectFilters(FBDatabase &db, const TRightTest &isRight, TVistorFilters &filters);
// The card-owner filters (unless SYSTEMS says that every operator sees every
// group, respectively every firm): groups (-45), firms (-46) and departments
// (-47) the operator may not see.
void BuildCardFilters(FBDatabase &db, const TRightTest &isRight, TVistorFilters &filters);
