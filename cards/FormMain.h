#pragma once
#include "AppLifecycle.h"
#include "CardFilters.h"
#include "CardTrees.h"
#include "CardsRights.h"
#include "ClientMainWindow.h"
#include "RightsCheck.h"
#include "TableToolsHost.h"
#include "DeskReaderLink.h"
#include "DeskReaderActions.h"

#include <QAction>
#include <QMessageBox>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QMenu;
class QStackedWidget;
class QTabBar;
class QTabWidget;
class QToolBar;
class QTreeWidget;
class StatusBarPanels;
class TDBGridEh;
class TDM;
class TDMTables;
class TFCustomDataSet;
class TKeyCommands;
class TMaketDesigner;
class TFormVideo;
class TFormScanify;
class TCardKeyScan;
struct TInfoRow;
class TTT;
class TWorkTimePages;

// The card file's main window: the card owners with their keys, the issued
// cards, the card layouts and the work time, each page chosen by its action
// and offered by the operator's rights; the filter trees beside the owners
// and the issued cards; the key commands and the server's answers to them;
// and the answers to the table tools' questions (FormMainRequests.cpp).
class TFormMain : public MainFormBase, public TableToolsHost
{
    Q_OBJECT
public:
    TFormMain(TDM &dm, QWidget *statusControl);
    ~TFormMain() override;

    // The start after the login: right, caption, rights of pages and
    // actions, the remaining tables, trees, filters and the start page.
    void AfterLogin();

    enum PageIndex { pageCards = 0, pageCardKeys = 1, pageMakets = 2, pageWorkTime = 3 };

    QAction *ActionCards, *ActionCardKeys, *ActionMakets, *ActionWorkTime;
    QAction *ActionPutCard, *ActionGetCard, *ActionEditCard, *ActionPrintMaket;
    QAction *ActionExit, *ActionHelp, *ActionAbout;
    QAction *ActionFilterCards, *ActionFilterGroup, *ActionFilterFirm, *ActionFilterDepartment, *ActionFilterPost,
        *ActionFilterFields;
    QAction *ActionFilterCardKeys, *ActionFilterCardType, *ActionFilterAccessLevel, *ActionFilterAPB,
        *ActionFilterGuardLevel;
    QMenu *ActionMenuItemFile, *ActionMenuItemTable, *ActionMenuItemHelp, *ActionFilterView;
    QToolBar *ActionToolBar, *ActionToolBarTable, *ActionToolBarCards, *ActionToolBarFilter;
    QTabWidget *PageControl;
    QTreeWidget *TreeViewCards, *TreeViewCardKeys;
    QTabBar *PageControlCards, *PageControlKeyCards, *PageControlCardKeys;
    QStackedWidget *OwnerGrids; // DBGridCards, or DBGridCardsKeys on the fourth keys tab
    TDBGridEh *DBGridCards, *DBGridCardsKeys, *DBGridCurKeys, *DBGridCardKeys;
    QLabel *LabelFIO, *DBTextFIO;
    QWidget *PanelDToCardKeys;
    QLineEdit *MaskEditDToCardKeys;
    StatusBarPanels *StatusBar;
    TTT *TT;
    TKeyCommands *Commands;
    TWorkTimePages *WorkTime;
    TCardKeyScan *KeyScan;
    // The desk card reader: its actions and window.
    TDeskReaderActions *DeskReader;
    // The card layout designer of the layouts page.
    TMaketDesigner *MaketDesigner;
    // The web camera window, made on first use and kept; freed again when
    // it finds no video device.
    TFormVideo *WebCamera();
    void FreeWebCamera();
    // Whether the owner editor offers the web camera: not with "WEBCAM_OFF"
    // on the command line nor, for the rest of the run, once no device was
    // found.
    bool WebCameraOffered() const;
    // The passport scanning window, made on first use and kept; freed again
    // when the recognition kit is not usable.
    TFormScanify *Scanner();
    void FreeScanner();
    // Whether the owner editor offers scanning: not with "SCAN_OFF" on the
    // command line nor once the kit was found unusable. Without a scanner a
    // saved picture of a passport can still be opened.
    bool ScannerOffered() const;
    // Where the recognition kit's proxy library lies (the install folder).
    QString ScanKitFolder;
    // The key picker open now, if any (a scan then does not tell that a key is not issued).
    const TKeyPickerLink *KeyPicker = nullptr;

    // The visibility restrictions of the operator and the extra-field part of the owner filter.
    QString CGroupFilter, CFirmFilter, CFieldFilter;

