/*
 * Runs a quick search in one grid column from typed keys. The keys build up FindStr, and Enter or
 * F3 starts search(), which moves the dataset to a match either through the database (locateWay)
 * or row by row (scanWay), where the host may take over. The outcome comes back in isFind and sets
 * the colour of the text and the status line. end() gives the grid its options and the focus back
 * once; losing the focus also frees the panel.
 */
#include "TPanelFFind.h"

#include "CommonTexts.h"
#include "DatasetRoutines.h"
#include "ExceptionHandler.h"
#include "FCustomDataSet.h"
#include "FieldTypes.h"
#include "GridRecordLink.h"
#include "GridRegKey.h"
#include "Hosting.h"
#include "TableToolsHost.h"
#include "Reg.h"
#include "WaitCursor.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

namespace {

constexpr int borderWidth = 2;
const QString modeValue = QStringLiteral("FFindMode");
// The colour of the panel (the gradient's active caption colour).
const QColor panelColor(0xB9, 0xD1, 0xEA);

bool hasBothConverters(const Field *field)
{
    return field->onGetText && field->onSetText;
}

} // namespace

// The grid's options are saved in the initialiser list, before dgAlwaysShowSelection is added, so
// that end() can restore them. m_columnField and RKeyUser must be filled before initialMode()
// reads them. The key that opened the panel is handled last, when the mode is set and the panel is
// placed and focused, and becomes the first typed character.
TPanelFFind::TPanelFFind(QWidget *owner, const QRect &rect, TDBGridEh *grid, QChar key, QWidget *statusBar)
    : QFrame(owner), LabelFFind(new QLabel(this)), curDBGrid(grid), curDBGridOptions(grid->options()),
      curStatusBar(statusBar)
{
    // The hosting code frees a panel so marked when the program loses the activation.
    setProperty("fastSearchPanel", true);
    setAutoFillBackground(true);
    QPalette look = palette();
    look.setColor(QPalette::Window, panelColor);
    setPalette(look);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(borderWidth);
    setFocusPolicy(Qt::StrongFocus);

    LabelFFind->setAutoFillBackground(true);
    QPalette label = LabelFFind->palette();
    label.setColor(QPalette::Window, label.color(QPalette::Base));
    LabelFFind->setPalette(label);
    QFont font = LabelFFind->font();
    font.setPointSizeF(font.pointSizeF() + 1);
    LabelFFind->setFont(font);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(borderWidth, borderWidth, borderWidth, borderWidth);
    layout->setSpacing(2 * borderWidth);
    layout->addWidget(LabelFFind);
    // A button group is exclusive by default, so checking one mode releases the others.
    auto *group = new QButtonGroup(this);
    SpeedButtonStarting = addModeButton(QStringLiteral("a."), 9322);
    SpeedButtonContaining = addModeButton(QStringLiteral(".a."), 9323);
    SpeedButtonEqual = addModeButton(QStringLiteral("=a"), 9324);
    for (QToolButton *button : {SpeedButtonStarting, SpeedButtonContaining, SpeedButtonEqual}) {
        group->addButton(button);
        layout->addWidget(button);
    }

    grid->setOptions(curDBGridOptions | TDBGridEh::dgAlwaysShowSelection);
    const TColumnEh *column = grid->selectedColumn();
    m_columnField = column ? column->fieldName() : QString();
    // The key names the grid and, when there is one, the field, so the search mode is remembered
    // per column.
    RKeyUser = GridRegKey(grid);
    if (column && column->field())
        RKeyUser += '\\' + column->field()->fieldName();
    setMode(initialMode());

    placeUnder(rect);
    show();
    setFocus();
    keyPress(key);
}

TPanelFFind::~TPanelFFind()
{
    // Also covers a panel freed from outside while still open: the grid gets its options back
    // before the mode is stored.
    end();
    TReg reg;
    if (reg.OpenKey(RKeyUser, true))
        reg.WriteInteger(modeValue, mode());
}

QToolButton *TPanelFFind::addModeButton(const QString &caption, int hint)
{
    auto *button = new QToolButton(this);
    button->setText(caption);
    button->setToolTip(GetStr(hint));
    button->setCheckable(true);
    // A button that took the focus would trigger focusOutEvent and so end the search.
    button->setFocusPolicy(Qt::NoFocus);
    // The side comes from the label's height, which is why the constructor sets the label's font
    // before making the buttons.
    const int side = LabelFFind->sizeHint().height();
    button->setFixedSize(side, side);
    // A new mode makes the text wait for a search again.
    connect(button, &QToolButton::clicked, this, [this] { keyPress(QChar(0)); });
    return button;
}

