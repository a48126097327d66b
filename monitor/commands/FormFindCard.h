#pragma once
#include <QDialog>

#include <functional>

class QAction;
class QLabel;
class QTabBar;
class QTableWidget;
class QTreeWidget;
class FBStatement;
class TDM;
class TDMTables;

// "Поиск человека": the card owners filtered by group, firm, department,
// post and extra fields (the card file's filter tree and conditions), the
// person's latest events, and the commands for the person: let him through
// and reset or set his anti-passback state.
class TFormFindCard : public QDialog
{
    Q_OBJECT
public:
    // visibility: the operator's card-group and firm filters; mayCommand:
    // whether the operator may give commands at all.
    // startCard: the person made current first (the monitor's current event's).
    TFormFindCard(TDM &dm, TDMTables &tables, const QString &visibility, bool mayCommand, int startCard = 0,
                  QWidget *parent = nullptr);
    // The placement, the two tabs and the automatic refresh are kept per user.
    ~TFormFindCard() override;

    // The persons grid's columns.
    enum TCardColumn { ColPhoto, ColN, ColName1, ColName2, ColName3, ColGroup, ColFirm, ColDepartment, ColDate, ColTime,
                       ColZone, CardColumns };
    // The events grid's columns; the object's cell carries its icon.
    enum TEventColumn { ColEvDate, ColEvTime, ColEvEvent, ColEvComment, ColEvObject, ColEvKeyName, EventColumns };

    QTreeWidget *TreeViewCards;
    QTabBar *PageControlCards, *PageControlKeyCards;
    QTableWidget *DBGridCards, *DBGridEvents;
    QLabel *LabelEvents;
    QAction *ActionFilterCards, *ActionFilterGroup, *ActionFilterFirm, *ActionFilterDepartment, *ActionFilterPost,
        *ActionFilterFields;
    QAction *ActionLetHimGo, *ActionResetAPB, *ActionSetAPB, *ActionGetEvents, *ActionClose;
    // "Автоматическое обновление": the persons' zones follow the passages.
    QAction *ActionAutoRefresh;

    // The condition the persons are read with (the extra-field part alone in CFieldFilter).
    QString CardsFilter, CFieldFilter;
    // Applies the tree's ticks and the tabs.
    void TreeViewCardsClick();
    void ActionGetEventsExecute();
    // Both anti-passback actions: asks, then writes; false on No.
    bool ActionAPBExecute(bool reset);
    void ActionLetHimGoExecute();
    int CurrentCard() const;
    // Whether the current person is dismissed (his rows are struck out in grey).
    bool isDismissed(int row) const;
    // The monitor's current event: its person, access point and key. The
    // let-through dialog starts on that point only for that person.
    struct TEventPoint
    {
        int pCard = 0, pObject = 0, pKey = 0;
    };
    std::function<TEventPoint()> currentEventPoint;
    // Where the let-through dialog starts: the current event's point and key
    // when that event is the current person's, none otherwise.
    TEventPoint LetThroughPoint() const;

private:
    void applyFilter(bool force);
    void readCards();
    void loadSettings();
    void saveSettings();
    void updateActions();
    void addCardRow(const FBStatement &row);

    TDM &m_dm;
    TDMTables &m_tables;
    QString m_visibility;
    bool m_mayCommand;
    int m_startCard;
};
