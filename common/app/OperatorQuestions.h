#pragma once
#include <QString>

#include <functional>

// Questions that a layer without windows (the data module's table handlers)
// puts to the operator. The program decides how they are asked: one with
// windows shows a message box (InstallOperatorDialogs), tests answer them
// themselves, and where no one is asked the answer is No.
enum class TQuestionKind {
    Confirm, // Yes or No
    Inform   // a notice; the answer does not matter
};
using OperatorQuestions = std::function<bool(const QString &text, TQuestionKind kind)>;
void SetOperatorQuestions(OperatorQuestions questions);

// True when the operator answers Yes.
bool AskOperator(const QString &text);
void TellOperator(const QString &text);