// Equal for an integer column, else starting, unless a mode is stored.
TPanelFFind::Mode TPanelFFind::initialMode() const
{
    const Field *field = selectedColumn() ? selectedColumn()->field() : nullptr;
    Mode mode = field && isSearchable(field) && IsIntegerField(field) ? Equal : Starting;
    TReg reg;
    try {
        // A stored number outside 0 to 3 is brought to the nearer end, so 7 reads as 3. A missing
        // value or a registry error leaves the default for the column's type.
        if (reg.OpenKey(RKeyUser, false) && reg.ValueExists(modeValue))
            mode = Mode(qBound(0, reg.ReadInteger(modeValue), 3));
    } catch (const ERegistryException &) {
    }
    return mode;
}

TPanelFFind::Mode TPanelFFind::mode() const
{
    if (SpeedButtonStarting->isChecked())
        return Starting;
    if (SpeedButtonContaining->isChecked())
        return Containing;
    return SpeedButtonEqual->isChecked() ? Equal : NoMode;
}

void TPanelFFind::setMode(Mode mode)
{
    // Runs while no button is checked yet. Qt does not uncheck the checked button of an exclusive
    // group through setChecked(false), so NoMode works only as a starting state.
    SpeedButtonStarting->setChecked(mode == Starting);
    SpeedButtonContaining->setChecked(mode == Containing);
    SpeedButtonEqual->setChecked(mode == Equal);
}

bool TPanelFFind::isSearchable(const Field *field)
{
    // Tells which fields search() may look up in the database; the others go to scanWay, which
    // compares displayed text. A field with both converters is among those others.
    if (!field || field->kind() != FieldKind::Data || hasBothConverters(field))
        return false;
    if (!IsIntegerField(field) && field->dataType() != FieldType::String)
        return false;
    // For a lookup field the converters of its result field count as well; a result field that
    // cannot be found does not rule the field out.
    if (field->lookupDataSet && !field->lookupResultField.isEmpty()) {
        const Field *result = field->lookupDataSet->findField(field->lookupResultField);
        if (result && hasBothConverters(result))
            return false;
    }
    return true;
}

void TPanelFFind::closeOn(QWidget *form)
{
    for (TPanelFFind *panel : form->findChildren<TPanelFFind *>()) {
        // end() comes first, so the grid has its options back at once and not only when the
        // delayed deletion runs.
        panel->end();
        panel->deleteLater();
    }
}

void TPanelFFind::keyPressEvent(QKeyEvent *event)
{
    // No failure may leave an event handler: it goes to the common handler.
    try {
        if (event->key() == Qt::Key_F3)
            searchNext(event->modifiers() & Qt::ShiftModifier);
        else if (event->key() == Qt::Key_Escape)
            keyPress(QChar(27));
        else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            keyPress(QChar('\r'));
        else if (event->key() == Qt::Key_Backspace)
            keyPress(QChar('\b'));
        else if (!event->text().isEmpty())
            for (QChar c : event->text())
                keyPress(c);
        else
            QFrame::keyPressEvent(event);
    } catch (const std::exception &error) {
        HandleException(error, curDataSet);
    }
}

// Enter closes the panel as long as neither typed() nor searchNext() has set isMore; after that it
// searches from the first row. Once ended, the panel ignores further keys.
void TPanelFFind::keyPress(QChar key)
{
    if (isEnd)
        return;
    if (key == QChar(27))
        end();
    else if (key != QChar('\r'))
        typed(key);
    else if (!isMore)
        end();
    else
        search(Search::First);
}

void TPanelFFind::searchNext(bool backwards)
{
    if (isEnd)
        return;
    isMore = true;
    search(backwards ? Search::Prior : Search::Next);
}

void TPanelFFind::typed(QChar key)
{
    if (key == QChar('\b')) {
        if (FindStr.isEmpty())
            QApplication::beep();
        else
            FindStr.chop(1);
    } else if (key.unicode() >= 32) {
        // Other control characters add nothing but still pass through the lines below. The mode
        // buttons use this by sending character 0, which makes the unchanged text wait for a
        // search again.
        FindStr += key;
    }
    isMore = true;
    // Clearing both flags makes the next F3 test the current row first. With "iv" typed on a row
    // that fits, the first F3 stays there and the second moves on.
    isFindNext = isFindPrior = false;
    showText(Qt::blue);
    status(FormatStr(9320, {FindStr}));
}

