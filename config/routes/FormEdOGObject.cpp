/*
 * Edits one row of TableOGObjects in place through field-bound controls. The kind in OBJECTTYPE
 * decides which extra panel is shown, and the picker writes the chosen object to POBJECT.
 * EditObject and the duration label are plain widgets that the code refreshes itself. OK posts the
 * row and Cancel drops its edits, while the navigator and closeEvent go through mayLeaveRow, which
 * asks first. After a move memberChanged brings the controls and the remembered object in line
 * with the new row.
 */
#include "FormEdOGObject.h"

#include "CommonBridge.h"
#include "CommonNames.h"
#include "CommonValues.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "Dialogs.h"
#include "FormSelectObject.h"
#include "RouteMembers.h"
#include "TDBCheckBox.h"
#include "TDBComboBox.h"
#include "TDBEdit.h"
#include "TDBNavigator.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int textTolerance = 9332, textNotAbove = 9331, textNotBelow = 9330, textUnlimited = 9333;

Field *column(TDMTables &tables, const char *name)
{
    return tables.TableOGObjects->fieldByName(QString::fromLatin1(name));
}

} // namespace

TFormEdOGObject::TFormEdOGObject(TDMTables &tables, const TEdOGObjectContext &context, QWidget *parent)
    : QDialog(parent), m_tables(tables), m_context(context)
{
    setObjectName(QStringLiteral("FormEdOGObject"));
    setWindowTitle(QStringLiteral("Объект"));
    TFTable *members = tables.TableOGObjects;
    curPObject = column(tables, "POBJECT")->value();

    DBComboBoxObjectType = new TDBComboBox;
    DBComboBoxObjectType->setObjectName(QStringLiteral("DBComboBoxObjectType"));
    QList<int> kinds;
    // With IsKandrelOn the control point is the sole kind on offer, otherwise it comes last. Kind
    // 6 needs the guard levels table to be open.
    if (!IsKandrelOn()) {
        kinds = {0, 1, 3};
        if (tables.TableGuardLevels->isActive())
            kinds << 6;
    }
    kinds << ControlPointKind;
    for (const int kind : kinds)
        DBComboBoxObjectType->addItem(GetObjectTypeName(CommonAppMain, kind));
    DBComboBoxObjectType->setField(column(tables, "OBJECTTYPE"));
    connect(DBComboBoxObjectType, &TDBComboBox::changed, this, [this] {
        // Stored first, because DBEditObjectTypeChange reads the kind from the field and not from
        // the box; in the other order the panels would follow the previous kind.
        DBComboBoxObjectType->updateRecord();
        DBEditObjectTypeChange();
    });

    EditObject = new QLineEdit;
    EditObject->setObjectName(QStringLiteral("DBLookupComboBoxOGObject"));
    EditObject->setReadOnly(true);
    ButtonObject = new QPushButton(QStringLiteral("..."));
    ButtonObject->setObjectName(QStringLiteral("ButtonOGObject"));
    connect(ButtonObject, &QPushButton::clicked, this, &TFormEdOGObject::DBLookupComboBoxOGObjectDropDown);
    auto *objectLine = new QHBoxLayout;
    objectLine->addWidget(EditObject, 1);
    objectLine->addWidget(ButtonObject);

    PanelNewLine = new TDBCheckBox;
    // The member is declared as a plain QWidget, which is enough for showing and hiding, so the
    // check box calls need the cast.
    auto *newLine = static_cast<TDBCheckBox *>(PanelNewLine);
    newLine->setText(QStringLiteral("выводить с новой строки"));
    newLine->setValueChecked(QStringLiteral("T"));
    newLine->setValueUnchecked(QStringLiteral("F"));
    newLine->setField(column(tables, "NEWLINE"));

    PanelPointKey = new QWidget;
    auto *point = new QHBoxLayout(PanelPointKey);
    point->setContentsMargins(0, 0, 0, 0);
    point->addWidget(new QLabel(QStringLiteral("Время от пред. точки")));
    for (const char *name : {"RES3", "RES4"}) {
        auto *edit = new TDBEdit;
        edit->setObjectName(QStringLiteral("DBEditOGObject") + QString::fromLatin1(name));
        edit->setField(column(tables, name));
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00")) + 16);
        // Connected after setField, as the slot writes to LabelOGObjectDuration, which is created
        // after this loop.
        connect(edit, &QLineEdit::textChanged, this, &TFormEdOGObject::DBEditOGObjectDurationChange);
        point->addWidget(edit);
        if (qstrcmp(name, "RES3") == 0)
            point->addWidget(new QLabel(QStringLiteral("±")));
    }
    LabelOGObjectDuration = new QLabel;
    point->addWidget(LabelOGObjectDuration, 1);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Тип:"), DBComboBoxObjectType);
    form->addRow(QStringLiteral("Объект:"), objectLine);
    form->addRow(QString(), PanelNewLine);
    form->addRow(QString(), PanelPointKey);
    DBNavigator = new TDBNavigator(members);
    DBNavigator->beforeAction = [this](TDBNavigator::Button) { return mayLeaveRow(); };
    DBNavigator->afterAction = [this] { memberChanged(); };
    auto *buttons = new QDialogButtonBox;
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("ButtonOk"));
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("ButtonCancel"));
    // A refused or failed post leaves the dialog open on the same row.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (ButtonOkClick())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        ButtonCancelClick();
        if (!IsEditing(m_tables.TableOGObjects))
            reject();
    });
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(DBNavigator);
    bottom->addWidget(buttons, 1);
    layout->addLayout(bottom);
    setMinimumWidth(480);

    const bool writable = m_context.mayEdit;
    for (QWidget *control : {static_cast<QWidget *>(DBComboBoxObjectType), static_cast<QWidget *>(ButtonObject),
                             PanelNewLine, PanelPointKey})
        control->setEnabled(writable);
    // Without the edit right the navigator still works for browsing, and OK stays available if the
    // row was already in edit when the window was built.
    ok->setEnabled(writable || IsEditing(members));
    // Comes last because it touches widgets created all through the constructor.
    DBEditObjectTypeChange();
}

