/*
 * Runs the tool window that reads cards from a desk reader or a controller's reader and registers
 * ranges of card numbers by hand. Start builds a session and a thread on it; the codes the thread
 * reads return queued to WMReadCard, which converts them and hands them to the host's scanKey. The
 * manual page sends its generated keys through the same scanKey. Whether Start is enabled serves
 * as the shared mark of the stopped state, from which the controls and the host's mirrored actions
 * are set. Choices live in the registry per user and are restored by the constructor.
 */
#include "FormComReader.h"

#include "AppState.h"
#include "Comm.h"
#include "ClientDataSet.h"
#include "CommonConvert.h"
#include "CommonNames.h"
#include "DataLink.h"
#include "DataSet.h"
#include "DeviceChanges.h"
#include "Dialogs.h"
#include "FBStatement.h"
#include "FTable.h"
#include "FormLook.h"
#include "FormSelectObject.h"
#include "FormSettings.h"
#include "ReadCardThread.h"
#include "ReaderDriver.h"
#include "ReaderKeys.h"
#include "ReferenceLists.h"
#include "Reg.h"
#include "WaitCursor.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Used under two roots: AppRegKey for the window's own form settings, RootRegKey for the reader
// choices that the programs share.
const QString registryKey = QStringLiteral("FormComReader");

// The reader combo box opens the object picker instead of a list.
class TPickerComboBox : public QComboBox
{
public:
    std::function<void()> pick;
    // The base method is not called, so no list drops down; the box holds at most one item, the
    // name of the picked reader.
    void showPopup() override
    {
        if (pick)
            pick();
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Typing does not pick; Alt combinations still reach the menus.
        if (event->modifiers() & Qt::AltModifier)
            QComboBox::keyPressEvent(event);
    }
};

QString keyFormatName(int format)
{
    switch (format) {
    case fmtRawWiegand: return QStringLiteral("Wiegand-26 (без преобразования)");
    case fmtDecimal24: return QStringLiteral("Десятичный (24 бита)");
    case fmtBarcode: return QStringLiteral("Штрих-код");
    default: return GetKeyTypeName(CommonAppMain, format);
    }
}

QGroupBox *group(const QString &title, QWidget *content)
{
    // The box has no parent yet; the layout the caller adds it to gives it one. The content in
    // turn becomes the box's child.
    auto *box = new QGroupBox(title);
    (new QVBoxLayout(box))->addWidget(content);
    return box;
}

// The switch of a filtered key list's filter (a table of the database or in
// memory); none when the list is not filtered.
std::function<void(bool)> filterSwitch(DataSet *keys)
{
    // A switch is returned just for a filter that is on now, so turning it on again restores the
    // earlier state and cannot filter a list that was unfiltered.
    if (auto *table = qobject_cast<TFTable *>(keys); table && table->isFiltered())
        return [table](bool on) { table->setFiltered(on); };
    if (auto *table = qobject_cast<TClientDataSet *>(keys); table && table->filtered())
        return [table](bool on) { table->setFiltered(on); };
    // An empty function tests as false, and the caller then skips both switching off and switching
    // back on.
    return {};
}

// A port that opens, or answers "busy" three times 5 ms apart, is there.
bool portPresent(int number)
{
    const std::string device = ComDeviceName(number);
    for (int attempt = 0; attempt < 3; ++attempt) {
        // O_NONBLOCK keeps the open from waiting for a carrier signal on the line, and O_NOCTTY
        // keeps the port from becoming the program's controlling terminal.
        const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
        if (errno != EACCES && errno != EBUSY)
            return false;
        QThread::msleep(5);
    }
    return false;
}

} // namespace

