#pragma once
// A program's data module with its table datasets on a private copy of the
// template database; the operator's questions are answered by the test.
#include "AppState.h"
#include "DM.h"
#include "DMTables.h"
#include "OperatorQuestions.h"
#include "TemplateDatabase.h"

#include <QStringList>

#include <gtest/gtest.h>

class DMTablesFixture : public ::testing::Test
{
protected:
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
