/*
 * Builds a question box with a list of layouts under its prompt, then runs it modally and turns
 * the answer into a layout id. The list is filled once, in the constructor, and keeps only the
 * rows the caller's predicate accepts. Each item carries its layout id as data, which is what the
 * answer is read from.
 */
#include "FormPerCardMaket.h"

#include "Dialogs.h"
#include "FBStatement.h"
#include "ReferenceLists.h"
#include "WaitCursor.h"

#include <QComboBox>
#include <QGroupBox>
#include <QScopeGuard>
#include <QVBoxLayout>

TFormPerCardMaket::TFormPerCardMaket(FBDatabase &db, const std::function<bool(int maketId)> &mayUse, int preselected)
{
    Box = CreateAppMessageDialog(QStringLiteral("Укажите макет для карточки:"), QMessageBox::Question,
                                 QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
    Box->setWindowTitle(QStringLiteral("Просмотр карточки"));
    Box->setObjectName(QStringLiteral("FormPerCardMaket"));
    ComboBoxMaket = new QComboBox;
    ComboBoxMaket->setObjectName(QStringLiteral("ComboBoxMaket"));
    ComboBoxMaket->setMinimumWidth(240);
    auto *group = new QGroupBox;
    group->setFlat(true);
    (new QVBoxLayout(group))->addWidget(ComboBoxMaket);
    PlaceUnderPrompt(*Box, group);
    // In the order of the layouts table.
    ReadRows(db, QStringLiteral("SELECT ID, NAME FROM VMAKETS ORDER BY NAME, ID"), {}, [&](FBStatement &s) {
        const int id = s.asInt(0);
        if (mayUse(id))
            ComboBoxMaket->addItem(s.asString(1), id);
    });
    // An id that is not listed gives index -1, so no layout is selected, and OK then yields 0
    // unless the operator picks one.
    ComboBoxMaket->setCurrentIndex(ComboBoxMaket->findData(preselected));
}

TFormPerCardMaket::~TFormPerCardMaket() = default;

int TFormPerCardMaket::Execute()
{
    BeginGray();
    auto undim = qScopeGuard([] { EndGray(); });
    // Reset on each run, so that a cancel does not return the previous choice.
    Result = -1;
    if (ShowFormModal(Box.get(), 0) == QMessageBox::Ok)
        Result = ComboBoxMaket->currentIndex() < 0 ? 0 : ComboBoxMaket->currentData().toInt();
    return Result;
}