// The order matters: libraries load before the reader list is filled, ports and formats are listed
// before loadSettings restores choices among them, and the defaults come last, for whatever is
// still unchosen.
TFormComReader::TFormComReader(TComReaderHost host, Mode mode, QWidget *parent)
    : QMainWindow(parent, Qt::Tool | Qt::WindowStaysOnTopHint), m_host(std::move(host)), m_mode(mode)
{
    setObjectName(QStringLiteral("FormComReader"));
    if (m_host.driverFolder.isEmpty())
        m_host.driverFolder = QCoreApplication::applicationDirPath();
    if (m_host.arguments.isEmpty())
        m_host.arguments = QCoreApplication::arguments();
    if (m_host.deviceFolder.isEmpty())
        m_host.deviceFolder = QStringLiteral("/dev");
    createActions();
    createPages();
    TimerRefreshDevice = new QTimer(this);
    TimerRefreshDevice->setSingleShot(true);
    // Each device change restarts this one-shot timer, so the lists are refreshed one second after
    // the last change: changes at 0, 200 and 400 ms give one refresh at 1400 ms.
    TimerRefreshDevice->setInterval(1000);
    connect(TimerRefreshDevice, &QTimer::timeout, this, [this] {
        // While reading the list stays as it is until Stop.
        if (isReading())
            m_readerListStale = true;
        else
            FillReaderList();
        // The port list is rebuilt even while reading; the port in use stays in it because
        // ComboBoxCOMClick keeps the chosen number without probing it.
        ComboBoxCOMClick();
    });
    WatchDeviceChanges(TimerRefreshDevice, m_host.deviceFolder);
    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(100);
    // The bar shows that the thread is alive: it moves one step per tick if the pass count has
    // changed since the last step. With a range of 0 to 100 and ticks of 100 ms, a full run takes
    // at least ten seconds.
    connect(m_progressTimer, &QTimer::timeout, this, [this] {
        if (m_thread && m_thread->passes() != m_shownPasses && isVisible()) {
            m_shownPasses = m_thread->passes();
            ProgressBar->setValue(ProgressBar->value() >= ProgressBar->maximum() ? 0 : ProgressBar->value() + 1);
        }
    });
    LoadFormSettings(this, AppRegKey + QStringLiteral("\\") + registryKey);
    ComboBoxCOMClick();
    loadLibraries();
    FillReaderList();
    fillKeyFormats();
    loadSettings();
    // A saved position beyond the end of the present list leaves nothing chosen; the first reader
    // is taken then.
    if (ComboBoxRdrType->currentIndex() < 0 && ComboBoxRdrType->count() > 0)
        ComboBoxRdrType->setCurrentIndex(0);
    if (ComboBoxKeyFmt->currentIndex() < 0) {
        // The system's key format is used if the list has it, otherwise Wiegand-26. A system set
        // to barcodes also gets Wiegand-26 here, as the barcode format is not listed until a
        // barcode scanner is chosen.
        const int byDefault = ComboBoxKeyFmt->findData(systemKeyType());
        ComboBoxKeyFmt->setCurrentIndex(byDefault >= 0 ? byDefault : ComboBoxKeyFmt->findData(int(fmtWiegand26)));
    }
    // The manual list lacks the raw format that heads the other one, so the same format stands one
    // place earlier: decimal is 2 there and 1 here. Raw, at 0, would give -1 and is raised to 0,
    // Wiegand-26.
    if (ComboBoxKeyFmtHand->currentIndex() < 0)
        ComboBoxKeyFmtHand->setCurrentIndex(qMax(0, ComboBoxKeyFmt->currentIndex() - 1));
    ActionHandPage->setVisible(m_mode == ModeConfig);
    // loadSettings checks the system page if it was the saved one; in all other cases the external
    // reader's page opens. The manual page is not restored.
    if (!ActionSysReaderPage->isChecked() && !ActionReaderPage->isChecked())
        ActionReaderPageExecute(ActionReaderPage);
    // Setting an index from code does not emit activated, so the format box has to be matched to
    // the restored reader by hand.
    ComboBoxRdrTypeClick(false);
    UpdateHostActions();
}

TFormComReader::~TFormComReader()
{
    // Settings are saved before the stop, because stopping may refill a stale reader list and the
    // reader is saved by its position in that list.
    SaveFormSettings(this, AppRegKey + QStringLiteral("\\") + registryKey);
    saveSettings();
    // Stopping waits for the reading thread, which works on m_session, so the thread is gone
    // before the members are destroyed.
    ActionExtReaderExecute(ActionExtReaderStop);
}

void TFormComReader::createActions()
{
    auto make = [this](const char *name, const QString &text, const QString &hint) {
        auto *action = new QAction(text, this);
        action->setObjectName(QLatin1String(name));
        action->setToolTip(hint);
        action->setStatusTip(hint);
        return action;
    };
    ActionSysReaderPage = make("ActionSysReaderPage", QStringLiteral("Считыватель карт/ключей"),
                               QStringLiteral("Чтение карт/ключей через системный считыватель"));
    ActionReaderPage = make("ActionReaderPage", QStringLiteral("Чтение карт"),
                            QStringLiteral("Чтение карт через внешний считыватель"));
    ActionHandPage = make("ActionHandPage", QStringLiteral("Регистрация карт"), QStringLiteral("Ручная регистрация карт"));
    // The position in this list is kept as the action's data and used as the page index of
    // PageControl, so createPages must add its pages in the same order.
    const QList<QAction *> pages{ActionSysReaderPage, ActionReaderPage, ActionHandPage};
    for (int tag = 0; tag < pages.size(); ++tag) {
        pages[tag]->setCheckable(true);
        pages[tag]->setData(tag);
        // Qt flips a checkable action before it emits triggered. Flipping it back shows
        // ActionReaderPageExecute the state before the click, by which it tells whether the page
        // is already the current one.
        connect(pages[tag], &QAction::triggered, this, [this, page = pages[tag]] {
            // Choosing the checked page again keeps it checked.
            page->setChecked(!page->isChecked());
            ActionReaderPageExecute(page);
        });
    }
    ActionExtReaderStart = make("ActionExtReaderStart", QStringLiteral("&Пуск "), QStringLiteral("Запустить опрос считывателя"));
    ActionExtReaderStart->setShortcut(Qt::Key_F9);
    ActionExtReaderStop = make("ActionExtReaderStop", QStringLiteral("&Стоп"), QStringLiteral("Остановить опрос считывателя"));
    ActionExtReaderStop->setEnabled(false);
    connect(ActionExtReaderStart, &QAction::triggered, this, [this] { ActionExtReaderExecute(ActionExtReaderStart); });
    connect(ActionExtReaderStop, &QAction::triggered, this, [this] { ActionExtReaderExecute(ActionExtReaderStop); });
    ActionAddKeysRange = make("ActionAddKeysRange", QStringLiteral("&Добавить"), QStringLiteral("Добавить диапазон карт"));
    connect(ActionAddKeysRange, &QAction::triggered, this, &TFormComReader::ActionAddKeysRangeExecute);
    ActionExit = make("ActionExit", QStringLiteral("Закрыть"), QStringLiteral("Закрыть"));
    connect(ActionExit, &QAction::triggered, this, &QWidget::close);

    QMenu *menu = menuBar()->addMenu(QStringLiteral("Действия"));
    // Menu and toolbar share the same action objects, so one change of state or visibility shows
    // in both.
    menu->addActions(pages);
    menu->addSeparator();
    menu->addActions({ActionExtReaderStart, ActionExtReaderStop, ActionAddKeysRange});
    menu->addSeparator();
    menu->addAction(ActionExit);
    QToolBar *bar = addToolBar(QStringLiteral("Считыватель"));
    bar->setObjectName(QStringLiteral("ActionToolBar"));
    bar->addActions(pages);
    bar->addSeparator();
    bar->addActions({ActionExtReaderStart, ActionExtReaderStop, ActionAddKeysRange});
}

