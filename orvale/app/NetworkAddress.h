#pragma once

#include <QString>

#include <optional>
#include <vector>

// One address of a network interface, as the system lists it.
struct InterfaceAddress {
    QString interfaceName;
    // AF_INET, AF_INET6, ...
    int family = 0;
    // Numeric host form; empty when the conversion failed.
    QString address;
    bool isLoopback = false;
    // Backed by a device (Ethernet, Wi-Fi), unlike bridges, tunnels and containers.
    bool isPhysical = false;
};

// The address other devices on the local network reach this machine by: the last IPv4
// address of a physical interface, else the first IPv4 address of any other, never loopback.
std::optional<QString> pickLocalIPv4(const std::vector<InterfaceAddress>& addresses);

// pickLocalIPv4 over this machine's interfaces; none when they cannot be read.
std::optional<QString> localIPAddress();
