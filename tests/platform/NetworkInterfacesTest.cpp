/*
 * Checks the choice of host addresses on lists made by hand, then on the list the system gives.
 */
#include "platform/NetworkInterfaces.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

using Strings = std::vector<std::string>;

TEST(NetworkInterfaces, ChooseHostAddresses)
{
    // The flags after an address stand for loopback and up. Loopback is chosen only when no other
    // address is up, and an address that is down is left out even if nothing remains.
    struct Case {
        std::vector<CIpv4InterfaceAddress> listed;
        Strings expected;
    } cases[] = {
        {{}, {}},
        {{{"127.0.0.1", true, true}, {"10.0.0.5", false, true}, {"192.168.1.2", false, true}},
         {"10.0.0.5", "192.168.1.2"}},
        {{{"192.168.1.2", false, true}, {"127.0.0.1", true, true}, {"10.0.0.5", false, true}},
         {"192.168.1.2", "10.0.0.5"}},  // the system's order is kept
        {{{"127.0.0.1", true, true}}, {"127.0.0.1"}},
        {{{"10.0.0.9", false, false}, {"127.0.0.1", true, true}}, {"127.0.0.1"}},  // down
        {{{"10.0.0.9", false, false}, {"127.0.0.1", true, false}}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseHostAddresses(c.listed), c.expected);
}

TEST(NetworkInterfaces, SystemListIsDotted)
{
    std::vector<CIpv4InterfaceAddress> listed;
    ASSERT_TRUE(ListIpv4InterfaceAddresses(listed));
    for (const CIpv4InterfaceAddress& a : listed) {
        in_addr address;
        EXPECT_EQ(::inet_pton(AF_INET, a.address.c_str(), &address), 1) << a.address;
    }
    Strings chosen;
    // The machine may have no address at all, so the result is compared with the choice from the
    // list read above.
    EXPECT_EQ(GetHostIpv4Addresses(chosen), !ChooseHostAddresses(listed).empty());
}
