/*
 * Takes a passport page from a scanner or an image file through a recognition kit, shows the
 * recognised fields for correction and stores them in the current owner's record.
 * ActionRecogExecute runs recognise, which shows the page, fills the EditFields rows and opens the
 * results; ActionSaveExecute then writes the photo and the texts. EditFields ties each edit to its
 * kit field and to the action that holds its bound card field. The kit's package stays open after
 * recognition, because saving reads the photo file from its folder; the next Reset destroys it.
 * Nothing but the title is built when the kit does not start.
 */
#include "FormScanify.h"

#include "AppState.h"
#include "camera/PhotoCrop.h"
#include "CardFieldsText.h"
#include "Clock.h"
#include "CommonNames.h"
#include "CommonPlaces.h"
#include "DataSet.h"
#include "DatasetRoutines.h"
#include "DeviceChanges.h"
#include "Dialogs.h"
#include "Field.h"
#include "FormLook.h"
#include "FormSettings.h"
#include "Reg.h"
#include "WaitCursor.h"

#include <QAction>
#include <QBuffer>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScopeGuard>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <cstring>

namespace {

// The menu items are created once in this number, so sources beyond the sixteenth are not offered.
constexpr int maxDevices = 16;
constexpr int pageWidth = 440;
constexpr int photoHeight = 160;
const QString registryKey = QStringLiteral("FormScanify");
const char *const passportForm = "Passport1";
const QColor doubtColour(0xFF, 0xFF, 0x80); // $80FFFF
const QColor errorColour(0xFF, 0x80, 0x80); // $8080FF

// The kit takes narrow strings. Use constData() of the result within the same call expression, as
// the array is a temporary and its pointer ends with it.
QByteArray local8(const QString &text)
{
    return text.toLocal8Bit();
}

QString fromKit(const char *text)
{
    return text ? QString::fromLocal8Bit(text) : QString();
}

// The picture of how to lay the documents on the scanner, shown until a page is scanned.
QPixmap samplePicture()
{
    QPixmap page(pageWidth, 620);
    page.fill(Qt::white);
    QPainter p(&page);
    p.setPen(QPen(Qt::gray, 2));
    p.drawRect(page.rect().adjusted(1, 1, -2, -2));
    p.setPen(QPen(QColor(0x40, 0x60, 0xA0), 2));
    p.setBrush(QColor(0xE8, 0xEE, 0xF8));
    const QRect passport(20, 20, 250, 360), licence(290, 20, 130, 90);
    p.drawRect(passport);
    // The line halves the passport: the caption goes into the upper half, the photo box into the
    // lower one.
    p.drawLine(passport.left(), passport.center().y(), passport.right(), passport.center().y());
    p.drawRect(licence);
    p.setBrush(QColor(0xC8, 0xD0, 0xE0));
    p.drawRect(passport.left() + 14, passport.center().y() + 24, 60, 80);
    p.setPen(Qt::black);
    p.drawText(passport.adjusted(0, 0, 0, -passport.height() / 2), Qt::AlignCenter, QStringLiteral("Паспорт"));
    p.drawText(licence, Qt::AlignCenter | Qt::TextWordWrap, QStringLiteral("Водительские права"));
    return page;
}

// Shows the picture at the label's width, the height keeping its proportions.
void showScaledToWidth(QLabel *label, const QPixmap &picture, int width)
{
    // A zero width would be divided by below.
    if (picture.isNull() || picture.width() == 0) {
        label->clear();
        return;
    }
    // Multiplying first keeps the precision of whole numbers: a page of 1654 by 2339 at width 440
    // gives height 622. The label takes exactly this size, which OnEnterEditField relies on to
    // scale page coordinates.
    const int height = width * picture.height() / picture.width();
    label->setFixedSize(width, height);
    label->setPixmap(picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

} // namespace

TFormScanify::TFormScanify(THost host, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowStaysOnTopHint), m_host(std::move(host))
{
    setObjectName(QStringLiteral("FormScanify"));
    setWindowTitle(QStringLiteral("Сканирование паспорта"));
    if (m_kit.Load(m_host.kitFolder)) {
        hScInstance = m_kit.ScInitialize(nullptr);
        isScApiExists = hScInstance != 0;
    }
    // Without the kit the menus, panels and edits are not created, so the window can be worked
    // with only when isScApiExists is true.
    if (!isScApiExists)
        return;
    m_kit.ScSetupContext(hScInstance, "scapi.ini");
    setWindowTitle(windowTitle() + QStringLiteral(" - ") + fromKit(m_kit.ScGetScanifyAPIVersion()).left(16));
    // The actions have to exist before the panels, since the photo label takes two of them for its
    // context menu, and before EditFields, which stores the binding actions.
    createActions();
    auto *central = new QWidget;
    auto *layout = new QHBoxLayout(central);
    layout->addWidget(createScanPanel(), 0, Qt::AlignTop);
    layout->addWidget(createRecogPanel(), 1);
    setCentralWidget(central);
    // Each row is the edit, the kit's field name and the binding action. The three name fields
    // have no action: saveFields writes them straight to fixed columns.
    EditFields = {{edtLastName, "PP_SurName", nullptr},          {edtFirstName, "PP_Name", nullptr},
                  {edtPatronymic, "PP_SecName", nullptr},        {edtSex, "PP_Sex", ActionPP_Sex},
                  {edtBirthDate, "PP_BirthDate", ActionPP_BirthDate}, {edtBirthPlace, "PP_BirthPlace", ActionPP_BirthPlace},
                  {edtPspSer, "PP_Ser2", ActionPP_Ser2},         {edtPspNum, "PP_Num2", ActionPP_Num2},
                  {edtPspIssueDate, "PP_Date", ActionPP_Date},   {edtPspIssuePlace, "PP_Kem", ActionPP_Kem}};
    for (const TEditField &row : std::as_const(EditFields)) {
        row.Edit->setReadOnly(true);
        // The filter reports focus entering an edit, which moves the red frame on the page
        // picture.
        row.Edit->installEventFilter(this);
    }
    LoadFormSettings(this, AppRegKey + QStringLiteral("\\") + registryKey);
    loadSettings();
    // A scanner plugged in or removed: the sources are asked again.
    TimerRefreshDevice = new QTimer(this);
    // A single shot with a second's delay: starting the timer again before it fires puts the query
    // off, so a burst of starts ends in one query.
    TimerRefreshDevice->setSingleShot(true);
    TimerRefreshDevice->setInterval(1000);
    connect(TimerRefreshDevice, &QTimer::timeout, this, [this] { OnSelectDevice(nullptr); });
    WatchDeviceChanges(TimerRefreshDevice);
}

TFormScanify::~TFormScanify()
{
    if (!isScApiExists)
        return;
    SaveFormSettings(this, AppRegKey + QStringLiteral("\\") + registryKey);
    saveSettings();
    // The package belongs to the kit instance and has to be destroyed before the instance is
    // terminated.
    if (hScPackage)
        m_kit.ScPackageDestroy(&hScPackage);
    m_kit.ScTerminate(hScInstance, nullptr);
}

void TFormScanify::createActions()
{
    QMenu *scanning = menuBar()->addMenu(QStringLiteral("&Сканирование"));
    ActionDevice = scanning->menuAction();
    ActionDevice->setToolTip(QStringLiteral("Сканер"));
    // The items start hidden and without text; OnSelectDevice names and shows as many as there are
    // sources, so the connections are made just once.
    for (int i = 0; i < maxDevices; ++i) {
        auto *device = scanning->addAction(QString());
        device->setObjectName(QStringLiteral("ActionDevice%1").arg(i + 1));
        device->setCheckable(true);
        device->setVisible(false);
        connect(device, &QAction::triggered, this, [this, device] { OnSelectDevice(device); });
        ActionDevices << device;
    }
    scanning->addSeparator();
    const auto make = [this](QMenu *menu, const char *caption, const char *hint, const char *shortcut = nullptr) {
        QAction *action = menu->addAction(QString::fromUtf8(caption));
        action->setToolTip(QString::fromUtf8(hint));
        if (shortcut)
            action->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
        return action;
    };
    ActionScanAndRecog = make(scanning, "Сканировать...", "Сканировать и распознать", "F9");
    // Stays disabled until OnSelectDevice has found a source; opening a file does not depend on
    // one.
    ActionScanAndRecog->setEnabled(false);
    ActionOpenAndRecog = make(scanning, "Открыть...", "Открыть файл и распознать", "Ctrl+O");
    ActionSaveToCards = make(scanning, "Сохранить", "Сохранить данные", "Ctrl+S");
    ActionSaveAsFile = make(scanning, "Сохранить как...", "Сохранить фото в файл");
    ActionCloseAfterSave = make(scanning, "Закрывать после сохранения", "");
    ActionSaveOnlyPhoto = make(scanning, "Сохранять только фото", "");
    scanning->addSeparator();
    ActionExit = make(scanning, "Закрыть", "");
    for (QAction *option : {ActionCloseAfterSave, ActionSaveOnlyPhoto})
        option->setCheckable(true);
    // One handler serves both actions and tells them apart by the action passed in; the save
    // actions below work the same way.
    for (QAction *recog : {ActionScanAndRecog, ActionOpenAndRecog})
        connect(recog, &QAction::triggered, this, [this, recog] { ActionRecogExecute(recog); });
    for (QAction *save : {ActionSaveToCards, ActionSaveAsFile})
        connect(save, &QAction::triggered, this, [this, save] { ActionSaveExecute(save); });
    connect(ActionExit, &QAction::triggered, this, &QWidget::close);

    QMenu *fields = menuBar()->addMenu(QStringLiteral("Соответствие полей"));
    // A binding action carries its state itself: the object name gives the name of its stored
    // setting, the tool tip is the field name or label still to be looked up, and the data is the
    // field found. The first hint is a label, so a card field with that label is bound by default
    // when no setting is stored.
    const auto binding = [this](QMenu *menu, const char *name, const char *hint) {
        QAction *action = menu->addAction(QString());
        action->setObjectName(QString::fromLatin1(name));
        action->setToolTip(QString::fromUtf8(hint));
        connect(action, &QAction::triggered, this, [this, action] { ActionPPExecute(action); });
        return action;
    };
    ActionPP_Sex = binding(fields->addMenu(QStringLiteral("Пол")), "ActionPP_Sex", "Пол");
    ActionPP_BirthDate = binding(fields->addMenu(QStringLiteral("Дата рождения")), "ActionPP_BirthDate", "Дата рождения");
    ActionPP_BirthPlace =
        binding(fields->addMenu(QStringLiteral("Место рождения")), "ActionPP_BirthPlace", "Место рождения");
    QMenu *passport = fields->addMenu(QStringLiteral("Паспорт"));
    ActionPP_Ser2 = binding(passport->addMenu(QStringLiteral("Серия")), "ActionPP_Ser2", "Паспорт|Серия");
    ActionPP_Num2 = binding(passport->addMenu(QStringLiteral("Номер")), "ActionPP_Num2", "Паспорт|Номер");
    ActionPP_Kem = binding(passport->addMenu(QStringLiteral("Выдан")), "ActionPP_Kem", "Паспорт|Кем выдан");
    ActionPP_Date = binding(passport->addMenu(QStringLiteral("Дата выдачи")), "ActionPP_Date", "Паспорт|Дата выдачи");
    PopupMenuFields = new QMenu(this);

    QToolBar *bar = addToolBar(QStringLiteral("Фото"));
    bar->addActions({ActionScanAndRecog, ActionOpenAndRecog, ActionSaveToCards, ActionSaveAsFile});
}

QWidget *TFormScanify::createScanPanel()
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("PanelScan"));
    panel->setFixedWidth(pageWidth);
    // The picture has a parent but no layout, so the frame created below can be laid over it by
    // coordinates of the same panel.
    imgScan = new QLabel(panel);
    imgScan->setObjectName(QStringLiteral("imgScan"));
    showScaledToWidth(imgScan, samplePicture(), pageWidth);
    // With no layout the panel would not ask for room for the picture by itself.
    panel->setMinimumHeight(imgScan->height());
    shapeFieldRect = new QFrame(panel);
    shapeFieldRect->setObjectName(QStringLiteral("shapeFieldRect"));
    shapeFieldRect->setStyleSheet(QStringLiteral("border: 2px solid red; background: transparent"));
    shapeFieldRect->hide();
    return panel;
}

