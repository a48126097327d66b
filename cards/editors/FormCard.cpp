/*
 * Builds and runs the card owner dialog over the main window's owners table. Controls and actions
 * put the current row into edit; the extra fields and notes raise a flag as well, and their text
 * is assembled when the row is posted. While the dialog lives, its handlers sit on the table's
 * post and delete events, where they check, stamp and journal the row and pass on to the handlers
 * found there. OK posts through PostRequest, Cancel drops through DiscardEdits, and the destructor
 * cancels an edit still open before putting the earlier handlers back.
 */
#include "FormCard.h"

#include "AppState.h"
#include "CardFieldsText.h"
#include "CommonBridge.h"
#include "CommonTexts.h"
#include "CommonValues.h"
#include "DM.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "Dialogs.h"
#include "DynSQL.h"
#include "EAbort.h"
#include "ExceptionHandler.h"
#include "FTable.h"
#include "FormMain.h"
#include "camera/FormVideo.h"
#include "scanify/FormScanify.h"
#include "FormMediaPlay.h"
#include "FormSelectObject.h"
#include "FormSettings.h"
#include "Hosting.h"
#include "OperatorQuestions.h"
#include "OwnerGridLook.h"
#include "Reg.h"
#include "TDBEdit.h"
#include "TDBNavigator.h"
#include "TDBGridEh.h"
#include "TTT.h"
#include "WaitCursor.h"
#include "WorkTimePages.h"

#include <algorithm>

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QDir>
#include <QFileDialog>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The first number is the journal event; the other three are comment types that tell an insert, an
// edit and a delete apart within it.
constexpr int journalOwner = 5, ownerInserted = 6, ownerEdited = 7, ownerDeleted = 8;
// Both captions also serve as keys: fieldPage finds a page by its tab text and treats the notes
// caption as an exception.
const QString notesPage = QStringLiteral("Заметки");
const QString fieldsPage = QStringLiteral("Поля");

// The values are at once the tab positions in PageControlStatus and the contents of RES2, so
// neither the order of the tabs nor these numbers can change alone.
enum TStatus
{
    stEmployee = 0,
    stVisitor = 1
};

QString settingsKey(bool perUser)
{
    return MakePath(AppRegKey, QStringLiteral("FormCard"), QString(), perUser, CurrentUserID);
}

Field *field(TFTable *table, const char *name)
{
    return table->fieldByName(QString::fromLatin1(name));
}

TDBEdit *boundEdit(TFTable *table, const char *column, bool readOnly = false)
{
    // The edit is made without a parent and has to be put into one of the dialog's layouts:
    // HasTypedText, WriteTypedText and DiscardEdits find the edits as children of the dialog and
    // would pass over one left outside.
    auto *edit = new TDBEdit;
    edit->setObjectName(QStringLiteral("DBEdit") + QString::fromLatin1(column));
    edit->setField(field(table, column));
    edit->setReadOnly(readOnly);
    return edit;
}

// The first character typed into an empty (or wholly selected) name edit is a capital.
void capitalise(QLineEdit *edit)
{
    // textEdited comes from typing and not from setText, so the replacement does not call this
    // handler again. A lone digit equals its upper case and is left alone, as is a leading space.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        if (text.size() == 1 && text[0] > QLatin1Char(' ') && text != text.toUpper())
            edit->setText(text.toUpper());
    });
}

} // namespace

