/*
 * Joins addresses as plain text: host, port and token go in as given, without escaping or checks.
 */
#include "orvale/app/ServerAddress.h"

QString serverAddress(const QString& host, int port)
{
    return QStringLiteral("http://%1:%2").arg(host).arg(port);
}

QString directorAccessAddress(const QString& shownAddress, const QString& authToken)
{
    if (authToken.isEmpty())
        return shownAddress;
    return shownAddress + QStringLiteral("/#") + authToken;
}