// Enter starts at the first row and closes the panel on a hit; F3 and Shift+F3 go on from the
// current row and leave it open. Without an active dataset nothing happens beyond clearing isFind.
void TPanelFFind::search(Search kind)
{
    isFind = false;
    curDataSet = curDBGrid->dataSource();
    const TColumnEh *column = selectedColumn();
    curField = column ? column->field() : nullptr;
    if (!curDataSet || !curDataSet->isActive())
        return;
    BeginWait();
    try {
        // A database dataset asks the database; the rows of one in memory are scanned.
        isFindLocate = isSearchable(curField) && qobject_cast<TFCustomDataSet *>(curDataSet);
        isFindFirst = kind == Search::First;
        // matchesCurrent compares in upper case, so v has to be set before any row is tested.
        v = FindStr.toUpper();
        // Right after typing, a row that already matches is kept.
        if (!isFindFirst && !isFindNext && !isFindPrior && !curDataSet->isEmpty())
            isFind = matchesCurrent();
        // Set after the test above, which needs the flags of the previous search, and before the
        // search itself, since locateThrough takes its direction from isFindPrior.
        isFindNext = kind == Search::Next;
        isFindPrior = kind == Search::Prior;
        if (!isFind)
            isFind = isFindLocate ? locateWay(kind) : scanWay(kind);
    } catch (...) {
        // BeginWait needs its EndWait on the failing path too, before the exception goes on.
        EndWait();
        throw;
    }
    EndWait();
    showFoundRow();
    showText(isFind ? Qt::darkGreen : Qt::red);
    if (isFind && isFindFirst) {
        end();
        return;
    }
    // The current row may have moved, so the panel follows it; showFoundRow has to bring the grid
    // to that row first.
    placeUnder(curDBGrid->visualRect(curDBGrid->currentIndex()));
    status(FormatStr(isFind ? 9320 : 9321, {FindStr}));
    if (!isFind)
        QApplication::beep();
}

bool TPanelFFind::locateWay(Search kind)
{
    QVariant value = FindStr;
    // Text that is no whole number, such as "12x", cannot equal an integer field, so the answer is
    // no without asking the database.
    if (IsIntegerField(curField)) {
        bool ok = false;
        value = FindStr.toLongLong(&ok);
        if (!ok)
            return false;
    }
    TFCustomDataSet::LocateOptionsExt options = TFCustomDataSet::leCaseInsensitive;
    if (mode() == Starting)
        options |= TFCustomDataSet::lePartialKey;
    else if (mode() == Containing)
        options |= TFCustomDataSet::leContaining;
    const QString name = curField->fieldName();
    auto *table = qobject_cast<TFCustomDataSet *>(curDataSet);
    try {
        switch (kind) {
        case Search::First: return table->locateExt(name, value, options);
        case Search::Next: return table->locateNext(name, value, options);
        case Search::Prior: return table->locatePrior(name, value, options);
        }
    } catch (const std::exception &) {
        // A failed locate counts as not found.
    }
    return false;
}

bool TPanelFFind::scanWay(Search kind)
{
    // Rows are walked with the controls disabled, and cleanUp ends that on both the normal and the
    // failing path. Without a hit the dataset returns to the bookmarked row; with one it stays on
    // the row found.
    PositionBookmark saved = GetPositionBookmark(curDataSet);
    curDataSet->disableControls();
    bool found = false;
    const auto cleanUp = [&] {
        // The host received isEnd by reference, and end() does nothing while it is set; clearing
        // it lets end() still restore the grid.
        isEnd = false;
        if (!found)
            GotoPositionBookmark(curDataSet, saved);
        FreePositionBookmark(curDataSet, saved);
        curDataSet->enableControls();
    };
    try {
        // A host that answers true has done the search itself, and its result is read from isFind.
        if (TableToolsHost *host = MainHost(); host && host->FastSearchQuestion(*this, isEnd)) {
            found = isFind;
        } else {
            const bool backwards = kind == Search::Prior;
            // Next and Prior step off the current row before the first test: from row 3 a forward
            // search tests row 4, then 5, and so on to the end, without wrapping round.
            kind == Search::First ? curDataSet->first() : backwards ? curDataSet->prior() : curDataSet->next();
            while (!(backwards ? curDataSet->bof() : curDataSet->eof()) && !curDataSet->isEmpty()) {
                if ((found = matchesCurrent()))
                    break;
                backwards ? curDataSet->prior() : curDataSet->next();
            }
        }
    } catch (...) {
        cleanUp();
        throw;
    }
    cleanUp();
    return found;
}

