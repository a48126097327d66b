#include "FormSettings.h"

#include "AppLifecycle.h"
#include "AppState.h"
#include "CRC.h"
#include "CommonWindows.h"
#include "HostLink.h"
#include "Reg.h"
#include "Win1251.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>
#include <QTreeWidget>
#include <QWidget>

#include <memory>

namespace {

TTreeListAccess treeListAccess;

QString formKey(QWidget *form, const QString &key)
{
    return key + '\\' + form->objectName() + '\\' + QString::number(CurrentUserID);
}

// Docked into the shell, the main window takes the tab's size and place: a
// program started alone later must not open there, nor the shell's tab take
// the alone window's. The two placements are kept apart.
QString placementKey(QWidget *form, const QString &key)
{
    const bool docked = IsHosted() && form == MainForm();
    return formKey(form, key) + (docked ? QStringLiteral("\\Hosted") : QString());
}

bool isSizeable(QWidget *form)
{
    return form->minimumSize() != form->maximumSize();
}

// The size of a form seen for the first time. A program's main window
// takes most of the screen. Any other window (a dialog, or a window that
// belongs to the main window) must not cover the main window: it keeps the
// size it was given (a picker), else takes what its layout asks for, at
// least half of a main window's size and at most all of it.
QSize firstSize(QWidget *form, const QRect &area)
{
    const QSize most(area.width() * 7 / 8, area.height() * 4 / 5);
    const bool mainWindow = !form->parentWidget() && !qobject_cast<QDialog *>(form);
    if (mainWindow)
        return most;
    if (form->testAttribute(Qt::WA_Resized))
        return form->size();
    return form->sizeHint().expandedTo(most / 2).boundedTo(most);
}

QScreen *screenOf(QWidget *form, int monitor)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (monitor >= 0 && monitor < screens.size())
        return screens[monitor];
    return form->screen() ? form->screen() : QGuiApplication::primaryScreen();
}

// The least a splitter's pane keeps along the splitter: what its contents
// need, and never less than a strip the operator can still see and grab.
int leastPaneSize(const QSplitter *splitter, int index)
{
    constexpr int usableStrip = 40;
    const QWidget *pane = splitter->widget(index);
    const QSize least = pane->minimumSizeHint().expandedTo(pane->minimumSize());
    return qMax(usableStrip, splitter->orientation() == Qt::Horizontal ? least.width() : least.height());
}

// Sets the first pane of a splitter to the stored size, within what keeps
// both panes usable in the splitter's present extent.
void applySplit(QSplitter *splitter, int stored)
{
    QList<int> sizes = splitter->sizes();
    const int total = sizes[0] + sizes[1];
    const int least = leastPaneSize(splitter, 0);
    const int most = total - leastPaneSize(splitter, 1);
    sizes[0] = most >= least ? qBound(least, stored, most) : qBound(0, stored, total);
    sizes[1] = total - sizes[0];
    splitter->setSizes(sizes);
}

// A splitter not shown yet has no extent of its own (its panes report the
// sizes of hidden widgets): the stored position waits for its first showing,
// when the window has its size on the present screen.
class TPendingSplit : public QObject
{
public:
    TPendingSplit(QSplitter *splitter, int stored) : QObject(splitter), m_splitter(splitter), m_stored(stored)
    {
        splitter->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_splitter && event->type() == QEvent::Show) {
            m_splitter->removeEventFilter(this);
            applySplit(m_splitter, m_stored);
            deleteLater();
        }
        return false;
    }

private:
    QSplitter *m_splitter;
    int m_stored;
};

// The first pane of a splitter is the control it resizes. A position stored
// on a wider screen, or with the window at another size, must not push the
// other pane out of sight: both keep at least their least size.
void loadSplitters(QWidget *form, TReg &reg)
{
    for (QSplitter *splitter : form->findChildren<QSplitter *>()) {
        if (splitter->objectName().isEmpty() || !reg.ValueExists(splitter->objectName()) || splitter->count() < 2)
            continue;
        const int stored = reg.ReadInteger(splitter->objectName());
        if (splitter->isVisible())
            applySplit(splitter, stored);
        else
            new TPendingSplit(splitter, stored);
    }
}

