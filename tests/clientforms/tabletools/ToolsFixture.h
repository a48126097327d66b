#pragma once
#include "AppLifecycle.h"
#include "Dialogs.h"
#include "FTable.h"
#include "StatusBarPanels.h"
#include "TDBGridEh.h"
#include "TTT.h"
#include "TemplateDatabase.h"

#include <QApplication>
#include <QMap>
#include <QTest>
#include <QVBoxLayout>

#include <ostream>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

// A main form that answers the table tools' questions from a script.
class HostForm : public MainFormBase, public TableToolsHost
{
public:
    QMap<QString, bool> rights; // by action name; unlisted: no
    bool openRowHandled = false;
    bool deleteHandled = false;
    QString title;              // non-empty: the printed title
    int openRowQuestions = 0;

    bool vetoTicks = false;     // a tree's check-box click: the host handles it

    bool RightsQuestion(const TRights &question) override
    {
        if (qobject_cast<QTreeWidget *>(question.origin()))
            return vetoTicks;
        return rights.value(question.action()->objectName(), false);
    }
    bool OpenRowQuestion(DataSet *) override
    {
        ++openRowQuestions;
        return openRowHandled;
    }
    bool DeleteRowQuestion(DataSet *) override { return deleteHandled; }
    QList<Field *> askedFields; // value pickers the host was asked for
    void FieldQuestion(Field *field) override { askedFields << field; }
    bool refreshHandled = false;
    bool RefreshQuestion(QAction *) override { return refreshHandled; }
    bool TitleQuestion(TTitle &question) override
    {
        if (title.isEmpty())
            return false;
        question.Title = title;
        return true;
    }
};

// A database with an ordered table of four rows (N unique, as order numbers
// are), whose every update is logged with its transaction; a main form with
// a grid over it, and the table tools attached to the form.
class ToolsFixture
{
public:
    ToolsFixture()
    {
        db.run({"CREATE TABLE TTROWS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(60), N INTEGER NOT NULL,"
                " FLAG CHAR(1))",
                "CREATE UNIQUE INDEX TTROWS_N ON TTROWS (N)", "CREATE INDEX TTROWS_NAME ON TTROWS (NAME)",
                "CREATE TABLE TTLOG (TX BIGINT, ID INTEGER, N INTEGER, SEQ INTEGER)",
                "CREATE SEQUENCE TTLOG_SEQ",
                "CREATE TRIGGER TTROWS_AU FOR TTROWS AFTER UPDATE AS BEGIN"
                " IF (NEW.N <> OLD.N) THEN INSERT INTO TTLOG VALUES (CURRENT_TRANSACTION, NEW.ID, NEW.N,"
                " NEXT VALUE FOR TTLOG_SEQ); END"});
        db.run({"INSERT INTO TTROWS VALUES (1, 'Alpha', 1, 'F')", "INSERT INTO TTROWS VALUES (2, 'Beta', 2, 'T')",
                "INSERT INTO TTROWS VALUES (3, 'Gamma', 3, 'F')", "INSERT INTO TTROWS VALUES (4, 'Delta', 4, 'F')"});
        table.setDatabase(&db.db());
        table.setTransaction(&read);
        table.setTableName("TTROWS");
        table.setIndexFieldNames("N");
        table.open();
        table.fieldByName("N")->setDisplayLabel(QStringLiteral("Порядок"));
        table.fieldByName("NAME")->setDisplayLabel(QStringLiteral("Название"));

        form.setObjectName("FormMain");
        SetMainForm(&form);
        auto *central = new QWidget;
        auto *layout = new QVBoxLayout(central);
        grid = new TDBGridEh;
        grid->setObjectName("DBGridRows");
        grid->setDataSource(&table);
        layout->addWidget(grid);
        other = new QWidget; // something else to give the focus to
        other->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(other);
        form.setCentralWidget(central);
        status = new StatusBarPanels(5);
        form.setStatusBar(status);
        form.rights = {{"ActionNewRec", true}, {"ActionEditRec", true}, {"ActionCopyRec", true},
                       {"ActionDelRec", true}, {"ActionMoveRec", true}, {"ActionEmptyTable", true}};
        tools.CreateTableTools(&form);
        form.show();
        QApplication::setActiveWindow(&form);
        other->setFocus(); // the grid becomes current only when a test says so
        QApplication::processEvents();
        SetMessageDialogHook([this](const QString &text, QMessageBox::Icon) {
            messages << text;
            if (duringQuestion)
                duringQuestion();
            return answer;
        });
    }
    ~ToolsFixture()
    {
        SetMessageDialogHook(nullptr);
        SetMainForm(nullptr);
    }

    void focusGrid()
    {
        grid->setFocus();
        QApplication::processEvents();
    }
    int count(const QString &sql) { return db.scalar(sql).toInt(); }
    QStringList order() { return db.rows("SELECT NAME, N FROM TTROWS ORDER BY N"); }
    void goTo(int id) { table.locate("ID", id); }

    TemplateDatabase db;
    FBTransaction read{&db.db(), FBTransaction::readParams()};
    TFTable table;
    HostForm form;
    TDBGridEh *grid;
    QWidget *other;
    StatusBarPanels *status;
    TTT tools;
    QStringList messages;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    std::function<void()> duringQuestion;
};
