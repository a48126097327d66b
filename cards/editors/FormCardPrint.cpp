// The owner editor's printing: the layout of the owner's current key, and
// the owner's personal card with a layout of its own.
#include "FormCard.h"

#include "ActionButton.h"
#include "DM.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "Dialogs.h"
#include "FTable.h"
#include "FormMain.h"
#include "FormPerCardMaket.h"
#include "FormSelectObject.h"
#include "IssueChange.h"
#include "MaketDesigner.h"
#include "TDBEdit.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

namespace {

constexpr int maketObjectKind = -13; // a layout as the object of a right
constexpr int maketPickerKind = -15;  // the object picker's kind for layouts

} // namespace

void TFormCard::createMaketActions()
{
    const auto make = [this](const char *name, const QString &caption) {
        auto *action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    ActionPreviewMaket = make("ActionPreviewMaket", QStringLiteral("П&росмотр..."));
    ActionPrintMaket = make("ActionPrintMaket", QStringLiteral("&Печать"));
    ActionPrintMaket->setProperty("tag", 1); // prints; the preview action's tag 0 previews
    ActionPerCard = make("ActionPerCard", QStringLiteral("Карточка..."));
    ActionSelectPerCard = make("ActionSelectPerCard", QStringLiteral("Выбрать макет для карточки..."));
    for (QAction *perCard : {ActionPerCard, ActionSelectPerCard})
        perCard->setToolTip(QStringLiteral("Просмотр карточки"));
    for (QAction *maket : {ActionPreviewMaket, ActionPrintMaket})
        connect(maket, &QAction::triggered, this, [this, maket] {
            if (PostRequest())
                m_main.ActionPrintMaketExecute(maket);
        });
    connect(ActionPerCard, &QAction::triggered, this, [this] { PerCardExecute(false); });
    connect(ActionSelectPerCard, &QAction::triggered, this, [this] { PerCardExecute(true); });
}

// "Макет для: " and the current key's number, its layout, print and preview.
QWidget *TFormCard::createMaketPanel()
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("PanelMaket"));
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    LabelMaketFor = new QLabel;
    LabelMaketFor->setObjectName(QStringLiteral("LabelMaketFor"));
    DBEditMaket = new TDBEdit;
    DBEditMaket->setObjectName(QStringLiteral("DBEditMaket"));
    DBEditMaket->setField(m_main.Tables().TableCardKeys->fieldByName(QStringLiteral("LMAKET")));
    DBEditMaket->setReadOnly(true); // changed through its picker only
    ButtonMaket = new QToolButton;
    ButtonMaket->setObjectName(QStringLiteral("ButtonMaket"));
    ButtonMaket->setText(QStringLiteral("..."));
    connect(ButtonMaket, &QToolButton::clicked, this, &TFormCard::pickMaket);
    layout->addWidget(LabelMaketFor);
    layout->addWidget(DBEditMaket, 1);
    layout->addWidget(ButtonMaket);
    layout->addWidget(ActionButton(ActionPreviewMaket));
    layout->addWidget(ActionButton(ActionPrintMaket));
    layout->addSpacing(12);
    layout->addWidget(ActionButton(ActionPerCard));
    return panel;
}

void TFormCard::setMaketEnabling(bool hasKey)
{
    ActionPreviewMaket->setEnabled(hasKey);
    ActionPrintMaket->setEnabled(hasKey);
    const QString key =
        hasKey ? m_main.Tables().TableCardKeys->fieldByName(QStringLiteral("LKEYNAME"))->asString() : QString();
    LabelMaketFor->setText(QStringLiteral("Макет для: ") + key);
    LabelMaketFor->parentWidget()->setEnabled(hasKey);
    ButtonMaket->setEnabled(hasKey && m_main.isRight("RIGHT_PKEY_ACMAKETS", true));
    // The personal card needs no key, so it stays offered.
    ActionPerCard->setEnabled(true);
    ActionSelectPerCard->setEnabled(true);
}

void TFormCard::pickMaket()
{
    TFTable *issues = m_main.Tables().TableCardKeys;
    if (!ButtonMaket->isEnabled() || !isActiveWindow() || !HasRecords(issues))
        return;
    const int current = issues->fieldByName(QStringLiteral("PMAKET"))->asInteger();
    const TTreeData chosen = TFormSelectObject::SelectObject(DBEditMaket, current, m_main.MaketDesigner->TreeViewMakets,
                                                             maketPickerKind, -1, true);
    if (chosen.PObject != 0 && chosen.PObject != current)
        SetKeyMaket(chosen.PObject);
}

// Posted at once: the controllers and the journal learn of the new layout
// as from the key editor, before the operator may move to another key.
bool TFormCard::SetKeyMaket(int maketId)
{
    TFTable *issues = m_main.Tables().TableCardKeys;
    const TIssueValues was = ReadIssueValues(issues);
    if (!IsEditing(issues))
        issues->edit();
    issues->fieldByName(QStringLiteral("PMAKET"))->setValue(maketId);
    if (!PostIssueChange(*m_main.Commands, issues, was, false, EditComment->text())) {
        CancelTable(issues);
        return false;
    }
    return true;
}

// The remembered layout (the action's tag) serves while it exists and the
// operator may use it; otherwise, or when asked, the operator chooses.
void TFormCard::PerCardExecute(bool ask)
{
    if (!PostRequest())
        return;
    TFTable *makets = m_main.Tables().TableMakets;
    const auto mayUse = [this](int maket) { return m_main.IsObjectRight(maket, maketObjectKind); };
    int maket = ActionPerCard->property("tag").toInt();
    if (ask || maket == 0 || !LocateRecord(makets, QStringLiteral("ID"), maket) || !mayUse(maket)) {
        TFormPerCardMaket question(m_main.DM().Database, mayUse, maket);
        if (question.Execute() < 0)
            return;
        maket = question.Result;
        ActionPerCard->setProperty("tag", maket);
    }
    if (maket == 0 || !LocateRecord(makets, QStringLiteral("ID"), maket)) {
        ShowMessageDlg(QStringLiteral("Не задан макет для карточки."), QMessageBox::Critical, QMessageBox::Ok);
        return;
    }
    m_main.PreviewMaket(QStringLiteral("FormRepPerCard"), ActionPerCard->toolTip(), false);
}