QWidget *TFormScanify::createRecogPanel()
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("PanelRecog"));
    panel->setMinimumWidth(540);
    auto *layout = new QVBoxLayout(panel);
    LabelRecog = new QLabel(QStringLiteral("Пожалуйста, положите паспорт и водительские права (при наличии) на "
                                           "планшет (автоподатчик) сканера аналогично примеру на картинке"));
    LabelRecog->setWordWrap(true);
    layout->addWidget(LabelRecog);
    gboxRecog = new QGroupBox(QStringLiteral("Результаты распознавания"));
    gboxRecog->hide();
    layout->addWidget(gboxRecog);
    layout->addStretch();
    auto *results = new QVBoxLayout(gboxRecog);
    auto *names = new QFormLayout;
    const auto edit = [](QFormLayout *form, const char *caption) {
        auto *e = new QLineEdit;
        form->addRow(QString::fromUtf8(caption), e);
        return e;
    };
    edtLastName = edit(names, "Фамилия");
    edtFirstName = edit(names, "Имя");
    edtPatronymic = edit(names, "Отчество");
    edtSex = edit(names, "Пол");
    edtBirthDate = edit(names, "Дата рождения");
    edtBirthPlace = edit(names, "Место рождения");
    results->addLayout(names);
    auto *photoBox = new QGroupBox(QStringLiteral("Фото"));
    imgPhoto = new QLabel;
    imgPhoto->setObjectName(QStringLiteral("imgPhoto"));
    imgPhoto->setFixedHeight(photoHeight);
    // The context menu shows the same action objects as the main menu, so enabling or disabling
    // them works in both places.
    imgPhoto->setContextMenuPolicy(Qt::ActionsContextMenu);
    imgPhoto->addActions({ActionSaveToCards, ActionSaveAsFile});
    (new QVBoxLayout(photoBox))->addWidget(imgPhoto);
    auto *passportBox = new QGroupBox(QStringLiteral("Паспорт"));
    auto *passport = new QFormLayout(passportBox);
    edtPspSer = edit(passport, "Серия");
    edtPspNum = edit(passport, "Номер");
    edtPspIssuePlace = edit(passport, "Выдан");
    edtPspIssueDate = edit(passport, "Дата выдачи");
    for (QLineEdit *e : {edtPspSer, edtPspNum, edtPspIssuePlace, edtPspIssueDate})
        e->setMinimumWidth(160);
    auto *lower = new QHBoxLayout;
    lower->addWidget(photoBox);
    lower->addWidget(passportBox, 1);
    results->addLayout(lower);
    return panel;
}

