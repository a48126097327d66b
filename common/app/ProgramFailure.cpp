/*
 * Turns a failure record into text and, for a program without windows, reports and acts on it.
 * FailureText answers from the kind where that is enough and otherwise unpacks the stored
 * exception. HandleFailureHeadless builds on that text, logs it and only then ends the program if
 * the failure is fatal.
 */
#include "ProgramFailure.h"

#include "DBLog.h"
#include "ExceptionInfo.h"
#include "ProgramState.h"

#include <QCoreApplication>

QString FailureText(const TProgramFailure &failure)
{
    switch (failure.kind) {
    case TProgramFailure::Kind::ConnectionLost:
        return QStringLiteral("the connection to the database is lost");
    case TProgramFailure::Kind::EventsLost:
        return QStringLiteral("the database events do not come back");
    case TProgramFailure::Kind::DatabaseGone:
        return QStringLiteral("the database file is gone: ") + failure.subject;
    case TProgramFailure::Kind::OtherStructure:
    case TProgramFailure::Kind::Error:
        break;
    }
    // Tested first because rethrowing a null exception_ptr is undefined.
    if (!failure.error)
        return QStringLiteral("unknown failure");
    try {
        // An exception_ptr cannot be inspected directly; rethrowing it here lets the handlers
        // below pick out its type.
        std::rethrow_exception(failure.error);
    } catch (const std::exception &error) {
        return SaveExceptionInfo(error).message;
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

QString OtherStructureText()
{
    return QStringLiteral("Структура базы данных не соответствует версии программы. Обновите базу данных "
                          "программой Basmar (ключ /M) и запустите программу снова.");
}

void HandleFailureHeadless(const TProgramFailure &failure)
{
    QString text = FailureText(failure);
    if (failure.kind == TProgramFailure::Kind::OtherStructure)
        text = OtherStructureText() + QStringLiteral("\n") + text;
    // The QPointer turns null once the object is destroyed, which leaves the name empty.
    const QString component = failure.component ? failure.component->objectName() : QString();
    WriteDBLog(QStringLiteral("Failure"), component, text);
    qCritical("%s: %s%s", qPrintable(QCoreApplication::applicationName()), qPrintable(text),
              failure.fatal ? " (the program ends)" : "");
    if (failure.fatal)
        TerminateApp();
}
