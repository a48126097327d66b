#pragma once
#include "TDBGridEh.h"

#include <QFrame>
#include <QPointer>

class Field;
class QLabel;
class QToolButton;
class DataSet;

// The fast search panel: opened over the current cell of a grid by a typed
// character, it collects the text and finds a row whose value in the
// selected column starts with it, contains it or equals it (the three mode
// buttons; the mode is kept per user, grid and column). Enter searches from
// the first row and closes the panel on success, F3 searches on, Shift+F3
// back, Esc closes. Searchable columns are found by the dataset's locate;
// others are scanned row by row, unless the host (asked with the panel)
// searches itself. The panel frees itself once it loses the focus.
class TPanelFFind : public QFrame
{
    Q_OBJECT
public:
    enum Mode { NoMode = 0, Starting = 1, Containing = 2, Equal = 3 };

    // Opens on owner (the grid's form) under rect (the current cell, in the
    // coordinates of the grid's viewport) and takes key as the first typed
    // character; statusBar shows the messages (its panel 0), when given.
    TPanelFFind(QWidget *owner, const QRect &rect, TDBGridEh *grid, QChar key, QWidget *statusBar);
    ~TPanelFFind() override;

    Mode mode() const;
    void setMode(Mode mode);

    // A character as typed: Esc ends, Enter searches from the first row,
    // Backspace takes the last character back, others are appended.
    void keyPress(QChar key);
    // F3 (forwards) and Shift+F3 (backwards).
    void searchNext(bool backwards);

    // What the host reads and sets when it searches itself.
    QLabel *LabelFFind;
    QToolButton *SpeedButtonStarting;
    QToolButton *SpeedButtonContaining;
    QToolButton *SpeedButtonEqual;
    QPointer<TDBGridEh> curDBGrid;
    TDBGridEh::Options curDBGridOptions;
    QPointer<QWidget> curStatusBar;
    DataSet *curDataSet = nullptr;
    Field *curField = nullptr;
    QString FindStr;
    QString RKeyUser;
    QString v;
    bool isFind = false;
    bool isEnd = false;
    bool isMore = false;
    bool isFindLocate = false;
    bool isFindFirst = true;
    bool isFindNext = false;
    bool isFindPrior = false;

    // The host's search of a column shown from a stored text column (the
    // extra card fields, kept in FIELDS): rows whose column contains the
    // typed text are located in the search's direction until one shows a
    // value that matches in the panel's mode. Sets isFind; false when the
    // dataset cannot locate (the column is missing, or the database refused).
    bool locateThrough(const QString &column);

    // A data field (integer or text) the locate can search.
    static bool isSearchable(const Field *field);
    // Closes the open panels of a form (the grid gets its options and the
    // focus back at once); they are freed when the event loop runs next.
    static void closeOn(QWidget *form);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    enum class Search { First, Next, Prior };

    QToolButton *addModeButton(const QString &caption, int hint);
    Mode initialMode() const;
    void typed(QChar key);
    void search(Search kind);
    bool locateWay(Search kind);
    bool scanWay(Search kind);
    bool matchesCurrent() const;
    TColumnEh *selectedColumn() const;
    void showFoundRow();
    void showText(const QColor &color);
    void placeUnder(const QRect &cell);
    void status(const QString &text);
    void end();

    QString m_columnField;
};