void TFormEdOGObject::memberChanged()
{
    // Taken anew for each member; with the old value, Cancel would write the previous member's
    // object into this row.
    curPObject = column(m_tables, "POBJECT")->value();
    DBEditObjectTypeChange();
}

void TFormEdOGObject::DBEditObjectTypeChange()
{
    const int kind = column(m_tables, "OBJECTTYPE")->asInteger();
    PanelNewLine->setVisible(kind != ControlPointKind);
    PanelPointKey->setVisible(kind == ControlPointKind);
    // EditObject is bound to no field, so its text has to be copied whenever the row or the object
    // changes.
    EditObject->setText(column(m_tables, "LOBJECT")->displayText());
    DBEditOGObjectDurationChange();
}

void TFormEdOGObject::DBEditOGObjectDurationChange()
{
    const QString duration = column(m_tables, "RES3")->displayText();
    const QString tolerance = column(m_tables, "RES4")->displayText();
    // The single tolerance serves both sides, matching the ± on the form. An empty result is shown
    // as the "unlimited" text.
    const QString text = FormatDurations(duration, tolerance, tolerance, GetStrW(textTolerance), GetStrW(textNotAbove),
                                         GetStrW(textNotBelow));
    LabelOGObjectDuration->setText(QStringLiteral("(%1)").arg(text.isEmpty() ? GetStrW(textUnlimited) : text));
}

void TFormEdOGObject::DBLookupComboBoxOGObjectDropDown()
{
    if (!m_context.mayEdit)
        return;
    const int kind = column(m_tables, "OBJECTTYPE")->asInteger();
    if (kind == ControlPointKind && !m_context.keysRight) {
        ShowNoRightMessage();
        return;
    }
    Field *object = column(m_tables, "POBJECT");
    const int current = object->asInteger();
    int chosen = 0;
    if (kind == ControlPointKind)
        chosen = m_context.selectControlPoint ? m_context.selectControlPoint(EditObject, current) : 0;
    else
        chosen = TFormSelectObject::SelectObjectEx(EditObject, current, m_context.hardTree, m_context.configTree, kind)
                     .PObject;
    // Picking the same object again ends here too, so the row is not put into edit for nothing.
    if (chosen == 0 || chosen == current)
        return;
    TFTable *members = m_tables.TableOGObjects;
    // The row has to be in edit before its field is set; one already in edit or being inserted is
    // left in that state.
    if (!IsEditing(members))
        members->edit();
    object->setValue(chosen);
    EditObject->setText(column(m_tables, "LOBJECT")->displayText());
}

bool TFormEdOGObject::ButtonOkClick()
{
    // Checked before posting, so the user can go straight to the picker button, which gets the
    // focus.
    if (column(m_tables, "POBJECT")->asInteger() == 0) {
        ShowMessageDlg(QStringLiteral("Не указан объект!"), QMessageBox::Critical, QMessageBox::Ok);
        ButtonObject->setFocus();
        return false;
    }
    try {
        PostTable(m_tables.TableOGObjects);
    } catch (const std::exception &error) {
        // The error ends here and becomes false, which keeps the callers on this row.
        ShowMessageDlg(QString::fromUtf8(error.what()), QMessageBox::Critical, QMessageBox::Ok);
        return false;
    }
    return !IsEditing(m_tables.TableOGObjects);
}

void TFormEdOGObject::ButtonCancelClick()
{
    TFTable *members = m_tables.TableOGObjects;
    // A stored row gets back the object remembered in curPObject before the cancel. A row being
    // inserted has no earlier object and is just cancelled.
    if (IsEditing(members) && !IsInserting(members))
        column(m_tables, "POBJECT")->setValue(curPObject);
    CancelTable(members);
}

bool TFormEdOGObject::mayLeaveRow()
{
    // A row not in edit is left without a question. Otherwise the first callback stores and its
    // result decides, so a row without an object holds the user here; the second drops the edits
    // and lets go.
    return !IsEditing(m_tables.TableOGObjects)
           || MayLeaveEditedRow([this] { return ButtonOkClick(); }, [this] {
                  ButtonCancelClick();
                  return true;
              });
}

void TFormEdOGObject::closeEvent(QCloseEvent *event)
{
    // After OK the row is already posted, so the result spares the question. In other cases
    // ignore() keeps the window open when the user stays or the post failed.
    if (result() == QDialog::Accepted || mayLeaveRow())
        event->accept();
    else
        event->ignore();
}
