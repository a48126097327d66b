#pragma once
// A program's data module with its table datasets on a private copy of the
// template database; the operator's questions are answered by the test.
#include "DMTables.h"
#include "DataModuleFixture.h"
#include "OperatorQuestions.h"

#include <QStringList>

#include <memory>

class DMTablesFixture : public DataModuleFixture
{
protected:
    void SetUp() override
    {
        DataModuleFixture::SetUp();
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
        DataModuleFixture::TearDown();
    }

    std::unique_ptr<TDMTables> tables;
    QStringList messages;
    bool answer = true; // Yes
};
