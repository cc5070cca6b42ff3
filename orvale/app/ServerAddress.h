#pragma once

#include <QString>

// The address a server's page is opened at: "http://", the host, ":" and the port.
QString serverAddress(const QString& host, int port);

// The director's address as it is copied and put in the QR code: the shown address with the
// access token in its fragment, which browsers never send to the server. Without a token the
// shown address stays as it is.
QString directorAccessAddress(const QString& shownAddress, const QString& authToken);
