/*
 * Lets an operator pass a person through a chosen reader by hand. The constructor reads the person
 * and his keys, then fills the reader box through DBEditPALevelChange, which runs again when the
 * key selection or one of the two check boxes changes. The OK button runs ButtonOkClick, which
 * gathers the choices into a TLetThrough, gets a confirmation and a time through ask, and hands
 * the result to LetHimGo before closing. The reader box doubles as state: its selection survives a
 * refill when that reader is still offered.
 */
#include "FormLetHimGo.h"

#include "DM.h"
#include "FormSelectObject.h"
#include "LetThroughQuestion.h"
#include "Dialogs.h"
#include "PersonCommands.h"
#include "ReferenceLists.h"

#include "FBStatement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// A reader: the access point a person is let through.
constexpr int ReaderType = 1;
// The picker's kind that shows the readers under their controllers and panels.
constexpr int ReadersUnderPanels = -10;

// The access-point box opens no list: its drop-down is the picker's tree,
// where the operator finds a reader by where it stands.
class TAccessPointBox : public QComboBox
{
public:
    using QComboBox::QComboBox;
    std::function<void()> dropDown;
    // The base class is not called, so the built-in list stays shut; without a dropDown handler
    // nothing opens at all.
    void showPopup() override
    {
        if (dropDown)
            dropDown();
    }

protected:
    // Typed letters would pick a reader by its name's first letter, past
    // the picker; Alt combinations (Alt+Down opens the picker) go on.
    void keyPressEvent(QKeyEvent *event) override
    {
        // Returning without the base call drops the key. Space counts as printable and is dropped
        // too, while arrows have no text and Enter gives a control character, so these still reach
        // the combo box.
        if (!event->text().isEmpty() && event->text().at(0).isPrint() && !(event->modifiers() & Qt::AltModifier))
            return;
        QComboBox::keyPressEvent(event);
    }
};

} // namespace

