#include "FBDatabase.h"

#include "DatabasePath.h"
#include "EFBError.h"
#include "FBParameterBlock.h"
#include "FBSignals.h"
#include "Win1251.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace {

// A number item of an attachment: the tag, its size and the value.
void addInt(QByteArray &block, char tag, quint32 value)
{
    block.append(tag);
    block.append(char(4));
    FBAppendLittleEndian(block, value, 4);
}

// The engine shows each attachment's process in its monitoring tables,
// where the others see who still holds the database open; an attachment of
// this process's own engine is named only from here (a remote client adds
// the same items itself when they are missing).
void addProcess(QByteArray &block)
{
    addInt(block, isc_dpb_process_id, quint32(::getpid()));
    const QByteArray program = QFile::encodeName(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());
    FBAppendShortText(block, isc_dpb_process_name, program.right(255));
}

} // namespace

FBDatabase::FBDatabase(QObject *parent) : QObject(parent) {}

FBDatabase::~FBDatabase()
{
    if (isConnected()) {
        try {
            detach();
        } catch (const EFBError &) {
            // A destructor cannot report; the attachment is gone with the process.
        }
    }
}

QByteArray FBDatabase::parameterBlock(const FBConnectParams &params, int pageSize) const
{
    QByteArray block(1, char(isc_dpb_version1));
    // Names and passwords go as UTF-8 whatever the connection's character set.
    FBAppendShortText(block, isc_dpb_user_name, params.user.toUtf8());
    FBAppendShortText(block, isc_dpb_password, params.password.toUtf8());
    FBAppendShortText(block, isc_dpb_sql_role_name, params.role.toUtf8());
    FBAppendShortText(block, isc_dpb_lc_ctype, params.charset.toLatin1());
    addProcess(block);
    if (pageSize > 0) {
        addInt(block, isc_dpb_page_size, quint32(pageSize));
        addInt(block, isc_dpb_sql_dialect, 3);
        FBAppendShortText(block, isc_dpb_set_db_charset, "WIN1251");
        if (!params.forcedWrites)
            addInt(block, isc_dpb_force_write, 0);
    }
    return block;
}

void FBDatabase::create(const FBConnectParams &params, int pageSize)
{
    if (isConnected())
        throw EFBError("Database already connected");
    ISC_STATUS_ARRAY status;
    const QByteArray path = QFile::encodeName(params.path);
    const QByteArray block = parameterBlock(params, pageSize);
    const FBKeepProgramSignals programSignals;
    isc_create_database(status, 0, path.constData(), &m_handle, short(block.size()), block.constData(), 0);
    EFBError::check(status);
    afterAttach(params);
}

void FBDatabase::attach(const FBConnectParams &params)
{
    if (isConnected())
        throw EFBError("Database already connected");
    ISC_STATUS_ARRAY status;
    const QByteArray path = QFile::encodeName(params.path);
    const QByteArray block = parameterBlock(params, 0);
    const FBKeepProgramSignals programSignals;
    isc_attach_database(status, 0, path.constData(), &m_handle, short(block.size()), block.constData());
    EFBError::check(status);
    afterAttach(params);
}

void FBDatabase::afterAttach(const FBConnectParams &params)
{
    m_params = params;
    m_utf8 = params.charset.compare("WIN1251", Qt::CaseInsensitive) != 0;
    m_dialect = readDialect();
}

int FBDatabase::readDialect()
{
    ISC_STATUS_ARRAY status;
    const char items[] = {isc_info_db_sql_dialect, isc_info_end};
    char result[32] = {};
    isc_database_info(status, &m_handle, sizeof items, items, sizeof result, result);
    EFBError::check(status);
    if (result[0] != isc_info_db_sql_dialect)
        return 3;
    const short length = short(isc_vax_integer(result + 1, 2));
    return int(isc_vax_integer(result + 3, length));
}

void FBDatabase::detach()
{
    if (!isConnected())
        return;
    emit aboutToDisconnect();
    ISC_STATUS_ARRAY status;
    isc_detach_database(status, &m_handle);
    if (status[0] == isc_arg_gds && status[1] != 0) {
        // The link is lost anyway: forget the handle so that a new attach can follow.
        m_handle = 0;
        emit disconnected();
        throw EFBError::fromStatus(status);
    }
    m_handle = 0;
    emit disconnected();
}

void FBDatabase::shutdownEngine()
{
    const bool connected = isConnected();
    if (connected)
        emit aboutToDisconnect();
    // The client of a server joins the thread that takes its alerts only at
    // a detach; the shutdown alone lets it run on, and the process's exit then
    // unloads the library under it. A link already gone fails the detach,
    // with nothing left to end.
    if (connected && isRemote()) {
        ISC_STATUS_ARRAY status;
        isc_detach_database(status, &m_handle);
    }
    fb_shutdown(10000, fb_shutrsn_app_stopped);
    m_handle = 0;
    if (connected)
        emit disconnected();
}

bool FBDatabase::isRemote() const
{
    return !DatabaseHost(m_params.path).isEmpty();
}

QByteArray FBDatabase::encode(const QString &text) const
{
    if (m_utf8)
        return text.toUtf8();
    bool ok = true;
    const QByteArray bytes = toWin1251(text, &ok);
    if (!ok)
        throw EFBError("Text cannot be held in the WIN1251 connection character set: " + text);
    return bytes;
}

QString FBDatabase::decode(const char *data, int length) const
{
    const QByteArray bytes = QByteArray::fromRawData(data, length);
    return m_utf8 ? QString::fromUtf8(bytes) : fromWin1251(bytes);
}

int FBDatabase::bytesPerChar() const
{
    return m_utf8 ? 4 : 1;
}

void FBDatabase::drop()
{
    if (!isConnected())
        throw EFBError("Database not assigned");
    emit aboutToDisconnect();
    ISC_STATUS_ARRAY status;
    isc_drop_database(status, &m_handle);
    EFBError::check(status);
    m_handle = 0;
    emit disconnected();
}