QList<QAction *> TFormScanify::bindingActions() const
{
    return {ActionPP_Sex, ActionPP_BirthDate, ActionPP_BirthPlace, ActionPP_Ser2, ActionPP_Num2, ActionPP_Kem,
            ActionPP_Date};
}

// The binding names are "PP_Sex"..., the action's name without its prefix.
static QString valueName(const QAction *binding)
{
    // For example "ActionPP_Sex" gives "PP_Sex". An object name without that prefix would lose its
    // first six characters all the same.
    return binding->objectName().mid(int(qstrlen("Action")));
}

void TFormScanify::loadSettings()
{
    TReg reg;
    const QString root = RootRegKey + registryKey;
    const QString own = root + QStringLiteral("\\") + QString::number(CurrentUserID);
    // The user's own key counts only if it holds CloseAfterSave, a value saveSettings writes each
    // time. Otherwise the program's common key is opened, and the values below are read from
    // whichever key was opened last.
    const bool found = (reg.OpenKeyReadOnly(own) && reg.ValueExists(QStringLiteral("CloseAfterSave")))
                       || reg.OpenKeyReadOnly(AppRegKey + QStringLiteral("\\") + registryKey);
    if (!found)
        return;
    // A registry error ends the reading, and the settings not yet reached keep their defaults.
    try {
        // Only the tool tip is set here; showEvent turns it into a binding through BindField. A
        // missing value leaves the built-in label in place.
        for (QAction *binding : bindingActions())
            if (reg.ValueExists(valueName(binding)))
                binding->setToolTip(reg.ReadString(valueName(binding)));
        if (reg.ValueExists(QStringLiteral("CloseAfterSave")))
            ActionCloseAfterSave->setChecked(reg.ReadBool(QStringLiteral("CloseAfterSave")));
        if (reg.ValueExists(QStringLiteral("SaveOnlyPhoto")))
            ActionSaveOnlyPhoto->setChecked(reg.ReadBool(QStringLiteral("SaveOnlyPhoto")));
    } catch (const ERegistryException &) {
    }
}

