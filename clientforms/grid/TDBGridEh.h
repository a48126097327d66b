#pragma once
#include "DataSet.h"
#include "FormSettings.h"
#include "TColumnEh.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QTableView>

#include <functional>
#include <memory>
#include <vector>

class DataSetTableModel;
class GridModel;
class TDBGridEh;
struct Record;

// The look of one cell (or of a whole row) that the grid's get-cell-params
// event may change: the font, its colour and the background.
struct TCellParams
{
    TColumnEh *column = nullptr;    // none: the row as a whole
    const DataSet *dataSet = nullptr;
    const Record *record = nullptr; // the painted record; none: the current one
    bool selected = false;
    QFont font;
    QColor fontColor;
    QColor background;
    QPixmap icon; // drawn before the cell's text; none when null
    // A field's value in the cell's record; null for an unknown field.
    QVariant value(const QString &fieldName) const;
};

// Pictures a host draws over a grid's cells.
struct TCellPictures
{
    // Whether the column's cells show pictures.
    std::function<bool(const TColumnEh &column)> inColumn;
    // The picture of the column's cell in the dataset's current record; null when it has none.
    std::function<QImage(TDBGridEh &grid, const TColumnEh &column)> ofCurrentRecord;
};

// The data grid of the client programs: shows its dataset's window of
// records (DataSetTableModel) through its columns. Columns are declared by
// the form (addColumn) or, when it declares none, made for every visible
// field when the dataset opens. Scrolling to the top reads the prior
// records and keeps the same records in view; Ctrl+Home and Ctrl+End show
// the first and the last rows of the data. Its layout is kept with its
// form's settings (GridSettings).
class TDBGridEh : public QTableView, public StoredLayout
{
    Q_OBJECT
public:
    enum Option {
        dgEditing = 0x01,
        dgTabs = 0x02,
        dgRowSelect = 0x04,
        dgAlwaysShowSelection = 0x08,
        dgColLines = 0x10,
        dgRowLines = 0x20,
        dgTitles = 0x40,
        dgIndicator = 0x80,
    };
    Q_DECLARE_FLAGS(Options, Option)
    enum OptionEh { dghRowHighlight = 0x01, dghFitRowHeightToText = 0x02 };
    Q_DECLARE_FLAGS(OptionsEh, OptionEh)

    // Selected cells in the common look: text on the selection background.
    static QColor selectionColor() { return QColor(0x00, 0x40, 0x82); } // $00824000
    static QColor selectionTextColor() { return Qt::white; }

    explicit TDBGridEh(QWidget *parent = nullptr);
    ~TDBGridEh() override;

    // Any dataset: one read from the database shows its moving window, one
    // in memory (TClientDataSet) all of its rows.
    DataSet *dataSource() const { return m_dataSet; }
    void setDataSource(DataSet *dataSet);
    DataSetTableModel *dataModel() const { return m_dataModel.get(); }

    // Widens every column narrower than its title, so that no title is cut.
    void FitColumnTitles();
    // Hides the columns made for fields that have no caption of their own
    // (ids and other stored codes, whose label is blank or the field's name).
    void HideUncaptionedColumns();
    // Columns in position order.
    QList<TColumnEh *> columns() const;
    TColumnEh *column(int position) const;
    TColumnEh *columnByField(const QString &fieldName) const;
    // Declares a column for a field at the end, of the width given (0: the default).
    TColumnEh *addColumn(const QString &fieldName, int width = 0);
    void moveColumn(TColumnEh *column, int position);
    // Deletes the column; its field stays with the dataset.
    void removeColumn(TColumnEh *column);
    int positionOf(const TColumnEh *column) const;
    // The column of a view section, or none.
    TColumnEh *columnAtSection(int section) const;

    // The column of the current cell; selecting one keeps the current row.
    TColumnEh *selectedColumn() const;
    void setSelectedColumn(TColumnEh *column);

    Options options() const { return m_options; }
    void setOptions(Options options);
    OptionsEh optionsEh() const { return m_optionsEh; }
    void setOptionsEh(OptionsEh options) { m_optionsEh = options; }

    QColor color() const;
    void setColor(const QColor &color);
    QColor fixedColor() const;
    void setFixedColor(const QColor &color);
    QColor fontColor() const;
    void setFontColor(const QColor &color);
    QFont titleFont() const;
    void setTitleFont(const QFont &font);
    QColor titleFontColor() const;
    void setTitleFontColor(const QColor &color);
    int rowsHeight() const;
    void setRowsHeight(int height);
    // A cell's full text as its tool tip.
    bool cellHints() const { return m_cellHints; }
    void setCellHints(bool on) { m_cellHints = on; }

    // The host's say on a cell's look, asked wherever a cell is painted.
    std::function<void(TDBGridEh &grid, TCellParams &params)> onGetCellParams;
    // The pictures the host draws over cells (photographs), which a print of
    // the grid shows too; none without them.
    TCellPictures cellPictures;
    // The host's notice that the column dialog changed the grid's layout
    // (its visible columns, titles or looks).
    std::function<void(TDBGridEh &grid)> onLayoutChanged;
    // The look the event gives the cell of `column` (none: the row) in the
    // dataset's current record, starting from the column's (or the grid's)
    // own look; false without the event or a current record.
    bool currentCellParams(TColumnEh *column, TCellParams &params);
    // Lets the event change a cell's look just before it is painted.
    void applyCellParams(const QModelIndex &index, QStyleOptionViewItem &option);

    void LoadLayout(const QString &formKey, TReg &reg) override;
    void SaveLayout(const QString &formKey, TReg &reg) override;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void verticalScrollbarValueChanged(int value) override;
    void updateGeometries() override;

private:
    friend class TColumnEh;
    void columnChanged(TColumnEh *column);
    void mapColumns();
    void makeFieldColumns();
    void applyColumn(TColumnEh *column);
    int titleWidth(const TColumnEh &column) const;
    int decorationWidth(const QModelIndex &cell);
    void fitColumnValues(int first, int last);
    void fitColumn(TColumnEh *column, int section, int first, int last);
    void applyPositions();
    void sectionMovedByUser();
    void sectionResizedByUser(int section, int newSize);
    void shiftedAtTop(int rows);
    void keepRecordsInView(int scrollValue);
    void fetchWhileRoom();
    void fillAboveLast();
    int sectionOf(const TColumnEh *column) const;

    QPointer<DataSet> m_dataSet;
    std::unique_ptr<DataSetTableModel> m_dataModel;
    GridModel *m_model;
    std::vector<std::unique_ptr<TColumnEh>> m_columns; // position order
    QList<TColumnEh *> m_sectionColumns;              // by view section
    Options m_options = Options(dgEditing | dgTabs | dgColLines | dgRowLines | dgTitles | dgIndicator);
    OptionsEh m_optionsEh;
    QColor m_titleFontColor;
    bool m_cellHints = false;
    // The grid moves or resizes sections, or scrolls, itself: not the user.
    bool m_syncing = false;
    bool m_reading = false; // a scroll reads records
    int m_shiftAtTop = 0;   // rows that arrived (left) above while reading
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TDBGridEh::Options)
Q_DECLARE_OPERATORS_FOR_FLAGS(TDBGridEh::OptionsEh)
