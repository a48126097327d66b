/*
 * Builds requests for Firebird's services manager and runs them over one service attachment. The
 * request functions fill an FBServiceRequest, whose bytes start() hands to the engine; the
 * service's output is then drained with nextLine or readLines, or passed over with waitUntilDone.
 * All three ask through query, which turns an engine error into EFBError, so a failing service
 * shows itself at whichever call asks next. ReadDatabaseId stands apart: it asks an ordinary
 * database attachment for its names.
 */
#include "FBService.h"

#include "EFBError.h"
#include "FBDatabase.h"
#include "FBParameterBlock.h"
#include "FBSignals.h"

#include <QFile>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

namespace {

quint32 readLittleEndian(const char *data, int size)
{
    return quint32(isc_vax_integer(data, short(size)));
}

// Names and file names go as the local 8-bit form (UTF-8 here), as the
// engine opens files with them.
QByteArray serviceText(const QString &value)
{
    return QFile::encodeName(value);
}

// Standard input from /dev/null; the descriptor of the former one, or -1.
int redirectStdinFromNull()
{
    const int saved = dup(STDIN_FILENO);
    const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    // dup2 is tried last, so a failure at any step leaves standard input as it was, and only the
    // descriptors opened here need closing.
    if (saved < 0 || null < 0 || dup2(null, STDIN_FILENO) < 0) {
        for (const int fd : {saved, null})
            if (fd >= 0)
                close(fd);
        return -1;
    }
    close(null);
    return saved;
}

} // namespace

FBServiceRequest::FBServiceRequest(char action) : m_bytes(1, action) {}

FBServiceRequest &FBServiceRequest::text(char tag, const QString &value)
{
    const QByteArray bytes = serviceText(value);
    // The length field has two bytes, so 65535 is the longest text it can state; 300 bytes are
    // announced as 2C 01.
    if (bytes.size() > 0xFFFF)
        throw EFBError("Service parameter too long");
    m_bytes.append(tag);
    FBAppendLittleEndian(m_bytes, quint32(bytes.size()), 2);
    m_bytes.append(bytes);
    return *this;
}

FBServiceRequest &FBServiceRequest::number(char tag, quint32 value)
{
    m_bytes.append(tag);
    FBAppendLittleEndian(m_bytes, value, 4);
    return *this;
}

FBServiceRequest &FBServiceRequest::byte(char tag, quint8 value)
{
    m_bytes.append(tag);
    m_bytes.append(char(value));
    return *this;
}

FBServiceRequest &FBServiceRequest::flag(char tag)
{
    m_bytes.append(tag);
    return *this;
}

FBServiceRequest FBBackupRequest(const QString &database, const QString &backupFile, quint32 options)
{
    FBServiceRequest request(isc_action_svc_backup);
    request.text(isc_spb_dbname, database).text(isc_spb_bkp_file, backupFile).flag(isc_spb_verbose);
    if (options)
        request.number(isc_spb_options, options);
    return request;
}

FBServiceRequest FBRestoreRequest(const QString &backupFile, const QString &database, const FBRestoreOptions &options)
{
    FBServiceRequest request(isc_action_svc_restore);
    request.text(isc_spb_bkp_file, backupFile).text(isc_spb_dbname, database).flag(isc_spb_verbose);
    // Sent even when zero, unlike the backup's options; the default value asks for a new database
    // to be created.
    request.number(isc_spb_options, options.options);
    if (options.pageBuffers > 0)
        request.number(isc_spb_res_buffers, quint32(options.pageBuffers));
    if (options.pageSize > 0)
        request.number(isc_spb_res_page_size, quint32(options.pageSize));
    // One character set serves both the stored data and the metadata; the two repairs cannot be
    // asked for separately here.
    if (!options.fixFssCharset.isEmpty())
        request.text(isc_spb_res_fix_fss_data, options.fixFssCharset)
            .text(isc_spb_res_fix_fss_metadata, options.fixFssCharset);
    return request;
}

FBServiceRequest FBRepairRequest(const QString &database, quint32 options)
{
    FBServiceRequest request(isc_action_svc_repair);
    request.text(isc_spb_dbname, database).number(isc_spb_options, options);
    return request;
}

FBServiceRequest FBPropertiesRequest(const QString &database)
{
    FBServiceRequest request(isc_action_svc_properties);
    request.text(isc_spb_dbname, database);
    return request;
}