void TFormComReader::createPages()
{
    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    PageControl = new QStackedWidget;
    layout->addWidget(PageControl, 1);

    auto *sysPage = new QWidget;
    auto *picker = new TPickerComboBox;
    // The popup of this box leads to pickScanReader, and the button beside it clears the pick by
    // passing 0.
    picker->pick = [this] { pickScanReader(); };
    DBLookupComboBoxScanReader = picker;
    DBLookupComboBoxScanReader->setObjectName(QStringLiteral("DBLookupComboBoxScanReader"));
    DBLookupComboBoxScanReader->setToolTip(QStringLiteral("Считыватель карты"));
    ButtonScanReader = new QPushButton(QStringLiteral("X"));
    ButtonScanReader->setFixedWidth(24);
    connect(ButtonScanReader, &QPushButton::clicked, this, [this] { SetScanReader(0); });
    auto *sysRow = new QHBoxLayout;
    sysRow->addWidget(DBLookupComboBoxScanReader, 1);
    sysRow->addWidget(ButtonScanReader);
    auto *sysBox = new QGroupBox(QStringLiteral("Считыватель карты"));
    sysBox->setLayout(sysRow);
    (new QVBoxLayout(sysPage))->addWidget(sysBox);
    sysPage->layout()->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    PageControl->addWidget(sysPage);

    auto *extPage = new QWidget;
    ComboBoxRdrType = new QComboBox;
    ComboBoxRdrType->setObjectName(QStringLiteral("ComboBoxRdrType"));
    // activated comes from the user's choice alone, hence the true; code that sets the index calls
    // ComboBoxRdrTypeClick(false) itself.
    connect(ComboBoxRdrType, &QComboBox::activated, this, [this] { ComboBoxRdrTypeClick(true); });
    ComboBoxKeyFmt = new QComboBox;
    ComboBoxKeyFmt->setObjectName(QStringLiteral("ComboBoxKeyFmt"));
    ComboBoxCOM = new QComboBox;
    ComboBoxCOM->setObjectName(QStringLiteral("ComboBoxCOM"));
    // Choosing a port probes all the others again, so the list also catches up with ports that
    // came or went.
    connect(ComboBoxCOM, &QComboBox::activated, this, [this] { ComboBoxCOMClick(); });
    auto *port = new QWidget;
    auto *portRow = new QHBoxLayout(port);
    portRow->setContentsMargins(0, 0, 0, 0);
    portRow->addWidget(new QLabel(QStringLiteral("COM")));
    portRow->addWidget(ComboBoxCOM, 1);
    auto *extLayout = new QVBoxLayout(extPage);
    extLayout->addWidget(group(QStringLiteral("Тип считывателя"), ComboBoxRdrType));
    auto *row = new QHBoxLayout;
    row->addWidget(group(QStringLiteral("Формат карт"), ComboBoxKeyFmt), 2);
    row->addWidget(group(QStringLiteral("Порт"), port), 1);
    extLayout->addLayout(row);
    extLayout->addStretch();
    PageControl->addWidget(extPage);

    auto *manualPage = new QWidget;
    ComboBoxKeyFmtHand = new QComboBox;
    ComboBoxKeyFmtHand->setObjectName(QStringLiteral("ComboBoxKeyFmtHand"));
    // With true the format just chosen is kept and the current key's site code is worked out anew
    // in it.
    connect(ComboBoxKeyFmtHand, &QComboBox::activated, this, [this] { ShowSiteCode(true); });
    // The validator lets digits through and also an empty field; ActionAddKeysRangeExecute refuses
    // the empty one, because its conversion to a number fails.
    auto digits = [this](const char *name, QLineEdit *&edit) {
        edit = new QLineEdit(QStringLiteral("0"));
        edit->setObjectName(QLatin1String(name));
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), edit));
        return edit;
    };
    auto *manual = new QFormLayout(manualPage);
    manual->addRow(QStringLiteral("Формат карт"), ComboBoxKeyFmtHand);
    manual->addRow(QStringLiteral("Сайт код"), digits("EditSiteCode", EditSiteCode));
    manual->addRow(QStringLiteral("от №"), digits("EditFrom", EditFrom));
    manual->addRow(QStringLiteral("до №"), digits("EditTo", EditTo));
    PageControl->addWidget(manualPage);

    // Shared by two uses: the sign of life while reading and the progress of registering a range,
    // which sets its own limits and puts 0 to 100 back afterwards.
    ProgressBar = new QProgressBar;
    ProgressBar->setTextVisible(false);
    ProgressBar->setMaximumHeight(12);
    layout->addWidget(ProgressBar);
    setCentralWidget(central);
    resize(420, 240);
}