// Starting: the text begins with the search value; containing: holds it;
// every mode: equals it. Case is ignored.
bool TPanelFFind::locateThrough(const QString &column)
{
    // The return value says whether this way could be used, not whether a row was found; the hit
    // goes into isFind. On a failure it returns false and leaves isFind as it was.
    auto *table = qobject_cast<TFCustomDataSet *>(curDataSet);
    if (!table || !curField || !table->findField(column))
        return false;
    // CONTAINING ignores case by itself; the column may be a text blob.
    const TFCustomDataSet::LocateOptionsExt options = TFCustomDataSet::leContaining;
    const auto locate = [&](bool backwards) {
        return backwards ? table->locatePrior(column, FindStr, options) : table->locateNext(column, FindStr, options);
    };
    try {
        bool hit = isFindFirst ? table->locateExt(column, FindStr, options) : locate(isFindPrior);
        // A hit elsewhere in the text (another field) goes on in the same direction.
        while (hit && !matchesCurrent())
            hit = locate(isFindPrior);
        isFind = hit;
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

bool TPanelFFind::matchesCurrent() const
{
    // Equality is tested first and suffices in every mode. With v "IV", a row showing "Ivanov"
    // fits Starting and Containing, "Petr Ivanov" fits Containing only, and Equal or NoMode
    // accepts neither.
    const QString text = curField ? curField->displayText().toUpper() : QString();
    if (text == v)
        return true;
    switch (mode()) {
    case Starting: return text.startsWith(v);
    case Containing: return text.contains(v);
    default: return false;
    }
}

// The column the panel was opened on: while the panel has the focus the
// user selects no other, whatever the grid's current cell does as rows are
// read anew.
TColumnEh *TPanelFFind::selectedColumn() const
{
    return m_columnField.isEmpty() ? nullptr : curDBGrid->columnByField(m_columnField);
}

// The grid's current row follows the dataset, in the column searched.
void TPanelFFind::showFoundRow()
{
    GridRecordLink::of(curDBGrid)->showActiveRecord();
    if (TColumnEh *column = selectedColumn())
        curDBGrid->setSelectedColumn(column);
}

void TPanelFFind::showText(const QColor &color)
{
    QPalette look = LabelFFind->palette();
    look.setColor(QPalette::WindowText, color);
    LabelFFind->setPalette(look);
    LabelFFind->setText(FindStr);
    adjustSize();
}

// The panel's top left corner at the cell's lower left one.
void TPanelFFind::placeUnder(const QRect &cell)
{
    if (!curDBGrid || !parentWidget())
        return;
    adjustSize();
    // The rectangle is in viewport coordinates and mapTo needs an ancestor, so the panel's parent
    // must contain the grid. QRect::bottomLeft() is the last row inside the cell, hence the extra
    // pixel: a cell at 40 with height 20 ends at 59 and the panel starts at 60.
    move(curDBGrid->viewport()->mapTo(parentWidget(), cell.bottomLeft() + QPoint(0, 1)));
    raise();
}

void TPanelFFind::status(const QString &text)
{
    if (curStatusBar)
        SetStatusText(curStatusBar, text, 0);
}

// Once: the grid gets its options back and takes the focus.
void TPanelFFind::end()
{
    if (isEnd)
        return;
    // Set before the focus moves, because setFocus() leads to focusOutEvent, which calls end()
    // again.
    isEnd = true;
    if (!curDBGrid)
        return;
    curDBGrid->setOptions(curDBGridOptions);
    if (curDBGrid->isVisible() && curDBGrid->isEnabled())
        curDBGrid->setFocus();
    else if (hasFocus())
        clearFocus();
}

// Leaving the panel ends it; it frees itself once the focus change is over.
void TPanelFFind::focusOutEvent(QFocusEvent *event)
{
    QFrame::focusOutEvent(event);
    // A popup, such as a context menu, takes the focus only for a while and does not end the
    // search.
    if (event->reason() == Qt::PopupFocusReason)
        return;
    end();
    status(QString());
    // The focus often leaves from within the panel's own key handling, so the object has to
    // outlive that call. A second deleteLater, as after closeOn, does no harm.
    deleteLater();
}