// The form's controls that keep a layout of their own, in tree order.
QList<StoredLayout *> storedLayouts(QWidget *form)
{
    QList<StoredLayout *> layouts;
    for (QWidget *control : form->findChildren<QWidget *>())
        if (auto *layout = dynamic_cast<StoredLayout *>(control))
            layouts << layout;
    return layouts;
}

template <typename Action>
void withReg(TReg *given, Action action)
{
    std::unique_ptr<TReg> own;
    if (!given)
        own = std::make_unique<TReg>();
    action(given ? *given : *own);
}

} // namespace

TFontSettings TFontSettings::fromFont(const QFont &font, const QColor &color)
{
    TFontSettings settings;
    settings.name = font.family();
    settings.size = font.pointSize();
    settings.color = color;
    settings.bold = font.bold();
    settings.italic = font.italic();
    settings.underline = font.underline();
    settings.strikeOut = font.strikeOut();
    return settings;
}

QFont TFontSettings::toFont() const
{
    QFont font(name);
    if (size > 0)
        font.setPointSize(size);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStrikeOut(strikeOut);
    return font;
}

void LoadFormSettings(QWidget *form, const QString &key)
{
    TWndPos pos;
    const bool nothingStored = LoadWndPos(placementKey(form, key), pos, isSizeable(form), false) != 0;
    QScreen *screen = screenOf(form, nothingStored ? -1 : pos.Monitor);
    const QRect area = screen->availableGeometry();
    if (nothingStored) {
        if (isSizeable(form) && form->isWindow())
            form->resize(firstSize(form, area));
        form->move(area.center() - form->rect().center());
    } else {
        QRect bounds(pos.Left, pos.Top, isSizeable(form) ? pos.Width : form->width(),
                     isSizeable(form) ? pos.Height : form->height());
        // Fully visible on its screen, even when the screens changed since:
        // a window stored larger than the screen now shrinks to it.
        if (isSizeable(form))
            bounds.setSize(bounds.size().boundedTo(area.size()));
        bounds.moveLeft(qBound(area.left(), bounds.left(), qMax(area.left(), area.right() - bounds.width())));
        bounds.moveTop(qBound(area.top(), bounds.top(), qMax(area.top(), area.bottom() - bounds.height())));
        form->setGeometry(bounds);
        if (pos.State == 2)
            form->setWindowState(Qt::WindowMaximized);
        else if (pos.State == 1)
            form->setWindowState(Qt::WindowMinimized);
    }
    TReg reg;
    if (reg.OpenKey('\\' + formKey(form, key), false))
        loadSplitters(form, reg);
    for (StoredLayout *layout : storedLayouts(form))
        layout->LoadLayout(formKey(form, key), reg);
    if (treeListAccess.set)
        for (QTreeWidget *tree : form->findChildren<QTreeWidget *>())
            if (!tree->objectName().isEmpty() && reg.OpenKey('\\' + formKey(form, key) + '\\' + tree->objectName(), false)
                && reg.ValueExists(QStringLiteral("TreeList")))
                treeListAccess.set(tree, reg.ReadString(QStringLiteral("TreeList")));
}

