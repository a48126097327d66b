/*
 * Sends both kinds of question through one replaceable handler, testing it first because calling
 * an empty std::function throws std::bad_function_call.
 */
#include "OperatorQuestions.h"

namespace {

OperatorQuestions operatorQuestions;

} // namespace

void SetOperatorQuestions(OperatorQuestions questions)
{
    operatorQuestions = std::move(questions);
}

bool AskOperator(const QString &text)
{
    return operatorQuestions && operatorQuestions(text, TQuestionKind::Confirm);
}

void TellOperator(const QString &text)
{
    if (operatorQuestions)
        operatorQuestions(text, TQuestionKind::Inform);
}
