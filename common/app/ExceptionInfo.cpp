/*
 * Turns a caught exception into a record of class name, text and codes, and builds from such a
 * record the message for a database that would not open. SaveExceptionInfo fills what every
 * exception offers, then adds codes by dynamic type; DatabaseOpenFailureText starts from its
 * result.
 */
#include "ExceptionInfo.h"

#include "EFBError.h"
#include "EngineTexts.h"

#include <cstdlib>
#include <cxxabi.h>
#include <system_error>
#include <typeinfo>

namespace {

QString className(const std::exception &error)
{
    int status = 0;
    // The demangled name is allocated with malloc, hence free() below; when demangling fails, the
    // raw type name is used instead.
    char *name = abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status);
    const QString result = status == 0 && name ? QString::fromLatin1(name) : QString::fromLatin1(typeid(error).name());
    std::free(name);
    return result;
}

} // namespace

TExceptionInfo SaveExceptionInfo(const std::exception &error)
{
    TExceptionInfo info;
    info.className = className(error);
    info.message = QString::fromUtf8(error.what());
    if (const auto *database = dynamic_cast<const EFBError *>(&error)) {
        info.message = database->message();
        info.code = int(database->sqlCode());
        info.ibErrorCode = database->ibErrorCode();
        info.statusCodes = database->statusCodes();
        info.osError = database->osError();
    } else if (const auto *system = dynamic_cast<const std::system_error *>(&error)) {
        info.code = system->code().value();
    }
    return info;
}

QString DatabaseOpenFailureText(const QString &path, const std::exception &error)
{
    const TExceptionInfo info = SaveExceptionInfo(error);
    // A database the engine may only read comes as a refusal in its text alone.
    const QString opening = TranslateOpenError(info);
    // The reasons special to opening come first and the general translation only when they give
    // nothing; if that is empty too, the reason line is left out.
    const QString reason = opening.isEmpty() ? TranslateEngineText(info.message) : opening;
    QString text = QStringLiteral("Не удалось открыть базу данных %1.").arg(path);
    if (!reason.isEmpty())
        text += QLatin1Char('\n') + reason;
    return text + QStringLiteral("\nСообщение сервера базы данных: ") + info.message;
}
