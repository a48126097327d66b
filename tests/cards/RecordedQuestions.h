#pragma once
#include "Dialogs.h"
#include "OperatorQuestions.h"

#include <QStringList>

// Answers the operator's questions and message boxes while it lives: every
// text is kept in `asked`, questions get `answer`, message boxes OK.
struct RecordedQuestions
{
    explicit RecordedQuestions(bool firstAnswer = true) : answer(firstAnswer)
    {
        SetOperatorQuestions([this](const QString &text, TQuestionKind) {
            asked << text;
            return answer;
        });
        SetMessageDialogHook([this](const QString &text, QMessageBox::Icon) {
            asked << text;
            return answer ? QMessageBox::Ok : QMessageBox::No;
        });
    }
    ~RecordedQuestions()
    {
        SetOperatorQuestions({});
        SetMessageDialogHook({});
    }
    RecordedQuestions(const RecordedQuestions &) = delete;
    RecordedQuestions &operator=(const RecordedQuestions &) = delete;

    bool answer;
    QStringList asked;
};