// The tag tells how the dialog was opened: with 1, Esc answers as OK (see reject). The table
// belongs to the main window and is borrowed here, so its state and handlers are shared with
// whatever else uses it.
TFormCard::TFormCard(TFormMain &main, int tag) : QDialog(&main), m_main(main), m_cards(main.Tables().TableCards)
{
    setObjectName(QStringLiteral("FormCard"));
    setWindowTitle(QStringLiteral("Владелец карт"));
    setProperty("tag", tag);
    // The actions come first because the menus and the panels below are filled with them.
    createActions();
    createMaketActions();
    connect(m_cards, &DataSet::windowChanged, this, &TFormCard::followStoredPhoto, Qt::QueuedConnection);
    auto *menu = new QMenuBar;
    QMenu *owner = menu->addMenu(QStringLiteral("&Владелец"));
    owner->addActions({ActionLoadPhoto, ActionSavePhoto, ActionClearPhoto, ActionPreviewPhoto});
    owner->addSeparator();
    owner->addActions({ActionLoadSound, ActionSaveSound, ActionPlaySound, ActionDeleteSound});
    owner->addSeparator();
    owner->addActions({ActionWebCam, ActionScan});
    owner->addSeparator();
    owner->addActions({ActionSelectNext, ActionSkipTabN, ActionCheckSameFIO});
    QMenu *keys = menu->addMenu(QStringLiteral("&Карты"));
    keys->addActions({ActionPutCard, ActionEditCard, ActionGetCard});
    keys->addSeparator();
    keys->addActions({ActionPreviewMaket, ActionPrintMaket});
    keys->addSeparator();
    keys->addActions({ActionPerCard, ActionSelectPerCard});
    QWidget *navigator = createNavigation(owner, keys);

    EditComment = new QLineEdit;
    EditComment->setObjectName(QStringLiteral("EditComment"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // A click leaves the focus where it was: the edit's text is written by
    // OK's save alone, and Cancel drops it without checking or writing it
    // (a refused value, or a row another operator holds, would stop Cancel).
    for (QAbstractButton *button : buttons->buttons())
        button->setFocusPolicy(Qt::TabFocus);
    connect(buttons, &QDialogButtonBox::accepted, this, &TFormCard::accept);
    // Cancel, clicked, drops the edits; Esc goes through reject().
    connect(buttons->button(QDialogButtonBox::Cancel), &QPushButton::clicked, this, [this] {
        // The base class's reject is called directly: this class's own would post the row when the
        // tag is 1. If the row's edit can't be cancelled, the dialog stays open.
        if (DiscardEdits())
            QDialog::reject();
    });

    auto *top = new QHBoxLayout;
    top->addWidget(createNamesPanel(), 1);
    top->addWidget(createPhotoPanel());
    PageControlFields = new QTabWidget;
    PageControlFields->setObjectName(QStringLiteral("PageControlFields"));
    createFieldPages();
    auto *comment = new QHBoxLayout;
    comment->addWidget(new QLabel(QStringLiteral("Комментарий:")));
    comment->addWidget(EditComment, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addLayout(top);
    layout->addWidget(PageControlFields, 1);
    layout->addWidget(createKeysPanel());
    layout->addWidget(createMaketPanel());
    layout->addLayout(comment);
    layout->addWidget(navigator);
    layout->addWidget(buttons);
    setMinimumSize(640, 600);

    installPostHandlers();
    LoadFormSettings(this, AppRegKey);
    // Has to follow the panels: checking ActionSkipTabN runs a handler that uses DBEditTabN, and
    // the stored page number is tested against the tabs that exist by now.
    loadSettings();
    BeginGray();
    if (m_main.TT)
        m_main.TT->CreateTableTools(this);
    if (IsKandrelOn()) {
        for (QAction *sound : {ActionLoadSound, ActionSaveSound, ActionPlaySound, ActionDeleteSound})
            sound->setVisible(false);
        ActionPutCard->setShortcut(QKeySequence());
        ActionGetCard->setShortcut(QKeySequence());
    }

    // A new owner: empty names, now, status as last chosen here.
    if (IsInserting(m_cards)) {
        // An empty string is stored rather than NULL because NULL equals nothing in SQL: an owner
        // without a patronymic would otherwise slip past the duplicate name query in
        // TableCardsBeforePost.
        for (const char *name : {"NAME1", "NAME2", "NAME3"})
            if (field(m_cards, name)->isNull())
                field(m_cards, name)->setValue(QString());
        field(m_cards, "DCREATE")->setValue(QDateTime::currentDateTime());
        for (const char *res : {"RES1", "RES2", "RES3"})
            field(m_cards, res)->setValue(0);
        // Overwrites the zero just put into RES2, so it has to come after that loop. StatusChange
        // writes the value when the operator picks a status; until then a new owner starts as an
        // employee.
        TReg reg;
        if (reg.OpenKey(settingsKey(true), false) && reg.ValueExists(QStringLiteral("StatusIndex")))
            field(m_cards, "RES2")->setValue(reg.ReadInteger(QStringLiteral("StatusIndex")));
    }
    showOwner();
    // Connected last on purpose. QTabBar announces a current tab as soon as its first tab is
    // added, and StatusChange would take that for the operator's choice and could write status 0
    // over a visitor's 1.
    connect(PageControlStatus, &QTabBar::currentChanged, this, &TFormCard::StatusChange);
}

TFormCard::~TFormCard()
{
    // An edit still open here was neither posted nor cancelled on the way out. It must not stay on
    // the shared table, where the main window would find the row half edited.
    if (m_cards->isActive() && IsEditing(m_cards))
        CancelTable(m_cards);
    restorePostHandlers();
    SaveFormSettings(this, AppRegKey);
    saveSettings();
    EndGray();
}

void TFormCard::ActionScanExecute()
{
    TFormScanify *scanner = m_main.Scanner();
    if (!scanner->isScApiExists) {
        m_main.FreeScanner();
        ActionScan->setEnabled(false);
        ShowMessageDlg(QStringLiteral("Программа распознавания документов не установлена."), QMessageBox::Warning,
                       QMessageBox::Ok);
        return;
    }
    // The owner's edits are posted before the scanner window appears; if the post is refused, the
    // window is not shown and the operator goes on correcting the row.
    if (!PostRequest())
        return;
    // The scanner window belongs to the main window and outlasts one click. Without dropping the
    // earlier connection, a third click would leave three of them, and one save would redraw the
    // photo and fields three times.
    disconnect(scanner, &TFormScanify::Saved, this, nullptr);
    connect(scanner, &TFormScanify::Saved, this, [this] {
        showPhoto();
        showFields();
    });
    scanner->show();
    scanner->raise();
}

void TFormCard::createActions()
{
    const auto make = [this](const char *name, const char *caption, const char *shortcut = nullptr) {
        auto *action = new QAction(QString::fromUtf8(caption), this);
        action->setObjectName(QString::fromLatin1(name));
        if (shortcut)
            action->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
        return action;
    };
    ActionLoadPhoto = make("ActionLoadPhoto", "Загрузить...");
    ActionSavePhoto = make("ActionSavePhoto", "Сохранить...");
    ActionClearPhoto = make("ActionClearPhoto", "Очистить");
    ActionPreviewPhoto = make("ActionPreviewPhoto", "Просмотр...");
    ActionLoadSound = make("ActionLoadSound", "Загрузить...");
    ActionSaveSound = make("ActionSaveSound", "Сохранить...");
    ActionDeleteSound = make("ActionDeleteSound", "Очистить");
    ActionPlaySound = make("ActionPlaySound", "Воспроизвести");
    ActionPutCard = make("ActionPutCard", "&Выдача карты...", "F7");
    ActionEditCard = make("ActionEditCard", "Изменение выдачи карты...");
    ActionGetCard = make("ActionGetCard", "В&озврат карты...", "F8");
    ActionWebCam = make("ActionWebCam", "&Web-камера...", "Ctrl+W");
    ActionScan = make("ActionScan", "Сканировать...");
    connect(ActionWebCam, &QAction::triggered, this, [this] {
        TFormVideo *camera = m_main.WebCamera();
        // A machine without a camera is no fault to tell: the camera is
        // simply not offered again while the program runs.
        if (!camera->isVideoExists()) {
            m_main.FreeWebCamera();
            setEnabling();
            return;
        }
        camera->show();
        camera->raise();
    });
    ActionScan->setEnabled(m_main.ScannerOffered());
    connect(ActionScan, &QAction::triggered, this, &TFormCard::ActionScanExecute);
    ActionSelectNext = make("ActionSelectNext", "Переход по полям ввода по Enter");
    ActionSkipTabN = make("ActionSkipTabN", "Пропускать при вводе Таб. №");
    ActionCheckSameFIO = make("ActionCheckSameFIO", "Проверять дубль ФИО");
    for (QAction *check : {ActionSelectNext, ActionSkipTabN, ActionCheckSameFIO})
        check->setCheckable(true);

    connect(ActionLoadPhoto, &QAction::triggered, this, Guarded([this] {
        const QString file = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                          QStringLiteral("Изображения (*.jpg *.jpeg *.png *.bmp)"));
        if (!file.isEmpty())
            LoadPhoto(file);
    }, m_cards));
    connect(ActionSavePhoto, &QAction::triggered, this, [this] {
        const QByteArray photo = field(m_cards, "PHOTO")->value().toByteArray();
        // The signature decides just the file type offered in the dialog; the bytes are written as
        // they are stored, without encoding them again.
        const bool png = photo.startsWith("\x89PNG");
        const QString file = QFileDialog::getSaveFileName(
            this, QString(), QString(), png ? QStringLiteral("PNG (*.png)") : QStringLiteral("JPEG (*.jpg)"));
        QFile out(file);
        if (!file.isEmpty() && out.open(QIODevice::WriteOnly))
            out.write(photo);
    });
    connect(ActionClearPhoto, &QAction::triggered, this, Guarded([this] {
        if (!AskOperator(QStringLiteral("Очистить фотографию ?")))
            return;
        // From here the change lives in the row being edited. The stored photo goes when the row
        // is posted, and cancelling the edit keeps it. DPHOTO is stamped on clearing too, so it
        // dates the last change and not the last picture.
        editOwner();
        field(m_cards, "PHOTO")->setValue(QVariant());
        field(m_cards, "DPHOTO")->setValue(QDateTime::currentDateTime());
        showPhoto();
        setEnabling();
    }, m_cards));
    connect(ActionPreviewPhoto, &QAction::triggered, this, [this] {
        QPixmap photo;
        // An empty or undecodable PHOTO ends here, before a window is built.
        if (!photo.loadFromData(field(m_cards, "PHOTO")->value().toByteArray()))
            return;
        QDialog view(this);
        view.setWindowTitle(QStringLiteral("Просмотр в натуральную величину"));
        view.setWindowFlag(Qt::Tool);
        auto *label = new QLabel;
        label->setPixmap(photo);
        (new QVBoxLayout(&view))->addWidget(label);
        view.exec();
    });
    connect(ActionLoadSound, &QAction::triggered, this, Guarded([this] {
        const QString file =
            QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("Звуковые файлы (*.wav)"));
        QFile in(file);
        if (file.isEmpty() || !in.open(QIODevice::ReadOnly))
            return;
        editOwner();
        field(m_cards, "SOUND")->setValue(in.readAll());
        field(m_cards, "DSOUND")->setValue(QDateTime::currentDateTime());
        setEnabling();
    }, m_cards));
    connect(ActionSaveSound, &QAction::triggered, this, [this] {
        QString file =
            QFileDialog::getSaveFileName(this, QString(), QString(), QStringLiteral("Звуковые файлы (*.wav)"));
        if (file.isEmpty())
            return;
        // A name typed without the extension gets it: voice becomes voice.wav, while voice.WAV is
        // kept as typed.
        if (!file.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive))
            file += QStringLiteral(".wav");
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write(field(m_cards, "SOUND")->value().toByteArray());
    });
    connect(ActionDeleteSound, &QAction::triggered, this, Guarded([this] {
        if (!AskOperator(QStringLiteral("Удалить звук ?")))
            return;
        editOwner();
        field(m_cards, "SOUND")->setValue(QVariant());
        field(m_cards, "DSOUND")->setValue(QDateTime::currentDateTime());
        setEnabling();
    }, m_cards));
    connect(ActionPlaySound, &QAction::triggered, this, [this] {
        // Parented to the editor so that the file outlasts this handler: the player is given the
        // name and not the data. The file is removed when the editor is destroyed.
        auto *sound = new QTemporaryFile(QStringLiteral("ownerXXXXXX.wav"), this);
        if (!sound->open())
            return;
        sound->write(field(m_cards, "SOUND")->value().toByteArray());
        // Pushes the buffered bytes out to the file before the player opens it by name; without
        // this it could find the sound cut short or empty.
        sound->flush();
        auto *player = new TFormMediaPlay(this);
        player->PlayWAVFile(sound->fileName());
    });
    // Wraps a card action of the main window: the owner is posted first, so the main action works
    // on a stored row and not on one in edit. A refused post leaves the main action unrun. The
    // enabling is worked out again either way, since the action may have changed whether the owner
    // has cards.
    const auto keyAction = [this](QAction *own, QAction *mainAction) {
        connect(own, &QAction::triggered, this, [this, mainAction] {
            if (PostRequest())
                mainAction->trigger();
            setEnabling();
        });
    };
    keyAction(ActionPutCard, m_main.ActionPutCard);
    keyAction(ActionEditCard, m_main.ActionEditCard);
    keyAction(ActionGetCard, m_main.ActionGetCard);
    // DBEditTabN does not exist yet when this is connected; the handler reads the member when it
    // runs, so nothing may toggle the action before createNamesPanel. With ClickFocus the Tab key
    // passes the field by and the mouse still reaches it.
    connect(ActionSkipTabN, &QAction::toggled, this,
            [this](bool on) { DBEditTabN->setFocusPolicy(on ? Qt::ClickFocus : Qt::StrongFocus); });
    addActions({ActionPutCard, ActionGetCard, ActionWebCam});
}

