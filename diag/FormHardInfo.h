#pragma once
// The diagnostics window: the equipment tree of the host's controller (or
// of a group's controllers) on the left, a page per kind of node on the
// right: packet statistics, durations, or the portable reader's panel.
// Everything it knows of the site comes through the host's callback.
#include "DiagAsk.h"
#include "GXTypes.h"
#include "HardStatistics.h"

#include <QMainWindow>

#include <functional>
#include <map>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QStackedWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TChartView;
class TDiagDialogs;
class TReaderPanel;

class TFormHardInfo : public QMainWindow
{
    Q_OBJECT
public:
    // Pages of the node kinds, in the page control's order.
    enum Page { TabSheetNull, TabSheetHard, TabSheetController, TabSheetControllerKR, TabSheetPanel,
                TabSheetSocket, TabSheetTimeOut };
    static constexpr int ReaderType = 7;

    TFormHardInfo(const QString &rKey, const QString &title, const TDiagAsk &ask, QWidget *parent = nullptr);
    ~TFormHardInfo() override;

    void UpdateDiag(int controller, int controllerType);
    void AddHardInfo(int da, int nOk, int nErr, const QString &devName);
    void AddTimeOutInfo(int kind, int timeOut);
    void SetStatus(const QString &text);

    // The tree rebuilt: from the host's data, by a search on the line
    // (fromHard), with the statistics cleared or kept.
    void Refresh(bool fromHard, bool clearStatistics);

    int CurController() const { return m_curController; }
    int CurControllerType() const { return m_curControllerType; }
    const TDIP &CurBaudRate() const { return m_curBaudRate; }
    THardStatistics &Statistics() { return m_statistics; }
    QTreeWidget *Tree() const { return m_tree; }
    TReaderPanel *ReaderPanel() const { return m_reader; }
    QStackedWidget *Pages() const { return m_pages; }
    QString StatusText() const;
    QAction *Action(const QString &name) const;
    QMenu *ServiceMenu() const { return m_serviceMenu; }
    // Replaces the dialogs (tests answer them from a script).
    void SetDialogs(std::unique_ptr<TDiagDialogs> dialogs);
    TDiagDialogs &Dialogs() { return *m_dialogs; }

    // The tree's nodes: the number they carry and their icon.
    static int NodeNumber(const QTreeWidgetItem *item);
    static int NodeIcon(const QTreeWidgetItem *item);
    QTreeWidgetItem *FindNode(int number) const;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildActions();
    void buildMenus();
    void buildPages();
    void loadPlacement();
    void savePlacement();
    QAction *action(const QString &name, const QString &caption, const QString &hint = QString());
    QTreeWidgetItem *addNode(QTreeWidgetItem *parent, int number, int icon, Page page, const QString &text);
    void addOtherPanels(QTreeWidgetItem *root);
    void fillGroup(QTreeWidgetItem *root);
    void fillController(QTreeWidgetItem *root, bool fromHard);
    void forEachPanelSlot(const std::function<void(int, intptr_t)> &visit);
    void relabelTree(bool showPage);
    QString relabel(int number);
    void nodeChanged();
    void showControllerPage(int number);
    void showPanelPage(int number);
    void readBaudRate(int line);
    void switchMode();
    void applyStayOnTop();
    void applyAutoHide();
    void runGuarded(const std::function<void()> &action);
    // The selected panel's number and name when a panel action may act on it.
    bool selectedDevice(int &number, QString &name) const;
    bool readerMode() const { return m_curControllerType == ReaderType; }

    void ActionSetAddressExecute();
    void ActionSetSegmentExecute();
    void ActionSetSpeedRS232Execute();
    void ActionSetSpeedRS485Execute();
    void ActionSaveEventsExecute();
    void ActionSaveConfigKeysExecute();

    QString m_curRKey;
    int m_curController = 0;
    int m_curControllerType = 0;
    TDIP m_curBaudRate{};
    TDiagAsk m_ask;
    std::unique_ptr<TDiagDialogs> m_dialogs;
    THardStatistics m_statistics;

    QWidget *m_mainPanel = nullptr;
    QSplitter *m_splitter = nullptr;
    QTreeWidget *m_tree = nullptr;
    QStackedWidget *m_pages = nullptr;
    QToolBar *m_toolBar = nullptr;
    QMenu *m_serviceMenu = nullptr;
    QLabel *m_status = nullptr;
    TReaderPanel *m_reader = nullptr;
    std::map<QString, TChartView *> m_charts;
    std::map<QString, QAction *> m_actions;
    QList<QAction *> m_serviceActions;
    bool m_building = false;
};
