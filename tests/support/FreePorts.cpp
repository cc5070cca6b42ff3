#include "support/FreePorts.h"

#include <QHostAddress>
#include <QTcpServer>

#include <cstdlib>

namespace testsupport {

int freePortPair(int avoid)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::Any, 0))
            continue;
        const int port = probe.serverPort();
        if (port >= 65534 || std::abs(port - avoid) <= 1)
            continue;
        QTcpServer next;
        if (next.listen(QHostAddress::Any, quint16(port + 1)))
            return port;
    }
    return 0;
}

} // namespace testsupport