QWidget *TFormCard::createNamesPanel()
{
    auto *panel = new QWidget;
    auto *grid = new QGridLayout(panel);
    DBEditName1 = boundEdit(m_cards, "NAME1");
    DBEditName2 = boundEdit(m_cards, "NAME2");
    DBEditName3 = boundEdit(m_cards, "NAME3");
    DBEditTabN = boundEdit(m_cards, "N");
    for (TDBEdit *name : {DBEditName1, DBEditName2, DBEditName3})
        capitalise(name);
    // Leads the edit's focus events to eventFilter, which gives a new owner the next table number.
    DBEditTabN->installEventFilter(this);
    PageControlStatus = new QTabBar;
    PageControlStatus->setObjectName(QStringLiteral("PageControlStatus"));
    PageControlStatus->addTab(QStringLiteral("Сотрудник"));
    PageControlStatus->addTab(QStringLiteral("Посетитель"));
    DBEditGroup = boundEdit(m_cards, "LGROUP", true);
    DBEditFirm = boundEdit(m_cards, "LFIRM", true);
    DBEditDepartment = boundEdit(m_cards, "LDEPARTMENT", true);
    DBEditPost = boundEdit(m_cards, "LPOST", true);
    int row = 0;
    // The counter is shared by reference, so the calls below fix the order of the rows from top to
    // bottom. The status tabs have no label and advance it themselves.
    const auto add = [&](const QString &caption, QWidget *edit, QWidget *button = nullptr) {
        auto *label = new QLabel(caption);
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        if (button)
            grid->addWidget(button, row, 2);
        ++row;
        return label;
    };
    add(QStringLiteral("Фамилия:"), DBEditName1);
    add(QStringLiteral("Имя:"), DBEditName2);
    add(QStringLiteral("Отчество:"), DBEditName3);
    grid->addWidget(PageControlStatus, row++, 1);
    QLabel *tabN = add(QStringLiteral("Таб. №:"), DBEditTabN);
    // Builds the "..." button beside a reference edit. The click handler keeps the bare column
    // pointer, so the name has to be a string literal or something else that outlives the dialog.
    // The button is also entered in m_pickers, which setEnabling relies on.
    const auto picker = [this](TDBEdit *edit, const char *column, int kind) {
        auto *button = new QToolButton;
        button->setText(QStringLiteral("..."));
        button->setObjectName(QStringLiteral("Button") + QString::fromLatin1(column));
        connect(button, &QToolButton::clicked, this, [=, this] { pickReference(edit, column, kind); });
        m_pickers[edit] = button;
        return button;
    };
    add(QStringLiteral("Группа:"), DBEditGroup, picker(DBEditGroup, "PGROUP", -20));
    add(QStringLiteral("Фирма:"), DBEditFirm, picker(DBEditFirm, "PFIRM", -19));
    QToolButton *departmentButton = picker(DBEditDepartment, "PDEPARTMENT", -18);
    QLabel *department = add(QStringLiteral("Подразделение:"), DBEditDepartment, departmentButton);
    QToolButton *postButton = picker(DBEditPost, "PPOST", -17);
    QLabel *post = add(QStringLiteral("Должность:"), DBEditPost, postButton);
    DBEditWGraph = boundEdit(m_cards, "LWGRAPH", true);
    QToolButton *graphButton = picker(DBEditWGraph, "PWGRAPH", -16);
    QLabel *graph = add(QStringLiteral("Рабочий график:"), DBEditWGraph, graphButton);
    // Labels, edits and buttons alike are listed, so that StatusChange can take whole rows away
    // for a visitor. A new employee row has to be added here with all its widgets.
    m_visitorHidden = {tabN,     DBEditTabN, department,   DBEditDepartment, departmentButton, post,
                       DBEditPost, postButton, graph,      DBEditWGraph,     graphButton};
    grid->setRowStretch(row, 1);
    return panel;
}

