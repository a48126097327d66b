#include "ScenarioAgent.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QDeadlineTimer>
#include <QHeaderView>
#include <QJsonDocument>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QTreeView>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace {

constexpr int pollMs = 20;

// The windows an operator can reach: while a modal dialog is up only that
// one, else the active window first, then every other shown one.
QList<QWidget *> windowsTopFirst()
{
    QList<QWidget *> windows;
    if (QWidget *modal = QApplication::activeModalWidget())
        return {modal};
    const auto add = [&windows](QWidget *window) {
        if (window && window->isVisible() && !windows.contains(window))
            windows << window;
    };
    add(QApplication::activeWindow());
    for (QWidget *window : QApplication::topLevelWidgets())
        add(window);
    return windows;
}

bool isShown(const QObject *object)
{
    if (const auto *widget = qobject_cast<const QWidget *>(object))
        return widget->isVisible();
    if (const auto *action = qobject_cast<const QAction *>(object))
        return action->isVisible();
    return object != nullptr;
}

bool isEnabled(const QObject *object)
{
    if (const auto *widget = qobject_cast<const QWidget *>(object))
        return widget->isEnabled();
    if (const auto *action = qobject_cast<const QAction *>(object))
        return action->isEnabled();
    return false;
}

QString withoutMnemonic(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// One step of a target's path inside a scope: an object name, or "#text" for
// a shown button of that caption (the buttons of a button box have no names).
QObject *findStep(QObject *scope, const QString &step)
{
    if (step.startsWith(QLatin1Char('#'))) {
        const QString caption = step.mid(1);
        for (QAbstractButton *button : scope->findChildren<QAbstractButton *>())
            if (button->isVisible() && withoutMnemonic(button->text()) == caption)
                return button;
        return nullptr;
    }
    if (scope->objectName() == step)
        return scope;
    QObject *hidden = nullptr;
    for (QObject *object : scope->findChildren<QObject *>(step)) {
        if (isShown(object))
            return object;
        if (!hidden)
            hidden = object;
    }
    return hidden;
}

// A target named by its path ("FormCard/DBEditN", "#OK"): the first step is
// looked for in the windows top first, each further one inside the last.
QObject *findTarget(const QString &path)
{
    const QStringList steps = path.split(QLatin1Char('/'));
    for (QWidget *window : windowsTopFirst()) {
        QObject *found = window;
        for (const QString &step : steps)
            if (!(found = findStep(found, step)))
                break;
        if (found)
            return found;
    }
    return nullptr;
}

// What is shown, for a step that found nothing: the windows top first, each
// with its shown buttons.
QString shownWindows()
{
    QStringList windows;
    for (QWidget *window : windowsTopFirst()) {
        QStringList buttons;
        for (const QAbstractButton *button : window->findChildren<QAbstractButton *>())
            if (button->isVisible() && !button->text().isEmpty())
                buttons << withoutMnemonic(button->text());
        const auto *box = qobject_cast<const QMessageBox *>(window);
        windows << QStringLiteral("%1 \"%2\"%3 [%4]")
                       .arg(window->objectName(), window->windowTitle(),
                            box ? QStringLiteral(" \"%1\"").arg(box->text()) : QString(), buttons.join(QStringLiteral(", ")));
    }
    return QStringLiteral("shown: ") + windows.join(QStringLiteral("; "));
}

QMessageBox *shownMessageBox()
{
    for (QWidget *window : windowsTopFirst())
        if (auto *box = qobject_cast<QMessageBox *>(window))
            return box;
    return nullptr;
}

QString textOf(const QObject *object)
{
    if (const auto *edit = qobject_cast<const QLineEdit *>(object))
        return edit->text();
    if (const auto *combo = qobject_cast<const QComboBox *>(object))
        return combo->currentText();
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(object))
        return spin->text();
    if (const auto *label = qobject_cast<const QLabel *>(object)) {
        // A picture is read by the colour at its middle, which tells apart
        // the plain pictures that rows load.
        const QPixmap picture = label->pixmap();
        if (label->text().isEmpty() && !picture.isNull())
            return QStringLiteral("picture ") +
                   picture.toImage().pixelColor(picture.width() / 2, picture.height() / 2).name();
        return label->text();
    }
    if (const auto *button = qobject_cast<const QAbstractButton *>(object))
        return button->text();
    if (const auto *text = qobject_cast<const QTextEdit *>(object))
        return text->toPlainText();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(object))
        return plain->toPlainText();
    if (const auto *action = qobject_cast<const QAction *>(object))
        return action->text();
    if (const auto *widget = qobject_cast<const QWidget *>(object))
        return widget->windowTitle();
    return {};
}