TFormLetHimGo::TFormLetHimGo(TDM &dm, int card, int device, int key, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_card(card)
{
    setObjectName(QStringLiteral("FormLetHimGo"));
    setWindowTitle(QStringLiteral("Пропустить человека"));
    auto *form = new QFormLayout(this);
    DBEditN = new QLabel(this);
    DBEditFIO = new QLabel(this);
    ReadRows(dm.Database, QStringLiteral("SELECT N, NAME1, NAME2, NAME3 FROM CARDS WHERE ID=?"), {card},
             [this](FBStatement &row) {
                 DBEditN->setText(row.asString(0));
                 // Trimming drops the blank left by an empty first or last part: "A", "B" and ""
                 // join to "A B " and end as "A B". With no CARDS row the name stays empty.
                 m_name = QStringList{row.asString(1), row.asString(2), row.asString(3)}.join(QLatin1Char(' ')).trimmed();
             });
    DBEditFIO->setText(m_name);
    form->addRow(QStringLiteral("Таб. №"), DBEditN);
    form->addRow(QStringLiteral("ФИО"), DBEditFIO);
    CheckBoxByKey = new QCheckBox(QStringLiteral("Проход по &карте:"), this);
    CheckBoxByKey->setChecked(true);
    form->addRow(CheckBoxByKey);
    DBGridCurKeys = new QTableWidget(0, 2, this);
    DBGridCurKeys->setObjectName(QStringLiteral("DBGridCurKeys"));
    DBGridCurKeys->setHorizontalHeaderLabels({QStringLiteral("Карта/пропуск"), QStringLiteral("Уровень доступа")});
    DBGridCurKeys->horizontalHeader()->setStretchLastSection(true);
    DBGridCurKeys->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridCurKeys->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridCurKeys->verticalHeader()->hide();
    ReadRows(dm.Database,
             QStringLiteral("SELECT C.PKEY, K.NAME, A.NAME, C.PALEVEL FROM CKEYS C JOIN KEYS K ON K.ID = C.PKEY "
                            "LEFT JOIN ALEVELS A ON A.ID = C.PALEVEL WHERE C.PCARD=? ORDER BY K.NAME"),
             {card}, [this, key](FBStatement &row) {
                 const int r = DBGridCurKeys->rowCount();
                 DBGridCurKeys->insertRow(r);
                 auto *name = new QTableWidgetItem(row.asString(1));
                 // The key's ID travels with the cell, and currentKey reads it back from here.
                 name->setData(Qt::UserRole, row.asInt(0));
                 name->setData(Qt::UserRole + 1, row.asInt(3));
                 DBGridCurKeys->setItem(r, 0, name);
                 DBGridCurKeys->setItem(r, 1, new QTableWidgetItem(row.asString(2)));
                 // The first row is selected as a fallback, and a later row that holds the wanted
                 // key takes the selection over. With no match the first row stays selected.
                 if (row.asInt(0) == key || r == 0)
                     DBGridCurKeys->selectRow(r);
             });
    DBGridCurKeys->resizeColumnToContents(0);
    form->addRow(DBGridCurKeys);
    auto *point = new TAccessPointBox(this);
    point->dropDown = [this] { DBLookupComboBoxPDeviceDropDown(); };
    DBLookupComboBoxPDevice = point;
    DBLookupComboBoxPDevice->setObjectName(QStringLiteral("DBLookupComboBoxPDevice"));
    // The starting reader is kept as a property because the box is still empty here;
    // DBEditPALevelChange looks for it while nothing is selected.
    DBLookupComboBoxPDevice->setProperty("wanted", device);
    form->addRow(QStringLiteral("&Объект (точка прохода):"), DBLookupComboBoxPDevice);
    ComboBoxReasons = new QComboBox(this);
    ComboBoxReasons->setObjectName(QStringLiteral("ComboBoxReasons"));
    ComboBoxReasons->setEditable(true);
    form->addRow(QStringLiteral("&Причина, по которой разрешается доступ:"), ComboBoxReasons);
    CheckBoxCheckAccessLevel = new QCheckBox(QStringLiteral("Разрешенный по уровню доступа"), this);
    CheckBoxCheckAccessLevel->setChecked(true);
    form->addRow(CheckBoxCheckAccessLevel);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("&Пропустить"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Закрыть"), QDialogButtonBox::RejectRole);
    // ButtonOkClick closes the dialog itself through accept, so a refused or cancelled attempt
    // leaves it open with the choices intact.
    connect(ok, &QPushButton::clicked, this, &TFormLetHimGo::ButtonOkClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    // Connected last: selectRow above already changes the selection, and DBEditPALevelChange needs
    // the reader box and the access-level check box, which were not yet created at that point.
    for (QCheckBox *box : {CheckBoxCheckAccessLevel, CheckBoxByKey})
        connect(box, &QCheckBox::toggled, this, &TFormLetHimGo::DBEditPALevelChange);
    connect(DBGridCurKeys, &QTableWidget::itemSelectionChanged, this, &TFormLetHimGo::DBEditPALevelChange);
    DBEditPALevelChange();
}

// Zero stands for any key of the person: it comes back when the "by key" box is unticked, or when
// the grid has no current row, since item(-1, 0) is null.
int TFormLetHimGo::currentKey() const
{
    const QTableWidgetItem *item = DBGridCurKeys->item(DBGridCurKeys->currentRow(), 0);
    return CheckBoxByKey->isChecked() && item ? item->data(Qt::UserRole).toInt() : 0;
}

// The readers offered: all of them, or those the access level of the
// chosen key (any key of the person without one) opens.
void TFormLetHimGo::DBEditPALevelChange()
{
    // Remember the selected reader before clear() drops it. With nothing selected the
    // constructor's device is tried again, so it can come back once a change of filter offers it.
    const int keep = DBLookupComboBoxPDevice->currentIndex() >= 0 ? DBLookupComboBoxPDevice->currentData().toInt()
                                                                   : DBLookupComboBoxPDevice->property("wanted").toInt();
    DBLookupComboBoxPDevice->clear();
    QString sql = QStringLiteral("SELECT D.ID, D.NAME FROM PDEVICES D WHERE D.ID > 0 AND D.DTYPE = %1").arg(ReaderType);
    QVariantList params;
    if (CheckBoxCheckAccessLevel->isChecked()) {
        const int key = currentKey();
        // EXISTS tests the reader instead of joining to it, so a reader opened by several of the
        // person's keys is still listed once.
        sql += key != 0 ? QStringLiteral(" AND EXISTS (SELECT 1 FROM ALDEVS A JOIN CKEYS C ON C.PALEVEL = A.PALEVEL "
                                         "WHERE A.PDEVICE = D.ID AND C.PKEY = ?)")
                        : QStringLiteral(" AND EXISTS (SELECT 1 FROM ALDEVS A JOIN CKEYS C ON C.PALEVEL = A.PALEVEL "
                                         "WHERE A.PDEVICE = D.ID AND C.PCARD = ?)");
        // Must match the placeholder of the branch taken above: PKEY takes the key, PCARD the
        // person. With the filter off there is no placeholder and the list stays empty.
        params << (key != 0 ? key : m_card);
    }
    ReadRows(m_dm.Database, sql + QStringLiteral(" ORDER BY D.NAME"), params, [this](FBStatement &row) {
        DBLookupComboBoxPDevice->addItem(row.asString(1), row.asInt(0));
    });
    // findData gives -1 for a reader no longer offered, which leaves the box without a selection,
    // and ButtonOkClick then refuses to go on. Example: reader 7 was selected and the new key
    // opens 3 and 5; the box ends up with nothing selected.
    DBLookupComboBoxPDevice->setCurrentIndex(DBLookupComboBoxPDevice->findData(keep));
}

// A reader chosen in the picker goes into the box when it is offered; one
// that the access level does not open is refused with the reason.
void TFormLetHimGo::DBLookupComboBoxPDeviceDropDown()
{
    const int current = DBLookupComboBoxPDevice->currentIndex() >= 0 ? DBLookupComboBoxPDevice->currentData().toInt() : 0;
    const TTreeData chosen =
        TFormSelectObject::SelectObject(DBLookupComboBoxPDevice, current, nullptr, ReadersUnderPanels, -1, true);
    // Zero or less means no reader was picked; picking the current one again changes nothing.
    if (chosen.PObject <= 0 || chosen.PObject == current)
        return;
    const int at = DBLookupComboBoxPDevice->findData(chosen.PObject);
    if (at >= 0)
        DBLookupComboBoxPDevice->setCurrentIndex(at);
    else
        ShowMessageDlg(QStringLiteral("Уровень доступа не разрешает проход через эту точку. "
                                      "Выберите другую точку прохода или снимите отметку «%1».")
                           .arg(CheckBoxCheckAccessLevel->text()),
                       QMessageBox::Warning, QMessageBox::Ok);
}

TFormLetHimGo::TAnswer TFormLetHimGo::ask(const QString &question)
{
    if (askTime)
        return askTime(question);
    TLetThroughQuestion box(windowTitle(), question, this);
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    // Within() becomes the inner value, so an empty window is still an answer: "now" returns an
    // outer optional that holds an empty inner one, unlike the nullopt above.
    return box.Within();
}

bool TFormLetHimGo::ButtonOkClick()
{
    if (DBLookupComboBoxPDevice->currentIndex() < 0) {
        ShowMessageDlg(QStringLiteral("Не указана точка прохода!"), QMessageBox::Critical, QMessageBox::Ok);
        DBLookupComboBoxPDevice->setFocus();
        return false;
    }
    TLetThrough pass;
    pass.device = DBLookupComboBoxPDevice->currentData().toInt();
    pass.deviceName = DBLookupComboBoxPDevice->currentText();
    pass.card = m_card;
    pass.key = currentKey();
    pass.reason = ComboBoxReasons->currentText();
    const QString keyText = pass.key != 0 ? QStringLiteral("- по карте: ") + DBGridCurKeys->item(DBGridCurKeys->currentRow(), 0)->text()
                                          : QStringLiteral("- по любой карте");
    const QString question = QStringLiteral("Пропустить: ") + m_name + QStringLiteral(" ?")
                             + QLatin1Char('\n')
                             + QStringLiteral("- через: ") + pass.deviceName + QLatin1Char('\n') + keyText + QLatin1Char('\n')
                             + QStringLiteral("- по причине: ") + pass.reason;
    const TAnswer answer = ask(question);
    // Tests the outer optional alone; an empty inner one means "now" and goes on.
    if (!answer)
        return false;
    pass.within = *answer;
    LetHimGo(m_dm, pass);
    accept();
    return true;
}
