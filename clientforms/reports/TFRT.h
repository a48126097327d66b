#pragma once
#include "DataRec.h"
#include "LodrinExports.h"
#include "MaketObjectRow.h"

#include <QByteArray>
#include <QLibrary>
#include <QList>
#include <QObject>
#include <QPointer>

class DataSet;
class FBDatabase;
class TColumnEh;
class TDBGridEh;
class TDMTables;
class TFTable;
class TReportSelection;
class TWorkTimeAccounting;
class QWidget;

// The report tools: bind the report library Lodrin and the export library
// Zentor, both loaded from the program's own folder by absolute path, and
// answer the libraries' requests for data from a grid, its dataset and the
// form around it, from the data module's card layout tables, or from the
// card file's work-time accounting. A library or export that is missing
// disables only what needs it; the reason is told by reportProblem() and
// exportProblem().
//
// The libraries ask through one host callback; the request "-" answers 1
// (stop) once BusyWait is false, so a caller sets BusyWait for the length of
// a report or export (Esc clears it). The connection parameters handed to the
// libraries never include the password.
class TFRT : public QObject
{
    Q_OBJECT
public:
    static const char *const LodrinFile; // "libLodrin.so"
    static const char *const ZentorFile; // "libZentor.so"

    // Loads the libraries from the folder (the program's folder when empty).
    explicit TFRT(QObject *parent = nullptr, const QString &libraryFolder = QString());
    // Closes a report window still open, then frees the libraries.
    ~TFRT() override;

    // The one instance of the program: made on first use, owned by the
    // application. FreeIfIdle frees it when no call is in progress (the
    // table tools run it when the program is idle).
    static TFRT *Instance();
    static bool Exists();
    static void FreeIfIdle();
    // Where the instance loads the libraries from: the program's folder
    // unless set (an install keeping them elsewhere, tests).
    static void SetInstanceFolder(const QString &folder);
    // The card file's work-time accounting that answers the time sheets'
    // requests (and the grid requests the tools do not answer themselves);
    // none in the other programs.
    static void SetWorkTimeAccounting(TWorkTimeAccounting *workTime);
    // The program's period and filter that template reports take (none:
    // the work-time accounting's period, if any, answers).
    static void SetReportSelection(TReportSelection *selection);

    bool hasReports() const { return m_show != nullptr; }
    bool hasExport() const { return m_export != nullptr; }
    // Why the report (or export) features are off; empty when they work.
    QString reportProblem() const { return m_reportProblem; }
    QString exportProblem() const { return m_exportProblem; }
    // Calls in progress (the instance is not freed while it is above 0).
    int tag() const { return m_tag; }

    // The database the libraries are told about ("D", "P") for template
    // reports; a grid report tells its dataset's database.
    void setDatabase(FBDatabase *database) { m_database = database; }
    // The data module's tables that card layouts read.
    void setTables(TDMTables *tables) { m_tables = tables; }

    // How a report of a grid wider than the page prints (gridWidth... of
    // Zentor.h): the operator is asked unless a caller chose beforehand.
    int GridWidth = gridWidthAsk;

    // Reports of a grid: only the columns listed (all without a list). The
    // preview and the print show the grid's pictures; the export leaves
    // their columns out.
    // Nothing happens (false) when the library or its export is missing.
    bool ShowReport(const QString &rKey, TDBGridEh *grid, const QString &title, QWidget *statusBar,
                    const QList<TColumnEh *> *columnList = nullptr);
    bool PrintReport(const QString &rKey, TDBGridEh *grid, const QString &title, QWidget *statusBar,
                     const QList<TColumnEh *> *columnList = nullptr);
    // Without a file name the export library chooses the file and tells it
    // through the status line. False when the export is missing or failed.
    bool ExportReport(const QString &rKey, TDBGridEh *grid, const QString &title, QWidget *statusBar,
                      const QList<TColumnEh *> *columnList = nullptr, const QString &fileName = QString());
    void CloseReport();

    // Template reports; an empty file name designs a new template.
    bool ShowLodrin(const QString &rKey, const QString &title, const QString &fileName, QWidget *statusBar);
    bool PrintLodrin(const QString &rKey, const QString &title, const QString &fileName, QWidget *statusBar);
    bool DesignLodrin(const QString &rKey, const QString &title, const QString &fileName, QWidget *statusBar);
    // A template's name, description and the path of a file with its
    // picture; the title when the library or export is missing.
    QString GetLodrinName(const QString &rKey, const QString &title, const QString &fileName);
    QString GetLodrinHint(const QString &rKey, const QString &title, const QString &fileName);
    QString GetLodrinPicture(const QString &rKey, const QString &title, const QString &fileName);