// The editing widget that takes an operator's typing for a target (none:
// the widget holding the focus, as an in-place editor of a tree or grid).
QWidget *typingWidget(QObject *target)
{
    if (!target)
        return QApplication::focusWidget();
    if (auto *combo = qobject_cast<QComboBox *>(target); combo && combo->isEditable())
        return combo->lineEdit();
    return qobject_cast<QWidget *>(target);
}

// A window clicked or typed into is the active one, as the window system
// makes it (editors check that they are active before they act).
void activate(QWidget *widget)
{
    QWidget *window = widget->window();
    if (window->isActiveWindow())
        return;
    window->activateWindow();
    // A window not made active in time still takes the step: the step's own
    // result tells whether it acted.
    static_cast<void>(QTest::qWaitForWindowActive(window, 5000));
}

void focus(QWidget *widget)
{
    activate(widget);
    widget->setFocus(Qt::OtherFocusReason);
}

// A click as the mouse gives it, so that the focus moves as it would (an
// edit left by the click writes its value first).
void click(QObject *target)
{
    if (auto *action = qobject_cast<QAction *>(target)) {
        action->trigger();
    } else if (auto *widget = qobject_cast<QWidget *>(target)) {
        activate(widget);
        // A check box or radio button takes the click on its box, at its left.
        const bool boxed = qobject_cast<QCheckBox *>(widget) || qobject_cast<QRadioButton *>(widget);
        const QPoint at = boxed ? QPoint(qMin(8, widget->width() / 2), widget->height() / 2) : widget->rect().center();
        QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    }
}

void type(QObject *target, const QString &text)
{
    if (auto *combo = qobject_cast<QComboBox *>(target); combo && !combo->isEditable()) {
        const int index = combo->findText(text);
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        return;
    }
    QWidget *widget = typingWidget(target);
    if (!widget)
        return;
    focus(widget);
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        edit->selectAll();
    else if (auto *spin = qobject_cast<QAbstractSpinBox *>(widget))
        spin->selectAll();
    // Key by key with the character as the event's text: QTest's own
    // typing knows only Latin-1, and names are Cyrillic.
    for (const QChar character : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(character.toUpper().unicode()), QString(character),
                            Qt::NoModifier);
}

// A picture of the shown windows for a look by eye, when GARDIX_SHOTS names
// a folder: the largest window, the others drawn over its middle, message
// boxes last, as the operator sees them stacked.
void saveShot(const QString &name)
{
    const QString folder = qEnvironmentVariable("GARDIX_SHOTS");
    if (folder.isEmpty())
        return;
    QList<QWidget *> windows;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->width() > 1)
            windows << window;
    if (windows.isEmpty())
        return;
    std::stable_sort(windows.begin(), windows.end(), [](const QWidget *a, const QWidget *b) {
        const int aArea = a->width() * a->height(), bArea = b->width() * b->height();
        const bool aBox = qobject_cast<const QMessageBox *>(a), bBox = qobject_cast<const QMessageBox *>(b);
        return aBox != bBox ? bBox : aArea > bArea;
    });
    QPixmap shot = windows.first()->grab();
    QPainter painter(&shot);
    for (QWidget *window : windows.mid(1)) {
        const QPixmap over = window->grab();
        painter.drawPixmap((shot.width() - over.width()) / 2, (shot.height() - over.height()) / 2, over);
    }
    painter.end();
    QDir().mkpath(folder);
    shot.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// A drag with the left button from one point of the target to another, as
// the mouse gives it to the window: the widget under the pointer takes the
// press (whatever lies over the target), and the moves and the release go
// where the press went.
QPoint inWindow(QWidget *target, const QPoint &point)
{
    return target->mapTo(target->window(), point);
}

void pressAndMove(QWidget *target, const QPoint &from, const QPoint &to)
{
    activate(target);
    QWindow *window = target->window()->windowHandle();
    const QPoint start = inWindow(target, from), end = inWindow(target, to);
    QTest::mousePress(window, Qt::LeftButton, {}, start);
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(window, start + (end - start) * step / 4);
}

void releaseAt(QWidget *target, const QPoint &to)
{
    QTest::mouseRelease(target->window()->windowHandle(), Qt::LeftButton, {}, inWindow(target, to));
}

// The text through the clipboard and Ctrl+V, as an operator pastes it.
void paste(QObject *target, const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    QWidget *widget = typingWidget(target);
    focus(widget);
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        edit->selectAll();
    QTest::keyClick(widget, Qt::Key_V, Qt::ControlModifier);
}

