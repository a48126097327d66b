/*
 * Reads a Paradox table through a child process, so that a crash or hang in the parsing stays
 * outside the calling program. WriteParadoxRows sends the field names, the records and an end
 * mark, or an error, as tagged QDataStream items; Read starts the child, collects the items and
 * returns the rows only after the end mark.
 */
#include "ParadoxReader.h"

#include "ParadoxTable.h"
#include "ProgramState.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QProcess>

namespace {

// What the child sends, each item a tag and its value.
enum TReaderTag : quint8
{
    FieldsTag = 'F', // the field names
    RecordTag = 'R', // one record's values
    ErrorTag = 'E',  // why the table cannot be read
    DoneTag = 'D',   // every record sent
};

// Writer and reader must set the same version, because it decides how strings and variants are
// laid out in the stream.
constexpr auto streamVersion = QDataStream::Qt_6_0;
// How often the wait lets the program process its events.
constexpr int eventStepMs = 50;

[[noreturn]] void refuse(const QString &reason)
{
    throw TParadoxTableRefused(reason.toStdString());
}

// Takes the complete items the child has sent so far; true once it sent all.
bool takeItems(QDataStream &stream, TParadoxRows &rows, const QString &path, bool &progressed)
{
    const auto badData = [&path] {
        refuse(QStringLiteral("Таблица %1 не прочитана: программа чтения передала неверные данные").arg(path));
    };
    for (;;) {
        stream.resetStatus();
        // An incomplete item is put back whole: if 'R' has come with half its record, the next
        // call starts at 'R' again.
        stream.startTransaction();
        quint8 tag = 0;
        QVariantList record;
        QString reason;
        stream >> tag;
        // DoneTag carries no value. An unknown tag is committed as a bare byte and refused in the
        // switch below.
        if (tag == FieldsTag)
            stream >> rows.names;
        else if (tag == RecordTag)
            stream >> record;
        else if (tag == ErrorTag)
            stream >> reason;
        if (!stream.commitTransaction()) {
            // Past the end: the rest of the item has not come yet.
            if (stream.status() != QDataStream::ReadPastEnd)
                badData();
            return false;
        }
        progressed = true;
        switch (tag) {
        case FieldsTag:
            break;
        case RecordTag:
            rows.records << record;
            break;
        case ErrorTag:
            refuse(reason);
        case DoneTag:
            return true;
        default:
            badData();
        }
    }
}

} // namespace

QString TParadoxReader::DefaultProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/basmar-paradox-reader");
}

TParadoxRows TParadoxReader::Read(const QString &path) const
{
    QProcess child;
    // Nothing here reads the child's standard error, so it is discarded instead of piling up in
    // QProcess.
    child.setStandardErrorFile(QProcess::nullDevice());
    child.start(program, {path}, QIODevice::ReadOnly);
    if (!child.waitForStarted())
        refuse(QStringLiteral("Таблица %1 не прочитана: не запускается программа чтения %2").arg(path, program));
    const auto stop = [&child] {
        child.kill();
        child.waitForFinished();
    };
    QDataStream stream(&child);
    stream.setVersion(streamVersion);
    TParadoxRows rows;
    // Measures the time since the last complete item, not the whole read: a large table may take
    // longer than the limit while items keep coming.
    QElapsedTimer silence;
    silence.start();
    QElapsedTimer events;
    events.start();
    for (;;) {
        bool progressed = false;
        // Items are drained before the child's state is checked, so a child that sent everything
        // and exited still counts as a success.
        try {
            if (takeItems(stream, rows, path, progressed))
                break;
        } catch (...) {
            stop();
            throw;
        }
        if (progressed)
            silence.restart();
        // Whatever an ended child left is less than an item.
        if (child.state() == QProcess::NotRunning)
            refuse(QStringLiteral("Таблица %1 не прочитана: чтение прервано (код %2)").arg(path).arg(child.exitCode()));
        if (events.elapsed() >= eventStepMs) {
            Delay(1);
            events.restart();
        }
        if (cancelled && cancelled()) {
            stop();
            throw TParadoxReadCancelled{};
        }
        if (silence.elapsed() > silenceLimitMs) {
            stop();
            refuse(QStringLiteral("Таблица %1 не прочитана за %2 с: чтение остановлено").arg(path).arg(silenceLimitMs / 1000.0));
        }
        // Returns early when data comes; otherwise the step bounds how late a cancel or the
        // silence limit is noticed.
        child.waitForReadyRead(eventStepMs);
    }
    child.waitForFinished();
    return rows;
}

int WriteParadoxRows(const QString &path, QIODevice &out)
{
    QDataStream stream(&out);
    stream.setVersion(streamVersion);
    try {
        const TParadoxTable table(path);
        QStringList names;
        for (const TParadoxField &field : table.Fields())
            names << field.name;
        stream << quint8(FieldsTag) << names;
        for (int i = 0; i < table.RecordCount(); ++i)
            stream << quint8(RecordTag) << table.Record(i);
        stream << quint8(DoneTag);
        return 0;
    } catch (const std::exception &error) {
        // The error may follow records already sent; the reader then throws and drops them.
        stream << quint8(ErrorTag) << QString::fromUtf8(error.what());
        return 1;
    }
}
