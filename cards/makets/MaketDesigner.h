#pragma once
#include "MaketHandles.h"
#include "MaketLook.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QSpinBox;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class DataSet;
class Field;

// What the designer works on: the layouts and the objects of the current
// layout (a detail of it), and the datasets whose fields card-field objects
// name.
struct TMaketDesignerTables
{
    DataSet *makets = nullptr;
    DataSet *objects = nullptr;
    DataSet *cards = nullptr;
    DataSet *events = nullptr;
};

class TMaketFrame;
class TMaketHandle;

// The card layout designer of the card file's layouts page: a tree of the
// layouts and their objects, and a canvas that shows the current layout at
// a zoom with its background and objects, where the operator adds, selects,
// moves, resizes, restyles and deletes objects. Every change goes straight
// into the current MAKETS or MOBJECTS row; an object's row is posted when
// the selection is dropped.
class TMaketDesigner : public QWidget
{
    Q_OBJECT
public:
    TMaketDesigner(TMaketDesignerTables tables, QWidget *parent = nullptr);
    ~TMaketDesigner() override;

    // The operator may edit layouts without editing one (RIGHT_MAKETS_EDIT).
    std::function<bool()> mayEdit;
    // Preview (false) or print (true) of the current layout.
    std::function<void(bool print)> previewMaket;
    // The picture file the operator chooses to open or save (tests answer it).
    std::function<QString(bool save)> askPictureFile;

    QTreeWidget *TreeViewMakets;
    QScrollArea *ScrollBoxMaket;
    QWidget *Canvas;
    QLabel *ImageMaket;
    QWidget *ShapeMaket;
    QPlainTextEdit *EditMObject;
    QComboBox *ComboBoxMObject, *ComboBoxScale;
    QSpinBox *DBEditW, *DBEditH;
    QLabel *DBTextXYWH;
    // The objects' tools above the card; the background's and the preview's
    // beside the card's size, so that every button shows in a 1600 px window.
    QToolBar *ActionToolBarMaket, *ActionToolBarMaketBack;

    QAction *ActionLabel, *ActionDBText, *ActionImage, *ActionPhoto, *ActionBarcode;
    QAction *ActionChange, *ActionFont, *ActionFontColor, *ActionColor, *ActionTransparent;
    QAction *ActionUpperCase, *ActionLowerCase, *ActionStretch, *ActionDuplicate, *ActionDelete;
    QList<QAction *> AlignActions;  // tags 0-8
    QList<QAction *> MoveActions;   // tags 1-8
    QAction *ActionMaketLoad, *ActionMaketSave, *ActionMaketStretch, *ActionMaketClear;
    QAction *ActionPreview, *ActionPrint;

    int zoom() const { return m_zoom; }
    // The selected object's control; none when nothing is selected.
    QLabel *curObject() const { return m_curObject; }
    TMaketFrame *frameOf(int objectId) const;
    QList<TMaketFrame *> frames() const;
    // Where an object's frame lies on the canvas; empty when there is none.
    QRect objectBounds(int objectId) const;
    QList<TMaketHandle *> handles() const { return m_handles; }
    bool isEditable() const;

    // Rebuilds what the current layout shows; run when the page is shown and
    // when the current layout changes.
    void RebuildCanvas();
    void RebuildMaketTree();
    // After a refresh of the layouts or their objects: the tree follows, and
    // an open layout picker takes the refreshed layouts.
    void TableAfterRefresh(const DataSet *table);
    void ApplyZoomText(const QString &text);
    void DataSourceMaketsStateChange();
    void LoadBackground();

    // Selection, as by a press on a frame.
    void SelectFrame(TMaketFrame *frame);
    void DropSelection();
    void MoveResize(const TMoveResize &step);
    // A press and a release on the canvas with an add action checked.
    void CanvasPress(QPoint at);
    void CanvasDrag(QPoint at);
    void CanvasRelease(QPoint at);
    // Panning with the middle button, on the canvas or on a frame: the
    // canvas takes the mouse until the release (screen coordinates).
    void PanStart(QPoint globalAt);
    void PanMove(QPoint globalAt);
    void PanEnd();
    bool isPanning() const { return m_panning; }
    void HandleDragged(TMaketHandle *handle, QPoint offset);
    void FrameDragged(TMaketFrame *frame, QPoint offset);
    void ActionDuplicateExecute();
    void ActionDeleteExecute();
    void ActionAlignExecute(int tag);
    void ActionCaseExecute(int charCase);
    void ActionTransparentExecute();
    void ActionChangeExecute();
    void CommitInPlace();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void createActions();
    QString choosePictureFile(bool save);
    void createLayout();
    void fillFieldList();
    bool LocateObject();
    QLabel *CreateObjectControl(TMaketKind kind);
    TMaketFrame *CreateFrame(int objectId);
    void PlaceObject(QLabel *control, TMaketFrame *frame);
    void ShowSelection();
    void StoreLook(const QString &fieldName = QString());
    void placeHandles();
    void postObjects();
    void updateXYWH();
    int currentMaketId() const;
    TMaketKind kindOf(const QLabel *control) const;
    QAction *checkedAddAction() const;
    int nextObjectId() const;
    QString fieldNameOfText(const QString &text) const;

    TMaketDesignerTables m_tables;
    int m_zoom = 100;
    QLabel *m_curObject = nullptr;
    TMaketFrame *m_curFrame = nullptr;
    QList<TMaketHandle *> m_handles;
    QActionGroup *m_addGroup;
    QList<QAction *> m_addActions;  // by kind - 1
    QList<QPair<QString, QString>> m_fieldList; // shown text, field name
    QPoint m_pressPoint;
    bool m_drawing = false;
    QPoint m_panPoint;
    bool m_panning = false;
    QLabel *m_lastSelected = nullptr;
    bool m_rebuilding = false;
    TMaketFrame *m_newFrame = nullptr; // the frame being drawn for a new object
};
