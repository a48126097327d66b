#include "FormPerCardMaket.h"

#include "Dialogs.h"
#include "DynSQL.h"
#include "WaitCursor.h"

#include <QComboBox>
#include <QGroupBox>
#include <QScopeGuard>
#include <QVBoxLayout>

TFormPerCardMaket::TFormPerCardMaket(FBDatabase &database, int preselected,
                                     const std::function<bool(int maket)> &mayUse)
{
    BeginGray();
    const auto undim = qScopeGuard([] { EndGray(); });
    const std::unique_ptr<QMessageBox> box = CreateAppMessageDialog(
        QStringLiteral("Укажите макет для карточки:"), QMessageBox::Question, QMessageBox::Ok | QMessageBox::Cancel);
    box->setWindowTitle(QStringLiteral("Просмотр карточки"));
    ComboBoxMaket = new QComboBox;
    ComboBoxMaket->setObjectName(QStringLiteral("ComboBoxMaket"));
    RunOneOff(&database, QStringLiteral("SELECT ID, NAME FROM VMAKETS ORDER BY NAME, ID"), {},
              [this, &mayUse](FBStatement &s) {
                  if (mayUse(s.asInt(0)))
                      ComboBoxMaket->addItem(s.asString(1), s.asInt(0));
              });
    ComboBoxMaket->setCurrentIndex(ComboBoxMaket->findData(preselected));
    auto *group = new QGroupBox;
    group->setFlat(true);
    (new QVBoxLayout(group))->addWidget(ComboBoxMaket);
    PlaceUnderPrompt(*box, group);
    if (box->exec() != QMessageBox::Ok)
        return;
    Result = ComboBoxMaket->currentIndex() < 0 ? 0 : ComboBoxMaket->currentData().toInt();
}
