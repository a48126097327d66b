#pragma once
#include "AppState.h"
#include "FTable.h"
#include "PrivateSettings.h"
#include "TDBGridEh.h"
#include "TemplateDatabase.h"
#include "TestProgramState.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// A user's program settings in a private folder.
class SettingsCase : public ::testing::Test
{
protected:
    ProgramStateGuard programState{{.userId = 7, .appRegKey = QStringLiteral("Software\\Gardix\\Cards")}};
    PrivateSettings settings;
};

// A per-case database whose table KEYS holds `count` rows after its row 0:
// ID i, K = i + 1000, NAME "Name<i>"; shown, in ID order, by a grid on a
// shown and active form with a status line.
class KeysForm
{
public:
    explicit KeysForm(int count)
    {
        db.run({QStringLiteral("execute block as declare i int = 1; begin "
                               "while (i <= %1) do begin "
                               "insert into KEYS (ID, K, NAME) values (:i, :i + 1000, 'Name' || :i); i = i + 1; "
                               "end end")
                    .arg(count)});
        keys.setDatabase(&db.db());
        keys.setTransaction(&read);
        keys.setTableName(QStringLiteral("KEYS"));
        form.setObjectName(QStringLiteral("FormKeys"));
        grid = new TDBGridEh(&form);
        grid->setObjectName(QStringLiteral("GridKeys"));
        status = new QLabel(&form);
        auto *layout = new QVBoxLayout(&form);
        layout->addWidget(grid);
        layout->addWidget(status);
        grid->setDataSource(&keys);
        keys.open();
        form.resize(640, 480);
        form.show();
        QApplication::setActiveWindow(&form);
        grid->setFocus();
        QApplication::processEvents();
    }

    int id() const { return keys.fieldValue(QStringLiteral("ID")).toInt(); }
    // The ID in the grid's current row.
    int currentRowId() const
    {
        return grid->model()->index(grid->currentIndex().row(), idSection()).data(Qt::EditRole).toInt();
    }

    TemplateDatabase db;
    FBTransaction read{&db.db(), FBTransaction::readParams()};
    TFTable keys;
    QWidget form;
    TDBGridEh *grid;
    QLabel *status;

private:
    int idSection() const
    {
        for (int s = 0; s < grid->model()->columnCount(); ++s)
            if (grid->columnAtSection(s) && grid->columnAtSection(s)->fieldName() == QLatin1String("ID"))
                return s;
        return -1;
    }
};