void TFormComReader::loadLibraries()
{
    // The switches are looked for in the whole joined command line, in upper case, so their case
    // and any prefix do not matter.
    auto upper = m_host.arguments.join(u' ').toUpper();
    // The multi-reader library needs the FTDI driver; without it no USB readers are offered.
    if (!upper.contains(QStringLiteral("USBREADER_OFF"))) {
        TReaderDriver probe;
        QLibrary ftdi(TReaderDriver::FileOf(QStringLiteral("ftd2xx.dll"), m_host.driverFolder));
        // The FTDI driver is loaded just to see that it can be, and released at once. The file
        // must exist at the path built by FileOf.
        if (QFileInfo(ftdi.fileName()).isFile() && ftdi.load()) {
            ftdi.unload();
            auto driver = std::make_unique<TReaderDriver>();
            if (driver->Load(TReaderDriver::FileOf(QStringLiteral("prx08.dll"), m_host.driverFolder)))
                m_drivers[QStringLiteral("prx08.dll")] = std::move(driver);
        }
    }
    // HID devices are read through the kernel's hidraw nodes: no library to load.
    if (upper.contains(QStringLiteral("HIDREADER_OFF")))
        HidNames = {QString()};
}

void TFormComReader::FillReaderList()
{
    BeginWait();
    auto end = qScopeGuard([] { EndWait(); });
    const int oldIndex = ComboBoxRdrType->currentIndex();
    // -2 stands for no reader, as in selectedKind. On the first fill it matches no entry, so the
    // system's key format decides the choice below.
    const int oldKind = ComboBoxRdrType->currentData().isValid() ? ComboBoxRdrType->currentData().toInt() : -2;
    ComboBoxRdrType->clear();
    auto usb = m_drivers.find(QStringLiteral("prx08.dll"));
    if (usb != m_drivers.end()) {
        int count = 0;
        const QStringList names = usb->second->ReaderNames(count);
        // The kind carries the reader's place among the names, the third name being kindUsbFirst +
        // 2. Names that would run past kindUsbLast are left out, so their kinds cannot run into
        // another group.
        for (int i = 0; i < names.size() && kindUsbFirst + i <= kindUsbLast; ++i)
            ComboBoxRdrType->addItem(names[i], kindUsbFirst + i);
        // The library may count no readers; its two USB models are then offered under fixed kinds,
        // so that one can still be chosen.
        if (count == 0) {
            ComboBoxRdrType->addItem(QStringLiteral("PR-A08-USB"), int(kindPrA08Usb));
            ComboBoxRdrType->addItem(QStringLiteral("PR-H08-USB"), int(kindPrH08Usb));
        }
    }
    ComboBoxRdrType->addItem(QStringLiteral("PR-A08-COM"), int(kindPrA08Com));
    ComboBoxRdrType->addItem(QStringLiteral("PR-H08-COM"), int(kindPrH08Com));
    ComboBoxRdrType->addItem(QStringLiteral("PR-P08-COM"), int(kindPrP08Com));
    // A single null name is the mark loadLibraries leaves when HID reading is switched off. It
    // must survive refills, so the list is cleared just when the mark is absent.
    const bool hidOff = HidNames == QStringList{QString()};
    if (!hidOff) {
        HidNames.clear();
        QDir dev(m_host.deviceFolder);
        // Device nodes are neither files nor folders to QDir, and the System filter is needed to
        // have them listed.
        QStringList nodes = dev.entryList({QStringLiteral("hidraw*")}, QDir::System);
        // Compared as numbers, because text order would put hidraw10 before hidraw2.
        std::sort(nodes.begin(), nodes.end(), [](const QString &a, const QString &b) {
            return StrToIntEx(a) < StrToIntEx(b);
        });
        for (const QString &node : nodes) {
            if (kindHidFirst + HidNames.size() > kindHidLast)
                break;
            // The path's place in HidNames must equal the kind's distance from kindHidFirst, since
            // Start finds the path that way. The second node is shown with number 2 and gets
            // kindHidFirst + 1, which leads back to HidNames[1].
            HidNames << dev.absoluteFilePath(node);
            ComboBoxRdrType->addItem(QStringLiteral("HID-устройство %1").arg(HidNames.size()),
                                     kindHidFirst + int(HidNames.size()) - 1);
        }
    }
    ComboBoxRdrType->addItem(QStringLiteral("BARCODE-COM"), int(kindBarcode));
    // The earlier choice is kept at its old place if the same kind is still there, otherwise
    // wherever that kind now stands. If it is gone, a system that works with barcodes gets the
    // barcode scanner and the rest get the first entry.
    if (oldIndex >= 0 && oldIndex < ComboBoxRdrType->count() && ComboBoxRdrType->itemData(oldIndex).toInt() == oldKind)
        ComboBoxRdrType->setCurrentIndex(oldIndex);
    else if (ComboBoxRdrType->findData(oldKind) >= 0)
        ComboBoxRdrType->setCurrentIndex(ComboBoxRdrType->findData(oldKind));
    else if (systemKeyType() == fmtBarcode)
        ComboBoxRdrType->setCurrentIndex(ComboBoxRdrType->findData(int(kindBarcode)));
    else
        ComboBoxRdrType->setCurrentIndex(0);
}

