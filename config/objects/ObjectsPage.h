#pragma once
#include <QWidget>

#include <functional>

class QComboBox;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class DataSet;
class TDBComboBox;
class TDBGridEh;
class TDM;
class TDMTables;
class TFDataSet;
class FBTransaction;

// The page of an object (OBJECTS row): its kind and, by kind, the pictures
// of its states (OIMAGES rows), the number of photos shown, the card layout
// used, or for a query object the SQL text and the grid of its result,
// whose layout is stored with the text.
class TObjectsPage : public QWidget
{
    Q_OBJECT
public:
    using IsRight = std::function<bool(const char *right)>;
    TObjectsPage(TDM &dm, TDMTables &tables, IsRight isRight, QWidget *parent = nullptr);
    ~TObjectsPage() override;

    // The controls bound to columns and the handlers chained to the tables',
    // once the tables are open.
    void CreateControls();

    void DBEditObjectTypeChange();
    void DBEditObjectDImageChange();
    void DataSourceObjectsStateChange();
    // Writes the query object (text and grid layout) into the current OIMAGES row.
    void ActionQueryModifyExecute();
    // Runs the query text; false (the grid stays closed) when it was refused or failed.
    bool ActionQueryRunExecute();
    // "Свойства таблицы..." of the result grid (the query runs first when
    // closed); a change of the look is written into the query object.
    void ActionQueryParamsExecute();
    void ActionImageAddExecute();
    void ActionImageLoadExecute();
    void ActionImageSaveExecute();
    void ActionImageClearExecute();

    TDBComboBox *DBComboBoxObjectType = nullptr;
    QStackedWidget *PageControlImageType = nullptr;
    QComboBox *ComboBoxImageRole = nullptr;
    QLabel *ImageObject = nullptr;
    QCheckBox *CheckBoxObjectIType = nullptr;
    QComboBox *ComboBoxObjectMaket = nullptr;
    QPlainTextEdit *MemoQuery = nullptr;
    TDBGridEh *DBGridImages = nullptr, *DBGridQuery = nullptr;
    QPushButton *ButtonImageAdd = nullptr, *ButtonImageLoad = nullptr, *ButtonImageSave = nullptr,
                *ButtonImageClear = nullptr, *ButtonQueryRun = nullptr, *ButtonQueryParams = nullptr;
    // The table tools' column dialog; true when the grid's look changed.
    std::function<bool(TDBGridEh *)> ShowTableProperty;
    // Whether the portable reader's controller can be added (its control
    // point is then offered as a kind).
    std::function<bool()> PortableReaderOffered;
    // The query object's result, read in a read-only transaction of its own.
    TFDataSet *QueryDataSet = nullptr;

private:
    enum class Content { Pictures, Count, Layout, Query };
    static Content contentOf(int kind);
    int kind() const;
    QWidget *picturesPage();
    QWidget *countPage();
    QWidget *layoutPage();
    QWidget *queryPage();
    void fillRoles();
    void PostObjectImage(DataSet &images);
    bool ensureImageRow();
    void appendImageRow();
    void loadImageFile(const QString &file);

    TDM &m_dm;
    TDMTables &m_tables;
    IsRight m_isRight;
    FBTransaction *m_queryTransaction;
    bool m_loading = false;
    bool m_queryModified = false;
    bool m_writing = false;
};
