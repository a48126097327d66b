#include "CommonErrors.h"

#include <ibase.h>

#include <algorithm>
#include <cerrno>
#include <initializer_list>

namespace {

// SQL codes of the statement errors whose first status code is the general
// isc_dsql_error: -204 an undefined table, view or procedure, -206 an
// undefined column.
constexpr int sqlUndefinedName = -204;
constexpr int sqlUnknownColumn = -206;
// SQL codes of a value the statement could not take: -303 a text too long or
// a number too large for its parameter, -413 a conversion, -802 arithmetic.
constexpr int sqlBadParameter = -303;
constexpr int sqlConversion = -413;
constexpr int sqlArithmetic = -802;

bool statusIn(const TExceptionInfo &info, std::initializer_list<ISC_STATUS> codes)
{
    return info.ibErrorCode != 0 && std::find(codes.begin(), codes.end(), info.ibErrorCode) != codes.end();
}

} // namespace

bool IsDisconnect(const TExceptionInfo &info)
{
    return IsLinkLost(info) || statusIn(info, {isc_att_shutdown, isc_shutdown, isc_bad_db_handle});
}

bool IsColumnRuleViolation(const TExceptionInfo &info)
{
    return statusIn(info, {isc_not_valid});
}

bool IsLinkLost(const TExceptionInfo &info)
{
    return statusIn(info, {isc_network_error, isc_net_read_err, isc_net_write_err, isc_lost_db_connection,
                           isc_conn_lost});
}

bool IsDiskFull(const TExceptionInfo &info)
{
    return info.osError == ENOSPC || info.osError == EDQUOT;
}

bool IsUnavailableDatabase(const TExceptionInfo &info)
{
    // A write refused for want of space is an I/O error too, but the database
    // is still there and takes the same write once space is free.
    return !IsDiskFull(info) && statusIn(info, {isc_io_error, isc_unavailable, isc_bad_db_format, isc_wrong_ods,
                           isc_net_connect_err, isc_net_lookup_err, isc_shutinprog});
}

bool IsNeedLogin(const TExceptionInfo &info)
{
    return statusIn(info, {isc_login, isc_login_same_as_role_name});
}

bool IsReadOnlyDatabase(const TExceptionInfo &info)
{
    if (statusIn(info, {isc_read_only_database}))
        return true;
    // A file the engine may not write (a read-only disk, no write permission)
    // is refused with the code of a missing privilege; only the engine's
    // words, fixed English ones, tell it apart from a table's privilege.
    return statusIn(info, {isc_no_priv})
        && info.message.contains(QLatin1String("read-write access to database"), Qt::CaseInsensitive);
}

bool IsAccessDenied(const TExceptionInfo &info)
{
    return statusIn(info, {isc_no_priv}) && !IsReadOnlyDatabase(info);
}

bool IsNeedMigration(const TExceptionInfo &info)
{
    if (statusIn(info, {isc_dsql_relation_err, isc_dsql_field_err, isc_dsql_procedure_err,
                        isc_dsql_table_not_found}))
        return true;
    return info.ibErrorCode == isc_dsql_error
        && (info.code == sqlUndefinedName || info.code == sqlUnknownColumn);
}

bool IsKeyViolation(const TExceptionInfo &info)
{
    return statusIn(info, {isc_unique_key_violation, isc_no_dup});
}

bool IsForeignKeyViolation(const TExceptionInfo &info)
{
    return statusIn(info, {isc_foreign_key});
}

bool IsLockConflict(const TExceptionInfo &info)
{
    if (statusIn(info, {isc_lock_conflict, isc_deadlock, isc_update_conflict, isc_lock_timeout}))
        return true;
    // A read-committed change of a row that another transaction erased and
    // committed meanwhile fails with a general code: only the engine's words,
    // fixed English ones, tell it. It is a conflict like the others, and the
    // same change done again finds the row gone.
    return statusIn(info, {isc_random})
        && info.message.contains(QLatin1String("cannot update erased record"), Qt::CaseInsensitive);
}

std::optional<QString> GetExceptionMsg(const TExceptionInfo &info)
{
    if (info.className == QLatin1String("EAbort"))
        return QString();
    if (IsLockConflict(info))
        return QStringLiteral("Запись изменяется другим пользователем. Повторите действие позже.");
    return std::nullopt;
}

bool IsBadValue(const TExceptionInfo &info)
{
    if (statusIn(info, {isc_arith_except, isc_convert_error, isc_string_truncation, isc_numeric_out_of_range,
                        isc_date_range_exceeded, isc_invalid_date_val, isc_not_valid, isc_check_constraint}))
        return true;
    return info.ibErrorCode == isc_dsql_error
        && (info.code == sqlBadParameter || info.code == sqlConversion || info.code == sqlArithmetic);
}