void TFormScanify::saveSettings()
{
    TReg reg;
    if (!reg.OpenKey(RootRegKey + registryKey + QStringLiteral("\\") + QString::number(CurrentUserID), true))
        return;
    // The data is filled by BindField during showEvent, so a window that was never shown writes no
    // bindings and leaves the stored ones as they are.
    for (QAction *binding : bindingActions())
        if (!binding->data().toString().isEmpty())
            reg.WriteString(valueName(binding), binding->toolTip());
    reg.WriteBool(QStringLiteral("CloseAfterSave"), ActionCloseAfterSave->isChecked());
    reg.WriteBool(QStringLiteral("SaveOnlyPhoto"), ActionSaveOnlyPhoto->isChecked());
}

bool TFormScanify::isScannerExists()
{
    // A negative count means that the kit has not been asked yet. Later calls use the stored
    // number, which OnSelectDevice renews.
    if (CountScaners < 0 && isScApiExists)
        CountScaners = m_kit.ScScannerGetTWAINSourceCount(hScInstance);
    return CountScaners > 0;
}

void TFormScanify::showEvent(QShowEvent *event)
{
    ApplyFormLook(this);
    Reset();
    // The list is asked again at every showing too (an unchanged list keeps the choice).
    OnSelectDevice(nullptr);
    // The names are looked up again at each showing, because the set of card fields may have
    // changed. A name that is no longer found leaves the field unbound.
    for (QAction *binding : bindingActions())
        BindField(binding, binding->toolTip());
    QMainWindow::showEvent(event);
}

void TFormScanify::Reset()
{
    if (hScPackage)
        m_kit.ScPackageDestroy(&hScPackage);
    ActionSaveToCards->setEnabled(false);
    ActionSaveAsFile->setEnabled(false);
    // The first call only remembers the sample picture and the prompt for later calls to restore,
    // so it has to come before any page is shown; showEvent sees to that.
    if (!m_resetOnce) {
        m_resetOnce = true;
        InfoImage = imgScan->pixmap();
        InfoLabel = LabelRecog->text();
        return;
    }
    shapeFieldRect->hide();
    // An empty page size keeps OnEnterEditField from drawing a frame over the sample picture.
    m_pageSize = QSize();
    showScaledToWidth(imgScan, InfoImage, pageWidth);
    LabelRecog->setText(InfoLabel);
    gboxRecog->hide();
    imgPhoto->clear();
    imgPhoto->setToolTip(QString());
    m_photo = QPixmap();
    for (TEditField &row : EditFields) {
        row.Edit->clear();
        row.Edit->setPalette(QPalette());
        row.Edit->setToolTip(QString());
        row.Edit->setReadOnly(true);
        // Clears the flags and the rectangle of the previous document along with its text.
        row.ValueAttr = {};
    }
}