QWidget *TFormCard::createPhotoPanel()
{
    auto *panel = new QWidget;
    auto *layout = new QVBoxLayout(panel);
    ImagePhoto = new QLabel;
    ImagePhoto->setObjectName(QStringLiteral("ImagePhoto"));
    ImagePhoto->setFixedSize(150, 200); // 3:4
    ImagePhoto->setFrameShape(QFrame::StyledPanel);
    ImagePhoto->setAlignment(Qt::AlignCenter);
    auto *tools = new QToolBar;
    tools->addActions({ActionLoadPhoto, ActionClearPhoto});
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(ImagePhoto);
    layout->addWidget(tools);
    return panel;
}

QWidget *TFormCard::createKeysPanel()
{
    auto *panel = new QWidget;
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *tools = new QToolBar;
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tools->addActions({ActionPutCard, ActionEditCard, ActionGetCard});
    DBGridCurKeys = new TDBGridEh;
    DBGridCurKeys->setObjectName(QStringLiteral("DBGridCurKeys"));
    DeclareKeyColumns(DBGridCurKeys);
    DBGridCurKeys->setDataSource(m_main.Tables().TableCardKeys);
    ConfigureKeyGrid(DBGridCurKeys, {}, IsKandrelOn()); // as the main window's key grid
    DBGridCurKeys->setMaximumHeight(120);
    DBGridCurKeys->setProperty("readOnly", true);
    connect(DBGridCurKeys, &QAbstractItemView::doubleClicked, ActionEditCard, &QAction::trigger);
    layout->addWidget(tools);
    layout->addWidget(DBGridCurKeys);
    return panel;
}

// A page of the lower page control: a scroll box whose "rows" property counts its rows.
QWidget *TFormCard::fieldPage(const QString &caption)
{
    // Fields naming the same page share it. The notes tab is skipped because it holds a text edit
    // and no scroll area: the cast would give null and the call on it would crash.
    for (int i = 0; i < PageControlFields->count(); ++i)
        if (PageControlFields->tabText(i) == caption && caption != notesPage)
            return qobject_cast<QScrollArea *>(PageControlFields->widget(i))->widget();
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto *box = new QWidget;
    auto *grid = new QGridLayout(box);
    grid->setColumnStretch(1, 1);
    // Row 99 takes the spare height and so keeps the filled rows together at the top; this holds
    // as long as a page has fewer rows than that.
    grid->setRowStretch(99, 1);
    box->setProperty("rows", 0);
    scroll->setWidget(box);
    PageControlFields->addTab(scroll, caption);
    return box;
}