void TFormComReader::ComboBoxCOMClick()
{
    BeginWait();
    auto end = qScopeGuard([] { EndWait(); });
    // Remembered before the clear. This number goes back into the list unprobed, so the port a
    // session holds open does not drop out.
    const QString chosen = ComboBoxCOM->currentText();
    ComboBoxCOM->clear();
    for (int number = 1; number <= 255; ++number) {
        const QString text = QString::number(number);
        if (text == chosen || portPresent(number))
            ComboBoxCOM->addItem(text);
        // The first port found is selected until the remembered one comes up and takes over: with
        // 3 remembered and ports 1 and 3 listed, 1 is selected first and then 3.
        if (text == chosen || (ComboBoxCOM->currentIndex() < 0 && ComboBoxCOM->count() > 0))
            ComboBoxCOM->setCurrentIndex(ComboBoxCOM->count() - 1);
    }
}

void TFormComReader::fillKeyFormats()
{
    for (int format : {fmtRawWiegand, fmtWiegand26, fmtDecimal, fmtDecimal24})
        ComboBoxKeyFmt->addItem(keyFormatName(format), format);
    // Raw Wiegand is left out here, which puts each format one place earlier than in
    // ComboBoxKeyFmt; the constructor's default for this box counts on that shift.
    for (int format : {fmtWiegand26, fmtDecimal, fmtDecimal24})
        ComboBoxKeyFmtHand->addItem(keyFormatName(format), format);
    // Nothing chosen yet: the settings or the system's key format choose.
    ComboBoxKeyFmt->setCurrentIndex(-1);
    ComboBoxKeyFmtHand->setCurrentIndex(-1);
}

int TFormComReader::selectedKind() const
{
    return ComboBoxRdrType->currentIndex() < 0 ? -2 : ComboBoxRdrType->currentData().toInt();
}

// A barcode scanner reads barcodes only: its format is fixed while it is chosen.
void TFormComReader::ComboBoxRdrTypeClick(bool byClick)
{
    if (selectedKind() == kindBarcode) {
        // A disabled box means the format is already fixed, so a second click on the scanner must
        // not store the barcode's own position as the format to return to.
        if (ComboBoxKeyFmt->isEnabled() || !byClick) {
            if (byClick)
                m_formatBeforeBarcode = ComboBoxKeyFmt->currentIndex();
            // The barcode entry is in the list just while a scanner is chosen; the other branch
            // removes it, so it cannot be picked for a card reader.
            if (ComboBoxKeyFmt->findData(int(fmtBarcode)) < 0)
                ComboBoxKeyFmt->addItem(keyFormatName(fmtBarcode), int(fmtBarcode));
            ComboBoxKeyFmt->setCurrentIndex(ComboBoxKeyFmt->findData(int(fmtBarcode)));
            ComboBoxKeyFmt->setEnabled(false);
        }
    } else if (!ComboBoxKeyFmt->isEnabled() || !byClick) {
        const bool wasDisabled = !ComboBoxKeyFmt->isEnabled();
        const int barcode = ComboBoxKeyFmt->findData(int(fmtBarcode));
        if (barcode >= 0)
            ComboBoxKeyFmt->removeItem(barcode);
        // The remembered position is used only if the box was locked and a click had stored one.
        // It is checked against the count because the barcode entry has just been removed.
        if (wasDisabled && m_formatBeforeBarcode >= 0 && m_formatBeforeBarcode < ComboBoxKeyFmt->count())
            ComboBoxKeyFmt->setCurrentIndex(m_formatBeforeBarcode);
        ComboBoxKeyFmt->setEnabled(!isReading());
    }
}

void TFormComReader::ActionReaderPageExecute(QAction *page)
{
    // Choosing the current page again must not get as far as the stop below, which would break off
    // a running reading.
    if (page->isChecked())
        return;
    // A session belongs to the page it was started from, and IsScan looks at the checked page, so
    // reading ends before the checks change.
    ActionExtReaderExecute(ActionExtReaderStop);
    for (QAction *action : {ActionSysReaderPage, ActionReaderPage, ActionHandPage})
        action->setChecked(false);
    setWindowTitle(page->text());
    page->setChecked(true);
    const bool manual = page == ActionHandPage;
    HookKeys(manual);
    PageControl->setCurrentIndex(page->data().toInt());
    ActionExtReaderStart->setVisible(!manual);
    ActionExtReaderStop->setVisible(!manual);
    ActionAddKeysRange->setVisible(manual);
    // Comes after the visibility changes because it derives the host's actions from them.
    UpdateHostActions();
}

// A null result has two meanings: with failed false the kind needs no library and reading can go
// on, with failed true the library did not load. The caller has to test failed, not the pointer.
TReaderDriver *TFormComReader::driverOf(int kind, bool &failed)
{
    failed = false;
    const QString dll = ReaderLibraryOf(kind);
    if (dll.isEmpty())
        return nullptr;
    // The reference creates the map entry if there is none. A loaded driver is used again at later
    // starts, while an entry whose load failed is replaced by a new attempt.
    auto &driver = m_drivers[dll];
    if (driver && driver->IsLoaded())
        return driver.get();
    driver = std::make_unique<TReaderDriver>();
    if (driver->Load(TReaderDriver::FileOf(dll, m_host.driverFolder)))
        return driver.get();
    if (!driver->error().isEmpty())
        ShowMessageDlg(QStringLiteral("Ошибка загрузки библиотеки ") + dll + QStringLiteral("!"),
                       QMessageBox::Warning, QMessageBox::Ok);
    failed = true;
    return nullptr;
}