void TFormScanify::OnSelectDevice(QAction *device)
{
    // A null device means to ask the kit for its sources and choose one; otherwise the operator
    // has picked an item and the list is left as it is.
    if (!device) {
        BeginWait();
        auto end = qScopeGuard([] { EndWait(); });
        CountScaners = m_kit.ScScannerGetTWAINSourceCount(hScInstance);
        QStringList names;
        for (int i = 0; i < qMin(CountScaners, maxDevices); ++i)
            names << fromKit(m_kit.ScScannerGetTWAINSourceName(hScInstance, i));
        QStringList shown;
        for (QAction *action : std::as_const(ActionDevices))
            if (action->isVisible())
                shown << action->toolTip();
        // The names are compared in order, so a changed order counts as a new list too and brings
        // the default source back.
        if (names == shown && (CountScaners > 0) == ActionDevices.first()->isVisible())
            return;
        for (QAction *action : std::as_const(ActionDevices))
            action->setVisible(false);
        const QString byDefault = fromKit(m_kit.ScScannerGetTWAINSourceName(hScInstance, -1));
        for (int i = 0; i < names.size(); ++i) {
            ActionDevices[i]->setText(names[i]);
            ActionDevices[i]->setToolTip(names[i]);
            ActionDevices[i]->setVisible(true);
            // Of several sources with the default's name the first one is taken.
            if (!device && names[i] == byDefault)
                device = ActionDevices[i];
        }
        // The default may be missing from the list or lie beyond the sixteenth place; the first
        // item shown then stands in for it.
        if (!device && ActionDevices.first()->isVisible())
            device = ActionDevices.first();
    }
    ActionDevice->setText(QStringLiteral("Сканер"));
    TwainDeviceName.clear();
    ActionScanAndRecog->setEnabled(device != nullptr);
    if (!device)
        return;
    // The items are in no exclusive group, so the single check mark is kept here. This also puts
    // back the mark that a click on the checked item has just removed.
    for (QAction *action : std::as_const(ActionDevices))
        action->setChecked(action == device);
    ActionDevice->setText(QStringLiteral("Сканер - ") + device->text());
    TwainDeviceName = device->toolTip();
}

void TFormScanify::ActionRecogExecute(QAction *sender)
{
    ScHandle device = 0;
    // recognise returns from several places between BeginWait and EndWait; the level noted here
    // tells how far to unwind afterwards.
    const int waitLevel = WaitLevel();
    const bool shown = recognise(sender, device);
    // recognise sets device to 0 once it has closed it, so a value left here is a scanner that is
    // still open.
    if (device)
        m_kit.ScScannerClose(device);
    // A step that stopped early leaves its wait cursor on.
    while (WaitLevel() > waitLevel)
        EndWait();
    // On a cancel or a failure the window returns to the sample picture and comes to the front
    // again.
    if (!shown) {
        Reset();
        raise();
        activateWindow();
    }
}

bool TFormScanify::recognise(QAction *sender, ScHandle &device)
{
    // Destroys the package of the previous document, so a new one can be created without losing
    // its handle.
    Reset();
    hScPackage = m_kit.ScPackageCreate(hScInstance, nullptr);
    if (!hScPackage)
        return false;
    // The three branches differ only in how the device is opened: a file, the chosen source, or
    // the kit's own selection. A file is opened as a device as well, so the steps after this are
    // the same for all.
    if (sender == ActionOpenAndRecog) {
        const QString file = askOpenFile ? askOpenFile()
                                         : QFileDialog::getOpenFileName(this, QString(), QString(),
                                                                        QStringLiteral("JPEG Image File (*.jpg);;"
                                                                                       "JPEG Image File (*.jpeg)"));
        if (file.isEmpty())
            return false;
        device = m_kit.ScScannerOpen(hScInstance, ScImageFile, local8(QFileInfo(file).absoluteFilePath()).constData());
    } else if (!TwainDeviceName.isEmpty()) {
        device = m_kit.ScScannerOpen(hScInstance, ScTwainSource, local8(TwainDeviceName).constData());
    } else {
        if (!m_kit.ScScannerSelectTWAINSource(hScInstance, std::intptr_t(winId())))
            return false;
        device = m_kit.ScScannerOpen(hScInstance, ScTwainSource, nullptr);
    }
    if (!device)
        return false;
    LabelRecog->setText(QStringLiteral("Сканирование..."));
    LabelRecog->repaint();
    BeginWait();
    m_kit.ScScannerSetConfiguration(device, "ScanPassportAndDriveLic");
    const ScHandle image = m_kit.ScPackageScan(hScPackage, device, nullptr);
    if (!image)
        return false;
    const QString page = GetTempFileName(m_tempDir.path(), QStringLiteral("passport"), QStringLiteral("jpg"));
    ScExportOptions options{};
    options.nSaveFormat = 16;
    options.nJpegQuality = 90;
    // The exported file serves just the preview. If the export fails, recognition still goes on,
    // but with no page size the fields get no frame.
    if (m_tempDir.isValid() && m_kit.ScImageExport(image, local8(page).constData(), &options))
        showPage(page);
    EndWait();
    // The scanner is released before the recognition. If closing fails, the handle is kept and
    // ActionRecogExecute tries once more.
    if (m_kit.ScScannerClose(device))
        device = 0;

    LabelRecog->setText(QStringLiteral("Распознавание..."));
    LabelRecog->repaint();
    BeginWait();
    if (!m_kit.ScPackageRecog(hScPackage, nullptr))
        return false;
    EndWait();
    // m_formInfo outlives the document. Without clearing, a failed query below would leave the id
    // of the last passport, and any page would pass the check.
    std::memset(m_formInfo.szId, 0, sizeof m_formInfo.szId);
    const ScHandle document = m_kit.ScPackageGetFirstDoc(hScPackage);
    ScDocInfo docInfo{};
    if (m_kit.ScPackageGetDocInformation(document, &docInfo))
        m_kit.ScPackageGetFormInformation(hScPackage, docInfo.nForm, &m_formInfo);
    // The id is measured within the bounds of its array, so one that fills it without a closing
    // zero is read correctly. Only the first document of the package is examined.
    if (QByteArray(m_formInfo.szId, int(qstrnlen(m_formInfo.szId, sizeof m_formInfo.szId))) != passportForm) {
        EndWait();
        ShowMessageDlg(QStringLiteral("Входное изображение не является паспортом!"), QMessageBox::Critical,
                       QMessageBox::Ok);
        return false;
    }
    fillFields(document);
    showResults();
    return true;
}