void pressKey(QObject *target, const QString &keyText)
{
    QWidget *widget = qobject_cast<QWidget *>(target);
    if (!widget)
        widget = QApplication::focusWidget();
    if (!widget)
        widget = QApplication::activeWindow();
    // A message just closed may leave no window active: the operator's next
    // key goes to the window on top, where its focus was.
    if (const QList<QWidget *> windows = windowsTopFirst(); !widget && !windows.isEmpty()) {
        activate(windows.first());
        widget = windows.first()->focusWidget() ? windows.first()->focusWidget() : windows.first();
    }
    if (!widget)
        return;
    const QKeyCombination key = QKeySequence::fromString(keyText)[0];
    QTest::keyClick(widget, key.key(), key.keyboardModifiers());
}

// The first cell of an item view showing the text, a tree's nodes searched
// depth first.
QModelIndex cellShowing(const QAbstractItemModel *model, const QString &text, const QModelIndex &parent = {})
{
    for (int row = 0; model && row < model->rowCount(parent); ++row)
        for (int column = 0; column < model->columnCount(parent); ++column) {
            const QModelIndex index = model->index(row, column, parent);
            if (model->data(index).toString() == text)
                return index;
            if (column == 0)
                if (const QModelIndex below = cellShowing(model, text, index); below.isValid())
                    return below;
        }
    return {};
}

// The tab bar of a tab bar or page control.
QTabBar *tabBarOf(QObject *target)
{
    if (auto *pages = qobject_cast<QTabWidget *>(target))
        return pages->tabBar();
    return qobject_cast<QTabBar *>(target);
}

int tabIndex(const QTabBar *tabs, const QString &caption)
{
    for (int i = 0; i < tabs->count(); ++i)
        if (withoutMnemonic(tabs->tabText(i)) == caption)
            return i;
    return -1;
}

// The first rows of a list, for a step that did not find its cell.
QString firstRows(const QAbstractItemModel *model)
{
    QStringList rows;
    for (int row = 0; model && row < qMin(3, model->rowCount()); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column)
            cells << model->data(model->index(row, column)).toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows.join(QStringLiteral("; "));
}

void clickCell(QAbstractItemView *view, const QModelIndex &index, bool twice = false)
{
    if (auto *tree = qobject_cast<QTreeView *>(view))
        for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
            tree->expand(parent);
    view->scrollTo(index);
    focus(view);
    const QPoint at = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    if (twice)
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

// The captions of a grid's shown columns, in the order they stand.
QStringList shownColumns(const QTableView *grid)
{
    const QHeaderView *header = grid->horizontalHeader();
    QStringList captions;
    for (int visual = 0; visual < header->count(); ++visual)
        if (const int logical = header->logicalIndex(visual); !header->isSectionHidden(logical))
            captions << grid->model()->headerData(logical, Qt::Horizontal).toString();
    return captions;
}

QJsonObject failed(const QString &error)
{
    return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), error}};
}

QJsonObject done(const QString &text = {})
{
    return {{QStringLiteral("ok"), true}, {QStringLiteral("text"), text}};
}

} // namespace

TScenarioAgent::TScenarioAgent(const QString &socketPath, QObject *parent) : QObject(parent)
{
    m_socket.connectToServer(socketPath);
    if (!m_socket.waitForConnected(10000)) {
        qCritical("scenario agent: no test at %s", qPrintable(socketPath));
        std::_Exit(3);
    }
    connect(&m_socket, &QLocalSocket::readyRead, this, &TScenarioAgent::readCommands);
    // The test gone: nothing is left to drive the program.
    connect(&m_socket, &QLocalSocket::disconnected, this, [] { std::_Exit(4); });
    reply(done(QStringLiteral("started")));
}

TScenarioAgent::~TScenarioAgent()
{
    // The socket closes as it goes with the agent at the program's own end:
    // that is not the test gone, and the end must keep its own exit code.
    m_socket.disconnect(this);
}

void TScenarioAgent::readCommands()
{
    m_pending += m_socket.readAll();
    // The next command waits until the action taken has begun: the test's
    // next look must see what the action did (or the dialog it opened).
    for (int end = m_pending.indexOf('\n'); end >= 0 && !m_acting; end = m_pending.indexOf('\n')) {
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        run(QJsonDocument::fromJson(line).object());
    }
}

void TScenarioAgent::reply(const QJsonObject &answer)
{
    m_socket.write(QJsonDocument(answer).toJson(QJsonDocument::Compact) + '\n');
    m_socket.flush();
}

