#include "support/FreePorts.h"

#include <QFile>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>

#include <cstdlib>

namespace testsupport {

namespace {

// The lowest port the kernel hands out on its own (a listen on port 0, an outgoing connection).
// A port below it stays free after the probe lets it go, unless someone asks for it by number.
int firstEphemeralPort()
{
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (!range.open(QIODevice::ReadOnly))
        return 32768;
    bool ok = false;
    const int first =
        QString::fromLatin1(range.readAll()).simplified().section(QLatin1Char(' '), 0, 0).toInt(&ok);
    return ok ? first : 32768;
}

bool bindsOnEveryAddress(int port)
{
    QTcpServer probe;
    return probe.listen(QHostAddress::Any, quint16(port));
}

} // namespace

int freePortPair(int avoid)
{
    // Drawn at random, so that tests running at once, of this suite or another, seldom meet.
    constexpr int lowest = 10000;
    const int end = firstEphemeralPort() - 1;
    if (end - lowest < 1000)
        return 0;
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int port = QRandomGenerator::system()->bounded(lowest, end);
        if (std::abs(port - avoid) <= 1)
            continue;
        if (bindsOnEveryAddress(port) && bindsOnEveryAddress(port + 1))
            return port;
    }
    return 0;
}

} // namespace testsupport