void SaveFormSettings(QWidget *form, const QString &key)
{
    TWndPos pos;
    const QRect bounds = form->normalGeometry().isValid() ? form->normalGeometry() : form->geometry();
    pos.Left = bounds.left();
    pos.Top = bounds.top();
    pos.Width = bounds.width();
    pos.Height = bounds.height();
    pos.State = form->isMaximized() ? 2 : form->isMinimized() ? 1 : 0;
    pos.Monitor = int(QGuiApplication::screens().indexOf(form->screen()));
    SaveWndPos(placementKey(form, key), pos, isSizeable(form));
    TReg reg;
    if (!reg.OpenKey('\\' + formKey(form, key), true))
        return;
    for (QSplitter *splitter : form->findChildren<QSplitter *>())
        if (!splitter->objectName().isEmpty() && splitter->count() >= 2)
            reg.WriteInteger(splitter->objectName(), splitter->sizes().constFirst());
    for (StoredLayout *layout : storedLayouts(form))
        layout->SaveLayout(formKey(form, key), reg);
    if (treeListAccess.get)
        for (QTreeWidget *tree : form->findChildren<QTreeWidget *>()) {
            const QString list = tree->objectName().isEmpty() ? QString() : treeListAccess.get(tree);
            if (!list.isEmpty() && reg.OpenKey('\\' + formKey(form, key) + '\\' + tree->objectName(), true))
                reg.WriteString(QStringLiteral("TreeList"), list);
        }
}

void SetTreeListAccess(TTreeListAccess access)
{
    treeListAccess = std::move(access);
}

bool LoadFontSettings(TFontSettings &font, const QString &key, TReg *given)
{
    bool existed = false;
    withReg(given, [&](TReg &reg) {
        if (!reg.OpenKey(key, false))
            return;
        existed = true;
        const auto readBool = [&reg](const QString &name, bool &value) {
            if (reg.ValueExists(name))
                value = reg.ReadBool(name);
        };
        if (reg.ValueExists(QStringLiteral("Name")))
            font.name = reg.ReadString(QStringLiteral("Name"));
        if (reg.ValueExists(QStringLiteral("Charset")))
            font.charset = reg.ReadInteger(QStringLiteral("Charset"));
        if (reg.ValueExists(QStringLiteral("Size")))
            font.size = reg.ReadInteger(QStringLiteral("Size"));
        if (reg.ValueExists(QStringLiteral("Color")))
            font.color = QColor::fromRgb(QRgb(reg.ReadInteger(QStringLiteral("Color"))));
        readBool(QStringLiteral("fsBold"), font.bold);
        readBool(QStringLiteral("fsItalic"), font.italic);
        readBool(QStringLiteral("fsUnderline"), font.underline);
        readBool(QStringLiteral("fsStrikeOut"), font.strikeOut);
    });
    return existed;
}

void SaveFontSettings(const TFontSettings &font, const QString &key, TReg *given)
{
    withReg(given, [&](TReg &reg) {
        if (!reg.OpenKey(key, true))
            return;
        reg.WriteString(QStringLiteral("Name"), font.name);
        reg.WriteInteger(QStringLiteral("Charset"), font.charset);
        reg.WriteInteger(QStringLiteral("Size"), font.size);
        reg.WriteInteger(QStringLiteral("Color"), int(font.color.rgb()));
        reg.WriteBool(QStringLiteral("fsBold"), font.bold);
        reg.WriteBool(QStringLiteral("fsItalic"), font.italic);
        reg.WriteBool(QStringLiteral("fsUnderline"), font.underline);
        reg.WriteBool(QStringLiteral("fsStrikeOut"), font.strikeOut);
    });
}

int ApplyFont(TFontSettings &font, const QString &name, int size, const TFontSettings *reference)
{
    if (!name.isEmpty() && font.name != name)
        font.name = name;
    if (reference)
        size += font.size - reference->size;
    if (size > 0 && font.size != size)
        font.size = size;
    return font.size;
}

int GetStrCRC(const QString &text, int crc)
{
    return CRC32ValS(toWin1251(text).constData(), crc);
}

int GetFontCRC(const TFontSettings &font)
{
    int crc = GetStrCRC(font.name, 0);
    for (int value : {font.charset, font.size, int(font.color.rgb()), int(font.bold), int(font.italic),
                      int(font.underline), int(font.strikeOut)})
        crc = CRC32ValI(value, crc);
    return ~crc;
}
