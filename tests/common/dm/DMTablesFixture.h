#pragma once
// A program's data module with its table datasets on a private copy of the
// template database; the operator's questions are answered by the test.
#include "AppState.h"
#include "DM.h"
#include "DMTables.h"
#include "OperatorQuestions.h"
#include "TemplateDatabase.h"

#include <QCoreApplication>
#include <QStringList>

#include <gtest/gtest.h>

class DMTablesFixture : public ::testing::Test
{
protected:
    DMTablesFixture()
    {
        static int argc = 1;
        static char name[] = "dmtables-test";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }
    void SetUp() override
    {
        AppIndex = 6;
        CurrentUserID = 0;
        dm.Connect(db.params());
        tables = std::make_unique<TDMTables>(dm);
        SetOperatorQuestions([this](const QString &text, TQuestionKind) {
            messages << text;
            return answer;
        });
    }
    void TearDown() override
    {
        SetOperatorQuestions({});
        tables.reset();
        dm.Disconnect();
    }

    TemplateDatabase db;
    TDM dm;
    std::unique_ptr<TDMTables> tables;
    QStringList messages;
    bool answer = true; // Yes
};
