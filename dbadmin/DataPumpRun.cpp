/*
 * Carries out one transfer from a chosen source into the attached current database. A merge first
 * has the server copy the source, then reads that copy instead of the named file and prepares its
 * identifiers; a folder source is never merged, even if the option is set. The copy, the source
 * and the pump belong to local objects, so leaving the function in any way also cleans up.
 */
#include "DataPumpRun.h"

#include "DataPumpMerge.h"
#include "ServerOperations.h"
#include "StatusList.h"

#include <QDir>

#include <stdexcept>

namespace {

// The server's copy of a source database for a merge; removed with this object.
class MergeCopy
{
public:
    MergeCopy(const FBConnectParams &source, TStatusList &status)
    {
        {
            FBDatabase original;
            original.attach(source);
            // Only the service target is needed from this connection, so it is closed before the
            // copying starts.
            m_target = ServiceTargetOf(original);
            original.detach();
        }
        status.ShowStatus(QStringLiteral("Копирование базы данных для слияния..."));
        // The backup's and restore's lines would bury the transfer's; the
        // window still repaints and sees Esc while they are written.
        TStatusList serverOutput;
        serverOutput.SetListener(status.Listener());
        m_copy = CopyDatabase(m_target, serverOutput);
        status.ShowStatus(QStringLiteral("OK"), TStatusMode::Append);
    }
    ~MergeCopy() { DiscardCopy(m_target, m_copy); }
    FBConnectParams Params() const { return ConnectParamsOn(m_target, m_copy); }

private:
    TServiceTarget m_target;
    QString m_copy;
};

} // namespace

bool RunDataPumpOn(FBDatabase &current, TStatusList &status, const TDataPumpRequest &request,
                   const std::function<void(int tableNumber)> &onTableCopied)
{
    const bool folder = PumpKindInfo(request.kind).folder;
    const bool merge = request.options.Merge && !folder;
    // Declared before source so that it is destroyed after it: the source's connection to the copy
    // closes first, and only then does MergeCopy discard the copy, also when an exception leaves
    // the function.
    std::unique_ptr<MergeCopy> copy;
    if (merge)
        copy = std::make_unique<MergeCopy>(SourceConnectParams(request.sourcePath, current.params()), status);
    status.ShowStatus(QStringLiteral("Подключение к БД %1...").arg(request.sourcePath));
    std::unique_ptr<TPumpSource> source;
    if (folder && !QDir(request.sourcePath).exists())
        throw std::runtime_error(QStringLiteral("Папка базы данных не найдена: %1").arg(request.sourcePath).toStdString());
    if (folder) {
        auto paradox = std::make_unique<TFolderSource>(request.sourcePath);
        paradox->Reader.cancelled = PumpCancelled;
        source = std::move(paradox);
    } else
        source = std::make_unique<TFileSource>(copy ? copy->Params()
                                                    : SourceConnectParams(request.sourcePath, current.params()));
    status.ShowStatus(QStringLiteral("OK"), TStatusMode::Append);
    if (merge) {
        // Has to come before PrepareMerge: the shift of identifiers made there reaches the rows
        // pointing at them through the cascades set up here.
        CascadeForeignKeys(*source);
        PrepareMerge(current, *source, status, request.options.ObjectNumber, request.options.Journal);
    }
    TDataPump pump(current, status, request.kind, *source, request.options);
    pump.OnTableCopied = onTableCopied;
    pump.ComputerID = request.computerId;
    pump.Run();
    return pump.isError;
}