void TFormScanify::showPage(const QString &file)
{
    const QPixmap page(file);
    // A page that cannot be loaded gives an empty size, which switches the frames off.
    m_pageSize = page.size();
    if (page.isNull())
        imgScan->clear();
    else
        showScaledToWidth(imgScan, page, pageWidth);
    // Painted at once, because the recognition that follows holds up the event loop.
    imgScan->repaint();
}

void TFormScanify::fillFields(ScHandle document)
{
    for (TEditField &row : EditFields) {
        // Besides the text the kit fills ValueAttr, whose flags choose the colour below and whose
        // rectangle places the frame when the edit gets the focus.
        row.Edit->setText(fromKit(m_kit.ScPackageGetFieldValue(document, row.ScFieldId, &row.ValueAttr)));
        QPalette palette;
        // Doubt is the milder word and wins when the kit reports both.
        if (row.ValueAttr.nFlags & ScFlagDoubt) {
            palette.setColor(QPalette::Base, doubtColour);
            row.Edit->setToolTip(QStringLiteral("Поле распозналось с сомнением"));
        } else if (row.ValueAttr.nFlags & ScFlagError) {
            palette.setColor(QPalette::Base, errorColour);
            row.Edit->setToolTip(QStringLiteral("Поле распозналось с ошибкой"));
        }
        row.Edit->setPalette(palette);
        // The edits are locked until there is a recognised value to correct; Reset locks them
        // again.
        row.Edit->setReadOnly(false);
    }
    // This field holds a file name within the package's folder. A passport without a readable
    // photo still keeps the texts filled in above.
    const QString photo = fromKit(m_kit.ScPackageGetFieldValue(document, "photo", nullptr));
    if (photo.isEmpty())
        return;
    ScPackageInfo info{};
    const QString folder = fromKit(m_kit.ScPackageGetInformation(hScPackage, &info));
    const QString path = QDir(folder).filePath(photo);
    const QPixmap picture(path);
    if (picture.isNull())
        return;
    m_photo = picture;
    // The tool tip is also where the saving methods find the photo's file, so it must hold the
    // full path and nothing else.
    imgPhoto->setToolTip(path);
    // The height is fixed and the width follows the proportions: a photo of 300 by 400 becomes 120
    // by 160.
    const int width = photoHeight * picture.width() / qMax(1, picture.height());
    imgPhoto->setFixedWidth(width);
    imgPhoto->setPixmap(picture.scaled(width, photoHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void TFormScanify::showResults()
{
    LabelRecog->clear();
    gboxRecog->show();
    const bool editing = m_host.owners && m_host.owners->state() != DataSetState::Browse;
    // An owner already being edited or added can take the data without the right; starting an edit
    // needs RIGHT_CARDS_EDIT. With no dataset the action stays disabled, and the save methods
    // count on that.
    ActionSaveToCards->setEnabled(m_host.owners && (editing || m_host.hasRight("RIGHT_CARDS_EDIT")));
    ActionSaveAsFile->setEnabled(true);
}

void TFormScanify::OnEnterEditField(const TEditField &row)
{
    if (!hScPackage || m_formInfo.nWidth <= 0 || m_formInfo.nHeight <= 0 || m_pageSize.isEmpty())
        return;
    // Field rectangles are in pixels of the scanned page, while the label shows it scaled. For a
    // page 880 wide on a label of 440 the factor is 0.5, so edges 100 and 300 become 50 and 150.
    // The frame then starts at 48 with width 104, so that its 2 pixel border lies around the field
    // and not over it.
    const double sx = double(imgScan->width()) / m_pageSize.width();
    const double sy = double(imgScan->height()) / m_pageSize.height();
    const int32_t *rc = row.ValueAttr.rcValue;
    shapeFieldRect->setGeometry(qRound(sx * rc[0]) + imgScan->x() - 2, qRound(sy * rc[1]) + imgScan->y() - 2,
                                qRound(sx * (rc[2] - rc[0])) + 4, qRound(sy * (rc[3] - rc[1])) + 4);
    shapeFieldRect->raise();
    shapeFieldRect->show();
}

QList<TFormScanify::TCardField> TFormScanify::cardFields() const
{
    QList<TCardField> fields;
    // Only text columns that can be written qualify, as the scanned values are stored as strings.
    // They come before the extra fields and so win a tie in findCardField.
    if (m_host.owners)
        for (const Field *field : m_host.owners->fields())
            if (!field->isCalculated() && field->dataType() == FieldType::String)
                fields.append({field->fieldName(), field->displayLabel(), false});
    if (m_host.extraFields)
        fields += m_host.extraFields();
    return fields;
}

std::optional<TFormScanify::TCardField> TFormScanify::findCardField(const QString &nameOrLabel) const
{
    if (nameOrLabel.isEmpty())
        return std::nullopt;
    const QList<TCardField> fields = cardFields();
    // Names are tried on the whole list before any label, so a label that happens to equal another
    // field's name cannot take its place.
    for (const TCardField &field : fields)
        if (field.name == nameOrLabel)
            return field;
    for (const TCardField &field : fields)
        if (field.label.compare(nameOrLabel, Qt::CaseInsensitive) == 0)
            return field;
    return std::nullopt;
}

void TFormScanify::ActionPPExecute(QAction *binding)
{
    PopupMenuFields->clear();
    // The data is looked up afresh, so a bound field that no longer exists is shown as no binding.
    const std::optional<TCardField> bound = findCardField(binding->data().toString());
    QAction *none = PopupMenuFields->addAction(GetNoYes(0));
    none->setCheckable(true);
    none->setChecked(!bound);
    connect(none, &QAction::triggered, this, [this, binding] { BindField(binding, QString()); });
    PopupMenuFields->addSeparator();
    if (bound) {
        // The current field is shown for information and has no handler: choosing it changes
        // nothing.
        QAction *current = PopupMenuFields->addAction(bound->label);
        current->setCheckable(true);
        current->setChecked(true);
        PopupMenuFields->addSeparator();
    }
    // Only extra fields are offered for choice. A dataset column can be bound through a stored
    // name or a matching label, and then appears as the current item above.
    for (const TCardField &field : cardFields())
        if (field.extra && (!bound || field.name != bound->name)) {
            QAction *item = PopupMenuFields->addAction(field.label);
            item->setData(field.name);
            // The name is captured by value, because the list of fields is gone by the time the
            // item is triggered.
            connect(item, &QAction::triggered, this, [this, binding, name = field.name] { BindField(binding, name); });
        }
    PopupMenuFields->popup(QCursor::pos());
}

// Binds at once, so that a save right after the choice goes to the chosen field.
void TFormScanify::BindField(QAction *binding, const QString &nameOrLabel)
{
    const std::optional<TCardField> field = findCardField(nameOrLabel);
    // The three properties must change together: the tool tip is what gets stored, the data is
    // what saving uses, and the text is what the operator sees. An unknown name clears the first
    // two.
    binding->setToolTip(field ? field->name : QString());
    binding->setData(field ? field->name : QString());
    binding->setText(field ? field->label : GetNoYes(0));
}

void TFormScanify::ActionSaveExecute(QAction *sender)
{
    if (sender == ActionSaveAsFile) {
        const QString file = askSaveFile ? askSaveFile()
                                         : QFileDialog::getSaveFileName(this, QString(), QString(),
                                                                        QStringLiteral("JPEG Image File (*.jpg)"));
        if (file.isEmpty())
            return;
        const QString source = imgPhoto->toolTip();
        // QFile::copy does not overwrite, so an existing file has to be removed first.
        QFile::remove(file);
        if (!QFile::copy(source, file))
            ShowMessageDlg(QStringLiteral("Не удалось записать файл %1.").arg(file), QMessageBox::Critical,
                           QMessageBox::Ok);
    } else {
        // The photo goes first and does not depend on the option; the option decides only whether
        // the texts follow.
        saveToCards();
        if (ActionSaveOnlyPhoto->isChecked()) {
            emit Saved();
            return;
        }
        saveFields();
        emit Saved();
    }
    if (ActionCloseAfterSave->isChecked())
        close();
}

void TFormScanify::saveToCards()
{
    DataSet *owners = m_host.owners;
    // A missing right or a missing photo skips the photo quietly, and the texts can still be
    // saved.
    if (!m_host.hasRight("RIGHT_CPHOTO_LOAD") || m_photo.isNull())
        return;
    // The kit's own JPEG as it is; a picture of another kind is stored as JPEG.
    QByteArray jpeg;
    QFile in(imgPhoto->toolTip());
    // The three bytes are the start of a JPEG file. peek leaves them unread, so readAll returns
    // the whole file. If the file cannot be opened, the picture in memory is encoded instead.
    if (in.open(QIODevice::ReadOnly) && in.peek(3) == QByteArray("\xFF\xD8\xFF"))
        jpeg = in.readAll();
    else {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        m_photo.save(&buffer, "JPG", 90);
    }
    StoreOwnerPhoto(*owners, jpeg);
}

void TFormScanify::saveFields()
{
    DataSet *owners = m_host.owners;
    // An edit or insert already under way is continued. The record is left in that state, as
    // nothing here posts it.
    if (owners->state() == DataSetState::Browse)
        owners->edit();
    owners->fieldByName(QStringLiteral("NAME1"))->setValue(edtLastName->text());
    owners->fieldByName(QStringLiteral("NAME2"))->setValue(edtFirstName->text());
    owners->fieldByName(QStringLiteral("NAME3"))->setValue(edtPatronymic->text());
    QList<std::pair<QString, QString>> extra;
    QList<std::pair<Field *, QString>> columns;
    for (const TEditField &row : std::as_const(EditFields)) {
        // The rows are sorted by where their text belongs: extra fields share the text of FIELDS,
        // the others are columns of their own. Unbound rows and the three names are passed over.
        const std::optional<TCardField> field = row.Action ? findCardField(row.Action->data().toString()) : std::nullopt;
        if (!field)
            continue;
        if (field->extra)
            extra.append({field->name, row.Edit->text()});
        else
            columns.append({owners->fieldByName(field->name), row.Edit->text()});
    }
    // Two bindings to one column join their texts with a blank.
    for (const auto &[column, text] : std::as_const(columns))
        column->setValue(QString());
    // All bound columns were emptied first, otherwise the old content would be joined in as well.
    // A series "45 10" and a number "123456" bound to one column give "45 10 123456".
    for (const auto &[column, text] : std::as_const(columns))
        column->setValue(column->asString().isEmpty() ? text : column->asString() + u' ' + text);
    Field *fields = owners->fieldByName(QStringLiteral("FIELDS"));
    const QString stored = fields->asString();
    const QString text = ScannedFieldsText(stored, extra);
    // Entries are compared, not raw text, so a difference in how the text is written down neither
    // marks the blob nor moves the date in DFIELDS.
    if (!SameCardFieldEntries(ReadCardFieldEntries(text), ReadCardFieldEntries(stored))) {
        MarkBlobModified(fields);
        fields->setValue(text);
        owners->fieldByName(QStringLiteral("DFIELDS"))->setValue(AppClock().now());
    }
}

// An entry is a field name of 8 characters followed directly by its value. The bound entries are
// first cut down to their names, then the scanned texts are added, so that new text replaces old
// while several texts for one field are joined. With "abcdefgh" as the name, an old value "x" and
// the texts "45 10" and "123456", the entry ends as "abcdefgh45 10 123456".
QString ScannedFieldsText(const QString &storedText, const QList<std::pair<QString, QString>> &boundTexts)
{
    QStringList entries = ReadCardFieldEntries(storedText);
    const auto keyOf = [](const QString &entry) { return entry.left(8).toLower(); };
    for (const auto &[name, text] : boundTexts)
        for (QString &entry : entries)
            if (keyOf(entry) == name.toLower())
                entry = entry.left(8);
    for (const auto &[name, text] : boundTexts) {
        auto entry = std::find_if(entries.begin(), entries.end(),
                                  [&, key = name.toLower()](const QString &e) { return keyOf(e) == key; });
        // A field not stored yet gets a new entry. Its name must be 8 characters long, or a second
        // text for it would not find the entry again.
        if (entry == entries.end()) {
            if (!text.isEmpty())
                entries << name + text;
        } else if (!text.isEmpty()) {
            *entry += (entry->size() > 8 ? QStringLiteral(" ") : QString()) + text;
        }
    }
    // Entries left with a bare name are dropped, so an empty scanned text removes the value stored
    // before.
    entries.removeIf([](const QString &entry) { return entry.size() <= 8; });
    return CardFieldsText(entries);
}

void TFormScanify::hideEvent(QHideEvent *event)
{
    // An open file dialog goes with the window.
    for (QFileDialog *dialog : findChildren<QFileDialog *>())
        dialog->reject();
    QMainWindow::hideEvent(event);
}

void TFormScanify::closeEvent(QCloseEvent *event)
{
    // Closing only hides the window: the kit instance and the bindings live on for the next
    // showing, and the settings are written by the destructor.
    hide();
    event->ignore();
}

bool TFormScanify::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed and passed on, so the edits take the focus as usual.
    if (event->type() == QEvent::FocusIn)
        for (const TEditField &row : std::as_const(EditFields))
            if (row.Edit == watched)
                OnEnterEditField(row);
    return QMainWindow::eventFilter(watched, event);
}