FBService::FBService(const FBServiceParams &params)
{
    QByteArray block;
    block.append(char(isc_spb_version));
    block.append(char(isc_spb_current_version));
    FBAppendShortText(block, isc_spb_user_name, params.user.toUtf8());
    FBAppendShortText(block, isc_spb_password, params.password.toUtf8());
    // Host "srv" gives "srv:service_mgr"; the bare name reaches the embedded engine.
    const QByteArray name = params.host.isEmpty() ? QByteArray("service_mgr")
                                                  : params.host.toUtf8() + QByteArray(":service_mgr");
    ISC_STATUS_ARRAY status;
    // Lives to the end of the constructor, so the program's handlers come back even when the check
    // below throws.
    const FBKeepProgramSignals programSignals;
    isc_service_attach(status, 0, name.constData(), &m_handle, quint16(block.size()), block.constData());
    EFBError::check(status);
    // Done only after the attachment has succeeded: a constructor that throws runs no destructor,
    // and standard input would then stay redirected.
    if (params.host.isEmpty())
        m_savedStdin = redirectStdinFromNull();
}

FBService::~FBService()
{
    ISC_STATUS_ARRAY status;
    // Detaches before the terminal is given back. The status is left unread, as a destructor must
    // not throw.
    isc_service_detach(status, &m_handle);
    if (m_savedStdin >= 0) {
        dup2(m_savedStdin, STDIN_FILENO);
        close(m_savedStdin);
    }
}

void FBService::start(const FBServiceRequest &request)
{
    ISC_STATUS_ARRAY status;
    isc_service_start(status, &m_handle, nullptr, quint16(request.bytes().size()), request.bytes().constData());
    EFBError::check(status);
}

QByteArray FBService::query(char item, int bufferSize)
{
    const char items[] = {item};
    QByteArray buffer(bufferSize, '\0');
    ISC_STATUS_ARRAY status;
    isc_service_query(status, &m_handle, nullptr, 0, nullptr, sizeof items, items, quint16(buffer.size()),
                      buffer.data());
    EFBError::check(status);
    return buffer;
}

bool FBService::nextLine(QString &line)
{
    for (;;) {
        const QByteArray reply = query(isc_info_svc_line, 8192);
        if (reply.at(0) != isc_info_svc_line)
            return false;
        // A line reply is the item byte, a two-byte length and the text from offset 3, so at most
        // 8189 bytes of the 8192 can be text.
        const int length = int(readLittleEndian(reply.constData() + 1, 2));
        if (length > 0) {
            line = QString::fromUtf8(reply.constData() + 3, qMin(length, int(reply.size()) - 3));
            return true;
        }
        // No line: the service has ended, or only went quiet for a moment.
        if (!isRunning())
            return false;
    }
}

void FBService::readLines(const std::function<void(const QString &)> &onLine)
{
    QString line;
    while (nextLine(line))
        onLine(line);
}

bool FBService::isRunning()
{
    const QByteArray reply = query(isc_info_svc_running, 16);
    // The number follows the item byte directly, without the length that a line reply has.
    return reply.at(0) == isc_info_svc_running && readLittleEndian(reply.constData() + 1, 4) != 0;
}

// Output is discarded, so a caller that wants the lines uses readLines instead.
void FBService::waitUntilDone(int pollMs)
{
    while (isRunning())
        QThread::msleep(pollMs);
    // A failure of the ended service comes with the next query.
    query(isc_info_svc_line, 64);
}

FBDatabaseId ReadDatabaseId(FBDatabase &database)
{
    const char items[] = {isc_info_db_id, isc_info_end};
    char result[1024] = {};
    ISC_STATUS_ARRAY status;
    isc_database_info(status, database.handle(), sizeof items, items, sizeof result, result);
    EFBError::check(status);
    FBDatabaseId id;
    // Any other answer gives an id with both names empty.
    if (result[0] != isc_info_db_id)
        return id;
    // After the item byte and a two-byte total come a count and that many texts, each behind its
    // one-byte length. For "a.fdb" and "srv" the data is 02, 05, a.fdb, 03, srv: a total of 11.
    const int total = int(readLittleEndian(result + 1, 2));
    const char *data = result + 3;
    const char *end = data + qMin(total, int(sizeof result) - 3);
    const int count = data < end ? quint8(*data++) : 0;
    QString texts[2];
    for (int i = 0; i < count && i < 2 && data < end; ++i) {
        // Read as unsigned, since a length above 127 would be negative in a signed char; the qMin
        // below then keeps a cut-off answer inside the buffer.
        const int stated = quint8(*data);
        ++data;
        const int length = qMin(stated, int(end - data));
        texts[i] = QString::fromUtf8(data, length);
        data += length;
    }
    id.fileName = texts[0];
    id.siteName = texts[1];
    return id;
}
