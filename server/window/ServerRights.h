#pragma once
#include "RightsCheck.h"

#include <QString>

#include <functional>

class TDM;

// The rights of the server window's own actions. A server started with a
// user checks that user's right; otherwise the anonymous state is tried (a
// right that no user's right type grants is everybody's), and when it is not
// enough the login asks for a user whose right then decides. That login is
// not kept. A refused right is told with message 9203.
class TServerRights
{
public:
    using StatusSink = std::function<void(const QString &)>;

    TServerRights(TDM &dm, StatusSink status);
    bool CheckRight(const QString &rightName);

private:
    bool loginAndCheck(const QString &rightName);

    TDM &m_dm;
    StatusSink m_status;
    TRightsCheck m_rights;
};