    TDMTables &Tables() const { return *m_tables; }
    TDM &DM() const { return m_dm; }
    QAction *ShownPage() const;
    void ActionPagesExecute(QAction *action);

    // Filters (the trees' clicks, the tabs, the filter actions).
    void TreeViewCardsClick();
    void TreeViewCardKeysClick();
    // Rebuilds of the trees for a refreshed table (none: all).
    void CardTreesAfterRefresh(const DataSet *table);
    // One text column per extra card field in the owner and key grids, at
    // the start (no table) and whenever the extra fields are refreshed.
    void FieldsAfterRefresh(const DataSet *table);
    void CardKeyTreeAfterRefresh(const DataSet *table);
    // Current-row handlers; fromGrid: the row moved in a grid, so the trees follow.
    void DBEditCardIDChange(bool fromGrid);
    void DBEditPKeyChange(bool fromGrid);

    // A key presented at a reader: the key scan (key: the reader's code).
    void ScanKey(qint64 key, int keyType, QString &keyStr, bool doAsk);
    // The operator's right of that name.
    bool isRight(const char *right, bool checkNoRight);
    // The operator's right to one object (an access level -9, guard level -8,
    // layout -13...); objects no right type names count as allowed.
    bool IsObjectRight(int id, int kind);

    // The request dispatcher.
    bool RightsQuestion(const TRights &rights) override;
    bool TitleQuestion(TTitle &title) override;
    bool DeleteRowQuestion(DataSet *dataSource) override;
    bool OpenRowQuestion(DataSet *dataSource) override;
    void MasterQuestion(QAction *action) override;
    bool LookupQuestion(DataSet *lookup) override;
    bool TreeColsQuestion(TTreeCols &question) override;
    bool RefreshQuestion(QAction *action) override;
    // Issue, change and take-back of the current owner's key in the key editor.
    void ActionPutCardExecute();
    void ActionEditCardExecute();
    void ActionGetCardExecute();
    // The current issued key's layout with its owner's data: printed when
    // the sender's tag is not 0, else previewed. No layout is reported.
    void ActionPrintMaketExecute(QObject *sender);
    // The current layout row with the current owner's data (or as designed,
    // without data), under the dimmed window; formKey names the report's
    // settings. False when not shown.
    bool PreviewMaket(const QString &formKey, const QString &title, bool isPrint, bool withData = true);
    // The owner editor (tag 0; 1 from a lookup); its modal result.
    int ShowOwnerEditor(int tag);
    void FormCloseQuery(QObject *sender, bool &canClose) override;
    // The owner delete question: mark fired or valid again, take back the
    // keys when asked. True when the table tools must do nothing more.
    bool OwnerDeleteDialog();
    // How the owner delete question is put (text, check box text or none,
    // the check box's state in and out); none: a message box.
    std::function<QMessageBox::StandardButton(const QString &text, const QString &checkText, bool &checked)>
        askOwnerDelete;

private:
    void createActions();
    void createMenus();
    void createPages();
    QWidget *createOwnersPage();
    QWidget *createCardKeysPage();
    QWidget *gridPage(const QList<TFCustomDataSet *> &tables);
    TDBGridEh *grid(const QString &name, TFCustomDataSet *table);
    void adaptDataModule();
    void setRights();
    QStringList hiddenKeyColumns() const;
    void openTables();
    void applyHostedLook();
    void makeVisibilityFilters();
    void loadTabIndexes();
    void saveTabIndexes();
    void setFilterActions();
    void filterActionTriggered(QAction *action, QAction *master, const QList<QAction *> &subs);
    void PageControlCardKeysChange();
    void ActionHelpExecute();
    void ActionAboutExecute();
    TOwnerTreeTables ownerTreeTables() const;
    QWidget *createWorkTimePage();
    QWidget *createMaketsPage();
    void selectOwnerNodes(QTreeWidget *tree);
    TCardKeyTreeSources cardKeyTreeSources() const;
    void keyReadAtReader(const TInfoRow &row, QString &text);
    void endProgram();

    TDM &m_dm;
    TDMTables *m_tables;
    std::unique_ptr<TFormVideo> m_formVideo;
    std::unique_ptr<TFormScanify> m_formScanify;
    bool m_scannerRefused = false;
    bool m_webCameraRefused = false;
    TRightsCheck m_rights;
    bool m_settingsLoaded = false;
    QString m_lastOverdue; // the overdue moment last applied
    TPageActions m_pages;
    bool m_started = false;    // the start has finished: filters and current-row handlers run
    bool m_rebuilding = false; // a tree is being rebuilt: its check changes are no clicks
};
