/*
 * Turns the system's interface list into plain records and picks from them the addresses to offer
 * for this host. Listing and choosing are separate steps, so the choice depends only on the
 * records it is given.
 */
#include "platform/NetworkInterfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

bool ListIpv4InterfaceAddresses(std::vector<CIpv4InterfaceAddress>& addresses)
{
    struct ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return false;
    // Cleared only once the list is there: a failure leaves the caller's vector as it was.
    addresses.clear();
    for (struct ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // An interface without an address has a null ifa_addr, so that is tested before the
        // family.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        const auto* in = reinterpret_cast<const struct sockaddr_in*>(entry->ifa_addr);
        char text[INET_ADDRSTRLEN];
        if (!::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
            continue;
        CIpv4InterfaceAddress address;
        address.address = text;
        address.loopback =
            (entry->ifa_flags & IFF_LOOPBACK) != 0 || (ntohl(in->sin_addr.s_addr) >> 24) == 127;
        address.up = (entry->ifa_flags & IFF_UP) != 0;
        addresses.push_back(std::move(address));
    }
    ::freeifaddrs(list);
    return true;
}

std::vector<std::string> ChooseHostAddresses(const std::vector<CIpv4InterfaceAddress>& addresses)
{
    std::vector<std::string> others, loopbacks;
    for (const CIpv4InterfaceAddress& a : addresses) {
        if (a.up)
            (a.loopback ? loopbacks : others).push_back(a.address);
    }
    return others.empty() ? loopbacks : others;
}

bool GetHostIpv4Addresses(std::vector<std::string>& addresses)
{
    std::vector<CIpv4InterfaceAddress> all;
    if (!ListIpv4InterfaceAddresses(all))
        return false;
    std::vector<std::string> chosen = ChooseHostAddresses(all);
    if (chosen.empty())
        return false;
    addresses = std::move(chosen);
    return true;
}