void TFormCard::createFieldPages()
{
    // Appends a line to a page made by fieldPage. The page's own "rows" property says where the
    // next line goes, so fixed rows and database fields can be added to one page at different
    // times without overwriting each other.
    const auto row = [](QWidget *box, const QString &caption, QWidget *control, QWidget *button = nullptr) {
        auto *grid = static_cast<QGridLayout *>(box->layout());
        const int at = box->property("rows").toInt();
        auto *label = new QLabel(caption);
        label->setBuddy(control);
        grid->addWidget(label, at, 0);
        grid->addWidget(control, at, 1);
        if (button)
            grid->addWidget(button, at, 2);
        box->setProperty("rows", at + 1);
    };
    QWidget *dates = fieldPage(QStringLiteral("Даты"));
    // The program's date form, not the stored ISO text; a typed dismissal
    // date in that form is read by the database as it stands.
    for (const char *date : {"DCREATE", "DMODIFY", "DPHOTO", "DDIVORCE"})
        field(m_cards, date)->setDisplayFormat(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    row(dates, QStringLiteral("Создан:"), boundEdit(m_cards, "DCREATE", true));
    row(dates, QStringLiteral("Изменен:"), boundEdit(m_cards, "DMODIFY", true));
    row(dates, QStringLiteral("Фото:"), boundEdit(m_cards, "DPHOTO", true));
    row(dates, QStringLiteral("Уволен:"), boundEdit(m_cards, "DDIVORCE"));
    QWidget *weight = fieldPage(QStringLiteral("Вес"));
    row(weight, QStringLiteral("Вес мин.:"), boundEdit(m_cards, "RES4"));
    row(weight, QStringLiteral("Вес макс.:"), boundEdit(m_cards, "RES5"));
    bool weighing = false;
    TDM &dm = m_main.DM();
    // The callback runs for a row found; with no such control the flag stays false and the weight
    // page is hidden.
    RunOneOff(&dm.Database, QStringLiteral("SELECT FIRST 1 1 FROM CONTROLS WHERE CTYPE=13"), {},
              [&weighing](FBStatement &) { weighing = true; });
    // Addresses the weight page as the last tab, so no page may be added between creating it and
    // this line.
    PageControlFields->setTabVisible(PageControlFields->count() - 1, weighing);
    // Creates the general page ahead of the notes, which fixes the tab order and keeps the page
    // there even when no field uses it.
    fieldPage(fieldsPage);
    MemoNotes = new QPlainTextEdit;
    MemoNotes->setObjectName(QStringLiteral("MemoNotes"));
    PageControlFields->addTab(MemoNotes, notesPage);
    connect(MemoNotes, &QPlainTextEdit::textChanged, this, &TFormCard::markFieldsChanged);

    // The offered values of all fields are read in one query and grouped by field id. A field
    // without any gets an empty list from value() and, further down, no picker button.
    QMap<int, QStringList> offered;
    RunOneOff(&dm.Database, QStringLiteral("SELECT PFIELD, NAME FROM VFIELDS ORDER BY PFIELD, ID"), {},
              [&offered](FBStatement &s) { offered[s.asInt(0)] << s.asString(1); });
    RunOneOff(&dm.Database, QStringLiteral("SELECT ID, NAME, FTYPE FROM FIELDS WHERE ID>0 ORDER BY N, ID"), {},
              [&](FBStatement &s) {
                  const int id = s.asInt(0);
                  const QString name = s.asString(1);
                  // The part before the first bar names the page and the rest is the label:
                  // Авто|Номер puts Номер on the page Авто, and A|B|C gives page A with the label
                  // B|C. A name without a bar goes to the general page.
                  const int bar = name.indexOf('|');
                  const QString page = bar < 0 ? fieldsPage : name.left(bar);
                  const QString label = bar < 0 ? name : name.mid(bar + 1);
                  QWidget *box = fieldPage(page);
                  // A field may name a page that exists but is hidden, as the weight page is
                  // without a matching control. Finding the tab that contains the box and showing
                  // it keeps such a field reachable.
                  for (int i = 0; i < PageControlFields->count(); ++i)
                      if (PageControlFields->widget(i)->isAncestorOf(box))
                          PageControlFields->setTabVisible(i, true);
                  auto *combo = new QComboBox;
                  combo->setEditable(true);
                  combo->setProperty("tag", id);
                  combo->setObjectName(QStringLiteral("ComboField%1").arg(id));
                  combo->addItems(offered.value(id));
                  // Filling an empty combo box selects its first item, which would look like a
                  // value of the owner. The selection is cleared before the change signal is
                  // connected, so it doesn't count as an edit either.
                  combo->setCurrentIndex(-1);
                  const int type = s.asInt(2);
                  connect(combo, &QComboBox::editTextChanged, this, [this, combo, type](const QString &text) {
                      // Types 3 and 4 force upper and lower case. Writing the changed text back
                      // raises this signal once more, now with nothing left to change, and that
                      // second pass marks the fields: for type 3, ab is replaced by AB and then AB
                      // is recorded.
                      const QString cased = type == 3 ? text.toUpper() : type == 4 ? text.toLower() : text;
                      if (cased != text) {
                          combo->setEditText(cased);
                          return;
                      }
                      markFieldsChanged();
                  });
                  QToolButton *button = nullptr;
                  if (combo->count() > 0) {
                      button = new QToolButton;
                      button->setText(QStringLiteral("..."));
                      connect(button, &QToolButton::clicked, this, [this, combo, label] {
                          QLabel buddy(label);
                          buddy.setBuddy(combo);
                          // Positions are passed and returned counting from one, with 0 for no
                          // choice: text at index 2 goes in as 3, and an answer of 5 takes the
                          // item at index 4. Choosing the value already shown changes nothing, so
                          // the row is not put into edit.
                          const int at = combo->findText(combo->currentText());
                          const TTreeData chosen = TFormSelectObject::SelectObject(
                              combo, at < 0 ? combo->currentIndex() + 1 : at + 1, &buddy, -23, -1, true);
                          if (chosen.PObject > 0 && chosen.PObject - 1 != at)
                              combo->setEditText(combo->itemText(chosen.PObject - 1));
                      });
                  }
                  row(box, label + ':', combo, button);
                  // The list keeps the order of the FIELDS query. TableCardsBeforePost writes the
                  // entries in this order and compares them by position.
                  AddFieldList << combo;
              });
}

void TFormCard::loadSettings()
{
    TReg reg;
    // The user's own settings count once they hold a page number. The key's existence alone proves
    // little, since StatusChange may have created it with just StatusIndex in it; in that case the
    // shared settings are read.
    const bool perUser = reg.OpenKey(settingsKey(true), false) && reg.ValueExists(QStringLiteral("FieldsPageIndex"));
    if (!perUser && !reg.OpenKey(settingsKey(false), false))
        return;
    const auto value = [&reg](const QString &name, int otherwise) {
        return reg.ValueExists(name) ? reg.ReadInteger(name) : otherwise;
    };
    const int page = value(QStringLiteral("FieldsPageIndex"), 0);
    // The number of pages depends on the fields defined, so a stored page may be gone: with five
    // tabs, a stored 7 falls back to the first.
    PageControlFields->setCurrentIndex(page >= 0 && page < PageControlFields->count() ? page : 0);
    ActionSkipTabN->setChecked(reg.ValueExists(QStringLiteral("SkipTabN")) && reg.ReadBool(QStringLiteral("SkipTabN")));
    ActionCheckSameFIO->setChecked(reg.ValueExists(QStringLiteral("CheckSameFIO")) &&
                                   reg.ReadBool(QStringLiteral("CheckSameFIO")));
    // The personal card's layout last used: "Карточка..." previews with it again.
    ActionPerCard->setProperty("tag", value(QStringLiteral("PerCardMaket"), 0));
}

void TFormCard::saveSettings()
{
    TReg reg;
    // The user's own key is the one written, never the shared one. As this includes
    // FieldsPageIndex, loadSettings reads the user's key from then on.
    if (!reg.OpenKey(settingsKey(true), true))
        return;
    reg.WriteInteger(QStringLiteral("FieldsPageIndex"), PageControlFields->currentIndex());
    reg.WriteBool(QStringLiteral("SkipTabN"), ActionSkipTabN->isChecked());
    reg.WriteBool(QStringLiteral("CheckSameFIO"), ActionCheckSameFIO->isChecked());
    reg.WriteInteger(QStringLiteral("PerCardMaket"), ActionPerCard->property("tag").toInt());
}

void TFormCard::StatusChange(int index)
{
    if (field(m_cards, "RES2")->asInteger() != index) {
        // Without the right to edit, the tab jumps back to the stored status. That emits the
        // signal again, and the nested call, now matching RES2, sets the visibility of the rows;
        // hence the plain return.
        if (!IsEditing(m_cards) && !m_main.isRight("RIGHT_CARDS_EDIT", false)) {
            PageControlStatus->setCurrentIndex(field(m_cards, "RES2")->asInteger());
            return;
        }
        if (!IsEditing(m_cards))
            m_cards->edit();
        field(m_cards, "RES2")->setValue(index);
        // The choice is remembered at once as the start value for the next new owner, even if this
        // row's edit is cancelled later.
        TReg reg;
        if (reg.OpenKey(settingsKey(true), true))
            reg.WriteInteger(QStringLiteral("StatusIndex"), index);
    }
    // Runs also when the status was not changed, because showOwner calls this method just to bring
    // the rows in line with the owner shown.
    for (QWidget *hidden : std::as_const(m_visitorHidden))
        hidden->setVisible(index != stVisitor);
}

// Pictures and sounds are set from actions, not typed: the owner's row goes
// into edit first, as a typed value would put it.
void TFormCard::editOwner()
{
    if (m_cards->state() != DataSetState::Edit && m_cards->state() != DataSetState::Insert)
        m_cards->edit();
}

bool TFormCard::LoadPhoto(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        TellOperator(QStringLiteral("Не удалось прочитать файл %1.").arg(QDir::toNativeSeparators(file)));
        return false;
    }
    QByteArray photo = in.readAll();
    // Only a picture goes into the card: anything else would show as no photo
    // and be stored as if it were one. A picture too large to be read whole
    // is told as such, with its size, so that the operator makes it smaller.
    QBuffer buffer(&photo);
    QImageReader reader(&buffer);
    // The size is taken before the read, while the header is still at hand, so that a failed read
    // can tell a picture that is too large from a file that is no picture.
    const QSize size = reader.size();
    if (reader.read().isNull()) {
        const QString shown = QDir::toNativeSeparators(file);
        // The estimate is four bytes per pixel against the reader's limit, given in megabytes:
        // 10000 × 8000 points need 320000000 bytes and exceed a limit of 256, which is 268435456.
        // The 64-bit product matters: 30000 × 20000 × 4 would overflow an int.
        TellOperator(size.isValid() && reader.error() != QImageReader::UnsupportedFormatError
                             && qint64(size.width()) * size.height() * 4 > qint64(QImageReader::allocationLimit()) << 20
                         ? QStringLiteral("Изображение в файле %1 слишком велико (%2×%3 точек).\n"
                                          "Уменьшите его и загрузите снова.")
                               .arg(shown)
                               .arg(size.width())
                               .arg(size.height())
                         : QStringLiteral("Файл %1 не является изображением.").arg(shown));
        return false;
    }
    editOwner();
    // The file's own bytes are stored; the image decoded above served as a check and is dropped.
    field(m_cards, "PHOTO")->setValue(photo);
    field(m_cards, "DPHOTO")->setValue(QDateTime::currentDateTime());
    showPhoto();
    setEnabling();
    return true;
}

