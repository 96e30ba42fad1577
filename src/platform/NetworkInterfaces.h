#pragma once
// The IPv4 addresses of this computer's network interfaces.

#include <string>
#include <vector>

// One IPv4 address of an interface, as the system lists it.
struct CIpv4InterfaceAddress {
    std::string address;  // dotted form, e.g. "192.168.1.2"
    bool loopback = false;
    bool up = false;
};

// Every IPv4 address of every interface, in the order the system lists them. False when the
// system cannot list them.
bool ListIpv4InterfaceAddresses(std::vector<CIpv4InterfaceAddress>& addresses);

// The addresses under which other computers reach this one: those of interfaces that are up,
// in their order, without the loopback ones; the loopback ones only when there is no other.
std::vector<std::string> ChooseHostAddresses(const std::vector<CIpv4InterfaceAddress>& addresses);

// ChooseHostAddresses of the system's list; false when it cannot be had or is empty.
bool GetHostIpv4Addresses(std::vector<std::string>& addresses);
