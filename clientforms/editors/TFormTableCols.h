#pragma once
#include <QColor>
#include <QDialog>
#include <QFont>
#include <QList>

class Field;
class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TDBGridEh;
class TTreeCols;

// The working copy of one listed column: the dialog edits copies and
// changes the grid only on OK or Apply.
struct TColumnCopy
{
    bool visible = true;
    QString fieldName;
    Field *field = nullptr;
    QString title;
    QColor color, fontColor, titleColor, titleFontColor;
    QFont font, titleFont;
};

// "Свойства таблицы": the look of one grid (its title, lines, titles row,
// indicator, colours and fonts) and of each column (visibility, title,
// colour, font), columns listed as a tree with check boxes that the host
// may group. With Tag 1 (print mode) it only asks which columns to print:
// the caller reads the ticked columns from curColumns afterwards.
class TFormTableCols : public QDialog
{
    Q_OBJECT
public:
    explicit TFormTableCols(QWidget *parent = nullptr, int tag = 0);
    ~TFormTableCols() override;

    int Tag;

    // Fills the dialog from the grid and shows it modally; the dialog's result.
    int ShowProperty(TDBGridEh *grid);

    // OK and Apply: the copies take the tree's ticks and texts; the grid (or,
    // in print mode, the stored "Print" ticks) takes the copies.
    void ButtonOkClick(bool close);
    // Print mode: the ticks follow the grid's visible columns.
    void ButtonAsTableClick();
    // The colour and font buttons of the columns (title false) and titles.
    void ButtonColorClick(bool title);
    void ButtonFontClick(bool title);

    QWidget *PanelCommon;
    QGroupBox *GroupBoxMain;
    QLineEdit *EditName;
    QCheckBox *CheckBoxColLines, *CheckBoxRowLines, *CheckBoxTitles, *CheckBoxIndicator;
    QLabel *PanelColor, *PanelFont, *PanelTitleColor, *PanelTitleFont;
    QPushButton *ButtonColor, *ButtonFont, *ButtonTitleColor, *ButtonTitleFont;
    QTreeWidget *TreeViewCols;
    QPushButton *ButtonOk, *ButtonCancel, *ButtonApply, *ButtonAsTable;
    QAction *ActionSelect;

    TDBGridEh *curDBGrid = nullptr;
    QList<TColumnCopy> curColumns;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Sample
    {
        QColor color;
        QFont font;
        QColor fontColor;
    };

    bool isPrintMode() const { return Tag == 1; }
    void buildCommonPanel();
    QWidget *buildSamplesRow(QLabel *&colorPanel, QPushButton *&colorButton, QLabel *&fontPanel,
                             QPushButton *&fontButton);
    void buildButtons();
    void fillCommon();
    void listColumns(QTreeWidgetItem *root, TTreeCols &question);
    void listFields(TTreeCols &question);
    void placeNode(int copyIndex, QTreeWidgetItem *root, TTreeCols &question);
    void readPrintTicks();
    void showSamples();
    void nodeChanged(QTreeWidgetItem *node);
    void takeTree();
    void writePrintTicks();
    void applyToGrid();
    void applyLayout(TDBGridEh *grid);
    void applyFields();
    QList<QTreeWidgetItem *> columnNodes() const;

    Sample m_columns;
    Sample m_titles;
    QTreeWidgetItem *m_root = nullptr;
    bool m_ticking = false;
};