void TFormComReader::ActionExtReaderExecute(QAction *sender)
{
    // Anything other than this window's own Start counts as a stop. Stopping with nothing running
    // is allowed, and the page change and the destructor rely on it.
    if (sender == ActionExtReaderStart) {
        if (ComboBoxRdrType->currentIndex() < 0 || isReading())
            return;
        int kind = selectedKind();
        if (ActionReaderPage->isChecked()) {
            bool failed = false;
            TReaderDriver *driver = driverOf(kind, failed);
            if (failed)
                return;
            auto session = std::make_unique<TReaderSession>(kind, driver);
            // For kinds below the HID group the difference is negative and for later ones it lies
            // past the list; both give an empty path.
            const int hid = kind - kindHidFirst;
            const QString hidPath = hid >= 0 && hid < HidNames.size() ? HidNames[hid] : QString();
            if (!session->Open(ComboBoxCOM->currentText().toInt(), hidPath, ComboBoxKeyFmt->currentData().toInt())) {
                ShowMessageDlg(QStringLiteral("Ошибка инициализации считывателя!"), QMessageBox::Warning,
                               QMessageBox::Ok);
                return;
            }
            // Stored once the opening has succeeded, so a failed start leaves the window stopped
            // and without a session.
            m_session = std::move(session);
        } else {
            // A controller reader reads for everybody at the site: claiming it needs the right.
            if (m_host.mayClaimScanReader && !m_host.mayClaimScanReader()) {
                ShowNoRightMessage();
                return;
            }
            // Takes the place of whatever kind the other page's box shows. This session has no
            // driver and is not opened here.
            kind = kindSystemReader;
            m_session = std::make_unique<TReaderSession>(kind, nullptr);
            // The host asks AnnouncedReader back during this call. That works before the thread
            // exists, because the answer depends on the page, the right and the pick, not on
            // reading.
            if (m_host.announceScanReader)
                m_host.announceScanReader();
        }
        m_thread = std::make_unique<TReadCardThread>(*m_session);
        // Queued delivery runs WMReadCard in the window's thread, as it reads widgets and calls
        // the host; a direct call would run it in the reading thread.
        connect(m_thread.get(), &TReadCardThread::ReadCard, this, &TFormComReader::WMReadCard, Qt::QueuedConnection);
        m_thread->start();
        m_progressTimer->start();
        ActionExtReaderStart->setEnabled(false);
    } else {
        m_thread.reset(); // waits for the thread to end
        m_progressTimer->stop();
        // Closed after the thread has ended, since the thread uses this session until then. There
        // is none if Start was never pressed.
        if (m_session)
            m_session->Close();
        m_session.reset();
        ActionExtReaderStart->setEnabled(true);
        // Device changes that came during reading are caught up here, before commonEnd, which
        // looks at the kind now selected.
        if (m_readerListStale) {
            m_readerListStale = false;
            FillReaderList();
        }
    }
    commonEnd();
}

void TFormComReader::commonEnd()
{
    // The caller must have set Start's state already: the other controls follow from it, with Stop
    // as its opposite.
    const bool stopped = ActionExtReaderStart->isEnabled();
    for (QWidget *control : {static_cast<QWidget *>(DBLookupComboBoxScanReader), static_cast<QWidget *>(ButtonScanReader),
                             static_cast<QWidget *>(ComboBoxRdrType), static_cast<QWidget *>(ComboBoxCOM)})
        control->setEnabled(stopped);
    // A barcode scanner keeps the format box locked even when stopped, as its format is fixed.
    ComboBoxKeyFmt->setEnabled(stopped && selectedKind() != kindBarcode);
    ActionExtReaderStop->setEnabled(!stopped);
    ProgressBar->setValue(ProgressBar->minimum());
    UpdateHostActions();
}

void TFormComReader::UpdateHostActions()
{
    // Start and Stop are hidden on the manual page, so the host's copies are disabled there even
    // though Start itself is still enabled.
    if (m_host.hostStart)
        m_host.hostStart->setEnabled(ActionExtReaderStart->isEnabled() && ActionExtReaderStart->isVisible());
    if (m_host.hostStop)
        m_host.hostStop->setEnabled(ActionExtReaderStop->isEnabled() && ActionExtReaderStop->isVisible());
}

void TFormComReader::WMReadCard(quint32 code)
{
    // A code that arrives while the previous one is still being taken is dropped.
    if (doAddingCard || ComboBoxKeyFmt->currentIndex() < 0 || !m_host.scanKey)
        return;
    int format = ComboBoxKeyFmt->currentData().toInt();
    doAddingCard = true;
    // The flag is cleared on each way out, including an exception from scanKey; left set, it would
    // make the window drop all later codes.
    auto done = qScopeGuard([this] { doAddingCard = false; });
    const quint32 key = ConvertKey(code, format);
    QString keyStr;
    m_host.scanKey(key, format, keyStr, true);
}