// What the editor draws itself for the owner now current; the data
// controls follow the row on their own.
void TFormCard::showOwner()
{
    {
        const QSignalBlocker quiet(PageControlStatus); // showing a status is no choice of one
        PageControlStatus->setCurrentIndex(field(m_cards, "RES2")->asInteger() == stVisitor ? stVisitor : stEmployee);
    }
    // Called by hand because the blocked signal did not do it; otherwise an employee's rows would
    // stay hidden or shown as the previous owner left them.
    StatusChange(PageControlStatus->currentIndex());
    showPhoto();
    showFields();
    setEnabling();
}

void TFormCard::showPhoto()
{
    // Noted even when the picture turns out empty or unreadable. followStoredPhoto compares
    // against it, so one stored change leads to one redraw and not to one at every window change.
    m_shownPhoto = field(m_cards, "CDPHOTO")->asString();
    QPixmap photo;
    if (photo.loadFromData(field(m_cards, "PHOTO")->value().toByteArray()))
        ImagePhoto->setPixmap(photo.scaled(ImagePhoto->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        ImagePhoto->setText(QStringLiteral("Нет фото"));
    setEnabling();
}

// Another program's photo of the owner comes with the change notice that
// reads the owner again; an operator refused over that program's edit sees
// the photo stored, not the one he had before. Queued: the window changes
// while the refresh is still reading the row.
void TFormCard::followStoredPhoto()
{
    // A row in edit is left alone, or the operator's newly loaded photo would be replaced on
    // screen. The result is not 0 once the dialog has been accepted, and a notice still queued
    // then is ignored.
    if (isVisible() && result() == 0 && !IsEditing(m_cards) &&
        field(m_cards, "CDPHOTO")->asString() != m_shownPhoto)
        showPhoto();
}

void TFormCard::showFields()
{
    // Filling the controls raises the same signals as typing does. Without this flag, merely
    // showing an owner would put his row into edit and mark his fields as changed.
    m_filling = true;
    const QMap<int, QString> values = CardFieldValues(field(m_cards, "FIELDS")->asString());
    // Notes are stored with CR LF and edited with a bare LF; TableCardsBeforePost converts them
    // back.
    MemoNotes->setPlainText(QString(values.value(NotesFieldId)).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    // A field the owner has no entry for is emptied, so the previous owner's value does not
    // remain.
    for (QComboBox *combo : std::as_const(AddFieldList))
        combo->setEditText(values.value(combo->property("tag").toInt()));
    m_filling = false;
    m_fieldsChanged = false;
}

void TFormCard::markFieldsChanged()
{
    if (m_filling)
        return;
    if (!IsEditing(m_cards))
        m_cards->edit();
    // The controls' text is not copied into the row here. The flag makes TableCardsBeforePost
    // collect it once, at the post, instead of at every keystroke.
    m_fieldsChanged = true;
    MarkBlobModified(field(m_cards, "FIELDS"));
}

void TFormCard::setEnabling()
{
    // A row already in edit keeps the status tabs usable without the edit right, so an operator
    // entering a new owner can still choose the status.
    const bool editable = IsEditing(m_cards) || m_main.isRight("RIGHT_CARDS_EDIT", false);
    const bool photo = !field(m_cards, "PHOTO")->isNull();
    const bool sound = !field(m_cards, "SOUND")->isNull();
    ActionLoadPhoto->setEnabled(m_main.isRight("RIGHT_CPHOTO_LOAD", false));
    // "Фото" does nothing but start the web camera: without one to offer,
    // it is grey with it rather than a button that does nothing.
    ActionCreatePhoto->setEnabled(ActionLoadPhoto->isEnabled() && m_main.WebCameraOffered());
    ActionWebCam->setEnabled(ActionCreatePhoto->isEnabled());
    ActionSavePhoto->setEnabled(photo && m_main.isRight("RIGHT_CPHOTO_SAVE", false));
    ActionClearPhoto->setEnabled(photo && m_main.isRight("RIGHT_CPHOTO_DEL", false));
    ActionPreviewPhoto->setEnabled(photo);
    ActionLoadSound->setEnabled(m_main.isRight("RIGHT_CSOUND_LOAD", false));
    ActionSaveSound->setEnabled(sound && m_main.isRight("RIGHT_CSOUND_SAVE", false));
    ActionPlaySound->setEnabled(sound);
    ActionDeleteSound->setEnabled(sound && m_main.isRight("RIGHT_CSOUND_DEL", false));
    PageControlStatus->setEnabled(editable);
    const TFTable *issues = m_main.Tables().TableCardKeys;
    // The table is tested for being open before it is asked for records. Changing and returning a
    // card need an issued one; issuing depends on the right and on the main window's own action.
    const bool hasKey = issues->isActive() && HasRecords(issues);
    ActionPutCard->setEnabled(m_main.isRight("RIGHT_CARDKEYS_NEW", false) && m_main.ActionCardKeys->isEnabled());
    ActionEditCard->setEnabled(hasKey && m_main.isRight("RIGHT_CARDKEYS_EDIT", false));
    ActionGetCard->setEnabled(hasKey && m_main.isRight("RIGHT_CARDKEYS_DEL", false));
    setMaketEnabling(hasKey);
    const std::pair<TDBEdit *, const char *> references[] = {{DBEditGroup, "RIGHT_GROUPS"},
                                                             {DBEditFirm, "RIGHT_FIRMS"},
                                                             {DBEditDepartment, "RIGHT_DEPARTS"},
                                                             {DBEditPost, "RIGHT_POSTS"},
                                                             {DBEditWGraph, "RIGHT_WGRAPHS"}};
    for (const auto &[edit, right] : references) {
        const bool allowed = m_main.isRight(right, false);
        edit->setEnabled(allowed);
        // Every edit in this table must have been through picker() in createNamesPanel: for a
        // missing one value() gives a null button and this call crashes.
        m_pickers.value(edit)->setEnabled(allowed);
    }
}

void TFormCard::pickReference(TDBEdit *edit, const char *column, int kind)
{
    if (!edit->isEnabled() || !isActiveWindow())
        return;
    int current = field(m_cards, column)->asInteger();
    // With no department chosen, the tree opens at the firm: a negative id stands for a firm
    // there, so firm 12 is passed as -12.
    if (kind == -18 && current == 0)
        current = -field(m_cards, "PFIRM")->asInteger(); // the firm's branch
    // Work graphics are picked from the work-time tree, the rest from the owners tree.
    QWidget *tree = kind == -16 ? static_cast<QWidget *>(m_main.WorkTime->TreeViewWorkTimeCards) : m_main.TreeViewCards;
    const TTreeData chosen = TFormSelectObject::SelectObject(edit, current, tree, kind, -1, false);
    // Zero means nothing was chosen. Choosing the value already set is dropped too, so looking
    // through the tree does not put the row into edit.
    if (chosen.PObject == 0 || chosen.PObject == field(m_cards, column)->asInteger())
        return;
    int firm = 0;
    // The department's firm is looked up so that SetReference can bring PFIRM into agreement with
    // it.
    if (kind == -18)
        RunOneOff(&m_main.DM().Database, QStringLiteral("SELECT PFIRM FROM DEPARTS WHERE ID=?"), {chosen.PObject},
                  [&firm](FBStatement &s) { firm = s.asInt(0); });
    SetReference(QString::fromLatin1(column), chosen.PObject, firm);
}

void TFormCard::SetReference(const QString &column, int id, int firmOfDepartment)
{
    if (!IsEditing(m_cards))
        m_cards->edit();
    setReferenceShown(column, id);
    // A department belongs to one firm, so a new firm clears it and a new department brings its
    // own firm. The second step goes through setReferenceShown and not through this method:
    // setting PFIRM here would wipe the department just chosen.
    if (column == QLatin1String("PFIRM"))
        setReferenceShown(QStringLiteral("PDEPARTMENT"), 0);
    if (column == QLatin1String("PDEPARTMENT") && firmOfDepartment != 0)
        setReferenceShown(QStringLiteral("PFIRM"), firmOfDepartment);
}

namespace {

// The references of an owner and the name columns that the owners' view
// joins for them.
struct OwnerReference
{
    const char *column, *nameColumn, *table;
};
// The table names go into the query text as they stand, which is acceptable for constants; the id,
// which varies, is passed as a parameter.
constexpr OwnerReference ownerReferences[] = {{"PGROUP", "LGROUP", "CGROUPS"},
                                              {"PFIRM", "LFIRM", "FIRMS"},
                                              {"PDEPARTMENT", "LDEPARTMENT", "DEPARTS"},
                                              {"PPOST", "LPOST", "POSTS"},
                                              {"PWGRAPH", "LWGRAPH", "WGRAPHS"}};

} // namespace

// The reference and its name: the view joins the name only when it reads
// the row again, and the box showing it would stay as it was until then.
void TFormCard::setReferenceShown(const QString &column, int id)
{
    m_cards->fieldByName(column)->setValue(id);
    for (const OwnerReference &reference : ownerReferences) {
        if (column != QLatin1String(reference.column))
            continue;
        // Stays null when no row has the id, as may happen for a cleared reference, and the name
        // box then shows nothing instead of the old name.
        QVariant name;
        RunOneOff(&m_main.DM().Database,
                  QStringLiteral("SELECT NAME FROM %1 WHERE ID=?").arg(QLatin1String(reference.table)), {id},
                  [&name](FBStatement &s) { name = s.value(0); });
        field(m_cards, reference.nameColumn)->setShownValue(name);
    }
}

// ---- posting ----

void TFormCard::installPostHandlers()
{
    // The handlers found here are kept and called from the new ones. Running this twice without
    // restorePostHandlers would save the editor's own handlers as the earlier ones, and a post
    // would then call itself without end.
    m_beforePost = m_cards->beforePost;
    m_afterPost = m_cards->afterPost;
    m_afterDelete = m_cards->afterDelete;
    m_cards->beforePost = [this](DataSet &cards) { TableCardsBeforePost(cards); };
    m_cards->afterPost = [this](DataSet &cards) {
        // Once the post is done the table no longer tells whether the row was new, so the state
        // noted by TableCardsBeforePost decides the comment type.
        TableCardsAfterPost(cards, m_postState == int(DataSetState::Insert) ? ownerInserted : ownerEdited);
    };
    // A delete is journaled once the row is gone: a journal row naming the
    // owner before would keep the database from deleting him. The journal
    // drops the reference the database no longer accepts.
    m_beforeDelete = m_cards->beforeDelete;
    m_cards->beforeDelete = [this](DataSet &cards) {
        if (m_beforeDelete)
            m_beforeDelete(cards);
        // The id has to be read while the row is still there; afterDelete could no longer get it
        // from the table.
        m_deletedOwner = cards.fieldByName(QStringLiteral("ID"))->asInteger();
    };
    m_cards->afterDelete = [this](DataSet &cards) {
        if (m_afterDelete)
            m_afterDelete(cards);
        journalOwnerChange(m_deletedOwner, ownerDeleted);
    };
}

void TFormCard::restorePostHandlers()
{
    // The installed handlers hold a pointer to this dialog. Left on the table, which outlives it,
    // they would be called on a destroyed object at the next post or delete.
    m_cards->beforePost = m_beforePost;
    m_cards->afterPost = m_afterPost;
    m_cards->beforeDelete = m_beforeDelete;
    m_cards->afterDelete = m_afterDelete;
}

// The checks run first and stop the post by throwing EAbort, before FIELDS or the dates are
// touched. The earlier handler comes last and so sees the row as it will be stored. A new check
// belongs ahead of the first setValue.
void TFormCard::TableCardsBeforePost(DataSet &cards)
{
    const auto text = [&cards](const char *name) { return cards.fieldByName(QString::fromLatin1(name))->asString(); };
    const bool inserting = cards.state() == DataSetState::Insert;
    // A new owner alone is checked; an edited one would find his own row. All three names have to
    // match, in whatever case, and the operator may still save a namesake.
    if (ActionCheckSameFIO->isChecked() && inserting) {
        bool same = false;
        RunOneOff(&m_main.DM().Database,
                  QStringLiteral("SELECT FIRST 1 1 FROM CARDS WHERE ID>0 AND UPPER(NAME1)=UPPER(?) "
                                 "AND UPPER(NAME2)=UPPER(?) AND UPPER(NAME3)=UPPER(?)"),
                  {text("NAME1"), text("NAME2"), text("NAME3")}, [&same](FBStatement &) { same = true; });
        if (same && !AskOperator(QStringLiteral("Владелец с таким ФИО уже есть.\nСохранить ?")))
            throw EAbort();
    }
    QStringList restriction;
    // The brackets keep an OR inside one filter from mixing with the "and" that joins the two.
    for (const QString &part : {m_main.CGroupFilter, m_main.CFirmFilter})
        if (!part.isEmpty())
            restriction << '(' + part + ')';
    if (!restriction.isEmpty()) {
        bool allowed = false;
        const auto id = [&cards](const char *name) {
            return cards.fieldByName(QString::fromLatin1(name))->asInteger();
        };
        // The row is not stored yet, so its three references are presented as a one-row table and
        // the filters are run on that. With a filter such as PFIRM IN (3,5), firm 5 returns a row
        // and is allowed, firm 7 returns none and is refused. The filters can name just these
        // three columns; another one would make the query fail.
        RunOneOff(&m_main.DM().Database,
                  QStringLiteral("SELECT 1 FROM (SELECT CAST(? AS INTEGER) AS PGROUP, CAST(? AS INTEGER) AS PFIRM, "
                                 "CAST(? AS INTEGER) AS PDEPARTMENT FROM RDB$DATABASE) WHERE ") +
                      restriction.join(QStringLiteral(" and ")),
                  {id("PGROUP"), id("PFIRM"), id("PDEPARTMENT")}, [&allowed](FBStatement &) { allowed = true; });
        if (!allowed) {
            ShowNoRightMessage();
            throw EAbort();
        }
    }
    if (m_fieldsChanged) {
        QList<TCardFieldValue> values;
        for (const QComboBox *combo : std::as_const(AddFieldList))
            values.append({combo->property("tag").toInt(), combo->currentText()});
        QString notes = MemoNotes->toPlainText();
        notes.replace('\n', QLatin1String("\r\n"));
        const QStringList entries = CardFieldEntries(notes, values);
        // Text typed and then put back gives the same entries, and FIELDS and its date stay
        // untouched. Keys stored in upper case by another program do not count as a difference.
        if (!SameCardFieldEntries(entries, ReadCardFieldEntries(text("FIELDS")))) {
            m_filling = true;
            cards.fieldByName(QStringLiteral("FIELDS"))->setValue(CardFieldsText(entries));
            cards.fieldByName(QStringLiteral("DFIELDS"))->setValue(QDateTime::currentDateTime());
            m_filling = false;
        }
    }
    cards.fieldByName(QStringLiteral("DMODIFY"))->setValue(QDateTime::currentDateTime());
    // Noted for afterPost, when the state has already changed.
    m_postState = int(cards.state());
    if (m_beforePost)
        m_beforePost(cards);
}

void TFormCard::journalOwnerChange(int owner, int commentType)
{
    TJournalEvent row;
    row.event = journalOwner;
    row.commentType = commentType;
    // An empty comment is journaled as NULL and not as an empty string.
    row.comment = EditComment->text().isEmpty() ? QVariant() : QVariant(EditComment->text());
    row.pCard = owner;
    m_main.DM().AddEvent(row);
}

void TFormCard::TableCardsAfterPost(DataSet &cards, int commentType)
{
    journalOwnerChange(cards.fieldByName(QStringLiteral("ID"))->asInteger(), commentType);
    // Cleared after the post has gone through. A refused post leaves the flag set, so the next
    // attempt collects the fields again.
    m_fieldsChanged = false;
    if (m_afterPost)
        m_afterPost(cards);
}

bool TFormCard::ownerVisible(int id)
{
    return LocateRecord(m_cards, QStringLiteral("ID"), id);
}

bool TFormCard::HasTypedText() const
{
    const QList<TDBEdit *> edits = findChildren<TDBEdit *>();
    // Typed text can wait in an edit without its row being in edit yet, so CloseRequest asks here
    // as well as asking the table. Read-only edits hold nothing of the operator's.
    return std::any_of(edits.begin(), edits.end(),
                       [](const TDBEdit *edit) { return edit->isModified() && !edit->isReadOnlyEdit(); });
}

bool TFormCard::WriteTypedText()
{
    // The focused control goes first and need not be a TDBEdit, so it is found by its data control
    // interface. The loop then takes edits that lost the focus with their text still unwritten.
    // The first refusal ends the attempt.
    if (auto *control = dynamic_cast<TDBControl *>(focusWidget()); control && !control->updateRecordReported())
        return false;
    for (TDBEdit *edit : findChildren<TDBEdit *>())
        if (edit->isModified() && !edit->updateRecordReported())
            return false;
    return true;
}

bool TFormCard::DiscardEdits()
{
    // The row's edit is cancelled before the typed text is dropped. If cancelling fails, the edits
    // keep their text and the caller leaves the dialog open.
    if (IsEditing(m_cards) && !CancelTable(m_cards))
        return false;
    for (TDBEdit *edit : findChildren<TDBEdit *>())
        edit->reset();
    return true;
}

bool TFormCard::PostRequest()
{
    // The text still in an edit goes first: its row may be another
    // operator's for the moment (told, the edit keeps the text to retry).
    if (!WriteTypedText())
        return false;
    // With nothing in edit there is nothing to post, and that counts as success: OK on an
    // untouched owner closes the dialog.
    if (!IsEditing(m_cards))
        return true;
    // A number is drawn when the row has none. After a refused post the id is already set, so
    // correcting the row and trying again uses the same one.
    if (field(m_cards, "ID")->isNull() || field(m_cards, "ID")->asInteger() == 0)
        field(m_cards, "ID")->setValue(GetGenID(m_cards, QStringLiteral("ID")));
    const int id = field(m_cards, "ID")->asInteger();
    // Refused (by a check here or by the database): the operator has been
    // told, and the edits stay for him to correct or cancel.
    bool posted = false;
    // Two kinds of failure meet here: an exception, for which RunGuarded returns false, and a post
    // that PostTable itself reports as not done.
    if (!RunGuarded([&] { posted = PostTable(m_cards); }, m_cards) || !posted)
        return false;
    // The row is stored by now, but the filters may hide it, for example after moving the owner to
    // another group. False is returned all the same, so the dialog stays open and a card action
    // does not run on some other owner.
    if (!ownerVisible(id)) {
        ShowMessageDlg(QStringLiteral("Не выбран введенный владелец.\nПроверьте включенные фильтры!"),
                       QMessageBox::Critical, QMessageBox::Ok);
        return false;
    }
    // Shows the fields again from the row as posted and clears the change flag with them.
    showFields();
    setEnabling();
    return true;
}

bool TFormCard::CloseRequest()
{
    // The operator is troubled only when something could be lost, either a row in edit or text
    // waiting in a box. The two callbacks are the ways of settling it, and either one can fail and
    // keep the dialog open.
    return (!IsEditing(m_cards) && !HasTypedText())
           || MayLeaveEditedRow([this] { return PostRequest(); }, [this] { return DiscardEdits(); });
}

void TFormCard::accept()
{
    if (PostRequest())
        QDialog::accept();
}

// Esc: opened from a lookup it answers as OK; otherwise the close request.
void TFormCard::reject()
{
    if (property("tag").toInt() == 1)
        accept();
    else if (CloseRequest())
        QDialog::reject();
}

// Entering the empty table number of a new owner takes the next number,
// selected (once the click has placed its caret), so that a number typed
// replaces it rather than being appended to it.
bool TFormCard::eventFilter(QObject *watched, QEvent *event)
{
    // The test for NULL makes this happen once per new owner: after the number is set, coming back
    // to the field draws no further one. A table number the operator has entered is kept for the
    // same reason.
    if (watched == DBEditTabN && event->type() == QEvent::FocusIn && IsInserting(m_cards) &&
        field(m_cards, "N")->isNull()) {
        field(m_cards, "N")->setValue(GetGenID(m_cards, QStringLiteral("N")));
        QTimer::singleShot(0, DBEditTabN, [edit = DBEditTabN] { edit->selectAll(); });
    }
    // The event is passed on in either case, so the edit still receives its focus normally.
    return QDialog::eventFilter(watched, event);
}

void TFormCard::closeEvent(QCloseEvent *event)
{
    // Closing the window asks the same question as Esc does for an ordinary opening, but does not
    // look at the tag: a lookup closed this way is not answered as OK.
    if (CloseRequest())
        event->accept();
    else
        event->ignore();
}
