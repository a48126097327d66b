#pragma once
#include <QDialog>

#include <functional>

class QAction;
class QLabel;
class QTabBar;
class QTableWidget;
class QTreeWidget;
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
    TFormFindCard(TDM &dm, TDMTables &tables, const QString &visibility, bool mayCommand, QWidget *parent = nullptr);
    // The placement, the two tabs and the automatic refresh are kept per user.
    ~TFormFindCard() override;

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
    // The access point and key the let-through dialog starts on (the monitor's current event).
    std::function<std::pair<int, int>()> currentEventPoint;

private:
    void applyFilter(bool force);
    void readCards();
    void loadSettings();
    void saveSettings();
    void updateActions();

    TDM &m_dm;
    TDMTables &m_tables;
    QString m_visibility;
    bool m_mayCommand;
};
