/*
 * Starts the script that a reaction step names. StartReactionScript resolves the name inside the
 * scripts folder, builds the argument list from the parameter line and the run's values, and
 * launches the program detached with an adjusted environment. The folder is one setting for the
 * whole process, so a change applies to later lookups and starts.
 */
#include "ReactionScript.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {

QString scriptsFolderSetting;

// The run's comment type and object as SQL literals: NULL or a number.
QString sqlText(const QVariant &value)
{
    if (value.isNull())
        return QStringLiteral("NULL");
    bool isNumber = false;
    // A text that reads as a whole number counts as one too: "12" gives 12 without quotes.
    const qlonglong number = value.toLongLong(&isNumber);
    if (isNumber)
        return QString::number(number);
    // Quotes inside are doubled as SQL requires: O'Neil becomes 'O''Neil'.
    return QLatin1Char('\'') + value.toString().replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

} // namespace

QString ReactionScriptsFolder()
{
    if (!scriptsFolderSetting.isEmpty())
        return scriptsFolderSetting;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("scripts"));
}

void SetReactionScriptsFolder(const QString &folder)
{
    scriptsFolderSetting = folder;
}

QString ResolveReactionScript(const QString &name)
{
    const QString trimmed = name.trimmed();
    // A name with a folder part differs from its own fileName: "sub/a.sh" against "a.sh". The
    // leading dot rules out ".." and hidden files, and the backslash is tested apart because it is
    // a separator only on some platforms.
    if (trimmed.isEmpty() || trimmed != QFileInfo(trimmed).fileName() || trimmed.startsWith(QLatin1Char('.'))
        || trimmed.contains(QLatin1Char('\\')))
        return {};
    const QFileInfo script(QDir(ReactionScriptsFolder()).filePath(trimmed));
    if (!script.isFile() || !script.isExecutable())
        return {};
    return script.absoluteFilePath();
}

QStringList ReactionScriptArguments(const QString &parameterLine, const TActionData &run,
                                    const TScriptContext &context)
{
    // The placeholders must be in upper case here, since the line is converted before they are
    // searched.
    const std::pair<const char *, QString> values[] = {
        {"%DBNAME%", context.DBPath},
        {"%UID%", QString::fromLatin1(ScriptUserVariable)},
        {"%PWD%", QString()},
        {"%USER%", QString::number(context.User)},
        {"%COMPUTER%", QString::number(context.Computer)},
        {"%APP%", QString::number(context.App)},
        {"%DATE%", QString::number(run.D)},
        {"%TIME%", QString::number(run.T)},
        {"%EVENT%", QString::number(run.Event)},
        {"%COMMENTTYPE%", sqlText(run.CommentType)},
        {"%POBJECT%", sqlText(run.PObject)},
        {"%PKEY%", QString::number(run.PKey)},
        {"%PCARD%", QString::number(run.PCard)},
    };
    // Only the typed line changes case, so an option "-v" arrives as "-V"; the values go in
    // afterwards and keep theirs. A database path with blanks stays one argument for the same
    // reason.
    QStringList arguments = QProcess::splitCommand(parameterLine.toUpper());
    for (QString &argument : arguments)
        for (const auto &[placeholder, value] : values)
            argument.replace(QLatin1String(placeholder), value);
    return arguments;
}

bool StartReactionScript(const TActionStepData &step, const TActionData &run, const TScriptContext &context,
                         QString *error)
{
    const QString program = ResolveReactionScript(step.FileName);
    if (program.isEmpty()) {
        *error = QStringLiteral("no installed script \"%1\" in %2").arg(step.FileName, ReactionScriptsFolder());
        return false;
    }
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The script would otherwise inherit it from this process.
    environment.remove(QStringLiteral("ISC_PASSWORD"));   // the engine's own password variable
    environment.insert(QString::fromLatin1(ScriptUserVariable), context.DBUser);
    process.setProcessEnvironment(environment);
    process.setProgram(program);
    process.setArguments(ReactionScriptArguments(step.Param, run, context));
    process.setWorkingDirectory(ReactionScriptsFolder());
    // Detached, the script lives on when process is destroyed at the end of this function. Success
    // means only that it started; its exit code is not seen.
    if (!process.startDetached()) {
        *error = QStringLiteral("script \"%1\" did not start: %2").arg(program, process.errorString());
        return false;
    }
    return true;
}
