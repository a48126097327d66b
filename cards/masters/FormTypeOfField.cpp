/*
 * Builds a message dialog, puts a list of field types under its prompt and turns the pressed
 * button into a type code. The constructor greys the background and may run the dialog at once;
 * Answer stores the result, and the destructor lifts the grey.
 */
#include "FormTypeOfField.h"

#include "CommonBridge.h"
#include "CommonNames.h"
#include "Dialogs.h"
#include "Field.h"
#include "WaitCursor.h"

#include <QComboBox>
#include <QGroupBox>
#include <QVBoxLayout>

namespace {

// The types in the order offered: plain text first, then the case rules, then the widths.
constexpr int offeredTypes[] = {0, 3, 4, 1, 2};

} // namespace

TFormTypeOfField::TFormTypeOfField(const QString &fieldName, int currentType, bool show)
{
    BeginGray();
    m_box = CreateAppMessageDialog(QStringLiteral("Укажите тип поля:") + QString(25, ' '), QMessageBox::Question,
                                   QMessageBox::Ok | QMessageBox::Cancel);
    m_box->setWindowTitle(CaptionAsLine(fieldName)); // a field of a group is named "group|name"
    ComboBoxType = new QComboBox;
    ComboBoxType->setObjectName(QStringLiteral("ComboBoxType"));
    for (const int type : offeredTypes)
        ComboBoxType->addItem(GetFieldTypeName(CommonLibID(), type), type);
    // An unknown type gives index -1, no selection, which Answer then reports as 0.
    ComboBoxType->setCurrentIndex(ComboBoxType->findData(currentType));
    auto *group = new QGroupBox;
    group->setFlat(true);
    (new QVBoxLayout(group))->addWidget(ComboBoxType);
    PlaceUnderPrompt(*m_box, group);
    if (show)
        Answer(QMessageBox::StandardButton(m_box->exec()));
}

TFormTypeOfField::~TFormTypeOfField()
{
    // The dialog has to go first, while the background is still grey; ComboBoxType must not be
    // used afterwards.
    m_box.reset();
    EndGray();
}

void TFormTypeOfField::Answer(QMessageBox::StandardButton button)
{
    if (button == QMessageBox::Ok)
        Result = ComboBoxType->currentIndex() < 0 ? 0 : ComboBoxType->currentData().toInt();
}