void TScenarioAgent::run(const QJsonObject &command)
{
    const QString op = command.value(QStringLiteral("op")).toString();
    const QString path = command.value(QStringLiteral("target")).toString();
    const QString value = command.value(QStringLiteral("value")).toString();
    if (op == QLatin1String("await")) {
        awaitCondition(command);
        return;
    }
    if (op == QLatin1String("message")) {
        QMessageBox *box = shownMessageBox();
        reply(box ? done(box->text()) : failed(QStringLiteral("no message box is shown")));
        return;
    }
    if (op == QLatin1String("focus")) {
        // The focus of the active window, else of the window on top.
        const QList<QWidget *> windows = windowsTopFirst();
        const QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget()
                               : windows.isEmpty()         ? nullptr
                                                           : windows.first()->focusWidget();
        reply(done(focus ? QStringLiteral("%1 %2 in %3")
                               .arg(QString::fromLatin1(focus->metaObject()->className()), focus->objectName(),
                                    focus->parentWidget() ? focus->parentWidget()->objectName() : QString())
                         : QString()));
        return;
    }
    if (op == QLatin1String("pid")) {
        reply(done(QString::number(QCoreApplication::applicationPid())));
        return;
    }
    if (op == QLatin1String("hasmessage")) {
        reply(done(shownMessageBox() ? shownMessageBox()->text() : QString()));
        return;
    }
    if (op == QLatin1String("owner")) {
        // The window a message box stands over (its transient parent).
        QMessageBox *box = shownMessageBox();
        QWidget *owner = box && box->parentWidget() ? box->parentWidget()->window() : nullptr;
        if (!box)
            reply(failed(QStringLiteral("no message box is shown")));
        else
            reply(done(owner ? owner->objectName() : QString()));
        return;
    }
    if (op == QLatin1String("answer")) {
        QMessageBox *box = shownMessageBox();
        QObject *button = box ? findStep(box, '#' + value) : nullptr;
        if (!button) {
            reply(failed(QStringLiteral("no message box with the button \"%1\"").arg(value)));
            return;
        }
        // A message box's answer is its button's own click: a synthetic
        // mouse click can miss a box that the window system has not made
        // active yet on a loaded machine, and the box would stay.
        schedule([button = QPointer<QObject>(button)] {
            if (auto *push = qobject_cast<QAbstractButton *>(button.data()))
                push->click();
            else if (button)
                click(button);
        });
        return;
    }
    QPointer<QObject> target = path.isEmpty() ? nullptr : findTarget(path);
    if (!path.isEmpty() && !target) {
        reply(failed(QStringLiteral("no \"%1\" is shown; %2").arg(path, shownWindows())));
        return;
    }
    if (op == QLatin1String("text")) {
        reply(done(textOf(target)));
        return;
    }
    if (op == QLatin1String("enabled")) {
        reply(done(isEnabled(target) ? QStringLiteral("yes") : QStringLiteral("no")));
        return;
    }
    if (op == QLatin1String("shot")) {
        saveShot(value);
        reply(done());
        return;
    }
    if (op == QLatin1String("columns")) {
        const auto *grid = qobject_cast<QTableView *>(target.data());
        if (!grid || !grid->model()) {
            reply(failed(QStringLiteral("\"%1\" is no grid").arg(path)));
            return;
        }
        reply(done(shownColumns(grid).join(QLatin1Char('|'))));
        return;
    }
    if (op == QLatin1String("count")) {
        const auto *view = qobject_cast<QAbstractItemView *>(target.data());
        if (!view || !view->model())
            reply(failed(QStringLiteral("\"%1\" is no list").arg(path)));
        else
            reply(done(QString::number(view->model()->rowCount())));
        return;
    }
    std::function<void()> act;
    // An operator acts only on what he sees.
    if (const auto *widget = qobject_cast<QWidget *>(target.data()); widget && !widget->isVisible()) {
        reply(failed(QStringLiteral("\"%1\" is not shown; %2").arg(path, shownWindows())));
        return;
    }
    const bool acting = op == QLatin1String("click") || op == QLatin1String("type") || op == QLatin1String("paste");
    if (acting && !path.isEmpty() && !isEnabled(target)) {
        reply(failed(QStringLiteral("\"%1\" is disabled").arg(path)));
        return;
    }
    if (op == QLatin1String("click"))
        act = [target] { click(target); };
    else if (op == QLatin1String("type"))
        act = [target, value] { type(target, value); };
    else if (op == QLatin1String("paste"))
        act = [target, value] { paste(target, value); };
    else if (op == QLatin1String("drag")) {
        const QStringList numbers = value.split(QLatin1Char(','));
        auto *widget = qobject_cast<QWidget *>(target.data());
        if (!widget || numbers.size() != 4) {
            reply(failed(QStringLiteral("a drag needs a widget and \"x1,y1,x2,y2\", not \"%1\"").arg(value)));
            return;
        }
        const QPoint from(numbers[0].toInt(), numbers[1].toInt()), to(numbers[2].toInt(), numbers[3].toInt());
        schedule([this, target = QPointer<QWidget>(widget), from, to] {
            if (!target)
                return;
            // The mouse events let the program's events run between them: no
            // next step may come between the press and the release.
            m_acting = true;
            pressAndMove(target, from, to);
            m_acting = false;
            QTimer::singleShot(0, this, &TScenarioAgent::readCommands);
            if (target)
                releaseAt(target, to);
        });
        return;
    } else if (op == QLatin1String("key"))
        act = [target, value] { pressKey(target, value); };
    else if (op == QLatin1String("close"))
        act = [target] {
            if (auto *widget = qobject_cast<QWidget *>(target.data()))
                widget->close();
        };
    else if (op == QLatin1String("choose") || op == QLatin1String("open")) {
        if (auto *tabs = tabBarOf(target); tabs && tabIndex(tabs, value) >= 0) {
            act = [tabs = QPointer<QTabBar>(tabs), value] {
                if (tabs)
                    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tabIndex(tabs, value)).center());
            };
            schedule(act);
            return;
        }
        auto *view = qobject_cast<QAbstractItemView *>(target.data());
        const QPersistentModelIndex index = view ? cellShowing(view->model(), value) : QModelIndex();
        if (!index.isValid()) {
            reply(failed(QStringLiteral("\"%1\" shows no \"%2\" (%3); %4")
                             .arg(path, value, view ? firstRows(view->model()) : QString(), shownWindows())));
            return;
        }
        act = [view, index, twice = op == QLatin1String("open")] {
            if (index.isValid())
                clickCell(view, index, twice);
        };
    } else {
        reply(failed(QStringLiteral("unknown command ") + op));
        return;
    }
    // A target gone in the meantime (its window closed) takes nothing.
    schedule([target, named = !path.isEmpty(), act] {
        if (target || !named)
            act();
    });
}

