#pragma once
#include "DeskReaderLink.h"
#include "ReaderSession.h"

#include <QMainWindow>

#include <functional>
#include <map>
#include <memory>

class QAction;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;
class QTreeWidget;
class DataSet;
class FBDatabase;
class MasterDataLink;
class TReadCardThread;
class TReaderDriver;

// What the reader window needs of the program that shows it.
struct TComReaderHost
{
    FBDatabase *database = nullptr;
    // The host's key intake (the main window's ScanKey).
    std::function<void(qint64 key, int keyType, QString &keyStr, bool doAsk)> scanKey;
    // Writes this workstation's scan-reader announcement.
    std::function<void()> announceScanReader;
    // Whether the operator may claim a controller reader as his scan reader.
    std::function<bool()> mayClaimScanReader;
    // The host's mirrors of Start and Stop (enabled state only); may be null.
    QAction *hostStart = nullptr, *hostStop = nullptr;
    // The key list whose current key the manual page shows (configurator).
    DataSet *keys = nullptr;
    // Where the vendor reader libraries are; the program's folder when empty.
    QString driverFolder;
    // The program's command line, for USBREADER_OFF and HIDREADER_OFF.
    QStringList arguments;
    // Where the device nodes are (hidraw readers, serial ports); /dev when empty.
    QString deviceFolder;
};

// The desk card reader window: reads keys at a reader on this computer (a
// vendor driver on a COM port or USB, a HID device, a barcode scanner on a
// serial port), or through a controller reader announced as this
// workstation's scan reader, or registers a range of card numbers, and hands
// every key to the host's key intake.
class TFormComReader : public QMainWindow, public TDeskReaderLink
{
    Q_OBJECT
public:
    enum Mode { ModeCards = 0, ModeConfig = 1 };
    enum Page { pageSysReader = 0, pageExtReader = 1, pageManualKey = 2 };

    TFormComReader(TComReaderHost host, Mode mode, QWidget *parent = nullptr);
    ~TFormComReader() override;

    bool IsScan(int readerId) const override;
    std::optional<int> ScanKeyType() const override;
    // The reader picked as scan reader while the system page is chosen; 0 none.
    int AnnouncedReader() const;

    // The hardware tree the object picker offers readers from (configurator).
    QTreeWidget *TreeViewHard = nullptr;

    QAction *ActionSysReaderPage, *ActionReaderPage, *ActionHandPage;
    QAction *ActionExtReaderStart, *ActionExtReaderStop, *ActionAddKeysRange, *ActionExit;
    QStackedWidget *PageControl;
    QComboBox *DBLookupComboBoxScanReader, *ComboBoxRdrType, *ComboBoxKeyFmt, *ComboBoxCOM, *ComboBoxKeyFmtHand;
    QPushButton *ButtonScanReader;
    QLineEdit *EditSiteCode, *EditFrom, *EditTo;
    QProgressBar *ProgressBar;
    QTimer *TimerRefreshDevice;

    void ActionReaderPageExecute(QAction *page);
    void ActionExtReaderExecute(QAction *sender);
    void ActionAddKeysRangeExecute();
    // A code read at the desk reader (the reading thread's signal).
    void WMReadCard(quint32 code);
    // Picks a controller reader as scan reader (0 clears the pick).
    void SetScanReader(int readerId);
    void FillReaderList();
    void ComboBoxRdrTypeClick(bool byClick);
    void ComboBoxCOMClick();
    bool isReading() const { return m_thread != nullptr; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createActions();
    void createPages();
    void loadSettings();
    void saveSettings();
    void loadLibraries();
    TReaderDriver *driverOf(int kind, bool &failed);
    void fillKeyFormats();
    void commonEnd();
    void UpdateHostActions();
    void ShowSiteCode(bool byFormatBox);
    void HookKeys(bool on);
    void pickScanReader();
    int systemKeyType() const;
    int selectedKind() const;

    TComReaderHost m_host;
    Mode m_mode;
    bool doAddingCard = false;
    int m_formatBeforeBarcode = -1;
    bool m_readerListStale = false;
    int m_scanReader = 0;
    std::map<QString, std::unique_ptr<TReaderDriver>> m_drivers; // by library file name
    QStringList HidNames;
    std::unique_ptr<TReaderSession> m_session;
    std::unique_ptr<TReadCardThread> m_thread;
    std::unique_ptr<MasterDataLink> m_keysLink;
    QTimer *m_progressTimer;
    int m_shownPasses = 0;
};
