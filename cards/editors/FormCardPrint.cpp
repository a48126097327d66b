// The owner editor's printing: the layout of the owner's current key, and
// the owner's personal card with a layout of its own.
#include "FormCard.h"

#include "DM.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "Dialogs.h"
#include "FTable.h"
#include "FormMain.h"
#include "FormPerCardMaket.h"
#include "TDBEdit.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int maketObjectKind = -13;

// A push button that runs the action and follows its enabled state (a tool
// button beside an edit would be taken for the edit's picker).
QPushButton *actionButton(QAction *action)
{
    auto *button = new QPushButton(QString(action->text()).remove(QLatin1Char('&')));
    button->setObjectName(QStringLiteral("Button") + action->objectName().mid(6));
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    QObject::connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
    return button;
}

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
    DBEditMaket->setReadOnly(true); // the key editor changes a key's layout
    layout->addWidget(LabelMaketFor);
    layout->addWidget(DBEditMaket, 1);
    layout->addWidget(actionButton(ActionPreviewMaket));
    layout->addWidget(actionButton(ActionPrintMaket));
    layout->addSpacing(12);
    layout->addWidget(actionButton(ActionPerCard));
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
    // The personal card needs no key, so it stays offered.
    ActionPerCard->setEnabled(true);
    ActionSelectPerCard->setEnabled(true);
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