void TScenarioAgent::schedule(const std::function<void()> &act)
{
    reply(done());
    m_acting = true;
    QTimer::singleShot(0, this, [this, act] {
        m_acting = false;
        QTimer::singleShot(0, this, &TScenarioAgent::readCommands);
        act();
    });
}

void TScenarioAgent::awaitCondition(const QJsonObject &command)
{
    const QString what = command.value(QStringLiteral("what")).toString();
    const QString path = command.value(QStringLiteral("target")).toString();
    const QString value = command.value(QStringLiteral("value")).toString();
    const QDeadlineTimer deadline(command.value(QStringLiteral("ms")).toInt(30000));
    const auto holds = [what, path, value] {
        if (what == QLatin1String("message")) {
            const QMessageBox *box = shownMessageBox();
            return box && box->text().contains(value);
        }
        QObject *target = findTarget(path);
        if (what == QLatin1String("gone"))
            return !target || !isShown(target);
        if (what == QLatin1String("text"))
            return target && textOf(target) == value;
        if (what == QLatin1String("enabled"))
            return target && isShown(target) && isEnabled(target);
        return target && isShown(target);
    };
    auto *timer = new QTimer(this);
    timer->setInterval(pollMs);
    connect(timer, &QTimer::timeout, this, [this, timer, holds, deadline, what, path] {
        const bool held = holds();
        if (!held && !deadline.hasExpired())
            return;
        timer->stop();
        timer->deleteLater();
        if (held)
            reply(done(what == QLatin1String("message") ? shownMessageBox()->text() : QString()));
        else
            reply(failed(QStringLiteral("waited in vain for %1 %2; %3").arg(what, path, shownWindows())));
    });
    timer->start();
}

namespace {

// Run while the program's application object is made, when the environment
// names the test's socket: the agent comes with the program's first event
// loop (the splash's or the login's). Run by hand, the program is the
// program alone.
void installAgent()
{
    if (!qEnvironmentVariableIsSet("GARDIX_SCENARIO_SOCKET"))
        return;
    QMetaObject::invokeMethod(
        qApp, [] { new TScenarioAgent(qEnvironmentVariable("GARDIX_SCENARIO_SOCKET"), qApp); },
        Qt::QueuedConnection);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installAgent)
