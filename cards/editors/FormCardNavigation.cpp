// The owner editor's way through the owners list: previous and next owner,
// the data navigator under the form, and the photo and desk-reader entries
// of its menus. Every move asks the close request first, so that an edit
// is saved or dropped before another owner is shown.
#include "FormCard.h"

#include "CommonBridge.h"
#include "DatasetRoutines.h"
#include "DeskReaderActions.h"
#include "FTable.h"
#include "FormMain.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QToolBar>

namespace {

// Ctrl+Left and Ctrl+Right move between owners even while an edit has the
// focus: a line edit would otherwise take them for moving by words.
class OwnerMoveKeys : public QObject
{
public:
    OwnerMoveKeys(QWidget *window) : QObject(window), m_window(window) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ShortcutOverride)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!widget || widget->window() != m_window || key->modifiers() != Qt::ControlModifier
            || (key->key() != Qt::Key_Left && key->key() != Qt::Key_Right))
            return false;
        event->ignore(); // not the edit's: the window's shortcut runs
        return true;
    }

private:
    QWidget *m_window;
};

} // namespace

QWidget *TFormCard::createNavigation(QMenu *ownerMenu, QMenu *keysMenu)
{
    const auto make = [this](const char *name, const QString &caption, const char *shortcut = nullptr) {
        auto *action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        if (shortcut)
            action->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
        return action;
    };
    ActionPrior = make("ActionPrior", QStringLiteral("Предыдущий"), "Ctrl+Left");
    ActionNext = make("ActionNext", QStringLiteral("Следующий"), "Ctrl+Right");
    ActionNavPost = make("ActionNavPost", QStringLiteral("Сохранить"));
    ActionNavCancel = make("ActionNavCancel", QStringLiteral("Отменить изменения"));
    ActionNavRefresh = make("ActionNavRefresh", QStringLiteral("Обновить"));
    ActionCreatePhoto = make("ActionCreatePhoto", QStringLiteral("Фото"));
    ActionExtReader = make("ActionExtReader", QStringLiteral("Внешний считыватель..."));
    ActionExtReader->setToolTip(QStringLiteral("Использовать внешний считыватель"));
    for (QAction *move : {ActionPrior, ActionNext})
        move->setShortcutContext(Qt::WindowShortcut);
    addActions({ActionPrior, ActionNext});
    qApp->installEventFilter(new OwnerMoveKeys(this));

    connect(ActionPrior, &QAction::triggered, this, [this] { MoveToOwner(false); });
    connect(ActionNext, &QAction::triggered, this, [this] { MoveToOwner(true); });
    connect(ActionNavPost, &QAction::triggered, this, [this] { PostRequest(); });
    connect(ActionNavCancel, &QAction::triggered, this, [this] {
        if (!IsEditing(m_cards) || CancelTable(m_cards))
            showOwner();
    });
    connect(ActionNavRefresh, &QAction::triggered, this, [this] {
        if (!CloseRequest())
            return;
        RefreshDataSet(m_cards);
        showOwner();
    });
    // The photo is taken by the web camera (enabled with it, setEnabling).
    connect(ActionCreatePhoto, &QAction::triggered, ActionWebCam, &QAction::trigger);
    connect(ActionExtReader, &QAction::triggered, this, [this] { m_main.DeskReader->ActionExtReader->trigger(); });
    if (IsKandrelOn()) {
        ActionExtReader->setVisible(false);
        ActionExtReader->setEnabled(false);
    }

    QAction *first = ownerMenu->actions().value(0);
    ownerMenu->insertActions(first, {ActionPrior, ActionNext});
    ownerMenu->insertSeparator(first);
    ownerMenu->insertAction(ActionWebCam, ActionCreatePhoto);
    keysMenu->addSeparator();
    keysMenu->addAction(ActionExtReader);

    auto *navigator = new QToolBar;
    navigator->setObjectName(QStringLiteral("DBNavigator"));
    navigator->setToolButtonStyle(Qt::ToolButtonTextOnly);
    navigator->addActions({ActionPrior, ActionNext, ActionNavPost, ActionNavCancel, ActionNavRefresh});
    return navigator;
}

bool TFormCard::MoveToOwner(bool next)
{
    if (!CloseRequest())
        return false;
    if (next)
        m_cards->next();
    else
        m_cards->prior();
    showOwner();
    return true;
}