void TFormComReader::ActionAddKeysRangeExecute()
{
    if (!m_host.keys || ComboBoxKeyFmtHand->currentIndex() < 0)
        return;
    try {
        // An edit still open in the key list is posted before keys are added. If posting throws,
        // the registration ends before anything is asked or added.
        if (m_host.keys->state() == DataSetState::Edit || m_host.keys->state() == DataSetState::Insert)
            m_host.keys->post();
    } catch (...) {
        return;
    }
    bool okFrom = false, okTo = false, okSite = false;
    // The conversion fails on an empty field and on a number too long for 64 bits; both end in the
    // same message as a range that IsValidKeyRange refuses.
    const qint64 from = EditFrom->text().toLongLong(&okFrom);
    const qint64 to = EditTo->text().toLongLong(&okTo);
    const qint64 site = EditSiteCode->text().toLongLong(&okSite);
    if (!okFrom || !okTo || !okSite || !IsValidKeyRange(from, to, site)) {
        ShowMessageDlg(QStringLiteral("Некорректный диапазон.\r\nРегистрация карт прервана."), QMessageBox::Critical,
                       QMessageBox::Ok);
        return;
    }
    // Both ends count: 100 to 109 is 10 cards.
    const int count = int(qMin<qint64>(to - from + 1, INT_MAX));
    // The endings follow Russian number agreement, as in 1 карта, 2 карты, 5 карт, and the verb
    // changes along with the noun.
    const QString question = QStringLiteral("%1 %2 будет %3.\r\n\r\nПродолжить ?")
                                 .arg(count)
                                 .arg(GetNumberStrEx(count, QStringLiteral("карт"), QStringLiteral("а"),
                                                     QStringLiteral("ы"), QString()),
                                      GetNumberStrEx(count, QStringLiteral("добавлен"), QStringLiteral("а"),
                                                     QStringLiteral("о"), QStringLiteral("о")));
    if (ShowMessageDlg(question, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    const int format = ComboBoxKeyFmtHand->currentData().toInt();
    BeginWait();
    m_host.keys->disableControls();
    // A key the list's filter hides is still found by the intake, not added again.
    const std::function<void(bool)> filter = filterSwitch(m_host.keys);
    if (filter)
        filter(false);
    // Without this each added key could become the current one and make ShowSiteCode overwrite the
    // format and site code on the page.
    HookKeys(false);
    ProgressBar->setRange(0, int(qMin<qint64>(to - from, INT_MAX)));
    ProgressBar->setValue(0);
    // Runs also when scanKey throws. The filter goes back on before the controls are enabled, so
    // the views do not show the unfiltered list in between, and the bar regains the range that
    // reading uses.
    auto restore = qScopeGuard([this, filter] {
        ProgressBar->setRange(0, 100);
        ProgressBar->setValue(0);
        HookKeys(true);
        if (filter)
            filter(true);
        m_host.keys->enableControls();
        EndWait();
    });
    for (qint64 number = from; number <= to; ++number) {
        QString keyStr;
        // Format and site were read before the loop, so the whole range is built with the same
        // values. The keys enter through the same intake as read cards.
        m_host.scanKey(RangeKey(int(site), number, format), format, keyStr, false);
        ProgressBar->setValue(int(qMin<qint64>(number - from + 1, INT_MAX)));
        // repaint draws at once; a plain update would wait for the event loop, to which this loop
        // does not return between keys.
        ProgressBar->repaint();
    }
}

void TFormComReader::ShowSiteCode(bool byFormatBox)
{
    DataSet *keys = m_host.keys;
    if (!keys || !keys->isActive() || keys->isEmpty())
        return;
    // When the current key has changed, its own type is selected first. A type the manual list
    // lacks leaves the format as it is.
    if (!byFormatBox) {
        const int type = keys->fieldValue(QStringLiteral("KTYPE")).toInt();
        const int index = ComboBoxKeyFmtHand->findData(type);
        if (index >= 0)
            ComboBoxKeyFmtHand->setCurrentIndex(index);
    }
    // Read as 64 bits and cut to 32 unsigned ones, so a key stored as a negative number gives the
    // same bits: -1 becomes 4294967295.
    const quint32 stored = quint32(keys->fieldValue(QStringLiteral("K")).toLongLong());
    const int site = SiteCodeOfKey(stored, ComboBoxKeyFmtHand->currentData().toInt());
    // A negative result means no site code for this key and format; the field then keeps its text.
    if (site >= 0)
        EditSiteCode->setText(QString::number(site));
}

void TFormComReader::pickScanReader()
{
    const TTreeData picked =
        TFormSelectObject::SelectObject(DBLookupComboBoxScanReader, m_scanReader, TreeViewHard, -10, 3, false);
    // 0 means nothing was picked, and picking the same reader again changes nothing; neither needs
    // a new query.
    if (picked.PObject != 0 && picked.PObject != m_scanReader)
        SetScanReader(picked.PObject);
}

void TFormComReader::SetScanReader(int readerId)
{
    QString name;
    // The name stays null if no row comes back, and by that a reader gone from the database is
    // recognised and dropped. Without a database the id is taken as given.
    if (readerId != 0 && m_host.database)
        ReadRows(*m_host.database, QStringLiteral("SELECT NAME FROM PDEVICES WHERE ID = ?"), {readerId},
                 [&name](FBStatement &s) { name = s.asString(0); });
    // A reader that no longer exists is no pick.
    m_scanReader = name.isNull() && m_host.database ? 0 : readerId;
    DBLookupComboBoxScanReader->clear();
    if (m_scanReader != 0)
        DBLookupComboBoxScanReader->addItem(name, m_scanReader);
}

bool TFormComReader::IsScan(int readerId) const
{
    // The test against 0 is needed because a question about reader 0 would otherwise match the
    // state with no pick.
    return isReading() && ActionSysReaderPage->isChecked() && m_scanReader != 0 && m_scanReader == readerId;
}

std::optional<int> TFormComReader::ScanKeyType() const
{
    if (m_scanReader == 0 || !m_host.database)
        return std::nullopt;
    // Stays empty if the reader's row is gone, because just the row callback sets it.
    std::optional<int> type;
    ReadRows(*m_host.database, QStringLiteral("SELECT PAR3 FROM PDEVICES WHERE ID = ?"), {m_scanReader},
             [&type](FBStatement &s) { type = s.asInt(0); });
    return type;
}

int TFormComReader::AnnouncedReader() const
{
    // Reading need not be running for a reader to be announced. The right is asked again at each
    // call, so losing it ends the announcement at the next one.
    if (!ActionSysReaderPage->isChecked() || (m_host.mayClaimScanReader && !m_host.mayClaimScanReader()))
        return 0;
    return m_scanReader;
}

int TFormComReader::systemKeyType() const
{
    // Remains 0 without a database or a row; the callers look for a matching format and fall back
    // to their own default if there is none.
    int type = 0;
    if (m_host.database)
        ReadRows(*m_host.database, QStringLiteral("SELECT FIRST 1 PAR5 FROM SYSTEMS"), {},
                 [&type](FBStatement &s) { type = s.asInt(0); });
    return type;
}

// The card file and the configurator share these values: they are kept under
// the maker's root, per user.
void TFormComReader::loadSettings()
{
    TReg reg;
    const QString root = RootRegKey + registryKey;
    // The user's own key comes first; the root itself serves a user who has none. If neither
    // opens, the constructor's defaults apply.
    if (!reg.OpenKeyReadOnly(root + QStringLiteral("\\") + QString::number(CurrentUserID)) && !reg.OpenKeyReadOnly(root))
        return;
    // A registry exception ends the restoring at that value: what was read before it stands, and
    // the rest is left to the defaults.
    try {
        if (reg.ValueExists(QStringLiteral("ScanReader")))
            m_scanReader = reg.ReadInteger(QStringLiteral("ScanReader"));
        if (reg.ValueExists(QStringLiteral("SysReader")) && reg.ReadBool(QStringLiteral("SysReader")))
            ActionReaderPageExecute(ActionSysReaderPage);
        if (reg.ValueExists(QStringLiteral("ReaderModel")))
            ComboBoxRdrType->setCurrentIndex(reg.ReadInteger(QStringLiteral("ReaderModel")));
        // The four formats take positions 0 to 3. A 4 saved while the barcode entry was in the
        // list selects nothing here, and the constructor then chooses a default.
        if (reg.ValueExists(QStringLiteral("ReaderKeyFormat")))
            ComboBoxKeyFmt->setCurrentIndex(reg.ReadInteger(QStringLiteral("ReaderKeyFormat")));
        if (reg.ValueExists(QStringLiteral("Com"))) {
            const int index = ComboBoxCOM->findText(QString::number(reg.ReadInteger(QStringLiteral("Com"))));
            // If the saved port is not in the list, the last one is taken; with an empty list this
            // gives -1, no port.
            ComboBoxCOM->setCurrentIndex(index >= 0 ? index : ComboBoxCOM->count() - 1);
        }
    } catch (const ERegistryException &) {
    }
    // Here the bare id gets its name from the database, or is dropped if the reader no longer
    // exists.
    if (m_scanReader != 0)
        SetScanReader(m_scanReader);
}

void TFormComReader::saveSettings()
{
    TReg reg;
    if (!reg.OpenKey(RootRegKey + registryKey + QStringLiteral("\\") +
                         QString::number(CurrentUserID),
                     true))
        return;
    // No pick is stored as a missing value, which loadSettings reads as no reader.
    if (m_scanReader != 0)
        reg.WriteInteger(QStringLiteral("ScanReader"), m_scanReader);
    else
        reg.DeleteValue(QStringLiteral("ScanReader"));
    reg.WriteBool(QStringLiteral("SysReader"), ActionSysReaderPage->isChecked());
    // The position in the list is stored, not the kind, so it depends on which readers were listed
    // at the time.
    reg.WriteInteger(QStringLiteral("ReaderModel"), ComboBoxRdrType->currentIndex());
    reg.WriteInteger(QStringLiteral("ReaderKeyFormat"), ComboBoxKeyFmt->currentIndex());
    bool ok = false;
    const int com = ComboBoxCOM->currentText().toInt(&ok);
    // With no port selected the text is empty and does not convert; port 1 is saved then.
    reg.WriteInteger(QStringLiteral("Com"), ok ? com : 1);
}

void TFormComReader::showEvent(QShowEvent *event)
{
    ApplyFormLook(this);
    ComboBoxRdrTypeClick(false);
    UpdateHostActions();
    HookKeys(ActionHandPage->isChecked());
    // Looks the picked reader up again, so a rename or removal made while the window was hidden
    // shows now.
    if (m_scanReader != 0)
        SetScanReader(m_scanReader);
    QMainWindow::showEvent(event);
}

void TFormComReader::closeEvent(QCloseEvent *event)
{
    // Closing hides the window and lets go of the key list; showEvent hooks it again. Nothing here
    // stops reading, which goes on behind the closed window.
    HookKeys(false);
    QMainWindow::closeEvent(event);
}

// The manual page follows the current key: its format and site code.
void TFormComReader::HookKeys(bool on)
{
    // The old link goes first in either case, so there is at most one, and hooking twice does not
    // make ShowSiteCode run twice per change.
    m_keysLink.reset();
    if (!on || !m_host.keys)
        return;
    m_keysLink = std::make_unique<MasterDataLink>();
    m_keysLink->masterChanged = [this] { ShowSiteCode(false); };
    m_keysLink->setDataSet(m_host.keys);
    // Shows the current key at once instead of waiting for the next move in the list.
    ShowSiteCode(false);
}
