/*
 * Finds the IPv4 address to offer to other devices. The system's interface list is first copied
 * into plain entries, and the choice is then made from those entries alone.
 */
#include "orvale/app/NetworkAddress.h"

#include <QFileInfo>

#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/socket.h>

std::optional<QString> pickLocalIPv4(const std::vector<InterfaceAddress>& addresses)
{
    std::optional<QString> preferred;
    std::optional<QString> fallback;
    for (const InterfaceAddress& entry : addresses) {
        if (entry.family != AF_INET || entry.address.isEmpty() || entry.isLoopback)
            continue;
        if (entry.address == QLatin1String("127.0.0.1"))
            continue;
        if (entry.isPhysical)
            preferred = entry.address;
        else if (!fallback)
            fallback = entry.address;
    }
    return preferred ? preferred : fallback;
}

std::optional<QString> localIPAddress()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return std::nullopt;
    std::vector<InterfaceAddress> addresses;
    for (const ifaddrs* it = list; it; it = it->ifa_next) {
        // An interface without an address is listed with a null ifa_addr, so that is tested before
        // the family is read.
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET)
            continue;
        char host[NI_MAXHOST] = {};
        if (getnameinfo(it->ifa_addr, sizeof(sockaddr_in), host, sizeof(host), nullptr, 0, NI_NUMERICHOST) !=
            0)
            continue;
        InterfaceAddress entry;
        entry.interfaceName = QString::fromLocal8Bit(it->ifa_name);
        entry.family = AF_INET;
        entry.address = QString::fromLatin1(host);
        entry.isLoopback = (it->ifa_flags & IFF_LOOPBACK) != 0;
        entry.isPhysical = QFileInfo::exists(QStringLiteral("/sys/class/net/") + entry.interfaceName +
                                             QStringLiteral("/device"));
        addresses.push_back(entry);
    }
    // The entries hold their own copies of the strings, so the list can go before the choice is
    // made.
    freeifaddrs(list);
    return pickLocalIPv4(addresses);
}