    // Previews (or prints) the current card layout with its objects; with
    // isData the current card's values fill it, else the fields' names.
    // False when the library or its export is missing, or without tables.
    bool PreviewMaket(const QString &rKey, const QString &title, bool isData, bool isPrint);

    // The monthly time sheet and the work-time statement of the card file's
    // work-time accounting; mode 0 preview, 1 print, 2 export. False when
    // the library or its export is missing, or no accounting is registered.
    bool PreviewWorkTab(const QString &rKey, const QString &title, int mode);
    bool PreviewWorkVed(const QString &rKey, const QString &title, int mode);

    // One request of a library (letter, argument); public for the callback.
    intptr_t answer(char letter, uintptr_t argument);

private:
    void loadLibraries(const QString &folder);
    bool runGridReport(TLodrinReport report, const QString &rKey, TDBGridEh *grid, const QString &title,
                       QWidget *statusBar, const QList<TColumnEh *> *columnList, const QString &fileName);
    bool runTemplateReport(TLodrinReport report, const QString &rKey, const QString &title, const QString &fileName,
                           QWidget *statusBar);
    QString askText(TLodrinText text, const QString &rKey, const QString &title, const QString &fileName);
    bool runWorkTime(TLodrinMode report, const QString &rKey, const QString &title, int mode);
    static TWorkTimeAccounting *workTime();
    static TReportSelection *reportSelection();
    // A template's request for the program's selection ("[", "]", "f").
    bool isSelectionRequest(char letter) const;
    intptr_t selectionAnswer(char letter);
    intptr_t defaultAnswer() const;

    // Answers of the grid callback (TFRTGrid.cpp).
    intptr_t gridAnswer(char letter, uintptr_t argument);
    intptr_t stopAnswer() const;
    intptr_t columnCaption(uintptr_t index);
    intptr_t columnValue(uintptr_t index, bool typed);
    intptr_t columnWidth(uintptr_t index, bool pixels);
    intptr_t columnPicture(uintptr_t index);
    intptr_t statusText(uintptr_t text);
    intptr_t masterText();
    intptr_t connectionText(bool pathOnly);
    intptr_t move(bool toFirst);
    intptr_t rowLook(bool style);
    // The column at index that takes part: none for one outside the list, a
    // blob shown through a text handler (unless the report shows its
    // pictures), or one without a field.
    TColumnEh *reportedColumn(uintptr_t index, bool &pastLast) const;
    bool showsPictures(const TColumnEh &column) const;
    intptr_t text(const QString &value);
    FBDatabase *database() const;

    // Answers of the layout callback (TFRTMaket.cpp).
    intptr_t maketAnswer(char letter, uintptr_t argument);
    intptr_t objectStep(bool toFirst);
    intptr_t number(double value);
    intptr_t pictureFile(TFTable *table, bool photoOfCard);
    intptr_t fieldText();

    // Answers of the work-time callback (TFRTWorkTime.cpp).
    intptr_t workTimeAnswer(char letter, uintptr_t argument);
    intptr_t packetOf(const QString &dataSetName);
    intptr_t namedPacket(uintptr_t name);
    static intptr_t flag(bool on) { return on ? 1 : 0; }
    intptr_t plannedTime(uintptr_t day);

    QLibrary m_lodrin;
    QLibrary m_zentor;
    QString m_reportProblem, m_exportProblem;
    TLodrinReport m_show = nullptr, m_print = nullptr, m_design = nullptr, m_export = nullptr;
    TLodrinClose m_close = nullptr;
    TLodrinText m_name = nullptr, m_hint = nullptr, m_picture = nullptr;
    TLodrinMode m_maket = nullptr, m_workTab = nullptr, m_workVed = nullptr;

    int m_tag = 0;
    FBDatabase *m_database = nullptr;
    TDMTables *m_tables = nullptr;
    // The layout being shown: the current object and the look of the last
    // text-like one, and whether the current card's values fill it.
    bool m_inMaket = false;
    bool m_isFromDB = false;
    TMaketObjectRow m_maketObject;
    TDataRec m_maketLook;
    double m_number = 0;
    QPointer<TDBGridEh> m_grid;
    DataSet *m_dataSet = nullptr;
    QPointer<QWidget> m_statusBar;
    const QList<TColumnEh *> *m_columnList = nullptr;
    bool m_withPictures = false; // the grid report shows picture columns
    QByteArray m_cellPicture;    // the last picture handed out, encoded
    TPictureData m_pictureData{};
    // What the last answer points at: a text, or a typed value (and its text).
    QByteArray m_text;
    TVarData m_value{};
    QByteArray m_valueText;
    bool m_inWorkTime = false; // a time sheet or statement is shown
    // The sheet's card and work graph for the planned times ("c", "g", "w").
    int m_curPCard = 0;
    int m_curPGraph = 0;
    QByteArray m_packet; // the last data packet handed out
};
